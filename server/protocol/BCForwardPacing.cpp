// The per-recipient waiting room of forwarded multi-part messages.
#include "BCForwardPacing.h"

// Spaces out long messages per recipient. MustWait tells whether a chain may go now; Forwarded
// starts the next wait, Hold parks a chain, and TakeDue later gives back at most one chain per
// recipient. Each recipient's record keeps its next allowed time, its waiting chains and its
// senders' turns, while m_held totals the chains over all records and must change with them.
// Chains still held at the end are freed here.
BCForwardPacing::~BCForwardPacing()
{
    for (auto& r : m_recipients)
        for (BCHeldForward& h : r.second.waiting)
            FreePacketChain(h.chain);
}

bool BCForwardPacing::MustWait(uint32_t recipient, uint32_t now) const
{
    auto it = m_recipients.find(recipient);
    if (it == m_recipients.end())
        return false;
    // The signed difference survives a wrap of the 32-bit clock: notBefore 105 at now 103 gives 2,
    // so wait; at 105 it gives 0. A non-empty queue also means waiting, or a new chain would
    // overtake older ones.
    return !it->second.waiting.empty() || int32_t(it->second.notBefore - now) > 0;
}

int BCForwardPacing::Hold(uint32_t recipient, uint32_t sender, BCServerPacket* chain)
{
    if (m_held >= BC_MAX_HELD_FORWARDS)
        return 0;
    try {
        std::deque<BCHeldForward>& waiting = m_recipients[recipient].waiting;
        if (waiting.size() >= BC_MAX_HELD_PER_RECIPIENT)
            return 0;
        waiting.push_back({sender, chain});
    } catch (...) {
        return 0;
    }
    ++m_held;
    return 1;
}

void BCForwardPacing::Forwarded(uint32_t recipient, uint32_t now)
{
    try {
        m_recipients[recipient].notBefore = now + BC_MULTIPART_PACING;
    } catch (...) {
        // Without memory the next one simply goes unpaced.
    }
}

std::vector<std::pair<uint32_t, BCHeldForward>> BCForwardPacing::TakeDue(uint32_t now)
{
    std::vector<std::pair<uint32_t, BCHeldForward>> due;
    for (auto it = m_recipients.begin(); it != m_recipients.end();) {
        Recipient& r = it->second;
        const bool timeHasCome = int32_t(r.notBefore - now) <= 0;
        if (timeHasCome && !r.waiting.empty()) {
            due.push_back({it->first, TakeNextTurn(r)});
            --m_held;
            // Its forward sets the next time; until then nothing else goes.
            r.notBefore = now + BC_MULTIPART_PACING;
            ++it;
        } else if (timeHasCome) {
            // Erasing the record also drops its served counts, so the senders' turns start afresh
            // with the next forward.
            it = m_recipients.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

BCHeldForward BCForwardPacing::TakeNextTurn(Recipient& r)
{
    auto chosen = r.waiting.begin();
    uint64_t chosenServed = UINT64_MAX;
    for (auto it = r.waiting.begin(); it != r.waiting.end(); ++it) {
        auto last = r.served.find(it->sender);
        const uint64_t served = last == r.served.end() ? 0 : last->second;
        // Strictly less keeps the first, hence oldest, chain of a sender. With A last served at 3
        // and B at 1, B's oldest goes next. Counts start at 1, so 0 can only mean never served.
        if (served < chosenServed) {
            chosen = it;
            chosenServed = served;
            if (served == 0)
                break; // never served: the oldest of such goes first
        }
    }
    BCHeldForward next = *chosen;
    r.waiting.erase(chosen);
    try {
        r.served[next.sender] = ++r.taken;
    } catch (...) {
        // Without memory the turns are only less fair.
    }
    return next;
}

std::deque<BCHeldForward> BCForwardPacing::TakeAll(uint32_t recipient)
{
    std::deque<BCHeldForward> all;
    auto it = m_recipients.find(recipient);
    if (it == m_recipients.end())
        return all;
    all.swap(it->second.waiting);
    // The size is read after the swap, so it is the number of chains handed to the caller.
    m_held -= int(all.size());
    m_recipients.erase(it);
    return all;
}
