// Start-up and exit of the client program.
#include "BCClientApp.h"
#include "AccountOpeners.h"
#include "AddressBookOpeners.h"
#include "BoardOpeners.h"
#include "BCDDE.h"
#include "BCDDEAppServer.h"
#include "BCHistoryDialog.h"
#include "BCMainWnd.h"
#include "BCPatchDialog.h"
#include "BCSplashWnd.h"
#include "EventOpeners.h"
#include "ClientGlobals.h"
#include "DialogOpeners.h"
#include "ClientStartup.h"
#include "CoreState.h"
#include "CryptoLibrary.h"
#include "Environment.h"
#include "MainWindowSeam.h"
#include "MenuTable.h"
#include "NetworkThreads.h"
#include "Owners.h"
#include "PrefsOpeners.h"
#include "SearchOpeners.h"
#include "SendBrowser.h"
#include "SendOpeners.h"
#include "SharedGdiResources.h"
#include "UserInfoOpeners.h"
#include "WindowFacts.h"
#include <cstdio>

// Starts the client once per desktop and takes it down again. InitInstance gives way when another
// instance holds the named mutex; otherwise it sets up the shared resources, registers the window
// makers, creates the main window and starts the core. ExitInstance undoes this, and MFC also
// calls it after InitInstance returned FALSE, so it must cope with a start that stopped at any
// step. The mutex handle, the DDE server and g_mainDialog are the state the two share.
HANDLE g_instanceMutex = nullptr;

namespace {

constexpr UINT CMD_HELP_INDEX = 32870;
constexpr UINT CMD_HELP_TOPICS = 32869;

BCMainWindowSeam g_windowSeam;

// Folds the Windows version into a few codes: NT with major version 3 gives 35, while major
// version 5 gives 4, like every later NT.
int OsKind()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return 95;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        return version.dwMajorVersion <= 3 ? 35 : 4;
    return 31;
}

} // namespace

BEGIN_MESSAGE_MAP(BCClientApp, CWinApp)
    ON_COMMAND(CMD_HELP_INDEX, OnHelpIndex)
    ON_COMMAND(CMD_HELP_TOPICS, OnHelpTopics)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

void BCCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL last)
{
    if (flag && lstrcmpiA(param, "minimize") == 0) {
        m_minimise = 1;
        // The base class turns a plain file name into FileOpen in ParseLast. Without this call
        // "notes.x -minimize" would leave the command at FileNew, and InitInstance would ignore
        // the file.
        ParseLast(last);
        return;
    }
    CCommandLineInfo::ParseParam(param, flag, last);
}

BCClientApp::BCClientApp() : CWinApp(nullptr) {}

void BCClientApp::OnHelpIndex() { WinHelp(0, HELP_CONTENTS); }
void BCClientApp::OnHelpTopics() { WinHelp(0, HELP_FINDER); }

const char* HandOverCommand(const char* fileArgument) { return fileArgument && *fileArgument ? fileArgument : "RUN"; }

int BCClientApp::CheckSingleInstance(const char* fileArgument)
{
    g_instanceMutex = ::CreateMutexA(nullptr, TRUE, "Orvelline Talvo Mutex");
    // The error code has to be read before any further system call can replace it.
    bool another = ::GetLastError() == ERROR_ALREADY_EXISTS;
    // Only the existence of the name counts, not ownership, so the mutex is released at once while
    // the open handle keeps the name alive until exit.
    if (g_instanceMutex)
        ::ReleaseMutex(g_instanceMutex);
    if (!another)
        return 1;
    BCDDEServer handOver;
    if (handOver.Create("Kiv Server 2")) {
        BCDDEConv conversation(&handOver);
        if (conversation.Connect(DDE_SERVICE_NAME, "Kiv_ADDUSER")) {
            conversation.Execute(HandOverCommand(fileArgument));
            conversation.Disconnect();
        }
        handOver.Shutdown();
    }
    // The result is 0 even if no conversation came about: the second start ends either way.
    return 0;
}

BOOL BCClientApp::InitInstance()
{
    g_osKind = OsKind();
    InitCryptoLibrary();
    BCCommandLineInfo command;
    ParseCommandLine(command);
    // This points into command's own string, which lives until InitInstance returns and so is
    // still valid for StartClientCore.
    const char* file =
        command.m_nShellCommand == CCommandLineInfo::FileOpen ? command.m_strFileName.GetString() : nullptr;
    if (!CheckSingleInstance(file))
        return FALSE;
    SetCoreWindows(&g_windowSeam);
    if (!CheckClientClock())
        return FALSE;
    char path[240];
    if (ReadInstallPath(path, sizeof path)) {
        static char helpFile[300];
        std::snprintf(helpFile, sizeof helpFile, "%s\\Help\\Kiv.hlp", path);
        m_pszHelpFilePath = helpFile;
    }
    Enable3dControls();
    if (!AfxOleInit()) {
        AfxMessageBox("Ole Initialization Failed");
        return FALSE;
    }
    if (!g_appDdeServer.Create(DDE_SERVICE_NAME)) {
        AfxMessageBox("DDE Initialization Failed");
        return FALSE;
    }
    if (!CreateSharedGdiResources())
        return FALSE;
    BuildMenus();
    InstallWindowFacts();
    BCSplashWnd::ShowStartupSplash(ReadStartupSoundOption());
    InstallSendWindowMakers();
    InstallBoardWindowMakers();
    InstallAccountWindowMakers();
    InstallHistoryWindowMaker();
    InstallDialogWindowMakers();
    InstallUserInfoWindowMakers();
    InstallSearchWindowMakers();
    InstallMainWindowMakers();
    InstallPrefsWindowMakers();
    InstallAddressBookWindowMakers();
    InstallEventViewerMaker();
    auto* main = new BCMainWnd;
    g_mainDialog = main;
    if (!main->CreateMainWindow()) {
        // ExitInstance deletes g_mainDialog too, so the pointer must be cleared here or the window
        // would be deleted twice.
        delete main;
        g_mainDialog = nullptr;
        m_pMainWnd = nullptr;
        return FALSE;
    }
    m_pMainWnd = main;
    std::snprintf(g_versionText, sizeof g_versionText, "%.20s%.20s", "Beta 1.1132", "");
    const BOOL started = StartClientCore(command.m_minimise, file);
    // g_browser is read after the core's start, so the link passed on is the one that holds by
    // then.
    SetSendBrowserLink(g_browser);
    return started;
}

int BCClientApp::ExitInstance()
{
    if (g_instanceMutex) {
        ::CloseHandle(g_instanceMutex);
        g_instanceMutex = nullptr;
    }
    // A start that ended before the DDE server was created has nothing to shut down here.
    if (g_appDdeServer.IsCreated())
        g_appDdeServer.Shutdown();
    SetSendBrowserLink(nullptr);
    // The core stops while the main window still exists; the window, the facts and the menus go
    // after it.
    ShutdownClientCore();
    ResetNetworkProxies(1);
    delete g_mainDialog;
    g_mainDialog = nullptr;
    m_pMainWnd = nullptr;
    RemoveWindowFacts();
    DestroyMenus();
    SetCoreWindows(nullptr);
    return CWinApp::ExitInstance();
}
