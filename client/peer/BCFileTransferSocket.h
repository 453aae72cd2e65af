// The connection of one file transfer: a TCP connection of the socket layer
// (direct, through a SOCKS proxy, or reached by connecting back), carrying
// the transfer's frames to the session that decides what each one means.
// Events go to the transfer window and its dialog.
#pragma once
#include "BCFileTransferSession.h"
#include "BCListenSocket.h"
#include "BCTcpConnection.h"
#include <memory>

class BCFileTransferSocket : public BCTcpConnection, public BCTransferLink {
public:
    // The sending side, for the list (owned) and the peer (owned) to reach.
    BCFileTransferSocket(UINT notify, HWND window, HWND dialog, BCNetSettings* settings, BCFileList* list,
                         BCPeerAddress* peer);
    // The receiving side: an accepted socket before its greeting.
    BCFileTransferSocket(BCNetSettings* settings, BCPeerAddress* address, UINT notify, HWND window);
    // The receiving side: a greeted socket taken over from the listener.
    BCFileTransferSocket(UINT notify, HWND window, BCNetSettings* settings, BCPeerAddress* address);
    ~BCFileTransferSocket() override;

    // Makes the socket and starts the route to the peer; 0 on failure.
    int Open();
    // The window's one connection: it reports and receives for this target.
    void Activate(HWND dialog, const char* targetDirectory, uint32_t speed);
    BCFileTransferSession* GetSession() { return m_session.get(); }
    BCFileTransferSession& Session() { return *m_session; }
    bool HasGreeted() const { return m_greeted; }
    bool IsLost() const { return m_lost; }
    bool IsActive() const { return m_active; }
    // Refused: silent until its posted deletion.
    void Refuse();

    // BCTcpConnection
    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t tag, int error) override;
    void OnPacket(int error) override;
    int ReadPeerInfo() override;
    void KeepAlive() override;

    // BCTransferLink
    bool SendFrame(const uint8_t* frame, int length) override;
    bool IsSendQueueEmpty() override { return GetQueuedCount() == 0; }
    void CloseConnection() override;
    void ReportToDialog(int code, LPARAM value) override;
    void ReportToWindow(int code, LPARAM value) override;
    bool AskFileExists(BCProtocolPacket* question) override;

private:
    void Lost();

    HWND m_window;
    HWND m_dialog = nullptr;
    std::unique_ptr<BCFileTransferSession> m_session;
    bool m_greeted = false;
    bool m_lost = false;
    bool m_active = false;
    bool m_refused = false;
};

// Tags of queued frames: data frames chain the next one at full speed.
constexpr uintptr_t BC_FT_COOKIE_FRAME = 1;
constexpr uintptr_t BC_FT_COOKIE_DATA = 2;

// The transfer window's listening socket: accepted and taken-over sockets
// become receiving transfer connections.
class BCFileTransferListenSocket : public BCListenSocket {
public:
    using BCListenSocket::BCListenSocket;
    BCTcpConnection* CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                        BCPeerAddress* address) override;
    BCTcpConnection* CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings* settings,
                                      BCPeerAddress* address) override;
};
