// Datagrams to the server, directly or through a SOCKS5 UDP relay.
#include "BCDatagramSocket.h"
#include "BCWinsock.h"
#include "PeerRoutes.h"
#include "SessionCodes.h"
#include <cstring>

namespace {

// Carries datagrams over one of two paths picked in Create, which must run before Connect. The
// direct path is a UDP socket that counts as connected at once and delivers through ReadDatagram.
// The proxy path opens a TCP connection first; OnReceive gathers each reply and ReadSocksReply
// moves m_socksUdpState on through greeting, optional login and association. After that
// QueuePacket wraps outgoing data for the relay socket, whose OnReceive unwraps incoming data into
// DeliverDatagram, so both paths end in the same OnPacket call.
constexpr long DATAGRAM_EVENTS = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
constexpr int RECEIVE_BUFFER = 32768;

void EnlargeReceiveBuffer(SOCKET socket)
{
    int size = RECEIVE_BUFFER;
    g_winsock.setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
}

} // namespace

BCDatagramSocket::BCDatagramSocket(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address)
    : BCPacketConnection(notify, owner, settings, address)
{
}

BCDatagramSocket::~BCDatagramSocket() { delete m_relay; }

void BCDatagramSocket::PostToOwner(WPARAM code)
{
    ::PostMessageA(m_ownerWindow, m_notify, code, reinterpret_cast<LPARAM>(this));
}

int BCDatagramSocket::Create(int port)
{
    // A SOCKS setting with a version other than 5 takes the direct path.
    m_throughProxy = m_settings && m_settings->m_connectionType == BC_CONN_SOCKS && m_settings->m_socksVersion == 5;
    m_expected = 8;
    int type = m_throughProxy ? SOCK_STREAM : SOCK_DGRAM;
    if (!CreateAndBind(uint16_t(port), type, DATAGRAM_EVENTS, nullptr)) {
        Close();
        return 0;
    }
    if (!m_throughProxy)
        EnlargeReceiveBuffer(GetHandle());
    return 1;
}

int BCDatagramSocket::Connect(void*)
{
    CopyPeerAddress();
    m_state = BC_CONN_CONNECTING;
    m_gathered = 0;
    uint32_t address;
    uint16_t port;
    if (m_throughProxy) {
        address = m_settings->m_socksIp;
        port = m_settings->m_socksPort;
    } else {
        // When the target's address equals the one in the settings, the socket connects to
        // m_realIp instead.
        address = (m_settings && m_ip == m_settings->m_ip) ? m_realIp : m_ip;
        port = uint16_t(m_port);
    }
    if (!BCEventSocket::Connect(address, port))
        return -1;
    if (!m_throughProxy)
        OnConnect(0); // a UDP socket is ready at once
    return 0;
}

void BCDatagramSocket::Reset()
{
    delete m_relay;
    m_relay = nullptr;
    m_received = 0;
    m_gathered = 0;
    BCPacketConnection::Reset();
}

void BCDatagramSocket::OnConnect(int error)
{
    if (!m_throughProxy) {
        if (error) {
            OnConnected(error);
            return;
        }
        m_state = BC_CONN_CONNECTED;
        OnConnected(0);
        return;
    }
    if (error) {
        PostToOwner(B_SESS_SOCKS_FAILED);
        return;
    }
    WriteSocks5Greeting(GetSendStream(), m_settings->m_socksAuth != 0);
    m_expected = 2;
    m_gathered = 0;
    m_socksUdpState = BC_SOCKS_GREETING_SENT;
    // The base version is called by name so that negotiation bytes go out on the TCP connection,
    // not wrapped for the relay.
    if (!BCPacketConnection::QueuePacket(0, 0)) {
        Close();
        OnClose(0);
    }
}

void BCDatagramSocket::OnReceive(int error)
{
    if (m_state == BC_CONN_CONNECTED && !m_throughProxy) {
        ReadDatagram(error);
        return;
    }
    if (m_state == BC_CONN_CONNECTED)
        return; // the control connection carries nothing after the reply
    ZCMemoryStream& in = GetReceiveStream();
    in.Reserve(m_expected);
    // TCP may split a reply. With 10 bytes expected and 4 gathered, this asks for 6 more at offset
    // 4, and so never reads into the next reply.
    int n = Receive(in.GetBuffer() + m_gathered, m_expected - m_gathered, 0);
    if (n == 0 || (n == SOCKET_ERROR && g_winsock.WSAGetLastError() != WSAEWOULDBLOCK)) {
        Close();
        OnClose(0);
        return;
    }
    if (n == SOCKET_ERROR)
        return;
    m_gathered += n;
    if (m_gathered < m_expected)
        return;
    // Cleared before the reply is handled, because handling it may send the next request and set a
    // new m_expected.
    m_gathered = 0;
    ReadSocksReply();
}

