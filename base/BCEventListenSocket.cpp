// Listening socket creation and its bound port.
#include "BCEventListenSocket.h"
#include "BCWinsock.h"

// Sets up a stream socket that reports accept and close events to its owner, and asks the system
// which port it got.
int BCEventListenSocket::Create(uint16_t port, const char* address)
{
    return CreateAndBind(port, SOCK_STREAM, FD_ACCEPT | FD_CLOSE, address);
}

uint16_t BCEventListenSocket::GetLocalPort() const
{
    sockaddr_in local = {};
    int length = sizeof local;
    if (!IsOpen() || g_winsock.getsockname(GetHandle(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return g_winsock.ntohs(local.sin_port);
}
