// HTML escaping, link schemes and status texts.
#include "HtmlText.h"
#include <strings.h>

// Turns user texts, addresses and status words into what the pages show.
std::string ShownText(const char* text) { return text && *text ? EscapeHtml(text) : BC_HTML_NOT_AVAILABLE; }

bool IsLinkAddress(const char* address)
{
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : kSchemes) {
        size_t n = strlen(scheme);
        if (strncasecmp(address, scheme, n) == 0 && address[n] != '\0')
            return true;
    }
    return false;
}

const char* GetUserStatusText(int64_t status)
{
    // Offline is tested first, then DND before Away: 0x11 shows DND.
    if (status < 0 || status > INT32_MAX || (status & 0x100))
        return "Offline";
    if (status & 0x10)
        return "<FONT COLOR=RED>DND</FONT>";
    if (status & 0x01)
        return "<FONT COLOR=AQUA>Away<FONT>";
    return "<FONT COLOR=GREEN>Online</FONT>";
}
