// The program's browser link and the core's openers through it.
#include "BrowserOpeners.h"
#include "CoreState.h"
#include "BCBrowserLink.h"
#include <cstring>
#include <string>

namespace {

// A page name is one plain word or a few: an address always has a dot, a
// colon or a slash, and is never looked up as a setting's name.
bool IsPageName(const char* text)
{
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == ' '))
            return false;
    return true;
}

} // namespace

void StartBrowserLink(BCDDEServer* server)
{
    EndBrowserLink();
    g_browser = CreateBrowserLink(server);
}

void EndBrowserLink()
{
    delete g_browser;
    g_browser = nullptr;
}

int OpenUrlThroughBrowser(const char* urlOrName)
{
    if (!g_browser || !urlOrName)
        return 0;
    // The bookmark settings may name where a page lives; a name without one
    // is tried as an address like any other text.
    char configured[520] = "";
    std::string address = urlOrName;
    if (IsPageName(urlOrName) && GetBookmarkPath(configured, sizeof configured, urlOrName) && *configured)
        address = configured;
    return g_browser->OpenUrl(address.c_str()) == 1 ? 1 : 0;
}

int OpenOwnPageThroughBrowser(const char* address)
{
    if (!g_browser || !address || !*address)
        return 0;
    return g_browser->OpenOwnPage(address) == 1 ? 1 : 0;
}
