// The TCP connection: route choice, SOCKS negotiation, frames and the
// peer greeting.
#include "BCTcpConnection.h"
#include "BCClock.h"
#include "BCWinsock.h"
#include "PeerRoutes.h"

namespace {

constexpr long BC_TCP_EVENTS = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
constexpr long BC_ACCEPTED_EVENTS = FD_READ | FD_WRITE | FD_CLOSE;
// The order of these values matters: OnReceive takes proxy replies only in the states from
// SOCKS_FIRST_SENT to SOCKS_BIND_REPLIED, 4 to 8.
constexpr int32_t SOCKS_NOT_BEGUN = 3;
constexpr int32_t SOCKS_FIRST_SENT = 4;
constexpr int32_t SOCKS_LOGIN_SENT = 5;
constexpr int32_t SOCKS_REQUEST_SENT = 7;
constexpr int32_t SOCKS_BIND_REPLIED = 8;
constexpr int32_t SOCKS_DONE = 9;

} // namespace

// The two constructors differ in argument order and in effect. This one starts in the accepted
// state and announces nothing; OnFrame reports the connection once its first frame shows whether
// the peer greets.
BCTcpConnection::BCTcpConnection(BCNetSettings* settings, BCPeerAddress* address, UINT notify, HWND owner)
    : BCPacketConnection(notify, owner, settings, address)
{
    m_state = BC_CONN_ACCEPTED;
}

BCTcpConnection::BCTcpConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address)
    : BCPacketConnection(notify, owner, settings, address)
{
    Report(BC_REPORT_NEW, LPARAM(this));
}

BCTcpConnection::~BCTcpConnection()
{
    if (::IsWindow(m_ownerWindow))
        Report(BC_REPORT_GONE, LPARAM(this));
}

int BCTcpConnection::Create(int port)
{
    if (!CreateAndBind(uint16_t(port), SOCK_STREAM, BC_TCP_EVENTS, nullptr))
        return 0;
    u_long nonBlocking = 1;
    if (g_winsock.ioctlsocket(GetHandle(), FIONBIO, &nonBlocking) != 0) {
        Close();
        return 0;
    }
    return 1;
}

int BCTcpConnection::Connect(void* context)
{
    CopyPeerAddress();
    return ChooseRoute(context);
}

// Points the same object at another address. Everything half read or queued for the old stream is
// dropped, or it would be mixed into the new one. m_handover makes the first frame be checked for
// a greeting without announcing the connection again.
int BCTcpConnection::Reconnect(uint32_t ip, int32_t port, uint32_t connectionType)
{
    m_ip = ip;
    m_realIp = ip;
    m_port = uint32_t(port);
    m_connectionType = connectionType;
    m_expected = 0;
    m_send.Seek(0);
    m_receive.Seek(0);
    m_queue.Free();
    m_queuedEnd = 0;
    m_prefixState = 0;
    m_sentCount = 0;
    m_handover = 1;
    m_state = BC_CONN_IDLE;
    return ChooseRoute(m_context);
}

// Answers 0 when the connect is under way or the peer has been asked to connect back, 8 when there
// is no route, and -1 when the socket cannot start connecting.
int BCTcpConnection::ChooseRoute(void* context)
{
    m_context = context;
    const BCRouteChoice choice = ::ChooseRoute(*m_settings, m_ip, m_connectionType);
    if (choice.action == BCRouteChoice::NO_WAY)
        return 8;
    m_route = choice.route;
    m_socksState = choice.socksState;
    if (choice.action == BCRouteChoice::CONNECT)
        return ConnectSocket();
    m_state = choice.state;
    AskPeer(choice.recordIp, choice.recordPort, choice.recordType);
    return 0;
}

void BCTcpConnection::AskPeer(uint32_t ip, int32_t port, uint8_t type)
{
    BCProtocolPacket* record = MakeConnectBackRecord(*m_settings, *m_address, ip, port, type);
    // CheckRequestTimeout measures the wait for the peer from this moment.
    m_requestTime = BCClock::Milliseconds();
    Report(BC_REPORT_CONNECT_BACK, LPARAM(record));
}

int BCTcpConnection::ConnectSocket()
{
    m_state = BC_CONN_CONNECTING;
    // A peer with the same address as this side is reached by its real address. Over a proxy the
    // socket goes to the proxy instead, and the peer's address travels in the SOCKS request.
    uint32_t ip = m_ip == m_settings->m_ip ? m_realIp : m_ip;
    uint16_t port = uint16_t(m_port);
    if (m_route != BC_ROUTE_DIRECT) {
        ip = m_settings->m_socksIp;
        port = m_settings->m_socksPort;
    }
    return BCEventSocket::Connect(ip, port) ? 0 : -1;
}

void BCTcpConnection::AttachAccepted(SOCKET handle)
{
    Attach(handle, BC_ACCEPTED_EVENTS);
    m_handover = 0;
    m_state = BC_CONN_CONNECTED;
    OnConnected(0);
}

int BCTcpConnection::SendPeerInfo()
{
    if (m_address->m_version < 2)
        return 1;
    WriteGreeting(m_send, *m_settings);
    QueuePacket(0, 1);
    return 1;
}

