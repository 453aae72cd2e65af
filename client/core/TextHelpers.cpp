// Text formatting and C-string helpers.
#include "TextHelpers.h"
#include "StringUtil.h"
#include <cstdio>
#include <cstring>

namespace {

// Ordered by Windows' predefined clipboard format numbers, which start at 1, so format 8 (DIB) is
// at index 7.
const char* const kBuiltInFormats[] = {"TEXT",    "BITMAP", "METAFILEPICT", "SYLK",    "DIF",  "TIFF",
                                       "OEMTEXT", "DIB",    "PALETTE",      "PENDATA", "RIFF", "WAVE"};

// strchr also matches the terminating null, so without the first test '\0' would count as a
// breaker.
bool IsFileNameBreaker(char c) { return c && strchr("\n\r\t\\/:*?\"<>|", c); }

} // namespace

char* FormatIpAddress(uint32_t address, char* buffer)
{
    buffer[0] = '\0';
    if (address == 0)
        return nullptr;
    sprintf(buffer, "%d.%d.%d.%d", int(address & 0xFF), int(address >> 8 & 0xFF), int(address >> 16 & 0xFF),
            int(address >> 24));
    return buffer;
}

char* FormatByteSize(uint32_t bytes, char* buffer)
{
    // Kb are whole and rounded down, Mb keep two decimals: 1536 gives "1 Kb", 1572864 gives "1.50
    // Mb".
    if (bytes < 1024)
        sprintf(buffer, "%d Bytes", int(bytes));
    else if (bytes <= 1048575)
        sprintf(buffer, "%d Kb", int(bytes / 1024));
    else
        sprintf(buffer, "%.2f Mb", bytes / 1048576.0);
    return buffer;
}

std::string GetClipboardFormatName(UINT format)
{
    if (format >= 1 && format <= 12)
        return kBuiltInFormats[format - 1];
    char name[256];
    int n = GetClipboardFormatNameA(format, name, sizeof name);
    return n > 0 ? std::string(name, size_t(n)) : std::string();
}

// Returns the field's full length even when the copy is cut, so a result of size or more means
// truncation. "abc|def" with separator '|' and size 3 stores "ab" and returns 3.
int CopyField(const char* source, char* buffer, char separator, int size)
{
    int length = 0;
    while (source && source[length] && source[length] != separator)
        ++length;
    if (size > 0) {
        int n = length < size - 1 ? length : size - 1;
        // A null source has length 0 and must not reach memcpy.
        if (n)
            memcpy(buffer, source, size_t(n));
        buffer[n] = '\0';
    }
    return length;
}

char* ReplaceSubstring(const char* text, const char* pattern, const char* replacement, char* out, int size)
{
    if (size <= 0)
        return out;
    text = text ? text : "";
    replacement = replacement ? replacement : "";
    // Only the first match is replaced; without one, the replacement is appended after a space.
    const char* at = pattern && *pattern ? strstr(text, pattern) : nullptr;
    if (at)
        snprintf(out, size_t(size), "%.*s%s%s", int(at - text), text, replacement, at + strlen(pattern));
    else
        snprintf(out, size_t(size), "%s %s", text, replacement);
    return out;
}

int ExtractAfterTag(const char* holder, const char* tag, char* out, int size)
{
    const char* at = holder && tag ? strstr(holder, tag) : nullptr;
    // Without the tag, out is left untouched, so check the result before reading it.
    if (!at)
        return 0;
    if (size > 0)
        snprintf(out, size_t(size), "%s", at + strlen(tag));
    return 1;
}

void TrimLeadingBlanks(char* text)
{
    if (!text)
        return;
    size_t skip = strspn(text, " ");
    // The ranges overlap, hence memmove; the extra byte moves the terminator.
    if (skip)
        memmove(text, text + skip, strlen(text + skip) + 1);
}

void TrimTrailingNewlines(char* text)
{
    if (!text)
        return;
    size_t n = strlen(text);
    // Spaces go too, in any mix with line breaks.
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = '\0';
}

void StripInvalidFileChars(const char* source, char* out)
{
    // One character out for each one in, so out needs the source's length plus one.
    for (; *source; ++source, ++out)
        *out = IsFileNameBreaker(*source) ? '_' : *source;
    *out = '\0';
}

char* DupString(const char* text) { return DuplicateString(text); }

char* IntToString(int n)
{
    char digits[16];
    sprintf(digits, "%d", n);
    return DuplicateString(digits);
}

// Null and empty text both give null.
char* DupUnlessEmptyMarker(const char* text) { return text && *text ? DuplicateString(text) : nullptr; }
