// The server socket of the session.
#include "BCServerSocket.h"
#include "ClientMessages.h"
#include "SessionCodes.h"
#include "SessionDatagrams.h"

// Sends protocol packets as datagrams and turns received ones into packets for the session window.
// Outgoing bytes are written to the send stream first and then queued unframed, as one datagram
// per call. Received packets, a finished connect and failures reach the window as messages.
BCServerSocket::BCServerSocket(HWND sessionWindow, BCNetSettings* settings, BCPeerAddress* address)
    : BCDatagramSocket(B_MSG_SESSION, sessionWindow, settings, address)
{
}

int BCServerSocket::SendPacket(BCProtocolPacket& packet)
{
    WritePacketDatagram(GetSendStream(), packet);
    return QueuePacket(0, 0);
}

int BCServerSocket::SendPart(BCProtocolPacket& packet, const BCPacketPart& part)
{
    WritePartDatagram(GetSendStream(), packet, part);
    return QueuePacket(0, 0);
}

BCProtocolPacket* BCServerSocket::TakeReceived()
{
    const uint8_t* bytes = GetReceiveStream().GetBuffer();
    int length = GetReceivedLength();
    if (length < 6)
        return nullptr;
    uint16_t version = uint16_t(bytes[0] | (bytes[1] << 8));
    // Six bytes cover the version word and the short header; a 10-byte datagram whose version
    // calls for 16 is dropped here.
    if (length < BCProtocolPacket::HeaderLength(version))
        return nullptr;
    auto* packet = new BCProtocolPacket;
    packet->ParseHeader(bytes, length);
    packet->Seek(0);
    return packet;
}

void BCServerSocket::OnPacket(int error)
{
    if (error) {
        Close();
        OnConnectionLost(error);
        return;
    }
    GetReceiveStream().Seek(0);
    // A posted packet belongs to the receiver; if posting fails nobody else holds it, so it is
    // deleted here.
    if (BCProtocolPacket* packet = TakeReceived())
        if (!::PostMessageA(m_ownerWindow, B_MSG_SESSION, B_SESS_PACKET, reinterpret_cast<LPARAM>(packet)))
            delete packet;
}

void BCServerSocket::OnConnectionLost(int) { PostToOwner(B_SESS_SOCKET_CLOSED); }

void BCServerSocket::OnConnected(int result)
{
    if (result == 0)
        ::PostMessageA(m_ownerWindow, B_MSG_SESSION, B_SESS_CONNECTED, 0);
    else
        PostToOwner(B_SESS_SOCKS_FAILED);
}