void BCDatagramSocket::ReadDatagram(int error)
{
    if (error) {
        OnPacket(error);
        return;
    }
    ZCMemoryStream& in = GetReceiveStream();
    int n = Receive(in.GetBuffer(), BC_MAX_RECEIVED_DATAGRAM, 0);
    if (n > 0) {
        m_received = n;
        OnPacket(0);
        return;
    }
    if (n == SOCKET_ERROR) {
        int code = g_winsock.WSAGetLastError();
        // A datagram longer than any the server sends is dropped alone.
        if (code == WSAEWOULDBLOCK || code == WSAEMSGSIZE)
            return;
        OnPacket(code);
    }
    // An empty datagram is no close on UDP: dropped.
}

void BCDatagramSocket::FailNegotiation()
{
    Close();
    OnClose(0);
}

void BCDatagramSocket::ReadSocksReply()
{
    const uint8_t* reply = GetReceiveStream().GetBuffer();
    switch (m_socksUdpState) {
    case BC_SOCKS_GREETING_SENT: {
        // Method 2 is name and password, 0 is no login; the proxy has to pick the very one that
        // was offered.
        uint8_t offered = m_settings->m_socksAuth ? 2 : 0;
        if (reply[0] < 5 || reply[1] != offered) {
            FailNegotiation();
            return;
        }
        if (!offered) {
            StartAssociation();
            return;
        }
        if (!WriteSocks5Login(GetSendStream(), m_settings->GetSocksUserName(), m_settings->GetSocksPassword())) {
            // A cut length would send a different name: refuse instead.
            m_socksUdpState = BC_SOCKS_AUTH_SENT;
            // The state set above makes OnClose report a failed login rather than a refused
            // greeting.
            FailNegotiation();
            return;
        }
        m_expected = 2;
        if (BCPacketConnection::QueuePacket(0, 0))
            m_socksUdpState = BC_SOCKS_AUTH_SENT;
        return;
    }
    case BC_SOCKS_AUTH_SENT:
        if (reply[0] != 1 || reply[1] != 0) {
            FailNegotiation();
            return;
        }
        StartAssociation();
        return;
    case BC_SOCKS_ASSOCIATE_SENT: {
        // Byte 1 is the result, 0 for success, and byte 3 the address type; only IPv4 (1) fits the
        // fixed reply of 10 bytes.
        if (reply[0] < 5 || reply[1] != 0 || reply[3] != 1) {
            FailNegotiation();
            return;
        }
        uint32_t relayAddress;
        memcpy(&relayAddress, reply + 4, 4);
        // The port comes high byte first and ConnectRelay wants host order: bytes 4 and 56 give
        // 1080. The address stays in network order.
        uint16_t relayPort = uint16_t((reply[8] << 8) | reply[9]);
        if (relayAddress == 0)
            relayAddress = m_settings->m_socksIp; // "the address you reached me at"
        m_socksUdpState = BC_SOCKS_RELAY_READY;
        if (m_relay->ConnectRelay(relayAddress, relayPort) == 0) {
            m_state = BC_CONN_CONNECTED;
            OnConnected(0);
        } else {
            delete m_relay;
            m_relay = nullptr;
            OnConnected(BC_SOCKS_RELAY_READY);
        }
        return;
    }
    default:
        return;
    }
}

void BCDatagramSocket::StartAssociation()
{
    delete m_relay;
    m_relay = new BCSocksUdpSocket(m_ownerWindow, this);
    if (!m_relay->Create(0)) {
        delete m_relay;
        m_relay = nullptr;
        return;
    }
    // Port 0 let the system choose, so the real port is read back and sent to the proxy as the
    // source of the coming datagrams. Both fields are already in network order.
    sockaddr_in local = {};
    int length = sizeof local;
    g_winsock.getsockname(m_relay->GetHandle(), reinterpret_cast<sockaddr*>(&local), &length);
    ZCMemoryStream& out = GetSendStream();
    const uint8_t request[4] = {5, 3, 0, 1};
    out.WriteBlock(request, 4);
    out.WriteBlock(&local.sin_addr.s_addr, 4);
    out.WriteBlock(&local.sin_port, 2);
    m_expected = 10;
    if (BCPacketConnection::QueuePacket(0, 0))
        m_socksUdpState = BC_SOCKS_ASSOCIATE_SENT;
}

