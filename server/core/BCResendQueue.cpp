// Resend queue links and acknowledgement matching.
#include "BCResendQueue.h"
#include "BCSession.h"

void BCResendQueue::Append(BCServerPacket* entry)
{
    entry->queueNext = nullptr;
    entry->queuePrev = m_tail;
    if (m_tail)
        m_tail->queueNext = entry;
    else
        m_head = entry;
    m_tail = entry;
    ++m_count;
}

void BCResendQueue::Unlink(BCServerPacket* entry)
{
    if (entry->queuePrev)
        entry->queuePrev->queueNext = entry->queueNext;
    else
        m_head = entry->queueNext;
    if (entry->queueNext)
        entry->queueNext->queuePrev = entry->queuePrev;
    else
        m_tail = entry->queuePrev;
    entry->queueNext = entry->queuePrev = nullptr;
    --m_count;
}

int BCResendQueue::AddToUserWindow(BCSession* session, BCServerPacket* entry)
{
    if (!session->QueueSend(entry))
        return 0;
    Append(entry);
    return 1;
}

void BCResendQueue::RemoveFromResendQueue(BCSession* session, BCServerPacket* entry)
{
    if (entry->tries != -1)
        Unlink(entry);
    session->RemoveAcked(entry);
}

BCServerPacket* BCResendQueue::MatchAck(BCSession* session, uint16_t sequence)
{
    for (BCServerPacket* e = session->windowHead; e; e = e->windowNext) {
        if (!e->chain) {
            if (e->GetSequence() == sequence) {
                RemoveFromResendQueue(session, e);
                return e;
            }
            continue;
        }
        BCServerPacket* hit = nullptr;
        for (BCServerPacket* p = e; p; p = p->chain)
            if (p->GetSequence() == sequence)
                hit = p;
        if (!hit)
            continue;
        hit->acknowledged = 1;
        for (BCServerPacket* p = e; p; p = p->chain)
            if (!p->acknowledged)
                return nullptr;
        RemoveFromResendQueue(session, e);
        return e;
    }
    return nullptr;
}

void BCResendQueue::DropUserPackets(BCSession* session)
{
    for (BCServerPacket* e = session->windowHead; e;) {
        BCServerPacket* next = e->windowNext;
        Unlink(e);
        FreePacketChain(e);
        e = next;
    }
    session->ClearQueues();
}

void BCResendQueue::RotateResendQueue(BCServerPacket* packet)
{
    if (!packet || packet == m_head)
        return;
    // Cut before the packet and put the front part behind the tail.
    BCServerPacket* front = m_head;
    BCServerPacket* frontEnd = packet->queuePrev;
    frontEnd->queueNext = nullptr;
    packet->queuePrev = nullptr;
    m_tail->queueNext = front;
    front->queuePrev = m_tail;
    m_tail = frontEnd;
    m_head = packet;
}

void BCResendQueue::FreeAll()
{
    for (BCServerPacket* e = m_head; e;) {
        BCServerPacket* next = e->queueNext;
        FreePacketChain(e);
        e = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
