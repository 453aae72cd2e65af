// Copy and comparison of possibly-null C strings.
#include "StringUtil.h"
#include <cstring>

// Copies, compares, replaces and escapes C strings, with null as a valid input text. Copies come
// from new[] and ReplaceString frees with delete[], so the two work together on owned text slots.
char* DuplicateString(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char* copy = new char[n];
    memcpy(copy, s, n);
    return copy;
}

int CompareStrings(const char* a, const char* b)
{
    // A null a against a string gives 1 - 0 = 1, two nulls 1 - 1 = 0.
    if (!a || !b)
        return (a ? 0 : 1) - (b ? 0 : 1);
    // Unsigned, so that bytes from 0x80 up sort after ASCII.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return int(*p) - int(*q);
}

void ReplaceString(char** slot, char* text)
{
    if (*slot != text)
        delete[] * slot;
    *slot = text;
}

std::string EscapeHtml(const char* text)
{
    std::string out;
    if (!text)
        return out;
    // Each input character is seen once, so the & of a reference just written is not escaped
    // again.
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}