int BCTcpConnection::ReadPeerInfo()
{
    if (ReadGreeting(m_receive.GetBuffer(), GetFrameLength(), m_address))
        return 1;
    m_receive.Seek(0);
    return 0;
}

void BCTcpConnection::CheckRequestTimeout()
{
    if (m_state != BC_CONN_WAITING_PEER && m_state != BC_CONN_WAITING_ADDRESS)
        return;
    if (BCClock::Milliseconds() - m_requestTime > BC_CONNECT_BACK_TIMEOUT_MS)
        AbortConnect();
}

// Each check of a marked connection also advances the mark, so this is not a plain query. A mark
// of 0 does not expire; a mark of 1 becomes 2 and expires at once.
bool BCTcpConnection::IsMarkedExpired()
{
    if (m_mark == 0)
        return false;
    ++m_mark;
    return m_mark >= 2;
}

void BCTcpConnection::Reset()
{
    BCPacketConnection::Reset();
    m_handover = 0;
    m_mark = 0;
    m_requestTime = 0;
    m_bindPort = 0;
    m_bindIp = 0;
}

int BCTcpConnection::ReceiveFrame(int error) { return ReadFrame(error); }

void BCTcpConnection::OnFrame(int status)
{
    if (status) {
        if (m_state == BC_CONN_CONNECTED)
            OnPacket(1);
        return;
    }
    // The first frame decides how the connection begins. One that is no greeting is already data,
    // so the connection counts as connected and the frame is delivered. A greeting is consumed: a
    // bound connection becomes connected, an accepted one is reported as greeted, and a
    // handed-over one needs nothing more.
    if (m_state == BC_CONN_ACCEPTED || m_state == BC_CONN_BOUND || m_handover) {
        const int handover = m_handover;
        m_handover = 0;
        if (!ReadPeerInfo()) {
            if (!handover)
                Report(BC_REPORT_NEW, LPARAM(this)); // an old peer that does not greet
            m_state = BC_CONN_CONNECTED;
            m_receive.Seek(0);
            OnPacket(0);
        } else if (m_state == BC_CONN_BOUND) {
            m_state = BC_CONN_CONNECTED;
            OnConnected(0);
        } else if (!handover) {
            Report(BC_REPORT_GREETED, LPARAM(this));
        }
        return;
    }
    OnPacket(0);
}

void BCTcpConnection::OnBadFrame()
{
    // As if the peer had closed: what is read so far is all there is.
    Close();
    OnClose(WSAECONNABORTED);
}

void BCTcpConnection::OnReceive(int error)
{
    if (m_state == BC_CONN_ACCEPTED || m_state == BC_CONN_BOUND || m_state == BC_CONN_CONNECTED) {
        ReceiveFrame(error);
        return;
    }
    if (error || m_socksState < SOCKS_FIRST_SENT || m_socksState > SOCKS_BIND_REPLIED || m_expected == 0)
        return;
    const int have = m_receive.GetPosition();
    m_receive.Reserve(m_expected);
    // Asks for no more than the reply still lacks, so that bytes the peer sends right after it
    // stay in the socket for the frame reader. A 10-byte reply that arrives as 4 and then 6 bytes
    // is read in two calls, the second asking for 6.
    int n = Receive(m_receive.GetBuffer() + have, m_expected - have, 0);
    if (n <= 0)
        return; // the close event follows
    m_receive.Skip(n);
    if (m_receive.GetPosition() < m_expected)
        return;
    m_receive.Seek(0);
    ReadSocksReply();
}

void BCTcpConnection::ReadSocksReply()
{
    const uint8_t* r = m_receive.GetBuffer();
    if (m_settings->m_socksVersion == 4) {
        // A SOCKS4 proxy grants a request with 90. Bytes 2 and 3 hold the port, high byte first,
        // so 0x1F and 0x90 give 8080; the address follows in bytes 4 to 7.
        if (r[1] != 90) {
            FailNegotiation();
            return;
        }
        if (m_route == BC_ROUTE_SOCKS_CONNECT) {
            m_state = BC_CONN_CONNECTED;
            m_socksState = SOCKS_DONE;
            // The greeting is queued before OnConnected, so it goes ahead of anything the callback
            // queues.
            SendPeerInfo();
            OnConnected(0);
        } else if (m_socksState == SOCKS_BIND_REPLIED) {
            BindCompleted();
        } else {
            uint32_t ip;
            memcpy(&ip, r + 4, 4);
            BindReplied(ip, uint16_t((r[2] << 8) | r[3]));
        }
        return;
    }
    switch (m_socksState) {
    case SOCKS_FIRST_SENT: {
        // In SOCKS5, method 2 is user name and password and 0 is no sign-in; the proxy must pick
        // the one offered.
        const uint8_t offered = m_settings->m_socksAuth ? 2 : 0;
        if (r[0] < 5 || r[1] != offered) {
            FailNegotiation();
            return;
        }
        if (!offered) {
            SendSocksRequest();
            return;
        }
        if (!WriteSocks5Login(m_send, m_settings->GetSocksUserName(), m_settings->GetSocksPassword())) {
            FailNegotiation(); // a length the login cannot carry
            return;
        }
        m_expected = 2;
        if (QueuePacket(0, 0))
            m_socksState = SOCKS_LOGIN_SENT;
        return;
    }
    case SOCKS_LOGIN_SENT:
        if (r[0] != 1 || r[1] != 0) {
            FailNegotiation();
            return;
        }
        SendSocksRequest();
        return;
    case SOCKS_REQUEST_SENT:
    case SOCKS_BIND_REPLIED: {
        // Only IPv4 replies fit the 10 bytes read.
        if (r[0] < 5 || r[1] != 0 || r[3] != 1) {
            FailNegotiation();
            return;
        }
        if (m_socksState == SOCKS_BIND_REPLIED) {
            BindCompleted();
        } else if (m_route == BC_ROUTE_SOCKS_CONNECT) {
            m_state = BC_CONN_CONNECTED;
            m_socksState = SOCKS_DONE;
            SendPeerInfo();
            OnConnected(0);
        } else {
            uint32_t ip;
            memcpy(&ip, r + 4, 4);
            BindReplied(ip, uint16_t((r[8] << 8) | r[9]));
        }
        return;
    }
    default:
        return;
    }
}

