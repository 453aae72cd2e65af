// An event socket with a queue of outgoing packets that survives partial
// sends: packets are written back to back into the send stream and go out
// one at a time, each with an optional 16-bit length in front.
#pragma once
#include "BCEventSocket.h"
#include "BCGrowArray.h"
#include "ZCMemoryStream.h"
#include <vector>

constexpr int BC_SOCKET_RECEIVE_RESERVE = 2060;
constexpr int BC_MAX_PACKET_LENGTH = 32767;

class BCBufferedSocket : public BCEventSocket {
public:
    // Tells the owner (notice, 1, this) at once when notice is not 0.
    BCBufferedSocket(BCSocketOwner* owner, UINT notice);
    BCBufferedSocket(HWND ownerWindow, UINT notice);
    ~BCBufferedSocket() override;

    void OnSend(int error) override;
    // The peer has gone: OnDisconnect, then (notice, 2, this) through the
    // owner's queue, after which the owner may delete the socket.
    void OnClose(int error) override;

    virtual void SendPending(int error);
    virtual void OnDisconnect(int error) = 0;
    virtual void OnFrame(int status) = 0;
    // Once per packet, after its last byte (error 0) or at a send error
    // (the packet then stays first in the queue).
    virtual void OnSent(uintptr_t cookie, int error) = 0;
    // Queues the bytes written into the send stream since the last call as
    // one packet and starts sending when the queue was empty. 0 (and the
    // bytes dropped) for a packet longer than 32767 bytes.
    virtual int QueuePacket(int lengthPrefix, uintptr_t cookie);
    virtual void Reset();

    void NotifyOwnerSent();

    ZCMemoryStream& GetSendStream() { return m_send; }
    ZCMemoryStream& GetReceiveStream() { return m_receive; }
    int GetQueuedCount() const { return m_queue.GetCount(); }
    UINT GetNotice() const { return m_notice; }

protected:
    struct QueueEntry {
        uint16_t length;
        int lengthPrefix;
        uintptr_t cookie;
    };

    // The first packet's prefix and body: 1 when all of it is out.
    int SendFirstPacket(const QueueEntry& entry);
    // Reserves the receive buffer and tells the owner the socket exists.
    void Announce();

    int m_queuedEnd = 0;
    BCGrowArray<QueueEntry> m_queue;
    ZCMemoryStream m_send;
    ZCMemoryStream m_receive;
    UINT m_notice;
    int m_prefixState = 0;
    uint16_t m_sentCount = 0;
    // The first packet's unsent prefix and body, for its one send.
    std::vector<uint8_t> m_frameOut;
};
