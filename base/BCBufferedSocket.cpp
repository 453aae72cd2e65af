// Send queue of the buffered socket: queuing, the resumable send of the
// first packet, and the owner's notices.
#include "BCBufferedSocket.h"
#include "BCWinsock.h"

// Keeps outgoing packets back to back in one send stream, with a queue holding the length, prefix
// flag and cookie of each. QueuePacket closes off the newest bytes as a packet and starts sending
// if none was waiting. SendPending works on the first entry only; m_prefixState and m_sentCount
// remember how far it got, so a later call resumes there. Once the packet is out, its bytes leave
// the stream, and a write notice is posted if another is waiting.
BCBufferedSocket::BCBufferedSocket(BCSocketOwner* owner, UINT notice) : BCEventSocket(owner), m_notice(notice)
{
    Announce();
}

BCBufferedSocket::BCBufferedSocket(HWND ownerWindow, UINT notice) : BCEventSocket(ownerWindow), m_notice(notice)
{
    Announce();
}

void BCBufferedSocket::Announce()
{
    m_receive.Reserve(BC_SOCKET_RECEIVE_RESERVE);
    if (m_notice)
        m_owner->SendOwnerMessage(m_notice, 1, reinterpret_cast<LPARAM>(this));
}

BCBufferedSocket::~BCBufferedSocket() { m_owner->OnSocketDestroyed(this, m_notice); }

void BCBufferedSocket::OnSend(int error) { SendPending(error); }

void BCBufferedSocket::OnClose(int error)
{
    OnDisconnect(error);
    if (m_notice)
        m_owner->PostOwnerMessage(m_notice, 2, reinterpret_cast<LPARAM>(this));
}

void BCBufferedSocket::NotifyOwnerSent()
{
    m_owner->PostOwnerMessage(BC_MSG_SOCKET_EVENT, WPARAM(GetHandle()), WSAMAKESELECTREPLY(FD_WRITE, 0));
}

int BCBufferedSocket::QueuePacket(int lengthPrefix, uintptr_t cookie)
{
    const int position = m_send.GetPosition();
    // Negative when the stream was moved back behind the last queued packet; 0 is accepted as an
    // empty packet.
    const int length = position - m_queuedEnd;
    if (length < 0 || length > BC_MAX_PACKET_LENGTH) {
        m_send.Seek(m_queuedEnd);
        return 0;
    }
    const bool wasEmpty = m_queue.GetCount() == 0;
    m_queue.Append(QueueEntry{uint16_t(length), lengthPrefix, cookie});
    m_queuedEnd = position;
    // Comes last, because a send that completes here already subtracts the length from m_queuedEnd
    // and removes the entry.
    if (wasEmpty)
        OnSend(0);
    return 1;
}

int BCBufferedSocket::SendFirstPacket(const QueueEntry& entry)
{
    // The length and the body go out in one send, so that a frame travels
    // in one segment where it fits. A send that takes only part is tried
    // again at once: the write event comes back only after a send that
    // would have blocked.
    while (m_sentCount < entry.length || (entry.lengthPrefix && m_prefixState < 2)) {
        const uint8_t* bytes = m_send.GetBuffer() + m_sentCount;
        int length = entry.length - m_sentCount;
        int prefixLeft = 0;
        if (entry.lengthPrefix && m_prefixState < 2) {
            const uint8_t prefix[2] = {uint8_t(entry.length), uint8_t(entry.length >> 8)};
            prefixLeft = 2 - m_prefixState;
            m_frameOut.assign(prefix + m_prefixState, prefix + 2);
            m_frameOut.insert(m_frameOut.end(), bytes, bytes + length);
            bytes = m_frameOut.data();
            length += prefixLeft;
        }
        int n = Send(bytes, length, 0);
        if (n == SOCKET_ERROR) {
            int error = g_winsock.WSAGetLastError();
            if (error != WSAEWOULDBLOCK)
                OnSent(entry.cookie, error);
            return 0;
        }
        // The prefix counts first: with a 300-byte body, a send that takes 101 of the 302 bytes
        // covers the prefix and 99 body bytes, and the next round starts at body byte 99.
        const int prefixSent = n < prefixLeft ? n : prefixLeft;
        m_prefixState += prefixSent;
        m_sentCount = uint16_t(m_sentCount + (n - prefixSent));
    }
    return 1;
}

void BCBufferedSocket::SendPending(int error)
{
    if (m_queue.GetCount() == 0)
        return;
    // A copy, since the entry is still needed after RemoveAt has taken it out of the queue.
    const QueueEntry entry = m_queue[0];
    if (error) {
        OnSent(entry.cookie, error);
        return;
    }
    if (!SendFirstPacket(entry))
        return;

    m_prefixState = 0;
    m_sentCount = 0;
    m_queue.RemoveAt(0);
    m_queuedEnd -= entry.length;
    if (m_queue.GetCount() > 0) {
        m_send.Discard(entry.length);
        OnSent(entry.cookie, 0);
        NotifyOwnerSent();
    } else {
        // Rewound before OnSent, so that a packet queued from inside it starts at 0, in step with
        // m_queuedEnd.
        m_send.Seek(0);
        OnSent(entry.cookie, 0);
    }
}

void BCBufferedSocket::Reset()
{
    Close();
    m_queue.Free();
    m_send.Seek(0);
    m_receive.Seek(0);
    m_queuedEnd = 0;
    m_prefixState = 0;
    m_sentCount = 0;
}
