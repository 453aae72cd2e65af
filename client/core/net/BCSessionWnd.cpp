// The session window's orders, lookups and socket.
#include "BCSessionWnd.h"
#include "BCClock.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "ZCException.h"
#include <cstring>

namespace {

constexpr UINT QUIT_TIMER = 12345;
constexpr UINT QUIT_RETRY_MS = 3000;
// Bounds the wait for lookups at the end. With a retry every 3000 ms, the checks about 0, 3, 6 and
// 9 seconds after the first quit order may still wait, and the one at 12 seconds quits whatever is
// due.
constexpr uint64_t QUIT_LONGEST_MS = 10000;
constexpr int HOST_NAME_LENGTH = 100;

} // namespace

BCSessionWnd::BCSessionWnd() : m_core(*this) {}

BCSessionWnd::~BCSessionWnd()
{
    delete m_socket;
    m_socket = nullptr;
    for (int i = 0; i < m_lookups.GetCount(); ++i)
        delete[] m_lookups[i].buffer;
}

// Running out of memory in one of the session's own messages ends that message with 0, so the
// exception does not travel out through the window procedure.
LRESULT BCSessionWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case B_MSG_SESSION:
            OnSession(wParam, lParam);
            return 0;
        case B_MSG_SERVER_LOOKUP:
        case B_MSG_PROXY_LOOKUP:
        case B_MSG_OWN_HOST_LOOKUP:
            OnLookupDone(message, wParam, lParam);
            return 0;
        case WM_TIMER:
            if (wParam == BC_SESSION_TIMER)
                m_core.OnTimer();
            else if (wParam == QUIT_TIMER) {
                ::KillTimer(m_hWnd, QUIT_TIMER);
                OnQuit();
            }
            return 0;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return BCSocketWnd::WindowProc(message, wParam, lParam);
}

void BCSessionWnd::OnSession(WPARAM code, LPARAM value)
{
    switch (code) {
    case B_SESS_SOCKS_AUTH_FAILED:
    case B_SESS_SOCKS_FAILED:
    case B_SESS_SOCKS_REFUSED:
        m_core.Close(B_CLOSE_FAILURE, true);
        Report(code == B_SESS_SOCKS_AUTH_FAILED ? B_SESS_SOCKS_AUTH_FAILED
               : code == B_SESS_SOCKS_FAILED    ? B_SESS_SOCKS5_FAILED
                                                : B_SESS_CONNECT_FAILED,
               m_connectSequence);
        return;
    case B_SESS_START:
        m_commandWindow = reinterpret_cast<HWND>(value);
        delete m_socket;
        m_socket = new BCServerSocket(m_hWnd, &m_settings, new BCPeerAddress);
        return;
    case B_SESS_CONNECT:
        OnConnectOrder(reinterpret_cast<BCProtocolPacket*>(value));
        return;
    case B_SESS_CONNECTED:
        m_core.OnConnected(m_connectSequence, m_ownIp);
        return;
    case B_SESS_DISCONNECT:
    case B_SESS_SEND:
    case B_SESS_SEND_KEEPALIVE:
    case B_SESS_SEND_PING:
    case B_SESS_PACKET:
    case B_SESS_SUBPACKET:
    case B_SESS_SET_UIN:
    case B_SESS_SOCKET_CLOSED:
        m_core.Handle(code, value);
        return;
    // Every code not listed above ends the thread, so a new code needs its own case or posting it
    // quits.
    default:
        OnQuit();
        return;
    }
}

void BCSessionWnd::OnQuit()
{
    // A lookup still due would write into this window's memory: wait for
    // it a while, but not for ever.
    uint64_t now = BCClock::Milliseconds();
    // Set only by the first quit order, so the retries measure from it and cannot extend the wait.
    if (m_quitSince == 0)
        m_quitSince = now;
    if (m_lookupsDue > 0 && now - m_quitSince < QUIT_LONGEST_MS) {
        ::SetTimer(m_hWnd, QUIT_TIMER, QUIT_RETRY_MS, nullptr);
        return;
    }
    ::PostQuitMessage(0);
}

