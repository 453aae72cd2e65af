// Initial values of the client's process-wide settings.
#include "ClientGlobals.h"
#include "Environment.h"
#include "OwnerEventFiles.h"
#include "Registry.h"
#include <cstdio>
#include <cstring>

// Holds start-up defaults and replaces them with stored settings where these can be read.
// ReadDefaultServer leaves the port as it was when none is stored, but always allocates a fresh
// host text.
int g_osKind = 4;
int g_defaultServerPort = 4000;
char* g_defaultServerHost = nullptr;
char g_installDir[240] = "";

void ReadDefaultServer()
{
    DWORD port = 0;
    if (ReadRegDword(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Default Server Port", &port))
        g_defaultServerPort = int(port);
    char host[261] = "";
    const char* text = "Enter Your Server IP";
    if (ReadRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Default Server Host", host, sizeof host)
        && host[0])
        text = host;
    // The new text comes from a literal or the local buffer, never from the old string, so that
    // can be freed first.
    delete[] g_defaultServerHost;
    g_defaultServerHost = new char[std::strlen(text) + 1];
    std::strcpy(g_defaultServerHost, text);
}

// The program folder must be settled first, because the fallback data folder is built from it:
// C:\App gives C:\App\Db.
void ReadClientFolders()
{
    char path[240];
    if (ReadInstallPath(path, sizeof path))
        std::snprintf(g_installDir, sizeof g_installDir, "%s", path);
    else
        ::GetCurrentDirectoryA(sizeof g_installDir, g_installDir);
    char folder[260];
    if (ReadDatabaseDir(folder, sizeof folder))
        std::snprintf(g_databaseDir, sizeof g_databaseDir, "%s", folder);
    else
        std::snprintf(g_databaseDir, sizeof g_databaseDir, "%s\\Db", g_installDir);
    ::CreateDirectoryA(g_databaseDir, nullptr);
}
