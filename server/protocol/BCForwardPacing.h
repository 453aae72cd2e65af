// Pacing of multi-part messages forwarded to one recipient: after one has
// gone, the next waits here until the recipient's "not before" time, so a
// long message never holds up anybody else. Owns the chains it holds.
#pragma once
#include "BCServerPacket.h"
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// Seconds between two multi-part messages forwarded to the same recipient.
constexpr uint32_t BC_MULTIPART_PACING = 5;
// Forwards held for one recipient and for all: beyond them a sender is told
// busy, so that one flood neither waits for hours nor fills the memory.
constexpr size_t BC_MAX_HELD_PER_RECIPIENT = 32;
constexpr int BC_MAX_HELD_FORWARDS = 1024;

struct BCHeldForward {
    uint32_t sender;
    BCServerPacket* chain; // the assembled request, as it arrived
};

class BCForwardPacing {
public:
    BCForwardPacing() = default;
    ~BCForwardPacing();
    BCForwardPacing(const BCForwardPacing&) = delete;
    BCForwardPacing& operator=(const BCForwardPacing&) = delete;

    // Whether a forward to the recipient must wait now: its time has not
    // come or earlier ones are still waiting.
    bool MustWait(uint32_t recipient, uint32_t now) const;
    // 0 when it could not be held, over a bound or out of memory (the
    // caller still owns the chain).
    int Hold(uint32_t recipient, uint32_t sender, BCServerPacket* chain);
    // A forward to the recipient has gone out now.
    void Forwarded(uint32_t recipient, uint32_t now);
    // One waiting forward of every recipient whose time has come: the
    // oldest of the sender served longest ago, so that senders take turns;
    // recipients with nothing left are forgotten.
    std::vector<std::pair<uint32_t, BCHeldForward>> TakeDue(uint32_t now);
    // Every forward still waiting for the recipient, in arrival order.
    std::deque<BCHeldForward> TakeAll(uint32_t recipient);
    bool HasHeld() const { return m_held > 0; }
    int GetRecipientCount() const { return int(m_recipients.size()); }
    int GetHeldCount() const { return m_held; }

private:
    struct Recipient {
        uint32_t notBefore = 0;
        std::deque<BCHeldForward> waiting;
        // When each sender was last served, by the count of forwards taken.
        std::map<uint32_t, uint64_t> served;
        uint64_t taken = 0;
    };
    static BCHeldForward TakeNextTurn(Recipient& r);
    std::map<uint32_t, Recipient> m_recipients;
    int m_held = 0;
};
