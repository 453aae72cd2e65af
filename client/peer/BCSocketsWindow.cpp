// The Sockets Window: orders of the core, events of the peer connections,
// settings and the listening socket, the idle sweep and the mail check.
#include "BCSocketsWindow.h"
#include "BCPop3Socket.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "PeerCodes.h"
#include "ZCException.h"
#include <new>

namespace {

// Turns window messages into socket work. WindowProc routes each private message to an order,
// connection, mail or lookup handler; requests, replies and cancels go on to m_dispatch, which
// calls back through the host methods to open, use and close connections. Results are posted to
// m_ownerWindow together with the ownership of their packet, so a failed post must free it here.
// The mail check runs in stages: StartMailCheck finds the address or starts a lookup,
// OnMailHostResolved finishes the lookup, and ConnectMailSocket connects.
constexpr int BC_MAIL_TEXT_SIZE = 260;
constexpr int BC_HOST_NOT_FOUND = 11001;
constexpr uint16_t BC_POP3_PORT = 110;

// PostToOwner relies on this to tell a value that is a packet pointer from one that must not be
// deleted as a packet.
bool IsPacketResult(int code) { return code != BC_SOCK_LOST; }

} // namespace

BCSocketsWindow::BCSocketsWindow() : m_dispatch(*this) {}

BCSocketsWindow::~BCSocketsWindow()
{
    // Comes before the lookup buffers are freed below, because a lookup still running would write
    // its answer into one of them.
    CancelMailLookup();
    delete m_mailSocket;
    m_mailSocket = nullptr;
    // The window may be gone already, and with it the reports that would
    // take each connection out of the list: empty the list first.
    std::vector<BCTcpConnection*> left;
    for (int i = 0; i < GetConnectionCount(); ++i)
        left.push_back(GetConnection(i));
    m_connections.RemoveAll();
    for (BCTcpConnection* c : left)
        delete c;
    for (const Lookup& l : m_lookups)
        delete[] l.buffer;
}

