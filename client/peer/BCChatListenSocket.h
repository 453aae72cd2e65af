// The chat window's listening socket: every accepted connection, and every
// one the listener passes on after a connect-back, starts a hand-shake.
#pragma once
#include "BCListenSocket.h"

class BCChatRoom;

class BCChatListenSocket : public BCListenSocket {
public:
    BCChatListenSocket(BCChatRoom* room, BCNetSettings* settings, UINT reportMessage, HWND ownerWindow)
        : BCListenSocket(settings, reportMessage, ownerWindow), m_room(room)
    {
    }
    BCTcpConnection* CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                        BCPeerAddress* address) override;
    BCTcpConnection* CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings* settings,
                                      BCPeerAddress* address) override;

private:
    BCChatRoom* m_room;
};
