// The listener window: commands, connection reports, accepted connections,
// listening and the periodic sweep.
#include "BCListenerWnd.h"
#include "BCClock.h"
#include "BCHandoverConnection.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "ListenPortChoice.h"
#include "ZCException.h"
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

// When the last keep-alive pass ran (seconds); one value for every
// listener of the process.
std::atomic<int32_t> g_lastKeepAlivePass{0};

constexpr long BC_PEER_EVENTS = FD_READ | FD_WRITE | FD_CLOSE;

} // namespace

BCListenerWnd::BCListenerWnd() = default;

// The window takes over the settings: its destructor deletes them, and so does
// BC_LISTENER_CONFIGURE when others replace them.
BCListenerWnd::BCListenerWnd(UINT ownerMessage, HWND ownerWindow, BCNetSettings* settings)
    : m_ownerWindow(ownerWindow), m_ownerMessage(ownerMessage), m_settings(settings)
{
}

BCListenerWnd::~BCListenerWnd()
{
    // Connections still waiting are owned here and deleted; those in m_connections are only
    // forgotten. The settings go last because the accepted connections and the listening socket
    // were given the pointer.
    while (m_accepted.GetCount() > 0)
        delete static_cast<BCTcpConnection*>(m_accepted.RemoveAt(m_accepted.GetCount() - 1));
    m_connections.RemoveAll();
    delete m_listenSocket;
    m_listenSocket = nullptr;
    delete m_settings;
    m_settings = nullptr;
}

// The listener's work starts with a message to this window. Reports of freshly accepted
// connections and of established ones use two different messages, because the same code, such as
// BC_REPORT_NEW, is handled differently for each. Running out of memory ends only the current
// message, with the answer 0.
LRESULT BCListenerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_CLOSE:
            PostListenPort();
            break;
        case B_MSG_CONNECTION_REPORT:
            OnConnectionReport(wParam, lParam);
            return 0;
        case B_MSG_ACCEPT_REPORT:
            OnConnectionEvent(wParam, lParam);
            return 0;
        case B_MSG_LISTENER_COMMAND:
            return OnListenerCommand(wParam, lParam);
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return BCSocketWnd::WindowProc(message, wParam, lParam);
}

// The value of BC_LISTENER_ASK_PEER and BC_LISTENER_FAILED is a packet. A successful post passes
// it to the receiver, while a missing owner or a failed post deletes it here, so callers must not
// touch it after the call.
void BCListenerWnd::PostToOwner(WPARAM code, LPARAM value)
{
    if (!m_ownerWindow || !::PostMessageA(m_ownerWindow, m_ownerMessage, code, value)) {
        if (code == BC_LISTENER_ASK_PEER || code == BC_LISTENER_FAILED)
            delete reinterpret_cast<BCProtocolPacket*>(value); // nobody else would
    }
}

// Deletion waits for a later message, so that a connection that is reporting right now can finish
// its call first.
void BCListenerWnd::PostDelete(BCTcpConnection* connection)
{
    PostMessage(B_MSG_ACCEPT_REPORT, BC_ACCEPT_DELETE, LPARAM(connection));
}

// Takes out one entry without deleting the object. The answer tells the caller whether the pointer
// was still listed, and BC_ACCEPT_DELETE relies on it.
bool BCListenerWnd::Remove(BCPtrArray& list, BCTcpConnection* connection)
{
    for (int i = list.GetCount() - 1; i >= 0; --i)
        if (list.GetAt(i) == connection) {
            list.RemoveAt(i);
            return true;
        }
    return false;
}

// ---- Commands of the core

