// A listening stream socket: its owner's accept handler makes the
// connection objects.
#pragma once
#include "BCEventSocket.h"

class BCEventListenSocket : public BCEventSocket {
public:
    // The notice message is kept for the owner; nothing reads it.
    BCEventListenSocket(UINT notice, BCSocketOwner* owner) : BCEventSocket(owner), m_notice(notice) {}

    void OnAccept(int error) override = 0;

    // A stream socket for accept and close, bound to the port on the
    // dotted address (any address for null).
    int Create(uint16_t port, const char* address = nullptr);
    // The port actually bound (for port 0), or 0.
    uint16_t GetLocalPort() const;
    UINT GetNotice() const { return m_notice; }

private:
    UINT m_notice;
};
