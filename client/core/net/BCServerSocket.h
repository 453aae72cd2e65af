// The session's socket to the server: it writes requests and request parts
// as datagrams and posts what arrives, parsed, to the session window.
#pragma once
#include "BCDatagramSocket.h"
#include "BCProtocolPacket.h"

class BCServerSocket : public BCDatagramSocket {
public:
    BCServerSocket(HWND sessionWindow, BCNetSettings* settings, BCPeerAddress* address);

    int SendPacket(BCProtocolPacket& packet);
    int SendPart(BCProtocolPacket& packet, const BCPacketPart& part);
    // The received datagram as a packet, or null when it is shorter than
    // its header.
    BCProtocolPacket* TakeReceived();

    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int error) override;
};