// Takes over the order and deletes it whether or not it could be read. The SOCKS fields are read
// only for a SOCKS connection. The work then runs as a chain, proxy address first, then server,
// then own host, each step starting when the one before has its address.
void BCSessionWnd::OnConnectOrder(BCProtocolPacket* order)
{
    if (!order)
        return;
    m_core.BeginConnect();
    CancelLookup();
    // Taken before the fields are read, so that the report for an unreadable order still names it.
    m_connectSequence = order->m_requestSequence;
    bool proxyMarked = false;
    bool read = false;
    try {
        char text[256];
        order->Seek(0);
        m_serverHost = order->ReadString(text, sizeof text);
        BCPeerAddress* server = m_socket ? m_socket->GetPeerAddress() : nullptr;
        int32_t port = order->ReadLong();
        if (server)
            server->m_port = port;
        m_core.SetPingInterval(order->ReadLong());
        m_settings.m_connectionType = order->ReadByte();
        if (m_settings.m_connectionType == BC_CONN_SOCKS) {
            m_settings.m_socksPort = uint16_t(order->ReadLong());
            std::string proxy = order->ReadString(text, sizeof text);
            if (proxy != m_proxyHost || !m_proxyKnown) {
                m_proxyHost = proxy;
                proxyMarked = true;
            }
            m_settings.m_socksVersion = order->ReadByte();
            m_settings.m_socksAuth = order->ReadByte();
            m_settings.SetSocksUserName(order->ReadString(text, sizeof text));
            m_settings.SetSocksPassword(order->ReadString(text, sizeof text));
        }
        // Reached only when every field was there; a ZCException from a read leaves this false and
        // the order is reported as failed.
        read = true;
    } catch (const ZCException&) {
    }
    delete order;
    if (!read) {
        Report(B_SESS_CONNECT_FAILED, m_connectSequence);
        return;
    }
    if (proxyMarked) {
        uint32_t dotted = g_winsock.inet_addr(m_proxyHost.c_str());
        if (dotted != INADDR_NONE) {
            TakeProxyAddress(dotted);
            return;
        }
        if (!StartLookup(B_MSG_PROXY_LOOKUP, m_proxyHost))
            Report(B_SESS_CONNECT_FAILED, m_connectSequence);
        return;
    }
    ResolveServer();
}

void BCSessionWnd::TakeProxyAddress(uint32_t address)
{
    m_settings.m_socksIp = address;
    m_proxyKnown = true;
    Report(B_SESS_PROXY_ADDRESS, LPARAM(address));
    ResolveServer();
}

void BCSessionWnd::ResolveServer()
{
    uint32_t dotted = g_winsock.inet_addr(m_serverHost.c_str());
    if (dotted != INADDR_NONE && m_socket) {
        m_socket->GetPeerAddress()->m_ip = dotted;
        m_socket->GetPeerAddress()->m_realIp = dotted;
        OpenSocket();
        return;
    }
    if (!StartLookup(B_MSG_SERVER_LOOKUP, m_serverHost))
        Fail(B_SESS_CONNECT_FAILED, true);
}

void BCSessionWnd::OpenSocket()
{
    // The array is one byte longer than the length passed and starts zeroed, so a name that fills
    // all 100 characters is still terminated.
    char name[HOST_NAME_LENGTH + 1] = {};
    if (g_winsock.gethostname(name, HOST_NAME_LENGTH) != 0) {
        Fail(B_SESS_CONNECT_FAILED, true);
        return;
    }
    // The own address is kept between connects and looked up again only when the host name has
    // changed or no address was found.
    if (m_ownHostName != name || m_ownIp == 0) {
        m_ownIp = 0;
        m_ownHostName = name;
        if (!StartLookup(B_MSG_OWN_HOST_LOOKUP, m_ownHostName))
            Fail(B_SESS_CONNECT_FAILED, true);
        return;
    }
    ConnectSocket();
}

void BCSessionWnd::ConnectSocket()
{
    if (!m_socket) {
        Fail(B_SESS_CONNECT_FAILED, true);
        return;
    }
    m_settings.m_ip = m_ownIp;
    m_socket->Reset();
    if (!m_socket->Create(0) || m_socket->Connect(nullptr) != 0)
        Fail(B_SESS_CONNECT_FAILED, true);
}

void BCSessionWnd::Fail(WPARAM report, bool close)
{
    if (close)
        m_core.Close(B_CLOSE_FAILURE, true);
    Report(report, m_connectSequence);
}

bool BCSessionWnd::StartLookup(UINT message, const std::string& host)
{
    // Each lookup gets its own heap buffer, because the library writes into it until the lookup
    // completes and a cancelled lookup may overlap the next one.
    auto* buffer = new uint8_t[BC_LOOKUP_BUFFER_SIZE];
    HANDLE handle = g_winsock.WSAAsyncGetHostByName(m_hWnd, message, host.c_str(), reinterpret_cast<char*>(buffer),
                                                    BC_LOOKUP_BUFFER_SIZE);
    if (!handle) {
        delete[] buffer;
        return false;
    }
    m_lookups.Append(Lookup{handle, buffer});
    m_pendingLookup = handle;
    m_relayedLookup = false;
    ++m_lookupsDue;
    return true;
}

// A successful cancel takes the lookup off the count that OnQuit waits for. When the cancel is
// refused, as for a lookup that has already finished, its message may still come, so the count
// stays until OnLookupDone lowers it.
void BCSessionWnd::CancelLookup()
{
    if (!m_pendingLookup)
        return;
    // The library may still complete a cancelled lookup: its buffer stays.
    if (g_winsock.WSACancelAsyncRequest(m_pendingLookup) == 0 && m_lookupsDue > 0)
        --m_lookupsDue;
    m_pendingLookup = nullptr;
}

bool BCSessionWnd::AcceptsRelayedLookup(UINT message, HANDLE handle)
{
    // The null test matters because m_pendingLookup is null while nothing is waited for, and a
    // relayed handle of 0 would otherwise match it.
    bool accepted =
        (message == B_MSG_SERVER_LOOKUP || message == B_MSG_PROXY_LOOKUP || message == B_MSG_OWN_HOST_LOOKUP)
        && handle != nullptr && handle == m_pendingLookup;
    // Tells OnLookupDone to read the answer from m_lookupBuffer, where the relay puts it, and not
    // from the lookup's own buffer.
    if (accepted)
        m_relayedLookup = true;
    return accepted;
}

