// The start-up sequence of the main dialog and its undoing.
#include "AdminStartup.h"
#include "AdminPaths.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCRegistrationWatcher.h"
#include "BCDatabaseClient.h"
#include "ServerMessageStore.h"
#include "BCWinsock.h"
#include "CryptoLibrary.h"

// Brings up the program-wide parts in a fixed order and takes them down again. InitAdmin settles
// the server directory first, because the message store and the registration requests are opened
// from it. When the sockets library can't be bound, it stops before the watcher and the service
// handles. StartDatabaseClient takes its connect string from the server settings, so these must
// have been read by then.
const char* g_socketsLibraryName = "wsock32.dll";

namespace {
bool g_socketsBound = false;
}

int InitAdmin(CWnd* mainDialog)
{
    BCAdminState& a = Admin();
    InitCryptoLibrary();
    DWORD size = sizeof a.serverDirectory - 1;
    // Without the registry entry the current directory serves as the server directory.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, BC_ADMIN_APP_PATHS_KEY, nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                     a.serverDirectory, &size)
        != ERROR_SUCCESS)
        GetCurrentDirectoryA(sizeof a.serverDirectory - 1, a.serverDirectory);
    a.serverSettings.ReadFromRegistry();
    a.adminSettings.ReadFromRegistry();
    LoadServerMessageStore(a.serverDirectory);
    OpenRegistrationRequests(a.serverDirectory);
    g_socketsBound = LoadWinsockWithoutEventSelection(g_socketsLibraryName) != 0;
    if (!g_socketsBound)
        return 0;
    if (mainDialog)
        Registrations().Start(mainDialog->GetSafeHwnd(), WM_REGISTRATION_FILE_CHANGED);
    OpenServerService();
    return 1;
}

void ShutdownAdmin()
{
    // Unloading belongs to a successful bind only; clearing the flag afterwards keeps a second
    // call from unloading again.
    if (g_socketsBound)
        UnloadWinsock();
    g_socketsBound = false;
    StopDatabaseClient();
    DatabaseClient().SetReplyWindow(nullptr);
    CloseServerService();
    ServerMessageStore().Close();
    // The list's records are the watcher's: no window holds them past here.
    Registrations().Stop();
    Registrations().DeleteRequests();
}

bool StartDatabaseClient()
{
    const char* connect = Admin().serverSettings.connectString;
    if (!connect || !connect[0])
        return false;
    // A reply window set earlier is kept; otherwise the main window gets the worker's replies.
    HWND reply = DatabaseClient().ReplyWindow();
    if (!reply && AfxGetMainWnd())
        reply = AfxGetMainWnd()->GetSafeHwnd();
    if (!DatabaseClient().Start(reply, connect))
        return false;
    // The used UINs are known from every connect on.
    RequestListUins(nullptr);
    return true;
}

void StopDatabaseClient() { DatabaseClient().Stop(); }
