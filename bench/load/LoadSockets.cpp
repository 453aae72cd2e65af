// Sockets of the load programs over the plain sockets library.
#include "LoadSockets.h"

// Port and address are stored in network byte order. Port 0, as Open passes it, lets the system
// choose a free port at bind.
sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

LoadSocketGroup::~LoadSocketGroup()
{
    for (SOCKET s : m_sockets)
        closesocket(s);
    for (WSAEVENT e : m_events)
        WSACloseEvent(e);
}

// The limit is the number of events that one wait in Serve can take; a caller needing more sockets
// must use further groups.
int LoadSocketGroup::Open()
{
    if (Count() >= LOAD_GROUP_MAX)
        return -1;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return -1;
    // Room for bursts: a user receives replies, notices and messages at once.
    int room = 256 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&room), sizeof room);
    sockaddr_in local = LoopbackAddress(0);
    WSAEVENT e = WSACreateEvent();
    // WSAEventSelect also makes the socket non-blocking, so a receive with nothing queued returns
    // at once and cannot stall Serve. A failure at any of these steps releases the socket and, if
    // it was created, the event.
    if (e == WSA_INVALID_EVENT || bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR
        || WSAEventSelect(s, e, FD_READ) == SOCKET_ERROR) {
        closesocket(s);
        if (e != WSA_INVALID_EVENT)
            WSACloseEvent(e);
        return -1;
    }
    // Both lists grow together and only after full success, so one index names a socket and its
    // event.
    m_sockets.push_back(s);
    m_events.push_back(e);
    return Count() - 1;
}

uint16_t LoadSocketGroup::GetPort(int index) const
{
    sockaddr_in local = {};
    int length = sizeof local;
    getsockname(m_sockets[size_t(index)], reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

// Zero is a valid result, an empty datagram; -1 stands for every error, including nothing ready
// and a datagram larger than size.
int LoadSocketGroup::ReceiveOne(int index, uint8_t* buffer, int size)
{
    int received = recvfrom(m_sockets[size_t(index)], reinterpret_cast<char*>(buffer), size, 0, nullptr, nullptr);
    return received == SOCKET_ERROR ? -1 : received;
}

// Returns 1 when the system took the whole datagram, otherwise 0. With UDP, 1 does not mean that
// it arrived.
int LoadSocketGroup::SendTo(int index, const void* data, int length, const sockaddr_in& to)
{
    int sent = sendto(m_sockets[size_t(index)], static_cast<const char*>(data), length, 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == length;
}
