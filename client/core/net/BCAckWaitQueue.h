// Requests sent to the server and not yet acknowledged, oldest first, and
// the transport sequence counter that numbers everything the session sends.
#pragma once
#include "BCGrowArray.h"
#include "BCProtocolPacket.h"

class BCAckWaitQueue {
public:
    BCAckWaitQueue() = default;
    ~BCAckWaitQueue();
    BCAckWaitQueue(const BCAckWaitQueue&) = delete;
    BCAckWaitQueue& operator=(const BCAckWaitQueue&) = delete;

    // The next sequence; the first after a reset is 1, 65535 wraps to 0.
    uint16_t NextSequence() { return ++m_sequence; }
    void Append(BCProtocolPacket* packet) { m_packets.Append(packet); }
    // Takes the packet out when it is there; 1 when it was.
    int Remove(BCProtocolPacket* packet);
    BCProtocolPacket* RemoveAt(int index);
    // The packet that this acknowledgement completes, taken out of the
    // queue, or null. A cut request loses the acknowledged part and is
    // complete when none is left.
    BCProtocolPacket* MatchAck(uint16_t sequence);
    // Every server packet renews the count of tries of every request.
    void ClearTries();
    // Counter back to 0 and the queue emptied (packets not deleted).
    void Reset();

    int GetCount() const { return m_packets.GetCount(); }
    BCProtocolPacket* GetAt(int index) const { return m_packets[index]; }
    uint16_t GetSequence() const { return m_sequence; }

private:
    BCGrowArray<BCProtocolPacket*> m_packets;
    uint16_t m_sequence = 0;
};
