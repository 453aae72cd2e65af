// The server's packet: the 16-byte header and the body of one datagram in
// one fixed area, the peer's address, and the links with which reliable
// delivery keeps it in a session's window and the resend queue.
#pragma once
#include "ServerCommands.h"
#include "BCIntrusiveList.h"
#include "ServerMessages.h"
#include <winsock2.h>
#include <windows.h>
#include <cstdint>

class BCOnlineUser;

// A body with one read/write position. Reads past the body give zeros and
// writes past the capacity are refused; either marks the buffer bad, which
// handlers test before they act on what they read.
class BCServerPacketBuffer {
public:
    BCServerPacketBuffer(uint8_t* body, uint32_t capacity) : m_body(body), m_capacity(capacity) {}
    virtual ~BCServerPacketBuffer() = default;
    BCServerPacketBuffer(const BCServerPacketBuffer&) = delete;
    BCServerPacketBuffer& operator=(const BCServerPacketBuffer&) = delete;

    // Empties the body for writing.
    virtual void Reset();
    // The whole received length, head included.
    virtual void SetLength(uint32_t length);
    virtual uint8_t* GetData() = 0;

    // Reads the body again from its start; the length stays.
    void Rewind()
    {
        m_position = 0;
        m_bad = 0;
    }

    uint8_t GetU8();
    uint16_t GetU16();
    uint32_t GetU32();
    uint16_t GetU16At(uint32_t offset);
    uint32_t GetU32At(uint32_t offset);
    int GetBytes(void* buffer, uint32_t count);
    // A 16-bit length counting the NUL, then the bytes. Refused (0, buffer
    // emptied, position kept) when the length is negative as a signed value,
    // runs past the body or does not fit size bytes with a NUL. A null
    // buffer only skips.
    int GetString(char* buffer, int size);

    void PutU8(uint8_t value);
    void PutU16(uint16_t value);
    void PutU32(uint32_t value);
    void PutBytes(const void* data, uint32_t count);
    // Length + 1, bytes and NUL; a null text as length 1 and a NUL.
    void PutString(const char* text);
    void SetU16At(uint16_t value, uint32_t offset);
    void SetU32At(uint32_t value, uint32_t offset);

    uint8_t* GetBody() { return m_body; }
    const uint8_t* GetBody() const { return m_body; }
    uint32_t GetPosition() const { return m_position; }
    void SetPosition(uint32_t position) { m_position = position <= m_length ? position : m_length; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetRemaining() const { return m_length - m_position; }
    uint32_t GetCapacity() const { return m_capacity; }
    int IsBad() const { return m_bad; }
    void ClearBad() { m_bad = 0; }

protected:
    int Take(void* out, uint32_t count);
    int Store(const void* in, uint32_t count);

    uint32_t m_position = 0;
    uint32_t m_length = 0;
    uint8_t* m_body;
    uint32_t m_capacity;
    int m_bad = 0;
};

class BCServerPacket : public BCServerPacketBuffer {
public:
    BCServerPacket();

    // Version 3, empty body, user, tries and flag cleared, stamped now;
    // header fields, address, links and body bytes stay (a packet is reset
    // only while it is in no queue).
    void Reset() override;
    void SetLength(uint32_t length) override;
    uint8_t* GetData() override { return m_datagram; }

    uint16_t GetVersion() const { return Field16(0); }
    uint16_t GetCommand() const { return Field16(2); }
    uint16_t GetSequence() const { return Field16(4); }
    uint16_t GetSecondSequence() const { return Field16(6); }
    uint32_t GetUin() const { return Field32(8); }
    uint32_t GetCheckCode() const { return Field32(12); }
    void SetVersion(uint16_t v) { SetField16(0, v); }
    void SetCommand(uint16_t v) { SetField16(2, v); }
    void SetSequence(uint16_t v) { SetField16(4, v); }
    void SetSecondSequence(uint16_t v) { SetField16(6, v); }
    void SetUin(uint32_t v) { SetField32(8, v); }
    void SetCheckCode(uint32_t v) { SetField32(12, v); }

