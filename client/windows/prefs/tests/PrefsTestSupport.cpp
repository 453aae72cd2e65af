// The preference window tests' fixture and drivers.
#include "PrefsTestSupport.h"

#include "BCPrefsPage.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientGlobals.h"
#include "ClientMessages.h"
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "PrefsOpeners.h"
#include "Registry.h"
#include "SessionCodes.h"
#include "SharedGdiResources.h"
#include <commctrl.h>
#include <memory>

using namespace guidriver;

// The cast is unchecked, so the test program's application object must be a CTestApp.
CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::vector<std::pair<std::string, std::string>> g_startedPrograms;

namespace {
// Stands in for the shell call and starts nothing. Null strings are recorded as empty ones; the
// window and the last argument are dropped.
HINSTANCE RecordProgram(HWND, const char* file, const char* parameters, const char*)
{
    g_startedPrograms.emplace_back(file ? file : "", parameters ? parameters : "");
    // ShellExecute reports success with values above 32, so 33 makes the caller believe the
    // program started.
    return HINSTANCE(33);
}

std::vector<uint16_t> g_commands;

// Moves session requests from the thread's queue to g_commands. The window value -1 restricts the
// peek to messages posted to the thread itself. Session messages of other kinds, or without a
// packet, are removed and dropped.
void CollectCommands()
{
    MSG msg;
    while (::PeekMessageA(&msg, (HWND)-1, B_MSG_SESSION, B_MSG_SESSION, PM_REMOVE))
        // Requests come as sends, or handed back when not connected.
        if ((msg.wParam == B_SESS_NOT_CONNECTED || msg.wParam == B_SESS_SEND) && msg.lParam) {
            // Ownership of the packet comes with the message, so it is freed here once its command
            // is noted.
            std::unique_ptr<BCProtocolPacket> packet(reinterpret_cast<BCProtocolPacket*>(msg.lParam));
            g_commands.push_back(packet->m_command);
        }
}
} // namespace

void Pump()
{
    // Requests are collected before each round so that PumpPending does not consume them. The cap
    // of 2000 rounds keeps windows that go on posting messages from hanging the test.
    for (int round = 0; round < 2000; ++round) {
        CollectCommands();
        if (PumpPending(1) == 0)
            break;
    }
    // Picks up requests posted during the last round.
    CollectCommands();
}

std::vector<uint16_t> TakeSessionCommands()
{
    CollectCommands();
    std::vector<uint16_t> taken;
    taken.swap(g_commands);
    return taken;
}

void PrefsTest::SetUpTestSuite()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_ANIMATE_CLASS | ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    CreateSharedGdiResources();
}

void PrefsTest::SetUp()
{
    App().Reset();
    BCClock::Freeze(1000000000, 5000000);
    ClearCoreState();
    g_pendingRequests.ForgetAll();
    g_sessionProxy = new BCSessionProxy;
    g_socketsProxy = new BCSocketsProxy;
    SetOwnerKey(1000);
    // Runs after SetOwnerKey, so that g_ownerKey is set for this owner and no values from an
    // earlier test are loaded.
    DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    g_owner = new BCOwner(1000);
    g_owner->SetNick("Owner");
    g_owner->UpdateDisplayName();
    g_owners.Add(g_owner);
    g_owner->m_preferences.Clear(1);
    m_main.CreateEx(0, "STATIC", "Main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    m_windows.main = &m_main;
    SetCoreWindows(&m_windows);
    SetCoreLinks(&m_links);
    SetShellRunner(RecordProgram);
    g_startedPrograms.clear();
    InstallPrefsWindowMakers();
    // Discards requests queued so far, so a test sees just its own.
    TakeSessionCommands();
}

void PrefsTest::TearDown()
{
    // Tests often destroy their windows themselves, hence the IsWindow check. Windows go first,
    // while the owner and the proxies still exist.
    for (HWND window : m_opened)
        if (::IsWindow(window))
            ::DestroyWindow(window);
    Pump();
    TakeSessionCommands();
    g_pendingRequests.ForgetAll();
    ClearCoreState();
    // The core holds pointers to members of this fixture, which must be cleared before the fixture
    // goes away.
    SetCoreWindows(nullptr);
    SetCoreLinks(nullptr);
    SetShellRunner(nullptr);
    if (m_main.m_hWnd)
        m_main.DestroyWindow();
    delete g_sessionProxy;
    delete g_socketsProxy;
    g_sessionProxy = nullptr;
    g_socketsProxy = nullptr;
    BCClock::Release();
}

void PrefsTest::ReloadInto(BCPreferences& prefs)
{
    prefs.Clear(1);
    prefs.Load();
}

HWND PrefsTest::Keep(HWND window)
{
    m_opened.push_back(window);
    return window;
}

void Press(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dialog, id)));
}

// CheckDlgButton changes the state without sending BN_CLICKED, and Press sends the click without
// changing the state, so both are needed, in this order.
void SetCheck(HWND dialog, int id, bool on)
{
    ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
    Press(dialog, id);
}

bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

std::string TextOf(HWND dialog, int id) { return GetText(::GetDlgItem(dialog, id)); }

std::vector<std::string> TakeBoxes()
{
    std::vector<std::string> texts;
    for (const auto& box : App().boxes)
        texts.push_back(box.text);
    App().boxes.clear();
    return texts;
}

std::string GetListBoxText(HWND list, int row)
{
    // An invalid row gives LB_ERR, which is negative, and yields an empty string.
    const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, WPARAM(row), 0);
    if (length < 0)
        return std::string();
    // One extra byte takes the terminator that LB_GETTEXT writes: "black" needs 6 bytes and is
    // then cut back to 5.
    std::string text(size_t(length) + 1, '\0');
    ::SendMessageA(list, LB_GETTEXT, WPARAM(row), LPARAM(&text[0]));
    text.resize(size_t(length));
    return text;
}