LRESULT BCListenerWnd::OnListenerCommand(WPARAM code, LPARAM value)
{
    switch (code) {
    case BC_LISTENER_CONNECT_BACK:
        if (value)
            ConnectBack(reinterpret_cast<BCProtocolPacket*>(value));
        return 0;
    case BC_LISTENER_ABORT:
        if (BCTcpConnection* c = FindWaiting(uint32_t(value), false))
            c->AbortConnect();
        return 0;
    case BC_LISTENER_CONFIGURE: {
        auto* stream = reinterpret_cast<ZCMemoryStream*>(value);
        UINT message = 0;
        HWND owner = nullptr;
        BCNetSettings* settings = nullptr;
        // The stream has to hold all three raw values: 4 + 8 + 8 = 20 bytes in a 64-bit process,
        // 12 in a 32-bit one. They lie packed, without alignment, hence the memcpy calls.
        if (!stream || stream->GetPosition() < int(sizeof message + sizeof owner + sizeof settings))
            return 0;
        const uint8_t* p = stream->GetBuffer();
        memcpy(&message, p, sizeof message);
        memcpy(&owner, p + sizeof message, sizeof owner);
        memcpy(&settings, p + sizeof message + sizeof owner, sizeof settings);
        m_ownerMessage = message;
        m_ownerWindow = owner;
        // The same pointer may come again to restart listening, and must then not be deleted.
        if (settings != m_settings) {
            delete m_settings;
            m_settings = settings;
        }
        if (!m_settings)
            return 0;
        return StartListening();
    }
    case BC_LISTENER_QUIT:
        PostListenPort();
        ::PostQuitMessage(0);
        return 0;
    case BC_LISTENER_TICK:
        SweepConnections();
        return 0;
    case BC_LISTENER_MARK:
        if (BCTcpConnection* c = FindWaiting(uint32_t(value), false))
            c->SetMark(1);
        return 0;
    default:
        return 0;
    }
}

// Takes over the record and deletes it, or passes it to PostToOwner when the attempt fails. A
// connection already waiting for this peer's address is reused; otherwise a handover connection is
// started, and its outcome arrives later in OnConnectionReport.
void BCListenerWnd::ConnectBack(BCProtocolPacket* record)
{
    auto* address = new BCPeerAddress;
    try {
        record->Seek(0);
        address->m_uin = uint32_t(record->ReadLong());
        address->m_ip = uint32_t(record->ReadLong());
        address->m_realIp = address->m_ip;
        address->m_port = record->ReadLong();
        address->m_connectionType = record->ReadByte();
        record->ReadLong(); // the own listen port, by which the core chose this window
        address->m_listenPort = record->ReadLong();
        address->m_version = uint16_t(record->ReadShort());
    } catch (const ZCException&) {
        delete address; // a cut record: nothing to connect to
        delete record;
        return;
    }
    if (!m_settings) {
        delete address;
        delete record;
        return;
    }
    for (int i = 0; i < m_connections.GetCount(); ++i) {
        BCTcpConnection* c = At(m_connections, i);
        if (c->GetState() == BC_CONN_WAITING_ADDRESS && c->GetPeerUin() == address->m_uin) {
            c->Reconnect(address->m_ip, address->m_port, address->m_connectionType);
            delete address;
            delete record;
            return;
        }
    }
    // Copied before the address is handed to the connection, for use in the failure record.
    const uint32_t uin = address->m_uin;
    const int32_t peerListenPort = address->m_listenPort;
    auto* handover = new BCHandoverConnection(B_MSG_CONNECTION_REPORT, GetSafeHwnd(), m_settings, address);
    if (!handover->Create(0) || handover->Connect(nullptr) != 0) {
        // The request record is rewritten as the failure record, with the same three numbers in
        // the same order as under BC_REPORT_HANDOVER_FAILED.
        record->Seek(0);
        record->WriteLong(int32_t(uin));
        record->WriteLong(peerListenPort);
        record->WriteLong(m_settings->m_listenPort);
        delete handover;
        PostToOwner(BC_LISTENER_FAILED, LPARAM(record));
        return;
    }
    delete record;
}

// ---- Accepted connections

