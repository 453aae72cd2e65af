// Peer packets, greetings and keep-alives on a peer connection; the
// peer listening socket's two ways of making one.
#include "BCPeerConnection.h"
#include "BCClock.h"
#include "BCPeerBody.h"
#include "BCPeerFrame.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "PeerCodes.h"
#include "ZCException.h"

namespace {

// Carries packets over one peer connection, ties it to one UIN and reports to the owner window. A
// greeting or a known address pins the UIN, and OnPacket drops frames that do not fit it.
// Connection events are sent to the owner and handled before the call returns, while packets are
// posted and handled later. Traffic in both directions renews m_lastActivity, which Link passes
// on. The listening socket makes these connections either by accepting one or by taking over an
// open handle.
constexpr long BC_PEER_EVENTS = FD_READ | FD_WRITE | FD_CLOSE;

// Requests and answers are small and awaited: each frame goes out at once
// rather than wait for the peer's delayed acknowledgement of the last.
void SendAtOnce(SOCKET handle)
{
    BOOL on = TRUE;
    // The result is ignored because a failure only costs speed; the connection works without the
    // option.
    g_winsock.setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

} // namespace

// For a connection whose peer is not confirmed yet: m_pinnedUin is not taken from the address, and
// OnHello sets it later.
BCPeerConnection::BCPeerConnection(BCNetSettings* settings, BCPeerAddress* address, UINT notify, HWND owner)
    : BCTcpConnection(settings, address, notify, owner)
{
    m_lastActivity = BCClock::Milliseconds();
}

// For a peer already known by its address, so the UIN is pinned at once. Only the argument order
// tells the two constructors apart.
BCPeerConnection::BCPeerConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address)
    : BCTcpConnection(notify, owner, settings, address)
{
    m_pinnedUin = m_address->m_uin;
    m_lastActivity = BCClock::Milliseconds();
}

// SendMessage returns after the owner has handled the event, so the owner may act on the
// connection meanwhile. Callers therefore do this last.
void BCPeerConnection::Notify(WPARAM code, LPARAM value)
{
    ::SendMessageA(m_ownerWindow, B_WM_TRANSFER_COMMAND, code, value);
}

void BCPeerConnection::OnConnectionLost(int) { Notify(BC_PEER_EV_LOST, LPARAM(this)); }

void BCPeerConnection::OnConnected(int result)
{
    m_lastActivity = BCClock::Milliseconds();
    if (result == 0)
        SendAtOnce(GetHandle());
    // On failure the error number itself serves as the event code.
    Notify(result ? WPARAM(result) : BC_PEER_EV_CONNECTED, LPARAM(this));
}

// Tries the current greeting first, then the older forms; either one pins the UIN. If none fits,
// the buffer is rewound so the frame can be read again from its first byte.
int BCPeerConnection::OnHello()
{
    if (BCTcpConnection::ReadPeerInfo()) {
        m_pinnedUin = m_address->m_uin;
        return 1;
    }
    uint32_t uin = 0;
    uint16_t version = 0;
    if (ReadOlderHello(m_receive.GetBuffer(), GetFrameLength(), uin, version)) {
        m_address->m_uin = uin;
        m_address->m_version = version;
        m_pinnedUin = uin;
        return 1;
    }
    m_receive.Seek(0);
    return 0;
}

void BCPeerConnection::OnPacket(int error)
{
    if (error || m_closing)
        return;
    m_lastActivity = BCClock::Milliseconds();
    uint32_t sender = 0;
    BCProtocolPacket* packet = nullptr;
    try {
        packet = ReadPeerFrame(m_receive.GetBuffer(), GetFrameLength(), m_address->m_revision, sender);
        if (!packet)
            return;
        // Packets only from the UIN this connection belongs to.
        if (!AcceptPeerIdentity(m_pinnedUin, sender, *packet)) {
            delete packet;
            return;
        }
    } catch (const ZCException&) {
        // Null when the frame itself was unreadable, set when the identity check threw; delete
        // handles both.
        delete packet;
        Close();
        // Closing our own socket raises no FD_CLOSE, so the loss is reported by hand.
        OnClose(WSAECONNABORTED);
        return;
    }
    if (m_address->m_uin == 0)
        m_address->m_uin = m_pinnedUin; // an old peer that did not greet
    // Here the field carries the peer's revision to the owner, not a sequence number.
    packet->m_requestSequence = m_address->m_revision;
    packet->Seek(0);
    // A posted packet belongs to the owner window; if posting fails it is still ours to free.
    if (!::PostMessageA(m_ownerWindow, B_WM_TRANSFER_COMMAND, BC_PEER_EV_PACKET, LPARAM(packet)))
        delete packet;
}

// Peers of version 2 or more get a one-byte keep-alive. Older ones, and those whose version is
// still 0, get a request with a keep-alive body.
void BCPeerConnection::SendHello()
{
    BCProtocolPacket packet;
    if (m_address->m_version >= 2) {
        packet.m_command = B_PEER_KEEPALIVE;
        packet.WriteByte(1);
    } else {
        packet.m_command = B_PEER_REQUEST;
        WriteKeepAliveBody(packet, m_settings->m_uin);
    }
    SendPacket(packet);
}

int BCPeerConnection::SendPacket(const BCProtocolPacket& packet)
{
    WritePeerFrame(m_send, m_settings->m_uin, packet);
    m_lastActivity = BCClock::Milliseconds();
    return QueuePacket(0, 1);
}

// Refreshes one member record and returns a reference to it: the values are as of this call, and
// the reference ends with the connection.
BCPeerLink& BCPeerConnection::Link()
{
    m_link.object = this;
    m_link.uin = GetPeerUin();
    m_link.connected = m_state == BC_CONN_CONNECTED;
    m_link.requestMode = GetContext() == BC_PEER_REQUEST_MODE;
    m_link.lastActivity = m_lastActivity;
    return m_link;
}

void BCPeerConnection::CloseForDeletion()
{
    // Set before Close, so a packet arriving during or after it is ignored by OnPacket.
    m_closing = true;
    Close();
}

BCTcpConnection* BCPeerListenSocket::CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                                        BCPeerAddress* address)
{
    auto* connection = new BCPeerConnection(settings, address, message, window);
    // Without its events the socket would never report data, so a failed selection counts like a
    // failed accept.
    if (!Accept(connection, nullptr, nullptr) || !connection->SelectEvents(BC_PEER_EVENTS)) {
        delete connection;
        return nullptr;
    }
    SendAtOnce(connection->GetHandle());
    return connection;
}

BCTcpConnection* BCPeerListenSocket::CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings* settings,
                                                      BCPeerAddress* address)
{
    // This argument order picks the constructor that pins the UIN from the address.
    auto* connection = new BCPeerConnection(message, window, settings, address);
    connection->AttachAccepted(handle);
    return connection;
}
