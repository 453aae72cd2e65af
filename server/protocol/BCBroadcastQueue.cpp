// Links of the broadcast queue.
#include "BCBroadcastQueue.h"
#include <new>

int BCBroadcastQueue::Append(BCServerPacket* packet, BCTargetList&& targets)
{
    auto* entry = new (std::nothrow) BCBroadcastEntry;
    if (!entry)
        return 0;
    entry->packet = packet;
    entry->targets = std::move(targets);
    entry->previous = m_tail;
    if (m_tail)
        m_tail->next = entry;
    else
        m_head = entry;
    m_tail = entry;
    ++m_count;
    return 1;
}

void BCBroadcastQueue::Free(BCBroadcastEntry* entry)
{
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        m_head = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else
        m_tail = entry->previous;
    --m_count;
    FreePacketChain(entry->packet);
    delete entry;
}

void BCBroadcastQueue::FreeAll()
{
    while (m_head)
        Free(m_head);
}
