// The reliable connection to the server, apart from its window and socket:
// numbering, cutting and resending requests, acknowledging and ordering what
// the server sends, joining its multi-part packets, keep-alives, pings and
// closing. The session window drives it and supplies its link.
#pragma once
#include "BCAckWaitQueue.h"
#include "BCInOrderQueue.h"
#include "SessionCodes.h"
#include <windows.h>
#include <vector>

// What the session needs of its window and its server socket.
class BCSessionLink {
public:
    virtual ~BCSessionLink() = default;
    virtual bool HasSocket() = 0;
    virtual bool IsSocketConnected() = 0;
    // 1 when the datagram was queued for sending.
    virtual int SendPacket(BCProtocolPacket& packet) = 0;
    virtual int SendPart(BCProtocolPacket& packet, const BCPacketPart& part) = 0;
    virtual bool IsBlocking() = 0;
    virtual void CancelBlocking() = 0;
    virtual void CloseSocket() = 0;
    virtual void ForgetLookup() = 0;
    // A report to the command window; a packet in it becomes the window's.
    virtual void Report(WPARAM code, LPARAM value) = 0;
    // An order to the session window itself, behind those queued.
    virtual void PostSelf(WPARAM code, LPARAM value) = 0;
    virtual void StartTimer(UINT period) = 0;
    virtual void StopTimer() = 0;
};

class BCSessionCore {
public:
    explicit BCSessionCore(BCSessionLink& link);
    ~BCSessionCore();
    BCSessionCore(const BCSessionCore&) = delete;
    BCSessionCore& operator=(const BCSessionCore&) = delete;

    // The orders of the session message that need no socket set-up.
    void Handle(WPARAM code, LPARAM value);
    void Send(BCProtocolPacket* packet);
    void SendKeepAlive();
    void SendPing();
    // A packet from the server (clocks restarted) or one of a container.
    void Receive(BCProtocolPacket* packet, bool fromServer);
    void OnTimer();
    // The socket is ready: report 103 and start the timer.
    void OnConnected(uint16_t connectSequence, uint32_t ownIp);
    // Ends the session; waiting requests are reported failed or dropped.
    void Close(uint16_t reason, bool failWaiting);
    // A new connect order: no own UIN, not logged in.
    void BeginConnect();

    void SetUin(uint32_t uin);
    uint32_t GetUin() const { return m_uin; }
    void SetPingInterval(int32_t seconds);
    int32_t GetPingInterval() const { return m_pingInterval; }

    // Read by tests and the window.
    bool IsLoggedIn() const { return m_loggedIn; }
    bool IsTimerRunning() const { return m_timerRunning; }
    UINT GetTimerPeriod() const { return m_timerPeriod; }
    int GetKeepAliveTicks() const { return m_keepAlivePeriod; }
    int GetPingTicks() const { return m_pingPeriod; }
    int GetKeepAliveCounter() const { return m_keepAliveCounter; }
    const BCAckWaitQueue& GetAckQueue() const { return m_acks; }
    const BCInOrderQueue& GetInOrderQueue() const { return m_inOrder; }
    int GetBacklogCount() const { return m_backlog.GetCount(); }
    int GetDeferredSends() const { return m_deferredSends; }
    void GetTiming(int* a, int* b, int* c, int* d) const;

private:
    bool SendWhole(BCProtocolPacket* packet);
    void CutIntoParts(BCProtocolPacket* packet);
    // 0 when the session was closed.
    int CheckResend(BCProtocolPacket* packet);
    void ApplyLoginAnswer(BCProtocolPacket* packet);
    void UnpackContainer(BCProtocolPacket* container);
    bool Acknowledge(const BCProtocolPacket& packet);
    void Deliver();
    // 1 when the run of parts at the head was joined or dropped, 0 when it
    // waits for more parts.
    int DeliverParts();
    void ResetReceiving();
    void SendLogoff(uint16_t reason);
    void FailOrDrop(BCProtocolPacket* packet, bool fail);

    BCSessionLink& m_link;
    uint32_t m_uin = 0;
    int32_t m_pingInterval = -1;
    UINT m_timerPeriod = BC_SESSION_TIMER_PERIOD;
    bool m_timerRunning = false;
    BCAckWaitQueue m_acks;
    BCInOrderQueue m_inOrder;
    BCGrowArray<BCProtocolPacket*> m_backlog;
    BCProtocolPacket m_ack;
    BCProtocolPacket m_keepAlive;
    BCProtocolPacket m_ping;
    int32_t m_keepAliveCounter = -1;
    int32_t m_keepAlivePeriod = 9;
    int32_t m_pingCounter = 0;
    int32_t m_pingPeriod = 0;
    int m_a = 45, m_b = 5, m_c = 10, m_d = 5;
    bool m_loggedIn = false;
    int m_deferredSends = 0;
    // Sequences of the answers delivered outside the order since the last
    // reset, so that a resent copy is acknowledged but not reported again.
    std::vector<uint8_t> m_answered;
};
