// The mailbox check through the owner's SOCKS proxy: version 4 or 5, with
// or without a user name and password, a CONNECT to the POP3 server.
#include "BCPop3Socket.h"
#include "PeerRoutes.h"

// Takes the connection through the SOCKS handshake one reply at a time. StartProxy sends the
// opening message, and each TestProxyReply call checks the reply that m_proxyStep waits for and
// sends the next message, until the step is PROXY_NONE. StartProxy relies on this test having
// passed: it uses m_settings unchecked and treats a version other than 4 as 5.
bool BCPop3Socket::UsesProxy() const
{
    return m_settings && m_settings->m_connectionType == BC_CONN_SOCKS && m_settings->m_socksIp != 0
           && (m_settings->m_socksVersion == 4 || m_settings->m_socksVersion == 5);
}

void BCPop3Socket::StartProxy()
{
    if (m_settings->m_socksVersion == 4) {
        WriteSocks4Request(GetSendStream(), BC_ROUTE_SOCKS_CONNECT, m_ip, uint16_t(m_port));
        m_proxyStep = PROXY_SOCKS4;
    } else {
        WriteSocks5Greeting(GetSendStream(), m_settings->m_socksAuth != 0);
        m_proxyStep = PROXY_METHOD;
    }
    QueuePacket(0, 0);
}

int BCPop3Socket::TestProxyReply()
{
    const auto byte = [this](size_t i) { return uint8_t(m_held[i]); };
    size_t length = 2;
    switch (m_proxyStep) {
    case PROXY_SOCKS4:
        // A version 4 reply has a fixed 8 bytes, and 0x5A in the second one means granted.
        if (m_held.size() < 8)
            return 0;
        if (byte(1) != 0x5A)
            return -1;
        length = 8;
        break;
    case PROXY_METHOD:
        if (m_held.size() < 2)
            return 0;
        // The proxy must pick the method that fits the settings: 2 for user name and password, 0
        // for none.
        if (byte(0) != 5 || byte(1) != (m_settings->m_socksAuth ? 2 : 0))
            return -1;
        break;
    case PROXY_LOGIN:
        if (m_held.size() < 2)
            return 0;
        if (byte(1) != 0)
            return -1;
        break;
    case PROXY_CONNECT:
        // The fifth byte is needed as well, since it holds the length when the address is a name.
        if (m_held.size() < 5)
            return 0;
        if (byte(0) != 5 || byte(1) != 0)
            return -1;
        // The bound address: IPv4, a name with its length, or IPv6.
        length = byte(3) == 1 ? 10 : byte(3) == 3 ? 7 + size_t(byte(4)) : byte(3) == 4 ? 22 : 0;
        // IPv4 makes 4 + 4 + 2 = 10 bytes, and a name of 11 characters 4 + 1 + 11 + 2 = 18. An
        // unknown address type leaves 0.
        if (length == 0)
            return -1;
        if (m_held.size() < length)
            return 0;
        break;
    default:
        return -1;
    }
    // Only the reply is removed, as the POP3 greeting may already stand behind it.
    m_held.erase(0, length);
    const ProxyStep done = m_proxyStep;
    if (done == PROXY_METHOD && m_settings->m_socksAuth) {
        if (!WriteSocks5Login(GetSendStream(), m_settings->GetSocksUserName(), m_settings->GetSocksPassword()))
            return -1;
        m_proxyStep = PROXY_LOGIN;
        QueuePacket(0, 0);
    } else if (done == PROXY_METHOD || done == PROXY_LOGIN) {
        WriteSocks5Request(GetSendStream(), BC_ROUTE_SOCKS_CONNECT, m_ip, uint16_t(m_port));
        m_proxyStep = PROXY_CONNECT;
        QueuePacket(0, 0);
    } else {
        m_proxyStep = PROXY_NONE; // through: the server's greeting follows
        m_state = BC_CONN_CONNECTED;
    }
    return 1;
}