void BCDatagramSocket::OnClose(int)
{
    if (m_state == BC_CONN_CONNECTED) {
        delete m_relay;
        m_relay = nullptr;
        m_socksUdpState = BC_SOCKS_CLOSED;
        OnConnectionLost(0);
        return;
    }
    // The code depends on the step that was reached, so it is worked out before the state is set
    // to closed.
    WPARAM code = m_socksUdpState == BC_SOCKS_AUTH_SENT       ? B_SESS_SOCKS_AUTH_FAILED
                  : m_socksUdpState == BC_SOCKS_GREETING_SENT ? B_SESS_SOCKS_REFUSED
                                                              : B_SESS_SOCKS_FAILED;
    m_socksUdpState = BC_SOCKS_CLOSED;
    PostToOwner(code);
}

int BCDatagramSocket::QueuePacket(uintptr_t tag, int framed)
{
    if (!m_relay || m_socksUdpState != BC_SOCKS_RELAY_READY)
        return BCPacketConnection::QueuePacket(tag, 0);
    ZCMemoryStream& own = GetSendStream();
    ZCMemoryStream& out = m_relay->GetSendStream();
    // The SOCKS5 UDP header has 10 bytes: two reserved zeros, fragment 0, address type 1, then the
    // server's address and its port, high byte first. Port 4000 goes out as 15 and 160.
    const uint8_t header[4] = {0, 0, 0, 1};
    out.WriteBlock(header, 4);
    out.WriteBlock(&m_ip, 4);
    uint8_t port[2] = {uint8_t(m_port >> 8), uint8_t(m_port)};
    out.WriteBlock(port, 2);
    int length = own.GetPosition();
    if (length > 0)
        out.WriteBlock(own.GetBuffer(), length);
    // Rewound so that the next packet starts empty instead of following this one.
    own.Seek(0);
    return m_relay->QueuePacket(tag, framed);
}

bool BCDatagramSocket::IsServerAddress(uint32_t address, uint16_t port) const
{
    // Swaps the two port bytes to match the raw value copied from the header: 4000 (0x0FA0)
    // becomes 0xA00F.
    uint16_t serverPort = uint16_t(((m_port & 0xFF) << 8) | ((m_port >> 8) & 0xFF));
    return address == m_ip && port == serverPort;
}

void BCDatagramSocket::DeliverDatagram(const uint8_t* bytes, int length)
{
    // The payload goes into this socket's own stream, so the reader behind OnPacket need not know
    // which path it took.
    ZCMemoryStream& in = GetReceiveStream();
    in.Reserve(length);
    memcpy(in.GetBuffer(), bytes, size_t(length));
    in.Seek(0);
    m_received = length;
    OnPacket(0);
    in.Seek(0);
}

// Has no notify message or settings of its own; data and errors go to m_datagrams, which also
// deletes this object.
BCSocksUdpSocket::BCSocksUdpSocket(HWND owner, BCDatagramSocket* datagrams)
    : BCPacketConnection(0, owner, nullptr, nullptr), m_datagrams(datagrams)
{
}

int BCSocksUdpSocket::Create(int port)
{
    if (!CreateAndBind(uint16_t(port), SOCK_DGRAM, FD_READ | FD_WRITE, nullptr)) {
        Close();
        return 0;
    }
    EnlargeReceiveBuffer(GetHandle());
    return 1;
}

int BCSocksUdpSocket::ConnectRelay(uint32_t address, uint16_t port)
{
    // A connected UDP socket sends to the relay and takes datagrams from that address alone.
    return BCEventSocket::Connect(address, port) ? 0 : -1;
}

void BCSocksUdpSocket::OnReceive(int error)
{
    if (error) {
        m_datagrams->OnPacket(error);
        return;
    }
    ZCMemoryStream& in = GetReceiveStream();
    int n = Receive(in.GetBuffer(), BC_MAX_RECEIVED_DATAGRAM + BC_SOCKS_UDP_HEADER, 0);
    if (n == SOCKET_ERROR) {
        int code = g_winsock.WSAGetLastError();
        if (code != WSAEWOULDBLOCK && code != WSAEMSGSIZE)
            m_datagrams->OnPacket(code);
        return;
    }
    const uint8_t* d = in.GetBuffer();
    // Keeps the reads below inside the received bytes; a datagram with a header and no data is
    // dropped.
    if (n <= BC_SOCKS_UDP_HEADER)
        return;
    // Only what the relay got from the server: anyone may send to a relay.
    uint32_t from;
    memcpy(&from, d + 4, 4);
    uint16_t port;
    memcpy(&port, d + 8, 2);
    // A nonzero byte 2 marks a fragment; fragments are dropped, not put together.
    if (d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 1 || !m_datagrams->IsServerAddress(from, port))
        return;
    m_datagrams->DeliverDatagram(d + BC_SOCKS_UDP_HEADER, n - BC_SOCKS_UDP_HEADER);
}
