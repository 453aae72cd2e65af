// The main thread's UDP socket: open on the settings' port with its network
// event in the thread's wait set, receive one datagram per signal, and the
// three raw sends, each built anew in one scratch packet.
#pragma once
#include "BCServerPacket.h"
#include <winsock2.h>
#include <windows.h>

class BCWorkerThread;
class BCSession;

// The socket's receive buffer: about a second of what the main thread
// drains at its limit (some 2,500 datagrams of a kilobyte each as the
// system counts them), far under the clients' 5 s resend time, so that a
// request waiting in it is still worth answering; deeper would only turn
// loss into lateness.
constexpr int BC_RECEIVE_BUFFER = 1024 * 1024;

enum BCReceiveResult {
    BC_RECEIVE_NONE, // nothing to read, or a receive error
    BC_RECEIVE_OK,
    BC_RECEIVE_SHORT,    // less than a header
    BC_RECEIVE_TOO_LONG, // over 512 bytes (the system discards it)
    BC_RECEIVE_CHECK,    // check code wrong
};

class BCUdpPort {
public:
    BCUdpPort() = default;
    ~BCUdpPort() { CloseUdpPort(); }
    BCUdpPort(const BCUdpPort&) = delete;
    BCUdpPort& operator=(const BCUdpPort&) = delete;

    // Binds any local address; port 0 takes a free one (tests read it back).
    int OpenUdpPort(BCWorkerThread* thread, uint16_t port);
    void CloseUdpPort();
    // One datagram when the event says one is ready; *result tells why not.
    BCServerPacket* ReceivePacket(BCReceiveResult* result);
    // The next waiting datagram of the same wake, without asking the event.
    BCServerPacket* ReceiveNext(BCReceiveResult* result);
    // Whether a datagram waits to be read.
    bool HasWaiting() const;
    // The receive buffer the system gave the socket, in bytes.
    int GetReceiveBuffer() const;
    BCReceiveResult ReadDatagram(BCServerPacket* packet);

    int SendHeaderPacket(const sockaddr_in& to, uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second);
    int SendHeaderPacketWithBody(const sockaddr_in& to, uint16_t command, uint16_t sequence, uint32_t uin,
                                 uint16_t second, const BCServerPacket& source);
    int SendPacket(const sockaddr_in& to, const BCServerPacket& packet);

    int IsOpen() const { return m_socket != INVALID_SOCKET; }
    HANDLE GetEvent() const { return m_event; }
    uint16_t GetLocalPort() const;
    // Sender of the last datagram that was refused.
    const sockaddr_in& GetLastSender() const { return m_lastSender; }

private:
    int SendScratch(const sockaddr_in& to, uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second,
                    const BCServerPacket* body);

    SOCKET m_socket = INVALID_SOCKET;
    HANDLE m_event = nullptr;
    BCWorkerThread* m_thread = nullptr;
    BCServerPacket m_scratch;
    sockaddr_in m_lastSender = {};
};

// 0 when the session's client address has the same family, port and IPv4
// address.
int CompareAddress(const BCSession* session, const sockaddr_in& address);
int SameAddress(const sockaddr_in& a, const sockaddr_in& b);
