// Entries of the broadcast queue.
#include "BCBroadcastQueue.h"
#include <new>

// Ties each packet or chain to its targets in one heap entry at the list's tail, and frees the two
// together.
int BCBroadcastQueue::Append(BCServerPacket* packet, BCTargetList&& targets)
{
    auto* entry = new (std::nothrow) BCBroadcastEntry;
    if (!entry)
        return 0;
    entry->packet = packet;
    entry->targets = std::move(targets);
    m_entries.PushBack(entry);
    return 1;
}

void BCBroadcastQueue::Free(BCBroadcastEntry* entry)
{
    m_entries.Remove(entry);
    FreePacketChain(entry->packet);
    delete entry;
}

void BCBroadcastQueue::FreeAll()
{
    // Free unlinks the entry it is given, so each round sees a new front and the loop ends once
    // the list is empty.
    while (BCBroadcastEntry* entry = m_entries.Front())
        Free(entry);
}
