// The listening socket of a network thread's listener window: it accepts
// into connections that its subclass makes and tells the window of them;
// its close ends the thread's message loop.
#pragma once
#include "BCAsyncSocket.h"
#include "BCTcpConnection.h"

class BCListenSocket : public BCAsyncSocket {
public:
    BCListenSocket(BCNetSettings* settings, UINT reportMessage, HWND ownerWindow);

    // Opens a stream socket on the port (0 any) of any address, for accept
    // and close events; 1 or 0.
    int Listen(int port);
    void OnAccept(int error) override;
    void OnClose(int error) override;

    // A connection that has accepted the pending connection, or null.
    virtual BCTcpConnection* CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                                BCPeerAddress* address) = 0;
    // A connection object for an already connected socket.
    virtual BCTcpConnection* CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings* settings,
                                              BCPeerAddress* address) = 0;

protected:
    HWND m_reportWindow;
    UINT m_reportMessage;
    BCNetSettings* m_settings;
};
