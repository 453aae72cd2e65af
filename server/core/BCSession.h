// One client the server talks to: its address, its send window of 15
// packets with the overflow queue behind it, the sequence numbers it sent
// lately, the parts of its unfinished multi-part requests and the data its
// sign-in gave.
#pragma once
#include "BCIntrusiveList.h"
#include "BCServerPacket.h"
#include <algorithm>
#include <cstdint>
#include <vector>

class BCOnlineUser;
class BCUserListBase;

constexpr int BC_WINDOW_SIZE = 15;
constexpr uint32_t BC_RESEND_DELAY = 5;
constexpr uint32_t BC_PASS_PERIOD = 10;
constexpr int32_t BC_TRIES = 5;
constexpr uint32_t BC_KEEPALIVE_INTERVAL = 45;
// Clients resend after 10 s, five times: a sequence number is remembered
// past that whole window so a late copy is still known.
constexpr uint32_t BC_DUPLICATE_MEMORY = 60;
// Bounds of multi-part requests: parts in one request, parts one session
// holds, and how long an unfinished request waits for its next part.
constexpr int BC_MAX_REQUEST_PARTS = 140;
constexpr int BC_MAX_HELD_PARTS = 256;
constexpr uint32_t BC_PART_EXPIRY = BC_DUPLICATE_MEMORY;

struct BCSequenceRecord {
    BCSequenceRecord* next;
    uint16_t sequence;
    uint32_t received;
};

enum BCPartResult {
    BC_PART_REFUSED = 0,  // malformed, repeated or over the bounds; caller still owns it
    BC_PART_KEPT = 1,     // held until the other parts arrive
    BC_PART_COMPLETE = 2, // the whole request, chained in part order
};

class BCSession {
public:
    BCSession();
    virtual ~BCSession();
    BCSession(const BCSession&) = delete;
    BCSession& operator=(const BCSession&) = delete;

    // Fresh sign-in state: department -1, sequence 0, empty window, no
    // contact list and no collected parts.
    virtual void Init();

    void SetAddress(const sockaddr_in& address) { clientAddress = address; }
    // The next sequence number of a packet built for this client.
    uint16_t NextSequence() { return nextSequence++; }

    // 1: the entry went into the window (the caller sends it); 0: parked.
    int QueueSend(BCServerPacket* entry);
    // The first parked entry (tries 0) while the window has room.
    BCServerPacket* TakeNextPending();
    void RemoveAcked(BCServerPacket* entry);
    // Forgets the window and frees the parked entries.
    void ClearQueues();
    // 1 for a new sequence number (now remembered), 0 for a repeat.
    int CheckDuplicate(uint16_t sequence);
    // The request was left for the client's resend: its next copy is new.
    void ForgetSequence(uint16_t sequence);
    // Adds one received 1490 part; with BC_PART_COMPLETE *complete is the
    // request's first part with the others chained behind it.
    BCPartResult InsertPart(BCServerPacket* part, BCServerPacket** complete);
    // Window entries in window order, then parked ones; the action may
    // take the entry it is given out of its queue.
    template <typename Action>
    void ForEachQueuedPacket(Action action);

    int GetWindowPackets() const { return windowPackets; }
    int GetOverflowCount() const { return overflow.GetCount(); }
    int GetRememberedCount() const { return rememberedCount; }
    int GetHeldParts() const { return heldParts; }
    BCServerPacket* GetWindowHead() const { return window.Front(); }
    BCServerPacket* GetOverflowHead() const { return overflow.Front(); }

    // Keep-alive list or address table, and which of them holds it.
    BCListLink m_link;
    class BCSessionList* inList = nullptr;

    BCSequenceRecord* rememberedHead = nullptr;
    BCSequenceRecord* rememberedTail = nullptr;
    int rememberedCount = 0;

    BCUserListBase* contacts = nullptr;

    // The window's entries belong to the resend queue; the parked ones in
    // the overflow queue to the session.
    BCPacketWindow window;
    int windowPackets = 0;
    BCPacketQueue overflow;

    // Parts by message number, then index, linked through their chains.
    BCServerPacket* parts = nullptr;
    int heldParts = 0;

    // What the sign-in gives.
    int32_t department = -1;
    uint32_t status = 0;
    uint32_t previousStatus = 0;
    uint16_t nextSequence = 0;
    uint32_t publishedAddress = 0;
    uint32_t sourceAddress = 0;
    uint32_t listeningPort = 0;
    uint32_t internalAddress = 0;
    uint16_t protocolVersion = 0;
    uint16_t platform = 0;
    uint8_t connectionType = 0;
    uint16_t peerProtocolVersion = 0;
    uint16_t secondValue = 0;
    uint16_t headerVersion = 0;
    uint8_t mustChangePassword = 0;
    uint8_t mayBroadcast = 0;

    // The sign-in (1000) that began this session: the same one again from
    // this address is a resend, not a new sign-in.
    uint16_t helloSequence = 0;
    uint32_t helloTime = 0;
    // 1 when a 1000 with this sequence is the one that began the session.
    int IsResentHello(uint16_t sequence, uint32_t now) const
    {
        return helloTime != 0 && sequence == helloSequence && now - helloTime <= BC_DUPLICATE_MEMORY;
    }

    // Messages for users off line whose rows are being stored, by the
    // sequence to acknowledge once they are: a resend meanwhile waits too.
    void AddPendingStore(uint16_t sequence) { pendingStores.push_back(sequence); }
    int IsStorePending(uint16_t sequence) const
    {
        return std::find(pendingStores.begin(), pendingStores.end(), sequence) != pendingStores.end();
    }
    // 1 when it was pending (and no longer is).
    int TakePendingStore(uint16_t sequence)
    {
        auto it = std::find(pendingStores.begin(), pendingStores.end(), sequence);
        if (it == pendingStores.end())
            return 0;
        pendingStores.erase(it);
        return 1;
    }
    std::vector<uint16_t> pendingStores;

    // Keep-alive deadline when signed in, last use in the address table.
    uint32_t deadline = 0;
    BCOnlineUser* owner = nullptr;
    sockaddr_in clientAddress = {};

private:
    void FreeRemembered();
    void FreeParts();
    void ExpireParts(uint32_t now);
};

template <typename Action>
void BCSession::ForEachQueuedPacket(Action action)
{
    for (BCServerPacket* e = window.Front(); e;) {
        BCServerPacket* next = BCPacketWindow::Next(e);
        action(e);
        e = next;
    }
    for (BCServerPacket* e = overflow.Front(); e;) {
        BCServerPacket* next = BCPacketQueue::Next(e);
        action(e);
        e = next;
    }
}

// An intrusive list of sessions: the keep-alive list or the address table.
class BCSessionList {
public:
    void Append(BCSession* s);
    void Unlink(BCSession* s);
    void MoveToTail(BCSession* s);
    BCSession* GetHead() const { return m_sessions.Front(); }
    BCSession* GetTail() const { return m_sessions.Back(); }
    static BCSession* Next(const BCSession* s) { return BCIntrusiveList<BCSession>::Next(s); }
    int GetCount() const { return m_sessions.GetCount(); }

private:
    BCIntrusiveList<BCSession> m_sessions;
};
