// The in-order queue of the session.
#include "BCInOrderQueue.h"

// Holds undelivered packets sorted by sequence and filters out repeats. The queue owns what it
// holds until TakeFirst hands a packet over; taking one does not move m_last, so the caller does
// that with Advance.
static constexpr uint16_t MAX_SEQUENCE = 65535;

bool BCInOrderQueue::IsNew(uint16_t sequence) const
{
    if (sequence == MAX_SEQUENCE)
        return true;
    if (int32_t(sequence) <= m_last)
        return false;
    for (int i = 0; i < m_packets.GetCount(); ++i)
        if (m_packets[i]->m_sequence == sequence)
            return false;
    return true;
}

int BCInOrderQueue::Insert(BCProtocolPacket* packet)
{
    uint16_t sequence = packet->m_sequence;
    // The packet is not deleted in this case and stays with the caller.
    if (sequence == MAX_SEQUENCE)
        return -1;
    if (!IsNew(sequence)) {
        delete packet;
        return 0;
    }
    int at = 0;
    // Finds the place, then appends to grow the array and shifts the rest up: putting 5 into 3, 7
    // goes through 3, 7, 5 and 3, 7, 7 to 3, 5, 7.
    while (at < m_packets.GetCount() && m_packets[at]->m_sequence < sequence)
        ++at;
    m_packets.Append(packet);
    for (int i = m_packets.GetCount() - 1; i > at; --i)
        m_packets[i] = m_packets[i - 1];
    m_packets[at] = packet;
    return 1;
}

BCProtocolPacket* BCInOrderQueue::TakeFirst()
{
    if (m_packets.GetCount() == 0)
        return nullptr;
    BCProtocolPacket* packet = m_packets[0];
    m_packets.RemoveAt(0);
    return packet;
}

void BCInOrderQueue::Reset()
{
    for (int i = 0; i < m_packets.GetCount(); ++i)
        delete m_packets[i];
    m_packets.Free();
    m_last = -1;
}
