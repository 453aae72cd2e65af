// Address rule parsing, reading and matching.
#include "BCAddressRules.h"
#include <cstring>

namespace {

// One decimal number of 1 to 3 digits, at most 255; moves the text on.
int ParseOctet(const char*& p, uint32_t* value)
{
    int digits = 0;
    uint32_t n = 0;
    // Takes up to four digits so that a number that is too long is noticed: "1234" ends with
    // digits at 4 and is refused, where stopping at three would leave a stray "4". At most 9999 is
    // reached, so n cannot overflow.
    while (*p >= '0' && *p <= '9' && digits < 4) {
        n = n * 10 + uint32_t(*p - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || digits > 3 || n > 255)
        return 0;
    *value = n;
    return 1;
}

// Four octets; stops at the first character behind them.
int ParseFour(const char*& p, uint32_t* address)
{
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t octet;
        if (i > 0 && *p++ != '.')
            return 0;
        if (!ParseOctet(p, &octet))
            return 0;
        result |= octet << (8 * i);
    }
    *address = result;
    return 1;
}

} // namespace

int ParseDottedAddress(const char* text, uint32_t* address)
{
    if (!text)
        return 0;
    const char* p = text;
    uint32_t value;
    if (!ParseFour(p, &value) || *p != '\0')
        return 0;
    *address = value;
    return 1;
}

int ParseAddressRule(const char* text, BCAddressRule* rule)
{
    if (!text)
        return 0;
    const char* p = text;
    uint32_t address, mask = 0;
    if (!ParseFour(p, &address))
        return 0;
    // Exactly one space parts address and mask; a second one fails as a missing digit.
    bool masked = *p == ' ';
    if (masked) {
        ++p;
        if (!ParseFour(p, &mask))
            return 0;
    }
    if (*p != '\0')
        return 0;
    if (address == 0 && !masked)
        return 0;
    // Written only after all checks, so a refused text leaves the caller's rule as it was.
    rule->address = address;
    rule->mask = mask;
    return 1;
}

void BCAddressRules::ReadRules(HKEY key)
{
    // Emptied before the key is checked, so a null key leaves no rules behind.
    m_rules.clear();
    if (!key)
        return;
    for (DWORD index = 0;; ++index) {
        char name[64];
        // The call overwrites length with the name's length, so it is set again each round.
        DWORD length = sizeof name;
        LONG result = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue; // a name this long is no rule
        if (result != ERROR_SUCCESS)
            break;
        BCAddressRule rule;
        if (ParseAddressRule(name, &rule))
            m_rules.push_back(rule);
    }
}

int BCAddressRules::Matches(uint32_t address) const
{
    for (const BCAddressRule& r : m_rules) {
        if (r.mask != 0 ? (address & r.mask) == r.address : address == r.address)
            return 1;
    }
    return 0;
}

// With no rules at all, grant admits everyone and no grant admits nobody.
int BCAddressRules::IsAddressAdmitted(uint32_t address) const { return m_grant ? !Matches(address) : Matches(address); }
