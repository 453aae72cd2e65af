// Packets from the server waiting for delivery in sequence order, and the
// last sequence delivered (-1 after a reset: sequence 0 comes first).
#pragma once
#include "BCGrowArray.h"
#include "BCProtocolPacket.h"

class BCInOrderQueue {
public:
    BCInOrderQueue() = default;
    ~BCInOrderQueue() { Reset(); }
    BCInOrderQueue(const BCInOrderQueue&) = delete;
    BCInOrderQueue& operator=(const BCInOrderQueue&) = delete;

    // 65535 is always new; at or below the last delivered, or queued, old.
    bool IsNew(uint16_t sequence) const;
    // -1 for 65535 (the caller closes), 0 for an old one (deleted here),
    // 1 when queued.
    int Insert(BCProtocolPacket* packet);
    // Deletes the queued packets; last -1.
    void Reset();

    int GetCount() const { return m_packets.GetCount(); }
    BCProtocolPacket* GetAt(int index) const { return m_packets[index]; }
    BCProtocolPacket* TakeFirst();
    int32_t GetLast() const { return m_last; }
    void Advance(int count) { m_last += count; }

private:
    BCGrowArray<BCProtocolPacket*> m_packets;
    int32_t m_last = -1;
};