LRESULT BCSocketsWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Running out of memory in a handler drops that message instead of letting the exception leave
    // the window procedure.
    try {
        switch (message) {
        case B_MSG_SOCKETS:
            OnSocketsOrder(wParam, lParam);
            return 0;
        case B_WM_TRANSFER_COMMAND:
            OnConnectionEventOf(wParam, lParam);
            return 0;
        case B_MSG_MAIL:
            OnMailCommand(wParam, lParam);
            return 0;
        case B_MSG_SERVER_LOOKUP:
            OnMailHostResolved(wParam, lParam);
            return 0;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return BCListenerWnd::WindowProc(message, wParam, lParam);
}

BCListenSocket* BCSocketsWindow::CreateListenSocket(UINT message, HWND window)
{
    return new BCPeerListenSocket(m_settings, message, window);
}

void BCSocketsWindow::CloseMailSocket()
{
    delete m_mailSocket;
    m_mailSocket = nullptr;
    // The base is named explicitly because a virtual call to PostListenPort would come straight
    // back to this method and never end.
    BCListenerWnd::PostListenPort();
}

void BCSocketsWindow::SweepIdleConnections()
{
    // Named explicitly for the same reason: the override of SweepConnections calls this method.
    BCListenerWnd::SweepConnections();
    m_dispatch.OnTick();
}

// ---- Orders of the core

void BCSocketsWindow::OnSocketsOrder(WPARAM code, LPARAM value)
{
    switch (int(code)) {
    case BC_SOCK_SETTINGS:
        if (value)
            OnSettings(reinterpret_cast<BCProtocolPacket*>(value));
        return;
    case BC_SOCK_CLOSE_ALL:
        // A non-zero value closes the listening socket as well; with zero the window goes on
        // listening.
        if (value)
            CloseListenSocket();
        m_dispatch.OnCloseAll();
        return;
    case BC_SOCK_REQUEST:
        if (value)
            m_dispatch.OnRequest(reinterpret_cast<BCPeerPacket*>(value));
        return;
    case BC_SOCK_REPLY:
        if (value)
            m_dispatch.OnReply(reinterpret_cast<BCPeerPacket*>(value));
        return;
    case BC_SOCK_CANCEL:
        if (value)
            m_dispatch.OnCancel(reinterpret_cast<BCPeerPacket*>(value));
        return;
    case BC_SOCK_DROP:
        // The value is a sequence number and not a pointer, so it has no null test. The cast keeps
        // the low 16 bits, which brings back negative numbers such as -2.
        m_dispatch.OnDrop(int16_t(value));
        return;
    case BC_SOCK_OWNER_UIN:
        if (m_settings)
            m_settings->m_uin = uint32_t(value);
        return;
    case BC_SOCK_CLOSE_UIN:
        m_dispatch.OnCloseUin(uint32_t(value));
        return;
    default:
        return;
    }
}

void BCSocketsWindow::OnSettings(BCProtocolPacket* packet)
{
    // Created once and then updated in place, since the listening socket, the peer connections and
    // the mail socket are all given this same pointer.
    if (!m_settings)
        m_settings = new BCNetSettings;
    BCNetSettings& s = *m_settings;
    m_settingsSequence = packet->m_requestSequence;
    int32_t requested = 0;
    try {
        // The reads consume the packet from its start, so their order is the wire layout and must
        // match the sender's order field by field.
        packet->Seek(0);
        s.m_uin = uint32_t(packet->ReadLong());
        s.m_ip = uint32_t(packet->ReadLong());
        s.m_realIp = uint32_t(packet->ReadLong());
        requested = packet->ReadLong();
        s.m_connectionType = packet->ReadByte();
        s.m_firewallTimeout = packet->ReadLong();
        s.m_firewallFromPort = packet->ReadLong();
        s.m_firewallToPort = packet->ReadLong();
        s.m_socksPort = uint16_t(packet->ReadLong());
        s.m_socksIp = uint32_t(packet->ReadLong());
        s.m_socksVersion = packet->ReadByte();
        s.m_socksAuth = packet->ReadByte();
        char text[BC_MAIL_TEXT_SIZE];
        s.SetSocksUserName(packet->ReadString(text, sizeof text));
        s.SetSocksPassword(packet->ReadString(text, sizeof text));
    } catch (const ZCException&) {
        // A cut order: what was read stands, the listening state is answered.
    }
    // A port that does not fit 16 bits, such as 70000, becomes 0. The port in real use is read
    // back from the bound socket below.
    if (requested < 0 || requested > 65535)
        requested = 0;
    if (!m_listenSocket)
        m_listenSocket = CreateListenSocket(B_MSG_ACCEPT_REPORT, GetSafeHwnd());
    const bool open = m_listenSocket->IsOpen() != 0;
    // An open socket is kept even if another port was requested, unless a firewall range is set
    // (-1 means none) and the current port lies outside it. With the range 6000 to 6100, port 6050
    // stays open while port 5000 is closed and opened anew.
    if (open && s.m_firewallFromPort != -1 && (s.m_port < s.m_firewallFromPort || s.m_port > s.m_firewallToPort))
        CloseListenSocket();
    if (!m_listenSocket->IsOpen()) {
        // The listen port stays as configured: it is the greeting's first
        // port, by which connect-backs find this window.
        if (OpenListenSocket(requested)) {
            // Asks the socket for its bound port, which can differ from the requested one, and
            // stores it in host byte order.
            sockaddr_in bound = {};
            int length = sizeof bound;
            g_winsock.getsockname(m_listenSocket->GetHandle(), reinterpret_cast<sockaddr*>(&bound), &length);
            s.m_port = ntohs(bound.sin_port);
        } else {
            s.m_port = 0;
        }
    }
    // The order's own packet becomes the answer: the sequence number, then the listening port or 0
    // when nothing listens. After PostToOwner the packet belongs to the receiver or is already
    // deleted, so it must not be touched again.
    packet->Seek(0);
    packet->WriteShort(int16_t(m_settingsSequence));
    packet->WriteLong(m_listenSocket->IsOpen() ? s.m_port : 0);
    PostToOwner(BC_SOCK_CONNECTED, LPARAM(packet));
}

// ---- Events of the peer connections

BCPeerConnection* BCSocketsWindow::Listed(LPARAM value) const
{
    // A posted event can arrive after its connection was deleted. The value is therefore compared
    // as a plain number with the listed pointers, and is used as an object only after a match. A
    // connection that is closing counts as absent.
    for (int i = 0; i < GetConnectionCount(); ++i)
        if (LPARAM(GetConnection(i)) == value) {
            auto* peer = dynamic_cast<BCPeerConnection*>(GetConnection(i));
            return peer && !peer->IsClosing() ? peer : nullptr;
        }
    return nullptr;
}

void BCSocketsWindow::OnConnectionEventOf(WPARAM code, LPARAM value)
{
    // This event carries a packet where the others carry a connection, so it must be handled
    // before the value is looked up in the list.
    if (code == BC_PEER_EV_PACKET) {
        PostToOwner(BC_SOCK_PACKET, value);
        return;
    }
    BCPeerConnection* connection = Listed(value);
    if (!connection)
        return;
    switch (code) {
    case BC_PEER_EV_CONNECTED:
        m_dispatch.OnConnected(&connection->Link());
        return;
    case BC_PEER_EV_CLOSED_HERE:
        return; // the orders that close fail their requests themselves
    case BC_PEER_EV_LOST:
        m_dispatch.OnClosedByPeer(&connection->Link());
        return;
    default:
        // Any code not named above is treated as an attempt that failed before it connected.
        m_dispatch.OnFailedBeforeConnected(&connection->Link());
        return;
    }
}

// ---- The dispatcher's host

std::vector<BCPeerLink*> BCSocketsWindow::Connections()
{
    std::vector<BCPeerLink*> links;
    for (int i = 0; i < GetConnectionCount(); ++i) {
        auto* peer = dynamic_cast<BCPeerConnection*>(GetConnection(i));
        // Connections on their way to deletion can still be in the list; leaving them out keeps
        // the dispatcher from choosing one for new work.
        if (peer && !peer->IsClosing())
            links.push_back(&peer->Link());
    }
    return links;
}

BCPeerLink* BCSocketsWindow::OpenConnection(const BCPeerPacket& packet)
{
    if (!m_settings)
        return nullptr;
    auto* address = new BCPeerAddress;
    address->m_uin = packet.m_peerUin;
    address->m_ip = packet.m_peerIp;
    address->m_realIp = packet.m_peerRealIp;
    address->m_connectionType = uint8_t(packet.m_peerConnectionType);
    // The packet holds a single port, so both port fields of the address receive it.
    address->m_port = int32_t(packet.m_peerPort);
    address->m_secondPort = int32_t(packet.m_peerPort);
    address->m_version = packet.m_peerVersion;
    address->m_revision = packet.m_peerRevisionWord;
    auto* connection = new BCPeerConnection(B_MSG_CONNECTION_REPORT, GetSafeHwnd(), m_settings, address);
    // Here a 0 from Connect means the attempt was started. In every other case the connection is
    // deleted and null tells the dispatcher that there is none.
    if (!connection->Create(0) || connection->Connect(BC_PEER_REQUEST_MODE) != 0) {
        delete connection;
        return nullptr;
    }
    return &connection->Link();
}

bool BCSocketsWindow::Send(BCPeerLink& link, const BCProtocolPacket& packet)
{
    // The cast holds because the links given to the dispatcher in this class come from
    // BCPeerConnection objects.
    return static_cast<BCPeerConnection*>(link.object)->SendPacket(packet) != 0;
}

void BCSocketsWindow::CloseAndDelete(BCPeerLink* link)
{
    auto* connection = static_cast<BCPeerConnection*>(link->object);
    connection->CloseForDeletion();
    PostDelete(connection);
}

void BCSocketsWindow::PostToOwner(int code, LPARAM value)
{
    // A successful post hands the value to the owner window. With no owner, or when the post
    // fails, a packet result is deleted below, so callers must give up the pointer either way.
    if (m_ownerWindow && ::PostMessageA(m_ownerWindow, B_MSG_SOCKETS, WPARAM(code), value))
        return;
    if (IsPacketResult(code))
        delete reinterpret_cast<BCProtocolPacket*>(value); // nobody else would
}

uint8_t BCSocketsWindow::OwnerConnectionType() const { return m_settings ? m_settings->m_connectionType : 0; }

uint32_t BCSocketsWindow::OwnerIp() const { return m_settings ? m_settings->m_ip : 0; }

// ---- The mail check

void BCSocketsWindow::PostMailResult(int32_t code, int32_t value, BCProtocolPacket* reuse)
{
    // Takes over the packet passed in, or makes a new one, and stamps it with the sequence of the
    // current mail check so that the owner can match the answer. A result that cannot be posted is
    // deleted here.
    BCProtocolPacket* result = reuse ? reuse : new BCProtocolPacket;
    result->Seek(0);
    result->m_requestSequence = m_mailSequence;
    result->WriteLong(code);
    result->WriteLong(value);
    if (!m_ownerWindow || !::PostMessageA(m_ownerWindow, B_MSG_MAIL, 0, LPARAM(result)))
        delete result;
}

void BCSocketsWindow::OnMailCommand(WPARAM code, LPARAM value)
{
    // Owner orders and the mail socket's reports share one message. Start and quit are picked out
    // first, and any other code is passed to the owner as a result.
    if (code == BC_MAIL_START) {
        if (value)
            StartMailCheck(reinterpret_cast<BCProtocolPacket*>(value));
        return;
    }
    if (code == BC_MAIL_QUIT) {
        if (m_mailSocket)
            m_mailSocket->Quit();
        return;
    }
    PostMailResult(int32_t(code), int32_t(value)); // the mail socket's own report
}

void BCSocketsWindow::CancelMailLookup()
{
    if (!m_mailLookup)
        return;
    // Only the handle is forgotten. The buffer stays in m_lookups, so a completion that was
    // already queued finds its entry, fails the comparison with m_mailLookup and is discarded.
    g_winsock.WSACancelAsyncRequest(m_mailLookup);
    m_mailLookup = nullptr;
}

void BCSocketsWindow::StartMailCheck(BCProtocolPacket* packet)
{
    if (m_mailSocket)
        m_mailSocket->Reset();
    // Stored before the strings are read, so that a failure answer for a cut packet already
    // carries the right number.
    m_mailSequence = packet->m_requestSequence;
    char host[BC_MAIL_TEXT_SIZE] = {}, user[BC_MAIL_TEXT_SIZE] = {}, password[BC_MAIL_TEXT_SIZE] = {};
    try {
        packet->Seek(0);
        packet->ReadString(host, sizeof host);
        packet->ReadString(user, sizeof user);
        packet->ReadString(password, sizeof password);
    } catch (const ZCException&) {
        // The packet is reused as the answer and belongs to PostMailResult from here, which is why
        // this path does not delete it.
        PostMailResult(BC_MAIL_FAILED, 0, packet);
        return;
    }
    CancelMailLookup();
    const bool sameHost = m_mailHost == host;
    // The address is remembered per host name, and 0 means not known. Checking the same host again
    // skips the lookup, while a failed lookup leaves 0 and so is tried again next time.
    if (!sameHost) {
        m_mailHost = host;
        m_mailAddress = 0;
    }
    m_mailUser = user;
    m_mailPassword = password;
    if (sameHost && m_mailAddress) {
        delete packet;
        ConnectMailSocket();
        return;
    }
    const uint32_t dotted = g_winsock.inet_addr(host);
    if (dotted != INADDR_NONE && host[0]) {
        m_mailAddress = dotted;
        delete packet;
        ConnectMailSocket();
        return;
    }
    // Allocated on the heap because Windows fills it after this method has returned; a local array
    // would be gone by then.
    auto* buffer = new uint8_t[BC_LOOKUP_BUFFER_SIZE];
    HANDLE handle = g_winsock.WSAAsyncGetHostByName(GetSafeHwnd(), B_MSG_SERVER_LOOKUP, host,
                                                    reinterpret_cast<char*>(buffer), BC_LOOKUP_BUFFER_SIZE);
    if (!handle) {
        delete[] buffer;
        PostMailResult(BC_MAIL_FAILED, 0, packet);
        return;
    }
    m_lookups.push_back({handle, buffer});
    // Marks this lookup as the one whose answer counts; completions with another handle are
    // ignored.
    m_mailLookup = handle;
    delete packet;
}

void BCSocketsWindow::OnMailHostResolved(WPARAM handleValue, LPARAM result)
{
    HANDLE handle = reinterpret_cast<HANDLE>(handleValue);
    uint8_t* buffer = nullptr;
    // Removing the entry makes this method the owner of the buffer, so each path below has to
    // delete it.
    for (size_t i = 0; i < m_lookups.size(); ++i)
        if (m_lookups[i].handle == handle) {
            buffer = m_lookups[i].buffer;
            m_lookups.erase(m_lookups.begin() + long(i));
            break;
        }
    if (!buffer || handle != m_mailLookup) {
        delete[] buffer; // a cancelled lookup that completed anyway
        return;
    }
    m_mailLookup = nullptr;
    const int error = WSAGETASYNCERROR(result);
    const auto* host = reinterpret_cast<const hostent*>(buffer);
    uint32_t address = 0;
    // The buffer is meaningful only when no error was reported. A length of 4 limits the answer to
    // IPv4, and the bytes are copied now because the address list points into the buffer that is
    // about to be deleted.
    if (!error && host->h_length == 4 && host->h_addr_list && host->h_addr_list[0])
        memcpy(&address, host->h_addr_list[0], 4);
    delete[] buffer;
    if (!address) {
        // The value tells the owner why it failed: 1 when the host name does not exist, 0 for
        // other causes.
        PostMailResult(BC_MAIL_FAILED, error == BC_HOST_NOT_FOUND ? 1 : 0);
        return;
    }
    m_mailAddress = address;
    ConnectMailSocket();
}

void BCSocketsWindow::ConnectMailSocket()
{
    // An existing mail socket is reset and reused with the new address and login; its ports were
    // set when it was built.
    if (m_mailSocket) {
        m_mailSocket->Reset();
        m_mailSocket->GetPeerAddress()->m_ip = m_mailAddress;
        m_mailSocket->GetPeerAddress()->m_realIp = m_mailAddress;
        BCPop3Socket::SetUser(m_mailUser.c_str());
        BCPop3Socket::SetPassword(m_mailPassword.c_str());
    } else {
        // A mail check can come before the first settings order. OnSettings later fills this same
        // object instead of replacing it.
        if (!m_settings)
            m_settings = new BCNetSettings;
        auto* address = new BCPeerAddress;
        address->m_ip = m_mailAddress;
        address->m_realIp = m_mailAddress;
        address->m_connectionType = BC_CONN_INCOMING;
        address->m_port = BC_POP3_PORT;
        address->m_secondPort = BC_POP3_PORT;
        m_mailSocket = new BCPop3Socket(m_mailUser.c_str(), m_mailPassword.c_str(), BC_MSG_POP3_REPORT, GetSafeHwnd(),
                                        m_settings, address);
    }
    if (!m_mailSocket->Create(0)) {
        // Removed so that the next check builds a new socket rather than reusing one that could
        // not be created.
        delete m_mailSocket;
        m_mailSocket = nullptr;
        PostMailResult(BC_MAIL_FAILED, 0);
        return;
    }
    // The mail socket answers 1 once the attempt runs; a failure it has
    // reported itself (102 through this window).
    m_mailSocket->Connect(BC_PEER_REQUEST_MODE);
}
