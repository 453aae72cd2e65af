// Resend queue links and acknowledgement matching.
#include "BCResendQueue.h"
#include "BCSession.h"

// Keeps each unacknowledged entry in two places at once, its session's window and the common
// queue, and takes it out of both together. QueueSend decides whether an entry enters the window
// or is parked, and only a windowed one is queued here. An entry may be a chain of packets, which
// stays until all of them are acknowledged. MatchAck hands the finished entry to its caller to
// free, while DropUserPackets and FreeAll free entries themselves.
int BCResendQueue::AddToUserWindow(BCSession* session, BCServerPacket* entry)
{
    if (!session->QueueSend(entry))
        return 0;
    m_queue.PushBack(entry);
    return 1;
}

void BCResendQueue::RemoveFromResendQueue(BCSession* session, BCServerPacket* entry)
{
    // A parked entry is in its session's overflow queue, not here.
    m_queue.Remove(entry);
    session->RemoveAcked(entry);
}

BCServerPacket* BCResendQueue::MatchAck(BCSession* session, uint16_t sequence)
{
    for (BCServerPacket* e = session->GetWindowHead(); e; e = BCPacketWindow::Next(e)) {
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
        // With a chain 7, 8, 9, acknowledgements for 9 and 7 only mark their packets and give
        // null; the one for 8 completes the chain and returns its first packet.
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
    for (BCServerPacket* e = session->GetWindowHead(); e;) {
        // Read before the entry is freed, as the link lies in the entry.
        BCServerPacket* next = BCPacketWindow::Next(e);
        m_queue.Remove(e);
        session->RemoveAcked(e);
        FreePacketChain(e);
        e = next;
    }
    session->ClearQueues();
}

void BCResendQueue::RotateResendQueue(BCServerPacket* packet)
{
    if (packet)
        m_queue.RotateToFront(packet);
}

void BCResendQueue::FreeAll()
{
    // Session windows are not touched, so sessions must be done with their entries before this
    // runs.
    while (BCServerPacket* e = m_queue.PopFront())
        FreePacketChain(e);
}
