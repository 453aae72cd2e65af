// Making, starting and stopping the session and sockets proxies.
#include "NetworkThreads.h"
#include "BCNetSettings.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientGlobals.h"
#include "CoreWindows.h"
#include "Registry.h"
#include <cstdio>

// Keeps the session and sockets proxies in two globals and brings them up in a fixed order: old
// proxies stopped and deleted, the sockets library loaded, the session started, then the sockets
// thread. A failed step goes back through ResetNetworkProxies, which leaves new, unstarted proxies
// in the globals. Only a final reset leaves them null.
BCSessionProxy* g_sessionProxy = nullptr;
BCSocketsProxy* g_socketsProxy = nullptr;

// The result is either a literal or the caller's buffer, so it must not outlive that buffer. The
// replacement needs both the request and an OS kind of 95.
const char* ChooseSocketsLibrary(int useReplacementLibrary, char* buffer, int size)
{
    if (!useReplacementLibrary || g_osKind != 95)
        return "WSock32.dll";
    char folder[260] = "";
    char path[300];
    std::snprintf(path, sizeof path, "%sDLL", CLIENT_REGISTRY_KEY);
    if (ReadRegValueUnder(HKEY_CURRENT_USER, path, nullptr, folder, sizeof folder))
        std::snprintf(buffer, size_t(size), "%s\\%s", folder, "KivWSock32.dll");
    else
        std::snprintf(buffer, size_t(size), "%s\\DLL\\KivWsock32.dll", g_installDir);
    return buffer;
}

void ResetNetworkProxies(int final)
{
    if (g_socketsProxy) {
        g_socketsProxy->StopThread();
        delete g_socketsProxy;
        g_socketsProxy = nullptr;
    }
    if (g_sessionProxy) {
        g_sessionProxy->Stop();
        delete g_sessionProxy;
        g_sessionProxy = nullptr;
    }
    // Unloaded only after both proxies have stopped, as a running thread could still call into the
    // library.
    UnloadWinsock();
    if (!final) {
        g_sessionProxy = new BCSessionProxy;
        g_socketsProxy = new BCSocketsProxy;
    }
}

int StartNetworkThreads(HWND commandWindow, int useReplacementLibrary, int showFailure)
{
    ResetNetworkProxies(0);
    char buffer[300];
    const char* library = ChooseSocketsLibrary(useReplacementLibrary, buffer, sizeof buffer);
    if (!LoadWinsockWithoutEventSelection(library)) {
        CoreWindows().CloseSplash();
        ResetNetworkProxies(0);
        if (showFailure)
            CoreWindows().ShowMessage("Sockets Initialization Failed");
        return 0;
    }
    bool started = g_sessionProxy->Start(commandWindow) != 0;
    if (started) {
        // The sockets thread keeps the record and writes to it for as long
        // as it runs (and deletes it at its end): it lives on the heap.
        auto* settings = new BCNetSettings;
        settings->m_connectionType = BC_CONN_NOT_LISTENING;
        settings->m_version = 2;
        settings->m_revision = 0;
        started = g_socketsProxy->StartThread(commandWindow, settings) != 0;
    }
    // Covers either start failing: if only the sockets thread failed, the reset also stops the
    // session already started and unloads the library. No message is shown here, whatever
    // showFailure says.
    if (!started) {
        ResetNetworkProxies(0);
        CoreWindows().CloseSplash();
        return 0;
    }
    return 1;
}
