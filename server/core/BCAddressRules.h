// Address rules: which client addresses the server talks to at all. The
// rules come from the value names of the "IP Except" key; "IP Grant" says
// whether they refuse (Yes) or admit (No) the addresses they match.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

struct BCAddressRule {
    // Dotted numbers as bytes in written order, first in the lowest byte
    // (the order of an IPv4 address in a socket address).
    uint32_t address;
    uint32_t mask; // 0: this one address only
};

// "a.b.c.d" into the byte order above; 0 when the text is anything else.
int ParseDottedAddress(const char* text, uint32_t* address);
// "a.b.c.d m.m.m.m" or "a.b.c.d"; 0 for anything else and for 0.0.0.0
// without a mask.
int ParseAddressRule(const char* text, BCAddressRule* rule);

class BCAddressRules {
public:
    // Replaces the rules with those named under the open key.
    void ReadRules(HKEY key);
    void SetRules(std::vector<BCAddressRule> rules) { m_rules = std::move(rules); }
    void SetGrant(int grant) { m_grant = grant ? 1 : 0; }
    int GetGrant() const { return m_grant; }
    const std::vector<BCAddressRule>& GetRules() const { return m_rules; }

    int Matches(uint32_t address) const;
    // Grant: admitted unless a rule matches. No grant: only when one does.
    int IsAddressAdmitted(uint32_t address) const;

private:
    std::vector<BCAddressRule> m_rules;
    int m_grant = 1;
};
