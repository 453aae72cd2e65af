// A connection to another client inside the sockets thread: peer packets
// framed on the socket layer's TCP connection, the greeting or older hello
// of an accepted connection, keep-alives, and the events the Sockets Window
// acts on. A connection keeps to the one UIN it was opened to or that
// greeted it.
#pragma once
#include "BCListenSocket.h"
#include "BCSocketsDispatch.h"
#include "BCTcpConnection.h"

// Events of a peer connection to its window (wParam of B_WM_TRANSFER_COMMAND).
constexpr WPARAM BC_PEER_EV_CONNECTED = 103;
constexpr WPARAM BC_PEER_EV_CLOSED_HERE = 104;
constexpr WPARAM BC_PEER_EV_LOST = 105;
constexpr WPARAM BC_PEER_EV_PACKET = 115;

// Context of a connection opened here for requests.
inline void* const BC_PEER_REQUEST_MODE = reinterpret_cast<void*>(1);

class BCPeerConnection : public BCTcpConnection {
public:
    // An accepted socket, before its first frame.
    BCPeerConnection(BCNetSettings* settings, BCPeerAddress* address, UINT notify, HWND owner);
    // An outgoing connection, or one adopted with its socket.
    BCPeerConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address);

    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int error) override;
    // The greeting reader: the 26-byte greeting or the 18-byte hello.
    int ReadPeerInfo() override { return OnHello(); }
    int OnHello();
    void KeepAlive() override { SendHello(); }
    void SendHello();
    // Queues one peer packet as a frame; nonzero when it was queued.
    int SendPacket(const BCProtocolPacket& packet);

    // The dispatcher's view, brought up to date.
    BCPeerLink& Link();
    uint64_t GetLastActivity() const { return m_lastActivity; }
    // Closed and waiting for its posted deletion.
    bool IsClosing() const { return m_closing; }
    void CloseForDeletion();

private:
    void Notify(WPARAM code, LPARAM value);

    uint64_t m_lastActivity = 0;
    uint32_t m_pinnedUin = 0;
    bool m_closing = false;
    BCPeerLink m_link;
};

class BCPeerListenSocket : public BCListenSocket {
public:
    using BCListenSocket::BCListenSocket;
    BCTcpConnection* CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                        BCPeerAddress* address) override;
    BCTcpConnection* CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings* settings,
                                      BCPeerAddress* address) override;
};