uint32_t BCSessionWnd::FirstAddress(const hostent* host, bool skipLoopback)
{
    if (!host || host->h_length != 4 || !host->h_addr_list)
        return 0;
    for (char** a = host->h_addr_list; *a; ++a) {
        uint32_t address;
        memcpy(&address, *a, 4);
        if (!skipLoopback || address != g_winsock.htonl(INADDR_LOOPBACK))
            return address;
    }
    return 0;
}

// Runs for pending and cancelled lookups alike. A completion found on the list takes its buffer
// off and frees it at the end; only the pending handle moves the connect on.
void BCSessionWnd::OnLookupDone(UINT message, WPARAM handleValue, LPARAM result)
{
    HANDLE handle = reinterpret_cast<HANDLE>(handleValue);
    uint8_t* buffer = nullptr;
    bool own = false;
    for (int i = 0; i < m_lookups.GetCount(); ++i) {
        if (m_lookups[i].handle == handle) {
            buffer = m_lookups[i].buffer;
            m_lookups.RemoveAt(i);
            own = true;
            break;
        }
    }
    if (own || m_relayedLookup)
        if (m_lookupsDue > 0)
            --m_lookupsDue;
    bool pending = handle == m_pendingLookup && handle != nullptr;
    const hostent* host = nullptr;
    if (pending)
        host = reinterpret_cast<const hostent*>(m_relayedLookup ? m_lookupBuffer : buffer);
    bool failed = WSAGETASYNCERROR(result) != 0;
    if (pending) {
        // Cleared before the address is used, because TakeProxyAddress and OpenSocket can start
        // the next lookup and set these fields anew.
        m_pendingLookup = nullptr;
        m_relayedLookup = false;
        uint32_t address = failed ? 0 : FirstAddress(host, message == B_MSG_OWN_HOST_LOOKUP);
        switch (message) {
        case B_MSG_PROXY_LOOKUP:
            if (failed || !address)
                Report(m_settings.m_socksVersion == 5 ? B_SESS_SOCKS5_FAILED : B_SESS_PROXY_NOT_FOUND,
                       m_connectSequence);
            else
                TakeProxyAddress(address);
            break;
        case B_MSG_SERVER_LOOKUP:
            if (failed || !address || !m_socket) {
                Fail(B_SESS_CONNECT_FAILED, true);
            } else {
                m_socket->GetPeerAddress()->m_ip = address;
                m_socket->GetPeerAddress()->m_realIp = address;
                OpenSocket();
            }
            break;
        default:
            // Only a failed lookup stops here. If the host has no address but loopback, address is
            // 0 and the connect goes on; OpenSocket looks the name up again at the next connect
            // because m_ownIp is 0.
            if (failed) {
                Fail(B_SESS_CONNECT_FAILED, true);
            } else {
                m_ownIp = address;
                ConnectSocket();
            }
            break;
        }
    }
    // Freed last, since host may point into it until the switch is done. It is null for a lookup
    // that was not on the list.
    delete[] buffer;
}

bool BCSessionWnd::IsSocketConnected() { return m_socket && m_socket->GetState() == BC_CONN_CONNECTED; }

int BCSessionWnd::SendPacket(BCProtocolPacket& packet) { return m_socket ? m_socket->SendPacket(packet) : 0; }

int BCSessionWnd::SendPart(BCProtocolPacket& packet, const BCPacketPart& part)
{
    return m_socket ? m_socket->SendPart(packet, part) : 0;
}

bool BCSessionWnd::IsBlocking() { return g_winsock.WSAIsBlocking && g_winsock.WSAIsBlocking(); }

void BCSessionWnd::CancelBlocking()
{
    if (IsBlocking() && g_winsock.WSACancelBlockingCall)
        g_winsock.WSACancelBlockingCall();
}

void BCSessionWnd::CloseSocket()
{
    if (m_socket)
        m_socket->Reset();
}

void BCSessionWnd::Report(WPARAM code, LPARAM value)
{
    // A posted packet is the receiver's from here on; only when the post fails is it still this
    // side's to delete.
    if (::PostMessageA(m_commandWindow, B_MSG_SESSION, code, value))
        return;
    // Nobody to take it: the packets of the reports are deleted here.
    if (code == B_SESS_PACKET || code == B_SESS_REQUEST_FAILED || code == B_SESS_REQUEST_ACKED
        || code == B_SESS_CONNECTED)
        delete reinterpret_cast<BCProtocolPacket*>(value);
}

void BCSessionWnd::PostSelf(WPARAM code, LPARAM value) { ::PostMessageA(m_hWnd, B_MSG_SESSION, code, value); }

void BCSessionWnd::StartTimer(UINT period) { ::SetTimer(m_hWnd, BC_SESSION_TIMER, period, nullptr); }

void BCSessionWnd::StopTimer() { ::KillTimer(m_hWnd, BC_SESSION_TIMER); }
