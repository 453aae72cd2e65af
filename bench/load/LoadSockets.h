// A group of at most 64 UDP sockets on 127.0.0.1, each with its own port and
// network event, served by one wait: the simulated users of one load thread.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <vector>

constexpr int LOAD_GROUP_MAX = WSA_MAXIMUM_WAIT_EVENTS;

class LoadSocketGroup {
public:
    LoadSocketGroup() = default;
    ~LoadSocketGroup();
    LoadSocketGroup(const LoadSocketGroup&) = delete;
    LoadSocketGroup& operator=(const LoadSocketGroup&) = delete;

    // A new socket bound to a free port of 127.0.0.1; its index, or -1.
    int Open();
    int Count() const { return int(m_sockets.size()); }
    uint16_t GetPort(int index) const;

    // Waits at most timeoutMs for datagrams; then hands one datagram of
    // every socket that has one to onDatagram(index, length), read into
    // buffer. A socket with more is signalled again at once.
    template <class F>
    int Serve(DWORD timeoutMs, uint8_t* buffer, int size, F&& onDatagram);

    int SendTo(int index, const void* data, int length, const sockaddr_in& to);

private:
    // One datagram of that socket, or -1 when none is ready.
    int ReceiveOne(int index, uint8_t* buffer, int size);

    std::vector<SOCKET> m_sockets;
    std::vector<WSAEVENT> m_events;
};

sockaddr_in LoopbackAddress(uint16_t port);

template <class F>
int LoadSocketGroup::Serve(DWORD timeoutMs, uint8_t* buffer, int size, F&& onDatagram)
{
    int count = Count(), handled = 0;
    if (count == 0) {
        Sleep(timeoutMs);
        return 0;
    }
    DWORD timeout = timeoutMs;
    // Each wait finds the lowest signalled event from 'from' on, so every
    // socket is served once a round however busy the ones before it are.
    for (int from = 0; from < count;) {
        DWORD r = WSAWaitForMultipleEvents(DWORD(count - from), &m_events[from], FALSE, timeout, FALSE);
        if (r >= WSA_WAIT_EVENT_0 + DWORD(count - from))
            break;
        int index = from + int(r - WSA_WAIT_EVENT_0);
        WSAResetEvent(m_events[index]);
        int length = ReceiveOne(index, buffer, size);
        if (length >= 0) {
            onDatagram(index, length);
            ++handled;
        }
        from = index + 1;
        timeout = 0;
    }
    return handled;
}
