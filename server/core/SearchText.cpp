// Lower-casing of search values (ASCII letters only: other bytes of the
// code page stay as typed).
#include "SearchText.h"

void LowerCaseText(const char* text, char* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    int n = 0;
    for (; text && text[n] && n < size - 1; ++n) {
        char c = text[n];
        buffer[n] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    buffer[n] = '\0';
}
