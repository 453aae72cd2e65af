// The shared set-up of the dialog tests that send requests.
#include "RequestRig.h"

#include "BCClock.h"
#include "BCOwner.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "GuiDriver.h"
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "SessionCodes.h"
#include "SharedGdiResources.h"
#include <commctrl.h>

using namespace guidriver;

namespace {
// Owns the packets from the moment Collect takes them off the queue until Sent hands them to the
// test.
std::vector<std::unique_ptr<BCProtocolPacket>> g_sent;
std::vector<std::string> g_errorBoxes;

// The core's error boxes, recorded instead of shown.
class RecordingWindows : public BCCoreWindows {
public:
    void ShowError(const char*, const char* caption, CWnd*) override { g_errorBoxes.push_back(caption ? caption : ""); }
};
RecordingWindows g_recordingWindows;

// The window handle -1 limits PeekMessage to messages posted to the thread itself, which belong to
// no window and would be lost in a dispatch. Whatever matches is removed, but only a packet is
// kept.
void Collect()
{
    MSG msg;
    while (::PeekMessageA(&msg, (HWND)-1, B_MSG_SESSION, B_MSG_SESSION, PM_REMOVE))
        // Only the proxy's "not connected" hand-backs carry a packet.
        if (msg.wParam == B_SESS_NOT_CONNECTED && msg.lParam)
            g_sent.emplace_back(reinterpret_cast<BCProtocolPacket*>(msg.lParam));
}
} // namespace

std::vector<std::string>& ErrorBoxes() { return g_errorBoxes; }

CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::string TextOf(HWND dialog, int id) { return GetText(::GetDlgItem(dialog, id)); }

// Collects before each round, because dispatching would lose the session's messages, and once more
// for what the last round posted. It stops when nothing was pumped; the limit of 2000 rounds ends
// a test whose windows keep posting.
void Pump()
{
    for (int round = 0; round < 2000; ++round) {
        Collect();
        if (PumpPending(1) == 0)
            break;
    }
    Collect();
}

// The swap leaves g_sent empty, so each packet is handed out once. Dropping the result frees the
// packets.
std::vector<std::unique_ptr<BCProtocolPacket>> Sent()
{
    Collect();
    std::vector<std::unique_ptr<BCProtocolPacket>> sent;
    sent.swap(g_sent);
    return sent;
}

void Type(HWND edit, const char* text)
{
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, EM_REPLACESEL, TRUE, LPARAM(text));
}

// Sends the button's command straight to the dialog and returns when its handler has finished. No
// mouse click is involved, so the button's enabled state isn't tested.
void Press(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dialog, id)));
}

// Uses up the list just as Sent does: the packets are freed after the loop, so their bodies can't
// be read afterwards.
std::vector<uint16_t> SentCommands()
{
    std::vector<uint16_t> commands;
    for (const auto& packet : Sent())
        commands.push_back(packet->m_command);
    return commands;
}

BCProtocolPacket* Reply(uint16_t command) { return new BCProtocolPacket(command, 0); }

void RequestRigTest::SetUpTestSuite()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_ANIMATE_CLASS | ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    CreateSharedGdiResources();
}

// Clears what an earlier test left before building the new core. The clock is frozen at fixed
// values so that times don't depend on when the test runs.
void RequestRigTest::SetUp()
{
    App().Reset();
    g_errorBoxes.clear();
    SetCoreWindows(m_options.recordErrorBoxes ? &g_recordingWindows : nullptr);
    BCClock::Freeze(1000000000, 5000000);
    ClearCoreState();
    g_pendingRequests.ForgetAll();
    g_sessionProxy = new BCSessionProxy;
    g_socketsProxy = new BCSocketsProxy;
    g_owner = new BCOwner(1000);
    g_owner->SetNick("Owner");
    g_owner->UpdateDisplayName();
    if (m_options.password)
        g_owner->SetPassword(m_options.password);
    g_owners.Add(g_owner);
    g_connectionState = m_options.online ? CONNECTION_ONLINE : CONNECTION_OFFLINE;
}

void RequestRigTest::TearDown()
{
    // Windows go first, while the owner and proxies they may use still exist. A test may have
    // closed some itself, hence the IsWindow check.
    for (HWND window : m_windows)
        if (::IsWindow(window))
            ::DestroyWindow(window);
    m_windows.clear();
    Pump();
    // The result is dropped on purpose: it frees requests no test read, which would otherwise show
    // up in the next one.
    Sent();
    g_pendingRequests.ForgetAll();
    ClearCoreState();
    delete g_sessionProxy;
    delete g_socketsProxy;
    g_sessionProxy = nullptr;
    g_socketsProxy = nullptr;
    g_connectionState = CONNECTION_OFFLINE;
    BCClock::Release();
    SetCoreWindows(nullptr);
}

HWND RequestRigTest::Track(HWND window)
{
    m_windows.push_back(window);
    return window;
}
