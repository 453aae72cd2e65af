// The test chat window's handling of the socket events.
#include "ChatRig.h"

namespace {

// Plays one side of a chat behind a hidden window. Create has to succeed before Listen or Join,
// because the room and its sockets are given the window's handle. Socket events come in through
// WindowProc; OnChatEvent records each one in m_events and then moves the participant between the
// room's pending and connected lists. Participants that leave are deleted through a posted
// message, so PumpChatUntil has to run for a chat to progress and for departures to finish.
constexpr UINT kDeleteParticipant = WM_APP + 1;

} // namespace

ChatRig::ChatRig(const BCNetSettings& settings) { m_settings = new BCNetSettings(settings); }

bool ChatRig::Create()
{
    if (!CreateHidden("chat rig"))
        return false;
    m_room = new BCChatRoom(GetSafeHwnd(), m_settings);
    return true;
}

ChatRig::~ChatRig()
{
    // The loop ends because deleting a connection takes it off the listener's list; it works from
    // the back. The window goes last, since the room and the sockets were given its handle.
    delete m_room;
    // Sockets that no member holds any more (refused, handed over).
    while (GetConnectionCount() > 0)
        delete GetConnection(GetConnectionCount() - 1);
    DestroyWindow();
}

int ChatRig::Listen()
{
    m_settings->m_connectionType = BC_CONN_INCOMING;
    const int port = StartListening();
    return port > 0 ? port : 0;
}

bool ChatRig::Join(uint32_t hostUin, uint16_t port)
{
    auto* address = new BCPeerAddress;
    address->m_uin = hostUin;
    address->m_ip = 0x0100007F;
    address->m_realIp = 0x0100007F;
    address->m_port = port;
    address->m_connectionType = BC_CONN_INCOMING;
    auto* host = new BCChatParticipant(m_room);
    host->SetAddress(address);
    // The host is listed and its uin expected before the attempt starts. If Connect fails, the
    // participant stays on the pending list in state BC_CHAT_FAILED.
    m_room->AddPending(host);
    m_room->m_expectedUin = hostUin;
    return Connect(host, BC_CHAT_TO_HOST);
}

bool ChatRig::Connect(BCChatParticipant* p, int32_t state)
{
    auto* socket = new BCChatHandshakeSocket(m_room, p, state, B_MSG_CONNECTION_REPORT, GetSafeHwnd());
    p->m_state = BC_CHAT_CONNECTING;
    if (!socket->Create(0) || socket->Connect(nullptr) != 0) {
        p->m_state = BC_CHAT_FAILED;
        return false;
    }
    return true;
}

BCListenSocket* ChatRig::CreateListenSocket(UINT message, HWND window)
{
    return new BCChatListenSocket(m_room, m_settings, message, window);
}

void ChatRig::OnConnectionAccepted(BCTcpConnection* connection)
{
    BCListenerWnd::OnConnectionAccepted(connection);
    if (auto* handshake = dynamic_cast<BCChatHandshakeSocket*>(connection))
        handshake->AdoptParticipant();
}

LRESULT ChatRig::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case B_WM_CHAT_EVENT:
        OnChatEvent(wParam, lParam);
        return 0;
    case BC_CHAT_MSG_KICK_REQUEST:
    case BC_CHAT_MSG_VOTE_FOR:
    case BC_CHAT_MSG_VOTE_AGAINST:
        // wParam holds a uin here, not an event code, which is why Count compares the message as
        // well as the code.
        m_events.push_back({message, wParam, lParam, uint32_t(wParam), {}});
        return 0;
    case kDeleteParticipant:
        delete reinterpret_cast<BCChatParticipant*>(lParam);
        return 0;
    default:
        return BCListenerWnd::WindowProc(message, wParam, lParam);
    }
}

void ChatRig::Drop(BCChatParticipant* p)
{
    if (!p)
        return;
    m_room->KeepNick(p);
    m_room->Unlist(p);
    PostMessage(kDeleteParticipant, 0, LPARAM(p));
}

void ChatRig::OnChatEvent(WPARAM code, LPARAM value)
{
    auto* p = reinterpret_cast<BCChatParticipant*>(value);
    ChatRigEvent event{B_WM_CHAT_EVENT, code, value, 0, {}};
    switch (code) {
    // For these two codes the value is a heap record that this handler must free, so it is copied
    // into the event first.
    case BC_CHAT_EV_NOT_KICKED:
    case BC_CHAT_EV_KICKED: {
        auto* record = reinterpret_cast<BCChatVoteRecord*>(value);
        event.vote = *record;
        delete record;
        break;
    }
    case BC_CHAT_EV_YOU_WERE_KICKED:
    case BC_CHAT_EV_CONNECT_LISTED:
        break;
    default:
        event.uin = p ? p->GetUin() : 0;
        break;
    }
    // Recorded before the lists change, so onConnected already finds the event in Events().
    m_events.push_back(event);
    switch (code) {
    case BC_CHAT_EV_LISTED:
        m_room->AddPending(p);
        return;
    case BC_CHAT_EV_CONNECT_LISTED:
        for (int i = 0; i < m_room->PendingCount(); ++i) {
            BCChatParticipant* listed = m_room->Pending(i);
            // Connect changes the state, so a second event of this kind does not retry members
            // already connecting or failed.
            if (listed->m_state == BC_CHAT_LISTED)
                Connect(listed, BC_CHAT_TO_MEMBER);
        }
        return;
    case BC_CHAT_EV_JOINED:
    case BC_CHAT_EV_ACCEPTED: {
        auto* handshake = static_cast<BCChatHandshakeSocket*>(p->GetConnection());
        // When the hand-over fails, the participant keeps its place and state, and onConnected is
        // not called.
        if (!BCChatStreamSocket::HandOver(handshake))
            return;
        m_room->Unlist(p);
        m_room->AddConnected(p);
        p->m_state = BC_CHAT_CONNECTED;
        if (onConnected)
            onConnected(p);
        return;
    }
    case BC_CHAT_EV_LOST:
    case BC_CHAT_EV_LEFT:
    case BC_CHAT_EV_CONNECT_FAILED:
    case BC_CHAT_EV_CONNECT_REFUSED:
        // A participant that was listed or had connected goes through Drop, which keeps its nick.
        if (p && (m_room->Unlist(p) || p->m_state == BC_CHAT_CONNECTED))
            Drop(p);
        else if (p)
            PostMessage(kDeleteParticipant, 0, LPARAM(p)); // accepted, never listed
        return;
    case BC_CHAT_EV_DROPPED:
        m_room->Unlist(p);
        p->m_state = BC_CHAT_LEAVING;
        m_room->AddPending(p);
        return;
    default:
        return;
    }
}

int ChatRig::Count(WPARAM code) const
{
    int n = 0;
    for (const ChatRigEvent& e : m_events)
        n += e.message == B_WM_CHAT_EVENT && e.code == code;
    return n;
}

std::vector<std::pair<std::string, std::string>> ChatRig::Lines() const
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const BCChatLine& line : m_room->GetTranscript())
        lines.emplace_back(line.nick, line.text);
    return lines;
}

bool PumpChatUntil(const std::function<bool()>& done, int steps)
{
    // A step is one message or one wait of at most 5 ms, so the default 40000 steps can idle for
    // about 200 seconds. Peeking without a window handle serves the windows of this thread
    // together, so a host and a joiner can run side by side.
    for (int i = 0; i < steps; ++i) {
        if (done())
            return true;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    // The last step may have met the condition after its own check.
    return done();
}
