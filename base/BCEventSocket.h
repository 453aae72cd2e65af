// A non-blocking socket driven by its owner: a socket-watch thread, where
// the socket signals a network event of its own, or a window, to which the
// sockets library posts notices. The owner calls DispatchNetworkEvent and
// the handlers below run on the owner's thread.
#pragma once
#include "BCSocketOwner.h"
#include <cstdint>
#include <memory>

class BCEventSocket {
public:
    explicit BCEventSocket(BCSocketOwner* owner);
    // Owned by a window: no network event; notices arrive as 1025.
    explicit BCEventSocket(HWND ownerWindow);
    virtual ~BCEventSocket();
    BCEventSocket(const BCEventSocket&) = delete;
    BCEventSocket& operator=(const BCEventSocket&) = delete;

    // Accepts a pending connection into target's handle; 1 when a socket
    // was obtained.
    virtual int Accept(BCEventSocket* target, sockaddr* address, int* addressLength);
    // Closes an open socket and unregisters it from the owner.
    virtual void Close();
    virtual int Receive(void* buffer, int length, int flags);
    virtual int Send(const void* buffer, int length, int flags);
    virtual void OnReceive(int error);
    virtual void OnSend(int error);
    virtual void OnOutOfBand(int error);
    virtual void OnAccept(int error);
    virtual void OnConnect(int error);
    virtual void OnClose(int error);

    int Create(int type, long events, int protocol = 0, int family = AF_INET);
    // Binds to the dotted address, or any address for null; anything else
    // fails with WSAEINVAL.
    int Bind(uint16_t port, const char* address);
    // Create then Bind; a failed bind closes the socket and leaves the
    // bind's error as the last sockets error.
    int CreateAndBind(uint16_t port, int type, long events, const char* address);
    // Starts a connect to an IPv4 address (network order); 1 while it is
    // under way or done.
    int Connect(uint32_t address, uint16_t port);
    // Takes over an open handle (the own socket is closed first) and
    // selects the events on it; 0 when selecting failed (handle closed).
    int Attach(SOCKET handle, long events);
    // Gives the handle away: no events, no registration, not closed.
    SOCKET Detach();
    // Selects the events and keeps the owner's registration in step; a
    // failure leaves the registration as it was.
    int SelectEvents(long events);
    // Calls the handler of one network event.
    void DispatchNetworkEvent(long event, int error);
    LRESULT RegisterWithOwner();
    LRESULT UnregisterFromOwner();

    SOCKET GetHandle() const { return m_socket; }
    WSAEVENT GetEvent() const { return m_event; }
    BCSocketOwner* GetOwner() const { return m_owner; }
    int IsOpen() const { return m_socket != INVALID_SOCKET; }

protected:
    BCSocketOwner* m_owner;

private:
    std::unique_ptr<BCWindowSocketOwner> m_windowOwner;
    WSAEVENT m_event = WSA_INVALID_EVENT;
    SOCKET m_socket = INVALID_SOCKET;
};
