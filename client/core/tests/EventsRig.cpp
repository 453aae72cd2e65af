// The shared pieces of the core's event tests.
#include "EventsRig.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "IncomingEvents.h"
#include "OwnerEventFiles.h"
#include "PeerCodes.h"
#include "PendingRequests.h"
#include "PeriodicWork.h"

// The window is destroyed while the object is still a RecorderWindow, so its last messages pass
// through the WindowProc below.
RecorderWindow::~RecorderWindow()
{
    Clear();
    DestroyWindow();
}

BOOL RecorderWindow::CreateHidden()
{
    return CreateEx(0, AfxRegisterWndClass(0), "Recorder", 0, 0, 0, 0, 0, nullptr, nullptr);
}

LRESULT RecorderWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages in this range are kept and answered with 0; the rest must reach CWnd, which handles
    // creation and destruction.
    if (message >= WM_USER && message < WM_USER + 0x1000) {
        posted.push_back({message, wParam, lParam});
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int RecorderWindow::Count(UINT message) const
{
    int n = 0;
    for (const PostedMessage& p : posted)
        n += p.message == message;
    return n;
}

// The pointer leads into the vector, so the next recorded message or a Clear can make it dangle.
// Null means no such message was recorded.
const PostedMessage* RecorderWindow::Last(UINT message) const
{
    for (auto it = posted.rbegin(); it != posted.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

// The sockets orders that carry a number rather than a packet.
static bool IsPacketOrder(WPARAM code)
{
    // An order whose lParam is a number has to be listed here, or Clear would delete that number
    // as if it were a packet.
    return code != BC_SOCK_CLOSE_ALL && code != BC_SOCK_OWNER_UIN && code != BC_SOCK_DROP && code != BC_SOCK_CLOSE_UIN;
}

void RecorderWindow::Clear()
{
    // The sockets thread's orders and the peers' answers are the
    // receiver's; packet copies of server replies are the test's to take.
    for (const PostedMessage& p : posted)
        if (p.message == B_MSG_SOCKETS && IsPacketOrder(p.wParam))
            delete reinterpret_cast<BCProtocolPacket*>(p.lParam);
        else if (p.message == BC_MSG_PEER_ANSWER)
            delete reinterpret_cast<BCEvent*>(p.lParam);
    // With the records gone, a second Clear, such as the destructor's after TearDown, frees
    // nothing twice.
    posted.clear();
}

DispatchWindow::~DispatchWindow() { DestroyWindow(); }

BOOL DispatchWindow::CreateHidden()
{
    return CreateEx(0, AfxRegisterWndClass(0), "Command", 0, 0, 0, 0, 0, nullptr, nullptr);
}

// Plays the command window by passing core messages to the real handlers. The count goes up before
// the handler runs, so it includes a message still being handled.
LRESULT DispatchWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case B_MSG_SESSION:
        ++handled;
        DispatchSessionEvent(wParam, lParam);
        return 0;
    case B_MSG_SOCKETS:
        ++handled;
        DispatchSocketsEvent(wParam, lParam);
        return 0;
    case B_MSG_SOCKETS_EVENT:
        ++handled;
        OnSocketsEvent(wParam, lParam);
        return 0;
    case B_MSG_MAIL:
        ++handled;
        OnMailResult(reinterpret_cast<BCProtocolPacket*>(lParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

int RecordingLinks::Count(const std::string& call) const
{
    int n = 0;
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. The wait is at most 20 ms at a time, which lets a change made without any message be
// noticed.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs)
{
    ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        // The queue is drained before waiting because MsgWaitForMultipleObjects does not wake for
        // messages an earlier peek has already seen.
        PumpPending();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void PumpPending()
{
    MSG msg;
    // A null window takes messages for every window of this thread, the recorders and the command
    // window alike. Messages posted by the handlers are taken in the same loop.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

CoreEventsTest::CoreEventsTest() = default;
CoreEventsTest::~CoreEventsTest() = default;

void CoreEventsTest::SetUp()
{
    // A table of cases may set the fixture up again.
    if (!m_waiting.m_hWnd) {
        ASSERT_TRUE(m_waiting.CreateHidden());
        ASSERT_TRUE(m_socketsWindow.CreateHidden());
        ASSERT_TRUE(m_command.CreateHidden());
    }
    // The proxy is new on each set-up, so it must be attached again and the raw pointer in m_links
    // renewed.
    m_sockets.reset(new BCSocketsProxy);
    m_sockets->Attach(m_socketsWindow.m_hWnd);
    m_links.sockets = m_sockets.get();
    m_links.command = m_command.m_hWnd;
    SetCoreLinks(&m_links);
    SetScreenSaverProbe([] { return false; });
    SetEventSoundPlayer([](const char*) {});
    g_owner = new BCOwner(2001);
    ResetPeriodicCounters();
}

void CoreEventsTest::TearDown()
{
    // Posted messages are delivered first, while the links and the proxy still exist for the
    // handlers, and so that the recorders receive the pointers they have to free.
    PumpPending();
    CollectOfflineMessages(nullptr, false);
    ClearSessionWindowRecords();
    g_pendingRequests.ForgetAll();
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        contact->m_windows.ForgetAll();
    }
    g_owner->m_windows.ForgetAll();
    ClearCoreState();
    SetCoreLinks(nullptr);
    SetScreenSaverProbe(nullptr);
    SetEventSoundPlayer(nullptr);
    // The proxy is detached and its raw pointer in m_links cleared before it is destroyed.
    m_sockets->Attach(nullptr);
    m_links.sockets = nullptr;
    m_sockets.reset();
    // The recorders are emptied last, so anything sent to them during the steps above is freed
    // too.
    m_waiting.Clear();
    m_socketsWindow.Clear();
}

BCContact* CoreEventsTest::AddContact(uint32_t uin, int32_t state)
{
    auto* contact = new BCContact(state, uin);
    int index = 0;
    // Keeps the list ascending by UIN, provided it already was: 1002 goes between 1001 and 1003.
    // An equal UIN is not refused; the new contact lands in front of it.
    while (index < g_contacts.GetCount() && static_cast<BCContact*>(g_contacts[index])->GetUin() < uin)
        ++index;
    g_contacts.InsertAt(index, contact);
    return contact;
}

// Makes m_waiting the window that waits for this sequence. Add takes the key before the sequence,
// the reverse of the order here.
void CoreEventsTest::Wait(uint16_t sequence, int32_t key) { g_pendingRequests.Add(&m_waiting, key, sequence); }

BCProtocolPacket* CoreEventsTest::ServerPacket(uint16_t command, uint16_t requestSequence,
                                               const std::vector<uint8_t>& body, uint32_t uin)
{
    auto* packet = new BCProtocolPacket(command, 0);
    packet->m_requestSequence = requestSequence;
    packet->m_uin = uin;
    if (!body.empty())
        packet->WriteBlock(body.data(), int(body.size()));
    // Writing leaves the position behind the body, so it is rewound for the handler to read from
    // the start. The packet is allocated with new and handed over as a raw pointer.
    packet->Seek(0);
    return packet;
}