int BCTcpConnection::SendSocksRequest()
{
    WriteSocks5Request(m_send, m_route, m_ip, uint16_t(m_port));
    m_expected = 10;
    if (!QueuePacket(0, 0))
        return 0;
    m_socksState = SOCKS_REQUEST_SENT;
    return 1;
}

// A bind brings two replies of the same length, so m_expected stays as it is: the first tells
// where the proxy listens, the second that the peer has arrived. An address of 0 stands for the
// proxy's own.
void BCTcpConnection::BindReplied(uint32_t ip, uint16_t port)
{
    m_socksState = SOCKS_BIND_REPLIED;
    m_state = BC_CONN_WAITING_PEER;
    m_bindPort = port;
    m_bindIp = ip;
    AskPeer(ip ? ip : m_settings->m_socksIp, port, BC_CONN_INCOMING);
}

// The connection stays bound until OnFrame sees the peer's first frame; in a handover it counts as
// connected at once.
void BCTcpConnection::BindCompleted()
{
    m_state = BC_CONN_BOUND;
    m_socksState = SOCKS_DONE;
    SendPeerInfo();
    if (m_handover) {
        m_handover = 0;
        m_state = BC_CONN_CONNECTED;
        OnConnected(0);
    }
}

void BCTcpConnection::FailNegotiation()
{
    // m_socksState must still show a negotiation here, or OnClose would take the call for a late
    // notice and ignore it.
    Close();
    OnClose(WSAECONNABORTED);
}

void BCTcpConnection::OnConnect(int error)
{
    if (m_state == BC_CONN_ACCEPTED || m_state == BC_CONN_CONNECTED)
        return;
    if (error) {
        OnConnected(12);
        return;
    }
    if (m_route == BC_ROUTE_DIRECT) {
        SendPeerInfo();
        m_state = BC_CONN_CONNECTED;
        OnConnected(0);
        return;
    }
    // Old bytes must not count towards the reply, which is 8 bytes for SOCKS4 and 2 for the SOCKS5
    // choice of method.
    m_receive.Seek(0);
    if (m_settings->m_socksVersion == 4) {
        WriteSocks4Request(m_send, m_route, m_ip, uint16_t(m_port));
        m_expected = 8;
    } else {
        WriteSocks5Greeting(m_send, m_settings->m_socksAuth != 0);
        m_expected = 2;
    }
    QueuePacket(0, 0);
    m_socksState = SOCKS_FIRST_SENT;
}

void BCTcpConnection::OnClose(int error)
{
    if (m_state == BC_CONN_CONNECTED) {
        // Deliver the frames still buffered first.
        while (ReceiveFrame(0) == 1 && m_state == BC_CONN_CONNECTED) {
        }
        if (m_state != BC_CONN_CONNECTED)
            return; // already ended from inside the reader
        OnConnectionLost(error);
        m_state = BC_CONN_IDLE;
        return;
    }
    // A socket that never reached anyone cannot be closed by a peer: the
    // notice was posted for an earlier socket that had the same handle.
    if (m_state != BC_CONN_ACCEPTED && m_state != BC_CONN_BOUND
        && (m_socksState == SOCKS_NOT_BEGUN || m_socksState == SOCKS_DONE))
        return;
    // The peer has gone: the handle is of no further use.
    Close();
    m_address->m_uin = 0;
    // Kept because the choice below needs the state from before the reset. An accepted connection
    // is reported gone; the others end in OnConnected, with 12 while the first SOCKS message is
    // unanswered and 9 otherwise.
    const int32_t state = m_state;
    m_state = BC_CONN_IDLE;
    if (state == BC_CONN_ACCEPTED)
        Report(BC_REPORT_GONE, LPARAM(this));
    else
        OnConnected(m_socksState == SOCKS_FIRST_SENT ? 12 : 9);
}
