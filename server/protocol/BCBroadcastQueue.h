// Broadcasts waiting to go out: each entry holds one packet (a 930 or a
// chain of 870 parts) and the UINs still to be served, in the order the
// broadcasts were queued. The queue owns its entries and their packets.
#pragma once
#include "BCIntrusiveList.h"
#include "BCServerPacket.h"
#include <cstdint>
#include <vector>

// The UINs a broadcast still goes to; served from the end.
using BCTargetList = std::vector<uint32_t>;

struct BCBroadcastEntry {
    BCListLink m_link;
    BCServerPacket* packet = nullptr;
    BCTargetList targets;
};

class BCBroadcastQueue {
public:
    BCBroadcastQueue() = default;
    ~BCBroadcastQueue() { FreeAll(); }
    BCBroadcastQueue(const BCBroadcastQueue&) = delete;
    BCBroadcastQueue& operator=(const BCBroadcastQueue&) = delete;

    // Takes the packet (or chain) and the targets; 0 when no entry could be
    // made (the caller still owns the packet).
    int Append(BCServerPacket* packet, BCTargetList&& targets);
    BCBroadcastEntry* GetHead() const { return m_entries.Front(); }
    // Unlinks the entry and frees it with its packets.
    void Free(BCBroadcastEntry* entry);
    void FreeAll();
    int GetCount() const { return m_entries.GetCount(); }

private:
    BCIntrusiveList<BCBroadcastEntry> m_entries;
};