void BCListenerWnd::OnConnectionEvent(WPARAM code, LPARAM object)
{
    auto* connection = reinterpret_cast<BCTcpConnection*>(object);
    if (!connection)
        return;
    switch (code) {
    case BC_REPORT_ACCEPTED:
        // The listening socket sends this report and does not use the connection afterwards, so it
        // can be deleted at once.
        if (m_accepted.GetCount() >= BC_LISTENER_MAX_ACCEPTED) {
            delete connection; // too many wait already
            return;
        }
        m_accepted.Add(connection);
        return;
    case BC_REPORT_NEW:
        if (!Remove(m_accepted, connection))
            return;
        m_connections.Add(connection);
        OnConnectionAccepted(connection);
        return;
    case BC_REPORT_GONE:
        // Only an accepted connection still waiting; a deleted one is no
        // longer in the list.
        for (int i = 0; i < m_accepted.GetCount(); ++i)
            if (m_accepted.GetAt(i) == connection) {
                PostDelete(connection);
                return;
            }
        return;
    case BC_REPORT_GREETED: {
        // The pointer is only compared until it is found in the list, because the message may
        // arrive after the object was deleted.
        bool held = false;
        for (int i = 0; i < m_accepted.GetCount() && !held; ++i)
            held = m_accepted.GetAt(i) == connection;
        if (!held)
            return;
        BCTcpConnection* waiting = nullptr;
        for (int i = 0; i < m_connections.GetCount() && !waiting; ++i) {
            BCTcpConnection* c = At(m_connections, i);
            if (c->GetState() == BC_CONN_WAITING_PEER && c->GetPeerUin() == connection->GetPeerUin()
                && IsAwaitedPeer(*c, *connection))
                waiting = c;
        }
        // The emptied object stays in the accepted list until then.
        PostDelete(connection);
        // A connection that waits for this peer takes over the socket; with none waiting, a new
        // one is built around the socket and the peer address.
        if (waiting) {
            waiting->AttachAccepted(connection->Detach());
            return;
        }
        if (!m_listenSocket)
            return;
        BCTcpConnection* adopted = m_listenSocket->CreateConnection(
            connection->Detach(), GetSafeHwnd(), B_MSG_CONNECTION_REPORT, m_settings, connection->TakePeerAddress());
        if (adopted)
            OnConnectionAccepted(adopted);
        return;
    }
    case BC_ACCEPT_DELETE:
        // Deletes only what is still listed, so a second delete message for the same connection
        // does nothing.
        if (Remove(m_accepted, connection) || Remove(m_connections, connection))
            delete connection;
        return;
    default:
        return;
    }
}

bool BCListenerWnd::IsAwaitedPeer(BCTcpConnection& waiting, BCTcpConnection& accepted)
{
    const BCPeerAddress* record = waiting.GetPeerAddress();
    if (record->m_connectionType == BC_CONN_SOCKS)
        return true; // it comes through its proxy's address
    // The caller has matched the uin; this checks that the socket's remote end is one of the two
    // recorded addresses. If it cannot be read, the answer is no.
    sockaddr_in from = {};
    int length = sizeof from;
    if (g_winsock.getpeername(accepted.GetHandle(), reinterpret_cast<sockaddr*>(&from), &length) != 0)
        return false;
    return from.sin_addr.s_addr == record->m_ip || from.sin_addr.s_addr == record->m_realIp;
}

void BCListenerWnd::OnConnectionAccepted(BCTcpConnection* connection)
{
    // From here on its reports go to OnConnectionReport instead of OnConnectionEvent.
    connection->SetNotify(B_MSG_CONNECTION_REPORT);
}

// ---- Reports of the connections

