// The program's browser link and the core's openers through it.
#include "BrowserOpeners.h"
#include "BCBrowserLink.h"
#include "BCOwner.h"
#include "CoreState.h"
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

void OpenMailerThroughBrowser(const char* addressOrProgram)
{
    if (!g_browser || !addressOrProgram || !*addressOrProgram)
        return;
    const BCPreferences* prefs = g_owner ? &g_owner->m_preferences : nullptr;
    const char* program = prefs && !prefs->m_defaultMailer ? prefs->m_mailerPath : nullptr;
    if (program && !*program)
        program = nullptr;
    // The owner's own mail program, started without an address.
    if (program && strcmp(addressOrProgram, program) == 0) {
        g_browser->ShellOpen(nullptr, program, nullptr);
        return;
    }
    // The link checks the address before it reaches a command line.
    g_browser->ShellOpen(addressOrProgram, program, program ? prefs->m_mailerCommandLine : nullptr);
}

bool AddBookmarkThroughBrowser(const BCContact* contact, const char* url, const char* name, bool deriveName)
{
    if (!g_browser || !contact || !url)
        return false;
    return g_browser->AddBookmark(contact, name ? name : "", url, deriveName ? 1 : 0) > 0;
}
