// The hidden window of one file transfer: the socket layer's listener
// window (listening, accepted connections, connect-backs, SOCKS routes)
// with the transfer's one connection; it paces the sender's data on its
// timers, reports the rate, and relays the connection's events to the
// transfer dialog. Only the transfer's thread touches it.
#pragma once
#include "BCFileTransferSocket.h"
#include "BCListenerWnd.h"
#include "BCTransferPacer.h"
#include <string>
#include <vector>

class BCFileTransferWindow : public BCListenerWnd {
public:
    BCFileTransferWindow();
    ~BCFileTransferWindow() override;

    BOOL CreateHidden();
    void SetDialog(HWND dialog);
    // The settings the window works with (a copy is kept).
    void SetSettings(const BCNetSettings& settings);
    // Opens the listening socket on the port (0 any); the bound port, or 0.
    int Listen(uint16_t port);
    // The receiving side takes only the requester: its UIN in the greeting
    // and one of its addresses as the connection's source (any address for
    // a requester behind a SOCKS proxy, connection type 2).
    void ExpectPeer(uint32_t uin, uint32_t ip, uint32_t realIp, uint8_t connectionType = 4);
    void SetReceiveDirectory(const char* directory) { m_target = directory ? directory : ""; }
    // The sending side: connects to the peer for the list (owned).
    int SendFiles(BCFileList* list, const BCPeerAddress& peer);
    void SetSpeed(uint32_t speed);
    void SkipFile();
    void AnswerFileExists(int answer, uint32_t fileNumber, const char* path);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BCListenSocket* CreateListenSocket(UINT message, HWND window) override;
    void OnConnectionAccepted(BCTcpConnection* connection) override;

    BCFileTransferSocket* GetSocket() const { return m_socket; }
    bool IsEnded() const { return m_ended; }
    bool IsListening() const;
    // Accepted connections that have not sent their first frame yet.
    int GetWaitingCount() const { return GetAcceptedCount(); }
    BCTransferPacer& Pacer() { return m_pacer; }

private:
    void OnEvent(int code, LPARAM value);
    LRESULT OnCommand(int code, LPARAM value);
    void OnTimer(UINT_PTR id);
    void StopListening();
    bool IsFromPeer(BCFileTransferSocket& socket) const;
    // A connection turned away: closed now, deleted by a posted message.
    void Refuse(BCFileTransferSocket* socket);
    bool DeleteRefused(LPARAM object);

    BCFileTransferSocket* m_socket = nullptr;
    std::vector<BCFileTransferSocket*> m_refused;
    HWND m_dialog = nullptr;
    std::string m_target;
    uint32_t m_expectedUin = 0;
    uint32_t m_expectedIp = 0;
    uint32_t m_expectedRealIp = 0;
    uint8_t m_expectedType = 4;
    uint32_t m_speed = 100;
    bool m_ended = false;
    bool m_idle = true;
    BCTransferPacer m_pacer;
};
