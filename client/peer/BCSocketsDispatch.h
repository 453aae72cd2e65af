// What the Sockets Window decides for each order and connection event: at
// most one outgoing connection per peer UIN, requests queued (in arrival
// order) while it is being made, replies only over existing connections,
// cancels and drops by sequence, and the idle sweep. The window supplies
// the connections through the host interface.
#pragma once
#include <windows.h>
#include "BCPeerPacket.h"
#include <cstdint>
#include <vector>

// One peer connection as the dispatcher sees it.
struct BCPeerLink {
    uint32_t uin = 0;
    bool connected = false;
    bool requestMode = false;  // opened by this side for requests
    uint64_t lastActivity = 0; // ms, from the clock seam
    void* object = nullptr;    // the window's connection
};

class BCSocketsHost {
public:
    virtual ~BCSocketsHost() = default;
    virtual std::vector<BCPeerLink*> Connections() = 0;
    // A new connection in request mode to the packet's peer, or null when
    // the socket cannot be made or the attempt failed at once.
    virtual BCPeerLink* OpenConnection(const BCPeerPacket& packet) = 0;
    // Queues the packet's frame; true when it was queued.
    virtual bool Send(BCPeerLink& link, const BCProtocolPacket& packet) = 0;
    virtual void CloseAndDelete(BCPeerLink* link) = 0;
    // Posts a result to the owner (the packet or value passes with it).
    virtual void PostToOwner(int code, LPARAM value) = 0;
    virtual uint8_t OwnerConnectionType() const = 0;
    virtual uint32_t OwnerIp() const = 0;
};

constexpr int BC_IDLE_TICKS = 40;
constexpr uint64_t BC_IDLE_MS = 1800000;

class BCSocketsDispatch {
public:
    explicit BCSocketsDispatch(BCSocketsHost& host) : m_host(host) {}
    ~BCSocketsDispatch();
    BCSocketsDispatch(const BCSocketsDispatch&) = delete;
    BCSocketsDispatch& operator=(const BCSocketsDispatch&) = delete;

    void OnRequest(BCPeerPacket* packet);           // 118
    void OnReply(BCPeerPacket* packet);             // 119
    void OnCancel(BCPeerPacket* packet);            // 120
    void OnDrop(int16_t sequence);                  // 121
    void OnCloseUin(uint32_t uin);                  // 133
    void OnCloseAll();                              // 104 (the window closes its listener itself)
    void OnConnected(BCPeerLink* link);             // 1056 code 103
    void OnFailedBeforeConnected(BCPeerLink* link); // 1056 codes 0, 9, 12
    void OnClosedByPeer(BCPeerLink* link);          // 1056 code 105
    // The tick sweep (after the socket layer's own): idle connections close
    // once more than 40 ticks have been counted.
    void OnTick();

    int GetPendingCount() const { return int(m_pending.size()); }

private:
    BCPeerLink* Find(uint32_t uin, bool preferConnected);
    void Send(BCPeerLink& link, BCPeerPacket* packet);
    // Takes the pending requests of the UIN out, in arrival order.
    std::vector<BCPeerPacket*> TakePending(uint32_t uin);
    void FailPending(uint32_t uin);
    void CloseUnlessStillNeeded(uint32_t uin);

    BCSocketsHost& m_host;
    std::vector<BCPeerPacket*> m_pending;
    int m_ticks = 0;
};
