// The session thread's hidden window: it reads connect orders, resolves the
// server's, the proxy's and the own addresses, opens the server socket and
// runs the session's delivery rules on its timer.
#pragma once
#include "BCServerSocket.h"
#include "BCSessionCore.h"
#include "BCSocketWnd.h"
#include <string>

class BCSessionWnd : public BCSocketWnd, private BCSessionLink {
public:
    BCSessionWnd();
    ~BCSessionWnd() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool AcceptsRelayedLookup(UINT message, HANDLE handle) override;

    BCSessionCore& GetCore() { return m_core; }
    const BCNetSettings& GetSettings() const { return m_settings; }
    int GetLookupsDue() const { return m_lookupsDue; }
    uint32_t GetOwnIp() const { return m_ownIp; }

private:
    // One asynchronous lookup: its buffer lives until it completes, even
    // after a cancel, or until the window goes.
    struct Lookup {
        HANDLE handle;
        uint8_t* buffer;
    };

    void OnSession(WPARAM code, LPARAM value);
    void OnConnectOrder(BCProtocolPacket* order);
    void OnLookupDone(UINT message, WPARAM handle, LPARAM result);
    void OnQuit();
    // Starts a lookup with this message; false when it cannot start.
    bool StartLookup(UINT message, const std::string& host);
    void CancelLookup();
    void TakeProxyAddress(uint32_t address);
    void ResolveServer();
    void OpenSocket();
    void ConnectSocket();
    void Fail(WPARAM report, bool close);
    // The first address of a finished lookup that is not 127.0.0.1 when
    // skipLoopback is set; 0 when there is none.
    static uint32_t FirstAddress(const hostent* host, bool skipLoopback);

    bool HasSocket() override { return m_socket != nullptr; }
    bool IsSocketConnected() override;
    int SendPacket(BCProtocolPacket& packet) override;
    int SendPart(BCProtocolPacket& packet, const BCPacketPart& part) override;
    bool IsBlocking() override;
    void CancelBlocking() override;
    void CloseSocket() override;
    void ForgetLookup() override { m_pendingLookup = nullptr; }
    void Report(WPARAM code, LPARAM value) override;
    void PostSelf(WPARAM code, LPARAM value) override;
    void StartTimer(UINT period) override;
    void StopTimer() override;

    HWND m_commandWindow = nullptr;
    BCNetSettings m_settings;
    uint16_t m_connectSequence = 0;
    std::string m_serverHost;
    std::string m_proxyHost;
    std::string m_ownHostName;
    uint32_t m_ownIp = 0;
    bool m_proxyKnown = false;
    HANDLE m_pendingLookup = nullptr;
    bool m_relayedLookup = false;
    int m_lookupsDue = 0;
    BCGrowArray<Lookup> m_lookups;
    uint64_t m_quitSince = 0;
    BCServerSocket* m_socket = nullptr;
    BCSessionCore m_core;
};
