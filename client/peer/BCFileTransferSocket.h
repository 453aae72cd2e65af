// The connection of one file transfer: frames in and out on a window-owned
// event socket, the greeting that opens it, and the session that decides
// what each frame means. Events go to the transfer window and its dialog.
#pragma once
#include "BCFileTransferSession.h"
#include "BCFramedSocket.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"
#include <memory>

class BCFileTransferSocket : public BCFramedSocket, public BCTransferLink {
public:
    // The sending side, for the list (owned) and the peer to reach.
    BCFileTransferSocket(HWND window, HWND dialog, const BCNetSettings& settings, BCFileList* list,
                         const BCPeerAddress& peer);
    // An accepted connection of the receiving side.
    BCFileTransferSocket(HWND window, HWND dialog, const BCNetSettings& settings, const char* targetDirectory,
                         uint32_t speed);
    ~BCFileTransferSocket() override;

    // Creates the socket and starts the connection to the peer; 0 on failure.
    int Open();
    BCFileTransferSession& Session() { return *m_session; }
    const BCPeerAddress& GetPeer() const { return m_peer; }
    // An accepted connection whose greeting has arrived.
    bool HasGreeted() const { return m_greeted; }
    bool IsLost() const { return m_lost; }
    // Only the window's one connection reports; one still waiting for its
    // greeting, or refused, stays silent.
    void SetActive(bool active) { m_active = active; }
    uint64_t GetAcceptTime() const { return m_acceptTime; }
    void SetAcceptTime(uint64_t ms) { m_acceptTime = ms; }

    // BCFramedSocket
    void OnConnect(int error) override;
    void OnFrame(int status) override;
    void OnDisconnect(int error) override;
    void OnSent(uintptr_t cookie, int error) override;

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
    HWND m_dialog;
    BCNetSettings m_settings;
    BCPeerAddress m_peer;
    std::unique_ptr<BCFileTransferSession> m_session;
    bool m_greeted = false;
    bool m_lost = false;
    bool m_active = false;
    uint64_t m_acceptTime = 0;
};

// Tags of queued frames: data frames chain the next one at full speed.
constexpr uintptr_t BC_FT_COOKIE_FRAME = 1;
constexpr uintptr_t BC_FT_COOKIE_DATA = 2;
