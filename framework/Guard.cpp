// What the framework's guards tell the debugger.
#include "Guard.h"

#include <cstdio>

// Builds one line in a fixed stack buffer, where snprintf cuts long text short, so reporting a
// failed allocation needs no heap buffer here.
void KivReportException(LPCSTR lpszWhere, UINT nMsg, LPCSTR lpszWhat)
{
    char text[320];
    if (nMsg)
        std::snprintf(text, sizeof text, "Kiv: exception in %s (message 0x%04X): %s\n", lpszWhere, nMsg,
                      lpszWhat ? lpszWhat : "unknown");
    else
        std::snprintf(text, sizeof text, "Kiv: exception in %s: %s\n", lpszWhere, lpszWhat ? lpszWhat : "unknown");
    ::OutputDebugStringA(text);
}
