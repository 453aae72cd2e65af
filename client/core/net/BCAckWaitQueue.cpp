// The acknowledgement queue of the session.
#include "BCAckWaitQueue.h"

// Keeps unacknowledged packets by pointer and takes them out by pointer, by index or by
// acknowledged sequence. Taking a packet out does not delete it, so whoever receives it, or calls
// Reset, has to deal with it.
BCAckWaitQueue::~BCAckWaitQueue() = default;

int BCAckWaitQueue::Remove(BCProtocolPacket* packet)
{
    for (int i = 0; i < m_packets.GetCount(); ++i) {
        if (m_packets[i] == packet) {
            m_packets.RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

BCProtocolPacket* BCAckWaitQueue::RemoveAt(int index)
{
    if (index < 0 || index >= m_packets.GetCount())
        return nullptr;
    BCProtocolPacket* packet = m_packets[index];
    m_packets.RemoveAt(index);
    return packet;
}

BCProtocolPacket* BCAckWaitQueue::MatchAck(uint16_t sequence)
{
    for (int i = 0; i < m_packets.GetCount(); ++i) {
        BCProtocolPacket* packet = m_packets[i];
        BCPacketPartList* parts = packet->GetParts();
        if (!parts) {
            if (packet->m_sequence == sequence)
                return RemoveAt(i);
            continue;
        }
        // Drops one acknowledged part. With parts 5, 6 and 7, an acknowledgement of 6 leaves 5 and
        // 7 and the search goes on to later packets; the packet comes out once 5 and 7 are
        // acknowledged too.
        for (int p = parts->GetCount() - 1; p >= 0; --p) {
            if ((*parts)[p].sequence == sequence) {
                parts->RemoveAt(p);
                break;
            }
        }
        if (parts->GetCount() == 0) {
            packet->FreeAttachment();
            return RemoveAt(i);
        }
    }
    return nullptr;
}

void BCAckWaitQueue::ClearTries()
{
    for (int i = 0; i < m_packets.GetCount(); ++i) {
        BCProtocolPacket* packet = m_packets[i];
        packet->m_tries = 0;
        // Parts count their tries separately from the packet.
        if (BCPacketPartList* parts = packet->GetParts())
            for (int p = 0; p < parts->GetCount(); ++p)
                (*parts)[p].tries = 0;
    }
}

void BCAckWaitQueue::Reset()
{
    m_packets.Free();
    m_sequence = 0;
}
