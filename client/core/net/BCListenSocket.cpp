// Accepting and closing on a listener's socket.
#include "BCListenSocket.h"
#include "BCClock.h"

// Binds a port and, for a pending connection, builds a peer address, lets the subclass accept and
// sends the result to the owner window.
BCListenSocket::BCListenSocket(BCNetSettings* settings, UINT reportMessage, HWND ownerWindow)
    : BCAsyncSocket(ownerWindow), m_reportWindow(ownerWindow), m_reportMessage(reportMessage), m_settings(settings)
{
}

int BCListenSocket::Listen(int port)
{
    return CreateAndBind(uint16_t(port), SOCK_STREAM, FD_ACCEPT | FD_CLOSE, nullptr);
}

void BCListenSocket::OnAccept(int error)
{
    if (error)
        return;
    auto* address = new BCPeerAddress;
    address->m_connectionType = BC_CONN_INCOMING;
    BCTcpConnection* connection = CreateConnectionEx(m_reportMessage, m_reportWindow, m_settings, address);
    if (!connection)
        return;
    // Stamped before the window hears of it, since its sweep measures age from this time. The send
    // is synchronous and the window may delete the connection, so nothing may use it afterwards.
    connection->SetAcceptedAt(BCClock::Milliseconds());
    ::SendMessageA(m_reportWindow, m_reportMessage, BC_REPORT_ACCEPTED, LPARAM(connection));
}

void BCListenSocket::OnClose(int) { ::PostQuitMessage(0); }
