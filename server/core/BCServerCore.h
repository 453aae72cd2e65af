// What the main thread owns for the client protocol: the UDP socket, the
// user and address tables, the keep-alive list, the resend queue and the
// running flag; the road of a datagram up to its handler, reliable sending
// and the resend pass, and the end of a session.
#pragma once
#include "BCAddressTable.h"
#include "BCGuessLimit.h"
#include "BCResendQueue.h"
#include "BCSession.h"
#include "BCUdpPort.h"
#include "BCUserTable.h"
#include "ServerParts.h"

constexpr uint32_t BC_USER_BUCKETS = 1024;
// Datagrams read per signal of the socket: enough to empty the socket's
// queue in few turns of the loop, few enough that the private queue, the
// timer and the pipe are served in between.
constexpr int BC_RECEIVE_BATCH = 64;
// Behind this long without once emptying the socket, the server sheds
// what it cannot serve in time, leaving it for the sender's resend
// (neither acknowledged nor handled) until it has caught up: messages for
// recipients with a window's worth already waiting. Sign-ins are served
// (their digests run on the pool): left to a resend they waited the
// client's whole resend time. A burst clears in a few turns.
constexpr uint64_t BC_SHED_AFTER_MS = 1000;

class BCServerCore {
public:
    BCServerCore();
    ~BCServerCore();
    BCServerCore(const BCServerCore&) = delete;
    BCServerCore& operator=(const BCServerCore&) = delete;

    void SetProtocol(BCProtocolPart* protocol) { m_protocol = protocol; }
    BCProtocolPart* GetProtocol() const { return m_protocol; }

    BCUdpPort& GetUdpPort() { return m_udp; }
    BCUserTable& GetUserTable() { return m_users; }
    BCAddressTable& GetAddressTable() { return m_addresses; }
    BCSessionList& GetKeepAliveList() { return m_keepAlives; }
    BCResendQueue& GetResendQueue() { return m_resends; }
    // Failed password checks of the client protocol, per source address.
    BCGuessLimit& GetGuessLimit() { return m_guesses; }

    int IsServerRunning() const { return m_running; }
    void SetServerRunning(int running) { m_running = running ? 1 : 0; }
    uint32_t GetOnlineCount() const { return m_onlineCount; }
    void SetOnlineCount(uint32_t count) { m_onlineCount = count; }

    // The UDP event was signalled: every waiting datagram, at most limit;
    // acknowledgements and keep-alives of the batch are handled first.
    // 1 when the batch was full and more are waiting.
    int OnUdpEvent(int limit = BC_RECEIVE_BATCH);
    // The last drain left datagrams waiting: the server, not its clients,
    // is late.
    bool IsBehind() const { return m_behind; }
    // Late now or at any time since the last periodic pass: nobody is given
    // up or expired for want of an answer that may wait in our own queue.
    bool WasLate() const { return m_behind || m_lateSincePass; }
    // The periodic pass is done: lateness counts again from now.
    void EndPass() { m_lateSincePass = m_behind; }
    // When a drain last left datagrams waiting (seconds since 1970; 0
    // never): a keep-alive sent after that may have been lost in our queue.
    uint32_t GetLastLateTime() const { return m_lastLateAt; }
    // Behind for BC_SHED_AFTER_MS: what cannot be served in time is left
    // for the clients' resend.
    bool IsShedding() const { return m_shedding; }
    // Requests left for the clients' resend, since the start.
    uint64_t GetShedCount() const { return m_shed; }
    void CountShed() { ++m_shed; }
    // Running flag, address rules, acknowledgements, then the request's
    // intake and its handler. Consumes the packet.
    void DispatchClientPacket(BCServerPacket* packet);
    // The entry of a UIN that is signed in from exactly this address.
    BCOnlineUser* FindSignedIn(uint32_t uin, const sockaddr_in& from);
    // A fresh session for an entry that has none, linked both ways.
    BCSession* CreateSession(BCOnlineUser* user);

    int SendAck(const BCServerPacket& packet);
    // The acknowledgement that the intake left to the handler.
    int SendLateAck(const BCServerPacket& packet);
    int SendNotLoggedIn(const BCServerPacket& packet);
    int SendForcedLogoff(BCOnlineUser* user);
    // Into the user's window and out at once, or parked until it has room.
    // A user without a session frees the packet.
    void SendReliable(BCOnlineUser* user, BCServerPacket* packet);
    void SendReliableChain(BCOnlineUser* user, BCServerPacket* first);
    // Once to the packet's own address; it enters no window.
    int SendDirect(const BCServerPacket& packet);
    void SendPendingWindow(BCOnlineUser* user);
    // The resend pass: overdue packets go again; the fifth expiry gives the
    // user up.
    void ResendUnacked();

    // Every user on line (contact list received, a UIN of its own) in
    // keep-alive order; the walk stops once visit returns false.
    template <typename Visit>
    void ForEachOnlineUser(Visit visit)
    {
        for (BCSession* s = m_keepAlives.GetHead(); s; s = BCSessionList::Next(s)) {
            BCOnlineUser* user = s->owner;
            if (user && user->uin != 0 && user->state == BC_USER_ONLINE && !visit(*user))
                return;
        }
    }

    void TakeUserOffline(BCOnlineUser* user, int silent);
    // Shutdown: nobody stays on line and new datagrams are dropped.
    void DisconnectAllUsers();

    void LogMalformed(const sockaddr_in& from, const char* reason);

private:
    void HandleAck(BCServerPacket* packet);

    BCProtocolPart* m_protocol = nullptr;
    BCUdpPort m_udp;
    BCResendQueue m_resends;
    BCGuessLimit m_guesses;
    BCUserTable m_users;
    BCAddressTable m_addresses;
    BCSessionList m_keepAlives;
    int m_running = 0;
    uint32_t m_onlineCount = 0;
    bool m_behind = false;
    bool m_lateSincePass = false;
    uint32_t m_lastLateAt = 0;
    uint64_t m_behindSince = 0; // milliseconds, when the server fell behind
    uint64_t m_shed = 0;
    bool m_shedding = false;
};
