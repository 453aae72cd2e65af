// The one resend queue of the main thread: the window entries of every
// session, in the order they entered their windows. It owns them.
#pragma once
#include "BCServerPacket.h"

class BCSession;

class BCResendQueue {
public:
    BCResendQueue() = default;
    ~BCResendQueue() { FreeAll(); }
    BCResendQueue(const BCResendQueue&) = delete;
    BCResendQueue& operator=(const BCResendQueue&) = delete;

    // 1 when the session's window took the entry (now also queued here);
    // 0 when it was parked in the session's overflow queue.
    int AddToUserWindow(BCSession* session, BCServerPacket* entry);
    void RemoveFromResendQueue(BCSession* session, BCServerPacket* entry);
    // The entry that this acknowledgement completes, unlinked from
    // everything, or null.
    BCServerPacket* MatchAck(BCSession* session, uint16_t sequence);
    // Frees every packet of the session, queued here or parked.
    void DropUserPackets(BCSession* session);
    // The packet becomes the head; those before it move behind the tail.
    void RotateResendQueue(BCServerPacket* packet);
    void FreeAll();

    BCServerPacket* GetHead() const { return m_queue.Front(); }
    BCServerPacket* GetTail() const { return m_queue.Back(); }
    int GetCount() const { return m_queue.GetCount(); }
    static BCServerPacket* Next(const BCServerPacket* entry) { return BCPacketQueue::Next(entry); }

private:
    BCPacketQueue m_queue;
};