void BCListenerWnd::OnConnectionReport(WPARAM code, LPARAM object)
{
    // For BC_REPORT_CONNECT_BACK the object is a packet, so this pointer must not be used in that
    // case.
    auto* connection = reinterpret_cast<BCTcpConnection*>(object);
    switch (code) {
    case BC_REPORT_NEW:
        m_connections.Add(connection);
        return;
    case BC_REPORT_GONE:
        Remove(m_connections, connection);
        return;
    case BC_REPORT_CONNECT_BACK: {
        auto* record = reinterpret_cast<BCProtocolPacket*>(object);
        record->WriteLong(m_settings ? m_settings->m_listenPort : 0);
        record->WriteShort(2);
        PostToOwner(BC_LISTENER_ASK_PEER, LPARAM(record));
        return;
    }
    case BC_REPORT_HANDOVER_FAILED: {
        auto* failure = new BCProtocolPacket;
        failure->WriteLong(int32_t(connection->GetPeerUin()));
        failure->WriteLong(connection->GetPeerAddress()->m_listenPort);
        failure->WriteLong(m_settings ? m_settings->m_listenPort : 0);
        PostToOwner(BC_LISTENER_FAILED, LPARAM(failure));
        PostDelete(connection);
        return;
    }
    case BC_REPORT_HANDOVER_DONE:
        // The listening socket makes the lasting connection from the handed-over socket and
        // address; the handover object is deleted in either case.
        if (m_listenSocket) {
            BCTcpConnection* adopted =
                m_listenSocket->CreateConnection(connection->Detach(), GetSafeHwnd(), B_MSG_CONNECTION_REPORT,
                                                 m_settings, connection->TakePeerAddress());
            if (adopted)
                OnConnectionAccepted(adopted);
        }
        PostDelete(connection);
        return;
    default:
        return;
    }
}

// ---- Listening

void BCListenerWnd::PostListenPort()
{
    if (m_ownerWindow)
        ::PostMessageA(m_ownerWindow, m_ownerMessage, BC_LISTENER_STOPPED, m_settings ? m_settings->m_listenPort : 0);
}

int BCListenerWnd::StartListening()
{
    // The old socket goes first so that its port is free for the new one.
    delete m_listenSocket;
    // Created even when the settings say not to listen, because handed-over sockets are turned
    // into connections through this object.
    m_listenSocket = CreateListenSocket(B_MSG_ACCEPT_REPORT, GetSafeHwnd());
    int port;
    if (m_settings->m_connectionType == BC_CONN_NOT_LISTENING) {
        m_settings->m_listenPort = 0;
        m_settings->m_port = -1;
        port = 0;
    } else if (m_listenSocket && OpenListenSocket(0)) {
        sockaddr_in bound = {};
        int length = sizeof bound;
        // The socket may have been bound to any free port, so the real one is read back.
        g_winsock.getsockname(m_listenSocket->GetHandle(), reinterpret_cast<sockaddr*>(&bound), &length);
        port = ntohs(bound.sin_port);
        m_settings->m_listenPort = port;
        m_settings->m_port = port;
    } else {
        m_settings->m_listenPort = 0;
        m_settings->m_port = 0;
        return 0;
    }
    // The record lives only during the call.
    BCProtocolPacket record;
    record.WriteLong(port);
    HWND self = GetSafeHwnd();
    record.WriteBlock(&self, sizeof self);
    if (m_ownerWindow)
        ::SendMessageA(m_ownerWindow, m_ownerMessage, BC_LISTENER_LISTENING, LPARAM(&record));
    // The answer is -1 when not listening by choice and otherwise the port; a failure has already
    // returned 0 without telling the owner.
    return m_settings->m_connectionType == BC_CONN_NOT_LISTENING ? -1 : port;
}

int BCListenerWnd::OpenListenSocket(int requested)
{
    if (!m_listenSocket || !m_settings)
        return 0;
    BCListenSocket& socket = *m_listenSocket;
    // A port is taken only when both binding and listening work. A failed try closes the socket so
    // that the same object can be opened on another port.
    const int chosen = ChooseListenPort(*m_settings, requested, [&socket](int port) {
        if (socket.Listen(port) && g_winsock.listen(socket.GetHandle(), 5) == 0)
            return true;
        socket.Close();
        return false;
    });
    if (chosen >= 0)
        return 1;
    socket.Close();
    return 0;
}