    // Set-ups for sending; those marked in the comments keep the body.
    void SetupCommand(uint16_t command);
    void SetupToUser(uint32_t uin, uint16_t command);
    void SetupReply(BCOnlineUser* user, uint16_t command, uint16_t sequence);
    void SetupReplyWithPart(BCOnlineUser* user, uint16_t command, uint16_t sequence, uint16_t second);
    // Keeps the body (a database answer passed on unchanged).
    void SetupEcho(BCOnlineUser* user, uint16_t command, uint16_t sequence);
    void SetupForward(BCOnlineUser* user, uint16_t command, uint16_t sequence, uint16_t second,
                      const BCServerPacket& source);
    // Command, sequences and UIN of the source (not the user's), its body.
    void CopyFrom(BCOnlineUser* user, const BCServerPacket& source);
    // Keeps what the body holds and appends the part header and an empty
    // inner header.
    void SetupContainer(uint16_t innerCommand, uint8_t partCount);
    void SetupContainerReply(BCOnlineUser* user, uint16_t innerCommand, uint16_t sequence, uint16_t second,
                             uint8_t partCount);
    // Remembers the user; its UIN and its session's client address go into
    // the header and the address.
    void AttachToUser(BCOnlineUser* user);

    uint8_t GetPartIndex() { return m_length > 0 ? m_body[0] : 0; }
    uint8_t GetPartCount() { return m_length > 1 ? m_body[1] : 0; }
    uint16_t GetInnerCommand() { return GetU16At(4); }
    void SetInnerCommand(uint16_t command) { SetU16At(command, 4); }
    uint32_t GetInnerU32() { return GetU32At(18); }
    void SetInnerU32(uint32_t value) { SetU32At(value, 18); }
    // Copies this packet's sequence, second sequence and UIN into the inner
    // header.
    void SetPartFields();
    // Part 0: the inner header becomes the header and the rest the body.
    // Other parts: the part header goes and the command becomes the given
    // one. 0 when the body is too short to hold what it should.
    int StripPartHeader(uint16_t command);

    const sockaddr_in& GetAddress() const { return address; }
    uint32_t GetAddressIp() const { return address.sin_addr.s_addr; }

    // Next packet of a chain (parts of one packet, replies behind a
    // request); the chain is owned with its first packet.
    BCServerPacket* chain = nullptr;
    // Sender of a received packet, destination of one to send.
    sockaddr_in address = {};
    // Resend queue or overflow queue (never both).
    BCListLink queueLink;
    // The session's send window.
    BCListLink windowLink;
    uint32_t timeStamp = 0;
    // Resends so far; -1 while waiting in an overflow queue.
    int32_t tries = 0;
    BCOnlineUser* user = nullptr;
    uint32_t acknowledged = 0;
    // Set by the database pool as it posts the packet: the request's
    // command, which the reply router looks up, and the message its reply
    // comes back with (BC_MSG_REQUEST, or BC_MSG_PAGE for a page's data).
    uint16_t requestCommand = 0;
    UINT replyMessage = BC_MSG_REQUEST;
    // Whose request it is while it waits in the database queue (0: nobody's
    // in particular); see BCQueuedWork.
    uint64_t queuedAsker = 0;
    // A client's message for a user off line is acknowledged only once its
    // rows are stored: the sequence to acknowledge then (for parts, the part
    // that completed it). Kept through Reset, like the header.
    uint16_t ackSequence = 0;
    uint16_t ackSecondSequence = 0;
    uint8_t ackWhenStored = 0;

private:
    uint16_t Field16(int at) const;
    uint32_t Field32(int at) const;
    void SetField16(int at, uint16_t v);
    void SetField32(int at, uint32_t v);

    uint8_t m_datagram[BC_HEADER_SIZE + BC_MAX_DATAGRAM];
};

BCServerPacket* AllocPacket();

// A chain built packet by packet: each appended packet ends it.
struct BCPacketChain {
    BCServerPacket* head = nullptr;
    BCServerPacket* tail = nullptr;

    void Append(BCServerPacket* p)
    {
        p->chain = nullptr;
        if (tail)
            tail->chain = p;
        else
            head = p;
        tail = p;
    }
};

// The resend queue and a session's overflow queue, through queueLink; a
// session's window, through windowLink.
using BCPacketQueue = BCIntrusiveList<BCServerPacket, &BCServerPacket::queueLink>;
using BCPacketWindow = BCIntrusiveList<BCServerPacket, &BCServerPacket::windowLink>;

// Frees a packet and every packet of its chain.
void FreePacketChain(BCServerPacket* first);
int CountChain(const BCServerPacket* first);
