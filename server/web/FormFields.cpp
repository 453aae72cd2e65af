// Decoding form fields and user numbers.
#include "FormFields.h"
#include "HttpText.h"
#include <cstring>

// Decodes one named form field into a caller's buffer and reads user numbers from decimal text.
int GetFormField(const char* data, const char* name, char* output, size_t room)
{
    if (room)
        output[0] = '\0';
    if (!data || room == 0)
        return 0;
    const size_t length = strlen(name);
    for (const char* p = data; p;) {
        // The "=" must follow directly: "kiv" does not match "kivx=5".
        if (strncmp(p, name, length) != 0 || p[length] != '=') {
            p = strchr(p, '&');
            if (p)
                ++p;
            continue;
        }
        size_t n = 0;
        for (const char* v = p + length + 1; *v && *v != '&' && n + 1 < room; ++v) {
            char c = *v;
            // A broken escape such as "%zz" is copied as it stands.
            if (c == '+') {
                c = ' ';
            } else if (const int byte = DecodePercentEscape(v); byte >= 0) {
                c = char(byte);
                v += 2;
            }
            output[n++] = c;
        }
        output[n] = '\0';
        return 1;
    }
    return 0;
}

uint32_t ReadUserNumber(const char* text)
{
    uint64_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + uint64_t(*p - '0');
        // Checked at each digit, so the 64-bit value cannot wrap; "4294967296" gives 0.
        if (value > UINT32_MAX)
            return 0;
    }
    return uint32_t(value);
}