void BCListenerWnd::CloseListenSocket()
{
    // The object itself stays, since OnConnectionReport still needs it to make connections.
    if (m_listenSocket)
        m_listenSocket->Close();
    if (m_settings) {
        m_settings->m_listenPort = 0;
        m_settings->m_port = 0;
    }
}

bool BCListenerWnd::HasSeveralConnections(uint32_t uin) const
{
    int n = 0;
    for (int i = 0; i < m_connections.GetCount(); ++i)
        n += At(m_connections, i)->GetPeerUin() == uin;
    return n > 1;
}

BCTcpConnection* BCListenerWnd::FindConnection(uint32_t uin, int connectedOnly) const
{
    BCTcpConnection* last = nullptr;
    for (int i = 0; i < m_connections.GetCount(); ++i) {
        BCTcpConnection* c = At(m_connections, i);
        if (c->GetPeerUin() != uin)
            continue;
        // A connected match wins at once. Of two unconnected matches the second is returned, or
        // null when connectedOnly is set.
        if (c->GetState() == BC_CONN_CONNECTED)
            return c;
        last = c;
    }
    return connectedOnly ? nullptr : last;
}

BCTcpConnection* BCListenerWnd::FindWaiting(uint32_t uin, bool onlyAddress) const
{
    for (int i = 0; i < m_connections.GetCount(); ++i) {
        BCTcpConnection* c = At(m_connections, i);
        const int state = c->GetState();
        if (c->GetPeerUin() == uin
            && (state == BC_CONN_WAITING_ADDRESS || (!onlyAddress && state == BC_CONN_WAITING_PEER)))
            return c;
    }
    return nullptr;
}

// ---- The periodic sweep

void BCListenerWnd::SweepConnections()
{
    bool keepAliveDue = false;
    if (m_settings && m_settings->m_firewallTimeout > 0) {
        const int32_t now = int32_t(BCClock::Seconds());
        int32_t last = g_lastKeepAlivePass.load();
        // With a timeout of 60, a pass is due once more than 30 seconds have gone by. The exchange
        // lets one listener claim it when several see the same old time.
        if (now - last > m_settings->m_firewallTimeout / 2 && g_lastKeepAlivePass.compare_exchange_strong(last, now))
            keepAliveDue = true;
    }
    // Aborting reports to this window; the list is walked as it was.
    std::vector<BCTcpConnection*> snapshot;
    for (int i = 0; i < m_connections.GetCount(); ++i)
        snapshot.push_back(At(m_connections, i));
    for (BCTcpConnection* c : snapshot) {
        const int state = c->GetState();
        // Connections still waiting are timed out here; keep-alives go only to others that have a
        // context.
        if (state == BC_CONN_WAITING_ADDRESS || state == BC_CONN_WAITING_PEER) {
            if (c->IsMarkedExpired())
                c->AbortConnect();
            else
                c->CheckRequestTimeout();
        } else if (c->GetContext() && keepAliveDue) {
            c->KeepAlive();
        }
    }
    SweepAccepted();
}

void BCListenerWnd::SweepAccepted()
{
    const uint64_t now = BCClock::Milliseconds();
    // Backwards, so that removing an entry does not shift those still to be visited. A later
    // BC_REPORT_GREETED or BC_REPORT_GONE for a deleted connection finds no entry and is ignored.
    for (int i = m_accepted.GetCount() - 1; i >= 0; --i) {
        BCTcpConnection* c = At(m_accepted, i);
        if (now - c->GetAcceptedAt() > BC_LISTENER_FIRST_FRAME_MS) {
            m_accepted.RemoveAt(i);
            delete c;
        }
    }
}
