// One exception to the server's default address rule, its text form
// ("a.b.c.d" or "a.b.c.d m.m.m.m", the first number in the low byte) and
// the "IP Except" key where each rule is the name of one value.
#pragma once
#include "BCGrowArray.h"
#include <cstdint>

struct BCIpRule {
    uint32_t address = 0;
    uint32_t mask = 0; // 0: a single computer

    // The rule text; the buffer holds at least 32 bytes.
    void Format(char* buffer) const;
    // Eight numbers set address and mask (1); otherwise the mask is 0 and
    // the address that of ParseIpAddress, which is returned (0: failure).
    uint32_t Parse(const char* text);
};

using BCIpRuleArray = BCGrowArray<BCIpRule*>;

// Four numbers of 0 to 255 separated by dots, else 0. A number outside a
// byte would spill into its neighbour and name another computer.
uint32_t ParseIpAddress(const char* text);
// "%d.%d.%d.%d" from the low byte up, or the empty text for 0; the buffer
// holds at least 16 bytes.
void FormatIpAddress(uint32_t address, char* buffer);
// Deletes every rule and empties the array.
void DeleteIpRules(BCIpRuleArray& rules);
// The key "name" under path is made anew with one REG_DWORD 0 per rule.
void WriteIpRules(const BCIpRuleArray& rules, const char* path, const char* name);
// Appends the rules named by the key's values; names that do not parse are skipped.
void ReadIpRules(BCIpRuleArray& rules, const char* path, const char* name);
