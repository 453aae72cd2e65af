// The check of typed host names.
#include "HostText.h"
#include "MessageBoxes.h"
#include <windows.h>

// Refuses a host at its first blank, control character or 0x7F. Bytes are read unsigned, so those
// above 0x7F pass; null counts as empty and is accepted.
bool CheckHostText(const char* host, CWnd* window)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(host ? host : ""); *p; ++p)
        if (*p <= ' ' || *p == 0x7F) {
            ShowMessageText("A server address can't contain blanks or control characters.", nullptr, MB_ICONHAND,
                            window);
            return false;
        }
    return true;
}
