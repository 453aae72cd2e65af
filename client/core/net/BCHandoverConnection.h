// An outgoing connection whose only job is to reach a peer that asked for
// it, greet it and hand the socket over to the listener.
#pragma once
#include "BCTcpConnection.h"

class BCHandoverConnection : public BCTcpConnection {
public:
    BCHandoverConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address);

    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t tag, int error) override;
    void OnPacket(int) override {}
    // The bytes stay in the socket for the connection that takes it over.
    int ReceiveFrame(int) override { return 0; }
};
