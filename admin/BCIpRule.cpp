// Rule texts and the "IP Except" key.
#include "BCIpRule.h"
#include "RegistryValues.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads up to count numbers of 0-255 separated by dots (and, between the
// two groups of four, blanks). Returns how many were read; the text must end there.
int ReadNumbers(const char* text, uint32_t* out, int count)
{
    const char* p = text;
    int n = 0;
    while (n < count) {
        // Blanks are skipped only ahead of the fifth number, so "10. 0.0.1" and a text with a
        // leading blank are refused.
        if (n == 4)
            while (*p == ' ')
                ++p;
        if (!isdigit(static_cast<unsigned char>(*p)))
            return -1;
        uint32_t value = 0;
        int digits = 0;
        while (isdigit(static_cast<unsigned char>(*p))) {
            value = value * 10 + uint32_t(*p++ - '0');
            // Tested after every digit, so value cannot overflow: "256" fails by its value, "0001"
            // by its fourth digit.
            if (++digits > 3 || value > 255)
                return -1;
        }
        out[n++] = value;
        if (n % 4 != 0) {
            if (*p != '.')
                return -1;
            ++p;
        } else if (*p != ' ') {
            break;
        }
    }
    while (*p == ' ')
        ++p;
    return *p == '\0' ? n : -1;
}

uint32_t Join(const uint32_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24; }

} // namespace

uint32_t ParseIpAddress(const char* text)
{
    uint32_t bytes[4];
    if (!text || ReadNumbers(text, bytes, 4) != 4)
        return 0;
    return Join(bytes);
}

void FormatIpAddress(uint32_t address, char* buffer)
{
    if (address == 0) {
        buffer[0] = '\0';
        return;
    }
    snprintf(buffer, 16, "%u.%u.%u.%u", address & 0xFF, address >> 8 & 0xFF, address >> 16 & 0xFF, address >> 24);
}

void BCIpRule::Format(char* buffer) const
{
    FormatIpAddress(address, buffer);
    if (mask != 0) {
        char maskText[16];
        FormatIpAddress(mask, maskText);
        // 17 bytes hold the blank, up to 15 characters of mask and the null. With 15 characters of
        // address before them that makes the 32 bytes the caller must provide.
        snprintf(buffer + strlen(buffer), 17, " %s", maskText);
    }
}

uint32_t BCIpRule::Parse(const char* text)
{
    uint32_t numbers[8];
    if (text && ReadNumbers(text, numbers, 8) == 8) {
        address = Join(numbers);
        mask = Join(numbers + 4);
        return 1;
    }
    mask = 0;
    address = ParseIpAddress(text);
    return address;
}

// The array holds plain pointers, so the rules are deleted before the array lets go of them.
void DeleteIpRules(BCIpRuleArray& rules)
{
    for (int i = 0; i < rules.GetCount(); ++i)
        delete rules[i];
    rules.Free();
}

// The old key goes first; otherwise the values of removed rules would stay and ReadIpRules would
// bring them back. Equal rules end up as one value, since the rule text is the value's name.
void WriteIpRules(const BCIpRuleArray& rules, const char* path, const char* name)
{
    std::string keyPath = std::string(path) + "\\" + name;
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath.c_str());
    HKEY key = CreateWriteKey(keyPath.c_str());
    if (!key)
        return;
    for (int i = 0; i < rules.GetCount(); ++i) {
        char text[40];
        rules[i]->Format(text);
        WriteRegNumber(key, text, 0);
    }
    RegCloseKey(key);
}

void ReadIpRules(BCIpRuleArray& rules, const char* path, const char* name)
{
    std::string keyPath = std::string(path) + "\\" + name;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char valueName[261];
        // RegEnumValueA overwrites length with the length of the name it found, so it is set anew
        // for each value.
        DWORD length = sizeof valueName;
        LONG result = RegEnumValueA(key, index, valueName, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue; // a name longer than any rule
        if (result != ERROR_SUCCESS)
            break;
        BCIpRule parsed;
        if (parsed.Parse(valueName) == 0)
            continue;
        rules.Append(new BCIpRule(parsed));
    }
    RegCloseKey(key);
}
