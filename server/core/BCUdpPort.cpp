// UDP socket through the run-time sockets binding.
#include "BCUdpPort.h"
#include "BCSession.h"
#include "BCWinsock.h"
#include "BCWorkerThread.h"
#include "CheckCode.h"
#include <cstring>

// The padding after the address is left out, so its contents cannot make two equal senders differ.
int SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    // Family, port and IPv4 address: the first 8 bytes.
    return memcmp(&a, &b, 8) == 0;
}

// Returns 0 for a match, in the manner of memcmp, which is the reverse of SameAddress.
int CompareAddress(const BCSession* session, const sockaddr_in& address)
{
    return SameAddress(session->clientAddress, address) ? 0 : 1;
}

namespace {

// A system that refuses the size keeps its own: not a reason to fail.
int SetReceiveBuffer(SOCKET socket)
{
    const int size = BC_RECEIVE_BUFFER;
    g_winsock.setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    // Always 1, so the chain of conditions in OpenUdpPort goes on whatever the system answered.
    return 1;
}

} // namespace

bool BCUdpPort::HasWaiting() const
{
    u_long waiting = 0;
    return m_socket != INVALID_SOCKET && g_winsock.ioctlsocket(m_socket, FIONREAD, &waiting) == 0 && waiting > 0;
}

int BCUdpPort::GetReceiveBuffer() const
{
    int size = 0;
    int length = sizeof size;
    if (m_socket == INVALID_SOCKET
        || g_winsock.getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), &length)
               == SOCKET_ERROR)
        return 0;
    return size;
}

// Takes the port in host byte order and closes an earlier socket first, so it also serves to
// reopen. On failure everything is released and the socket error is left for the caller to read.
int BCUdpPort::OpenUdpPort(BCWorkerThread* thread, uint16_t port)
{
    CloseUdpPort();
    if (!IsWinsockLoaded())
        return 0;
    m_event = g_winsock.WSACreateEvent();
    if (m_event == WSA_INVALID_EVENT) {
        m_event = nullptr;
        return 0;
    }
    m_thread = thread;
    m_socket = g_winsock.socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = g_winsock.htons(port);
    local.sin_addr.s_addr = g_winsock.htonl(INADDR_ANY);
    if (m_socket == INVALID_SOCKET
        || g_winsock.bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR
        || !SetReceiveBuffer(m_socket) || g_winsock.WSAEventSelect(m_socket, m_event, FD_READ) == SOCKET_ERROR
        || (m_thread && !m_thread->AddWaitHandle(m_event))) {
        // Saved first because the calls in CloseUdpPort can overwrite the last error.
        int error = g_winsock.WSAGetLastError();
        m_thread = nullptr; // the event never joined the wait set
        CloseUdpPort();
        g_winsock.WSASetLastError(error);
        return 0;
    }
    return 1;
}

// Can be called repeatedly and on a half-opened port, since each member is tested and then reset.
// The socket goes first, so nothing can signal the event while it is taken out of the wait set and
// closed.
void BCUdpPort::CloseUdpPort()
{
    if (m_socket != INVALID_SOCKET) {
        g_winsock.closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    if (m_event) {
        if (m_thread)
            m_thread->RemoveWaitHandle(m_event);
        // The function pointer can be null in the run-time binding; the event is a kernel handle,
        // so CloseHandle releases it as well.
        if (g_winsock.WSACloseEvent)
            g_winsock.WSACloseEvent(m_event);
        else
            CloseHandle(m_event);
        m_event = nullptr;
    }
    m_thread = nullptr;
}

// Asks the system instead of remembering the argument of OpenUdpPort, so a port opened with 0
// gives the number really assigned, in host byte order.
uint16_t BCUdpPort::GetLocalPort() const
{
    sockaddr_in local = {};
    int length = sizeof local;
    if (m_socket == INVALID_SOCKET
        || g_winsock.getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) == SOCKET_ERROR)
        return 0;
    return g_winsock.ntohs(local.sin_port);
}

