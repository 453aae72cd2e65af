// A peer connection over TCP: frames with a 16-bit length, a route to the
// peer (direct, through a SOCKS4 or SOCKS5 proxy with CONNECT or BIND, or
// by asking the peer through the server to connect back) and the greeting
// that tells the other side who calls.
#pragma once
#include "BCPacketConnection.h"

// Reports of a connection to its owner window (wParam; lParam the object).
enum BCConnectionReport : WPARAM {
    BC_REPORT_NEW = 1,
    BC_REPORT_GONE = 2,
    BC_REPORT_GREETED = 5,
    BC_REPORT_CONNECT_BACK = 11,
    BC_REPORT_HANDOVER_FAILED = 12,
    BC_REPORT_HANDOVER_DONE = 13,
    BC_REPORT_ACCEPTED = 14,
};

constexpr uint64_t BC_CONNECT_BACK_TIMEOUT_MS = 240000;

class BCTcpConnection : public BCPacketConnection {
public:
    // An accepted socket: state 14, no report.
    BCTcpConnection(BCNetSettings* settings, BCPeerAddress* address, UINT notify, HWND owner);
    // An outgoing connection: state 10, reported as new at once.
    BCTcpConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address);
    ~BCTcpConnection() override;

    void OnReceive(int error) override;
    void OnConnect(int error) override;
    void OnClose(int error) override;
    int Create(int port) override;
    int Connect(void* context) override;
    void Reset() override;
    // One step of the frame reader: 1 progress, 0 would block, -1 stopped.
    virtual int ReceiveFrame(int error);
    virtual int ReadPeerInfo();
    virtual void KeepAlive() {}

    // The peer sent, through the server, an address to connect to.
    int Reconnect(uint32_t ip, int32_t port, uint32_t connectionType);
    int ConnectSocket();
    // The listener hands over an accepted socket for this connection.
    void AttachAccepted(SOCKET handle);
    int SendPeerInfo();
    uint32_t GetPeerUin() const { return m_address->m_uin; }
    void AbortConnect() { OnConnect(12); }
    void CheckRequestTimeout();
    bool IsMarkedExpired();
    void SetMark(int32_t mark) { m_mark = mark; }
    int32_t GetSocksState() const { return m_socksState; }
    int32_t GetRoute() const { return m_route; }
    void* GetContext() const { return m_context; }
    bool IsHandover() const { return m_handover != 0; }
    // When an accepted connection was accepted (ms, from the clock).
    void SetAcceptedAt(uint64_t ms) { m_acceptedAt = ms; }
    uint64_t GetAcceptedAt() const { return m_acceptedAt; }

protected:
    void OnFrame(int status) override;
    void OnBadFrame() override;
    int ChooseRoute(void* context);
    // Reports a connect-back record for the address, port and type.
    void AskPeer(uint32_t ip, int32_t port, uint8_t type);
    void ReadSocksReply();
    int SendSocksRequest();
    // A negotiation that cannot go on ends as the proxy's close would.
    void FailNegotiation();
    void BindReplied(uint32_t ip, uint16_t port);
    void BindCompleted();

    void* m_context = nullptr;
    int m_handover = 0;
    int32_t m_mark = 0;
    uint64_t m_requestTime = 0;
    uint16_t m_bindPort = 0;
    uint32_t m_bindIp = 0;
    uint64_t m_acceptedAt = 0;
};
