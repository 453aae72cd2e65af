// The sockets thread's hidden window, "Sockets Window": it listens for
// peers, owns every peer connection and the requests that wait for one,
// carries out the core's orders and posts their results to the core's
// command window, and runs the POP3 mail check.
#pragma once
#include "BCListenerWnd.h"
#include "BCPeerConnection.h"
#include "BCSocketsDispatch.h"
#include <string>
#include <vector>

class BCPop3Socket;

constexpr const char* BC_SOCKETS_WINDOW_TITLE = "Sockets Window";

class BCSocketsWindow : public BCListenerWnd, private BCSocketsHost {
public:
    BCSocketsWindow();
    ~BCSocketsWindow() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BCListenSocket* CreateListenSocket(UINT message, HWND window) override;
    // Deletes the mail socket, then tells the owner as the base does.
    void PostListenPort() override { CloseMailSocket(); }
    void CloseMailSocket();
    // The base's sweep, then the idle connections.
    void SweepConnections() override { SweepIdleConnections(); }
    void SweepIdleConnections();

    void OnSocketsOrder(WPARAM code, LPARAM value);
    void OnSettings(BCProtocolPacket* packet);
    void OnConnectionEventOf(WPARAM code, LPARAM value);
    void OnMailCommand(WPARAM code, LPARAM value);
    void StartMailCheck(BCProtocolPacket* packet);
    void OnMailHostResolved(WPARAM handle, LPARAM result);
    void ConnectMailSocket();

    int GetPendingCount() const { return m_dispatch.GetPendingCount(); }
    BCPop3Socket* GetMailSocket() const { return m_mailSocket; }
    uint32_t GetMailAddress() const { return m_mailAddress; }

private:
    // The dispatcher's host.
    std::vector<BCPeerLink*> Connections() override;
    BCPeerLink* OpenConnection(const BCPeerPacket& packet) override;
    bool Send(BCPeerLink& link, const BCProtocolPacket& packet) override;
    void CloseAndDelete(BCPeerLink* link) override;
    void PostToOwner(int code, LPARAM value) override;
    uint8_t OwnerConnectionType() const override;
    uint32_t OwnerIp() const override;

    BCPeerConnection* Listed(LPARAM value) const;
    void PostMailResult(int32_t code, int32_t value, BCProtocolPacket* reuse = nullptr);
    void CancelMailLookup();

    struct Lookup {
        HANDLE handle;
        uint8_t* buffer;
    };

    BCSocketsDispatch m_dispatch;
    uint16_t m_settingsSequence = 0;
    HANDLE m_mailLookup = nullptr;
    // Buffers of lookups not yet completed: a cancelled one may still be
    // written, so each lives until its completion or the window's end.
    std::vector<Lookup> m_lookups;
    uint16_t m_mailSequence = 0;
    std::string m_mailHost, m_mailUser, m_mailPassword;
    uint32_t m_mailAddress = 0;
    BCPop3Socket* m_mailSocket = nullptr;
};
