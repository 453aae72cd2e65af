// Binding the dial-up status library and following the connection's state.
#include "Dialup.h"
#include "ClientGlobals.h"
#include "Linkstat.h"
#include "Registry.h"
#include <cstdio>

namespace {

// Loads the status library on first need and turns its list of connections into one remembered
// state. GetDialupState drives it: it binds the library, asks AnyConnected, and combines the
// answer with g_state from the previous call, so the result depends on the history of calls and
// not just on the present moment.
HMODULE g_library = nullptr;
BRasEnumConnectionsProc g_enumConnections = nullptr;
BRasGetConnectStatusProc g_getStatus = nullptr;
int g_state = DIALUP_UNKNOWN;

constexpr DWORD OFFERED_CONNECTIONS = 10;

bool AnyConnected()
{
    BRasConnection connections[OFFERED_CONNECTIONS] = {};
    connections[0].size = sizeof(BRasConnection);
    DWORD bytes = sizeof connections, count = 0;
    if (g_enumConnections(connections, &bytes, &count) != 0)
        return false;
    // The count comes from the library, so it is also held to the array's size.
    for (DWORD i = 0; i < count && i < OFFERED_CONNECTIONS; ++i) {
        BRasConnectionStatus status = {};
        status.size = sizeof status;
        if (g_getStatus(connections[i].connection, &status) == 0 && status.state == BRAS_CONNECTED)
            return true;
    }
    return false;
}

} // namespace

int LoadDialupLibrary()
{
    if (g_library)
        return 1;
    char key[300], folder[260], path[600];
    snprintf(key, sizeof key, "%sDLL", CLIENT_REGISTRY_KEY);
    if (ReadRegValueUnder(HKEY_CURRENT_USER, key, nullptr, folder, sizeof folder))
        snprintf(path, sizeof path, "%s\\Linkstat.dll", folder);
    else
        snprintf(path, sizeof path, "%s\\DLL\\Linkstat.dll", g_installDir);
    HMODULE library = LoadLibraryA(path);
    if (!library)
        return 0;
    auto enumConnections = reinterpret_cast<BRasEnumConnectionsProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "BRasEnumConnections")));
    auto getStatus = reinterpret_cast<BRasGetConnectStatusProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "BRasGetConnectStatus")));
    // The globals are set only when both functions were found, so AnyConnected can call them
    // unchecked once g_library is set.
    if (!enumConnections || !getStatus) {
        FreeLibrary(library);
        return 0;
    }
    g_library = library;
    g_enumConnections = enumConnections;
    g_getStatus = getStatus;
    return 1;
}

void FreeDialupLibrary()
{
    if (g_library)
        FreeLibrary(g_library);
    g_library = nullptr;
    g_enumConnections = nullptr;
    g_getStatus = nullptr;
    g_state = DIALUP_UNKNOWN;
}

void AssumeDialupConnected() { g_state = DIALUP_NOT_MONITORED; }

int GetDialupState()
{
    // This state sticks until FreeDialupLibrary resets it, so a failed load is not tried again
    // here on each call.
    if (g_state == DIALUP_NOT_MONITORED)
        return g_state;
    if (!LoadDialupLibrary())
        return g_state = DIALUP_NOT_MONITORED;
    if (AnyConnected())
        return g_state = DIALUP_CONNECTED;
    // With no connection now, 2 becomes 4 and stays 4, while 0 becomes 3 and stays 3; a new
    // connection leads back to 2.
    if (g_state != DIALUP_DROPPED)
        g_state = g_state == DIALUP_CONNECTED ? DIALUP_DROPPED : DIALUP_NEVER_CONNECTED;
    return g_state;
}
