// The hidden window of one file transfer: it owns the transfer's listening
// socket and connection, paces the sender's data on its timers, reports the
// rate, and relays the connection's events to the transfer dialog. Only the
// transfer's thread touches it.
#pragma once
#include "BCFileTransferSocket.h"
#include "BCEventListenSocket.h"
#include "BCSocketTable.h"
#include "BCTransferPacer.h"
#include "Framework.h"
#include <string>
#include <vector>

class BCFileTransferWindow;

// Accepts into the transfer window.
class BCFileTransferListenSocket : public BCEventListenSocket {
public:
    BCFileTransferListenSocket(BCFileTransferWindow& window, BCSocketOwner* owner);
    void OnAccept(int error) override;

private:
    BCFileTransferWindow& m_window;
};

// A receive listener waits for at most this many greetings at a time, each
// for at most this long.
constexpr int BC_FT_MAX_WAITING = 32;
constexpr uint64_t BC_FT_GREETING_MS = 30000;

// Listener commands (B_MSG_LISTENER_COMMAND) the transfer window takes.
constexpr int BC_FT_LISTENER_CONFIGURE = 15;
constexpr int BC_FT_LISTENER_QUIT = 16;

class BCFileTransferWindow : public CWnd {
public:
    BCFileTransferWindow();
    ~BCFileTransferWindow() override;

    BOOL CreateHidden();
    void SetDialog(HWND dialog) { m_dialog = dialog; }
    void SetSettings(const BCNetSettings& settings) { m_settings = settings; }
    // Opens the listening socket on the port (0 any) of 127.0.0.1 or any
    // address; the bound port, or 0.
    int Listen(uint16_t port, const char* address = nullptr);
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

    void OnAccept();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BCFileTransferSocket* GetSocket() const { return m_socket; }
    bool IsEnded() const { return m_ended; }
    bool IsListening() const { return m_listen != nullptr; }
    int GetWaitingCount() const { return int(m_waiting.size()); }
    BCTransferPacer& Pacer() { return m_pacer; }

private:
    void OnEvent(int code, LPARAM value);
    LRESULT OnCommand(int code, LPARAM value);
    LRESULT OnListenerCommand(int code, LPARAM value);
    void OnTimer(UINT_PTR id);
    void Forget(BCFileTransferSocket* socket);
    void StopListening();
    bool IsFromPeer(const BCFileTransferSocket& socket) const;
    void SweepWaiting();

    BCSocketTable m_sockets;
    BCFileTransferListenSocket* m_listen = nullptr;
    BCFileTransferSocket* m_socket = nullptr;
    std::vector<BCFileTransferSocket*> m_waiting;
    HWND m_dialog = nullptr;
    BCNetSettings m_settings;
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