BCServerPacket* BCUdpPort::ReceivePacket(BCReceiveResult* result)
{
    *result = BC_RECEIVE_NONE;
    if (m_socket == INVALID_SOCKET)
        return nullptr;
    WSANETWORKEVENTS events;
    // Passing the event resets it along with the socket's recorded events, so the wait does not
    // fire again for a signal already handled.
    if (g_winsock.WSAEnumNetworkEvents(m_socket, m_event, &events) == SOCKET_ERROR
        || !(events.lNetworkEvents & FD_READ))
        return nullptr;
    return ReceiveNext(result);
}

// The caller owns the returned packet. Null with BC_RECEIVE_NONE also covers a failed allocation,
// in which case the datagram has not been read.
BCServerPacket* BCUdpPort::ReceiveNext(BCReceiveResult* result)
{
    *result = BC_RECEIVE_NONE;
    if (m_socket == INVALID_SOCKET)
        return nullptr;
    BCServerPacket* packet = AllocPacket();
    if (!packet)
        return nullptr;
    *result = ReadDatagram(packet);
    if (*result != BC_RECEIVE_OK) {
        // The sender must be copied out before the packet holding it is deleted.
        m_lastSender = packet->address;
        delete packet;
        return nullptr;
    }
    return packet;
}

BCReceiveResult BCUdpPort::ReadDatagram(BCServerPacket* packet)
{
    int length = sizeof packet->address;
    int received = g_winsock.recvfrom(m_socket, reinterpret_cast<char*>(packet->GetData()), BC_MAX_DATAGRAM, 0,
                                      reinterpret_cast<sockaddr*>(&packet->address), &length);
    if (received == SOCKET_ERROR)
        return g_winsock.WSAGetLastError() == WSAEMSGSIZE ? BC_RECEIVE_TOO_LONG : BC_RECEIVE_NONE;
    // Comes before the length test, so the reason depends on the switch: 5 bytes give
    // BC_RECEIVE_CHECK with the check on and BC_RECEIVE_SHORT with it off.
    if (!VerifyCheckCode(packet->GetData(), received))
        return BC_RECEIVE_CHECK;
    if (received < BC_HEADER_SIZE)
        return BC_RECEIVE_SHORT;
    packet->SetLength(uint32_t(received));
    return BC_RECEIVE_OK;
}

// Each send overwrites the one scratch packet, so two threads must not send through the same port
// object at once. Returns 1 only if the system took the whole datagram.
int BCUdpPort::SendScratch(const sockaddr_in& to, uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second,
                           const BCServerPacket* body)
{
    if (m_socket == INVALID_SOCKET)
        return 0;
    BCServerPacket& s = m_scratch;
    s.SetVersion(BC_PROTOCOL_VERSION);
    s.SetCommand(command);
    s.SetSequence(sequence);
    s.SetSecondSequence(second);
    s.SetUin(uin);
    // ApplyCheckCode leaves the field alone when the check is off, so it has to be zeroed here.
    s.SetCheckCode(0);
    uint32_t bodyLength = body ? body->GetLength() : 0;
    if (bodyLength > uint32_t(BC_MAX_BODY))
        return 0;
    if (bodyLength)
        memcpy(s.GetBody(), body->GetBody(), bodyLength);
    int length = int(BC_HEADER_SIZE + bodyLength);
    // Must follow the header setters and the final length, as the code is computed from both.
    ApplyCheckCode(s.GetData(), length);
    int sent = g_winsock.sendto(m_socket, reinterpret_cast<const char*>(s.GetData()), length, 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == length;
}

int BCUdpPort::SendHeaderPacket(const sockaddr_in& to, uint16_t command, uint16_t sequence, uint32_t uin,
                                uint16_t second)
{
    return SendScratch(to, command, sequence, uin, second, nullptr);
}

// Only the body comes from the source; its header fields are ignored in favour of the arguments.
int BCUdpPort::SendHeaderPacketWithBody(const sockaddr_in& to, uint16_t command, uint16_t sequence, uint32_t uin,
                                        uint16_t second, const BCServerPacket& source)
{
    return SendScratch(to, command, sequence, uin, second, &source);
}

// Repeats the packet's own header fields except the version, which SendScratch sets to
// BC_PROTOCOL_VERSION.
int BCUdpPort::SendPacket(const sockaddr_in& to, const BCServerPacket& packet)
{
    return SendScratch(to, packet.GetCommand(), packet.GetSequence(), packet.GetUin(), packet.GetSecondSequence(),
                       &packet);
}
