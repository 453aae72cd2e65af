// Accepted chat connections start their hand-shake.
#include "BCChatListenSocket.h"
#include "BCChatHandshakeSocket.h"

// Turns incoming connections into hand-shake sockets tied to m_room, by accepting here or by
// wrapping a handle passed in. The settings argument is ignored because the hand-shake takes them
// from the room.
BCTcpConnection* BCChatListenSocket::CreateConnectionEx(UINT message, HWND window, BCNetSettings*,
                                                        BCPeerAddress* address)
{
    auto* connection = new BCChatHandshakeSocket(m_room, address, message, window);
    // If either step fails, the half-made connection is deleted and the caller gets null.
    if (!Accept(connection, nullptr, nullptr) || !connection->SelectEvents(FD_READ | FD_WRITE | FD_CLOSE)) {
        delete connection;
        return nullptr;
    }
    return connection;
}

BCTcpConnection* BCChatListenSocket::CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings*,
                                                      BCPeerAddress* address)
{
    return new BCChatHandshakeSocket(m_room, handle, address, message, window);
}
