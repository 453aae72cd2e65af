// The browser link's checks on URLs, addresses and texts from outside.
#include "LinkSafety.h"
#include <cstring>

// Tests and filters text from outside before it is used as a link, address or command part. Here
// the scheme is compared without regard to case, and a bare scheme with nothing behind it is
// refused.
bool IsWebUrl(const std::string& url)
{
    for (const char* scheme : {"http://", "https://", "ftp://"}) {
        const size_t n = strlen(scheme);
        if (url.size() > n && _strnicmp(url.c_str(), scheme, n) == 0)
            return true;
    }
    return false;
}

std::string StripControlChars(const std::string& text)
{
    std::string out;
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // dropped.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127)
            out += c;
    return out;
}

bool IsSafeMailAddress(const char* address)
{
    if (!address)
        return false;
    const char* at = strchr(address, '@');
    if (!at || at == address || !at[1] || strchr(at + 1, '@'))
        return false;
    for (const char* p = address; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 32 || c == 127 || c == '"' || c == '\'')
            return false;
    }
    return true;
}

std::string QuotedForCommand(const std::string& command, size_t at, const std::string& value)
{
    // Testing at first keeps the index from going below 0.
    if (at > 0 && command[at - 1] == '"')
        return value;
    return "\"" + value + "\"";
}
