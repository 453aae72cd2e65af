// Packet header, body accessors and set-ups.
#include "BCServerPacket.h"
#include "BCSession.h"
#include "BCUserTable.h"
#include "ServerClock.h"
#include <cstring>
#include <new>

// Reads and writes one datagram in place: a position walks the body, and the header fields sit at
// fixed offsets in front of it in the same array. What does not fit sets m_bad and leaves the
// position where it was. Set-ups for a new body call Reset first, then AttachToUser where there is
// a user, and write the remaining header fields and the body last, because those two calls
// overwrite some of them.
void BCServerPacketBuffer::Reset()
{
    m_position = 0;
    m_length = 0;
    m_bad = 0;
}

void BCServerPacketBuffer::SetLength(uint32_t) { m_position = 0; }

// Hands out count bytes or none: with 2 bytes left, a 4-byte read gives zeros and keeps the
// position, so a 2-byte read after it would still succeed. The subtraction relies on m_position
// staying at or below m_length.
int BCServerPacketBuffer::Take(void* out, uint32_t count)
{
    if (count > m_length - m_position) {
        memset(out, 0, count);
        m_bad = 1;
        return 0;
    }
    memcpy(out, m_body + m_position, count);
    m_position += count;
    return 1;
}

// The body ends where the last write ended, so a write after Rewind or SetPosition cuts off what
// stood behind it.
int BCServerPacketBuffer::Store(const void* in, uint32_t count)
{
    if (count > m_capacity - m_position) {
        m_bad = 1;
        return 0;
    }
    memcpy(m_body + m_position, in, count);
    m_position += count;
    m_length = m_position;
    return 1;
}

uint8_t BCServerPacketBuffer::GetU8()
{
    uint8_t v;
    Take(&v, sizeof v);
    return v;
}

uint16_t BCServerPacketBuffer::GetU16()
{
    uint16_t v;
    Take(&v, sizeof v);
    return v;
}

uint32_t BCServerPacketBuffer::GetU32()
{
    uint32_t v;
    Take(&v, sizeof v);
    return v;
}

uint16_t BCServerPacketBuffer::GetU16At(uint32_t offset)
{
    uint16_t v = 0;
    // The offset is tested by itself first, because m_length - offset would wrap for an offset
    // past the end and let the read through.
    if (offset > m_length || m_length - offset < sizeof v)
        m_bad = 1;
    else
        memcpy(&v, m_body + offset, sizeof v);
    return v;
}

uint32_t BCServerPacketBuffer::GetU32At(uint32_t offset)
{
    uint32_t v = 0;
    if (offset > m_length || m_length - offset < sizeof v)
        m_bad = 1;
    else
        memcpy(&v, m_body + offset, sizeof v);
    return v;
}

int BCServerPacketBuffer::GetBytes(void* buffer, uint32_t count) { return Take(buffer, count); }

int BCServerPacketBuffer::GetString(char* buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    uint16_t raw;
    if (m_length - m_position < sizeof raw) {
        m_bad = 1;
        return 0;
    }
    memcpy(&raw, m_body + m_position, sizeof raw);
    uint32_t n = raw;
    // The stored length counts the text's NUL, so a full buffer's text fits
    // when its own NUL comes along; one sent without it needs a byte more.
    const uint8_t* text = m_body + m_position + sizeof raw;
    int ownNul = n > 0 && n <= m_length - m_position - sizeof raw && text[n - 1] == 0;
    // Length 3 with "ab" and its NUL needs 3 bytes, length 2 with a bare "ab" needs 3 as well, and
    // length 0 needs 1 for the NUL alone.
    uint32_t needed = ownNul ? n : n + 1;
    if (int16_t(raw) < 0 || n > m_length - m_position - sizeof raw
        || (buffer && (size < 1 || needed > uint32_t(size)))) {
        m_bad = 1;
        return 0;
    }
    m_position += sizeof raw;
    if (buffer) {
        memcpy(buffer, text, n);
        buffer[needed - 1] = '\0';
    }
    m_position += n;
    return 1;
}

void BCServerPacketBuffer::PutU8(uint8_t value) { Store(&value, sizeof value); }
void BCServerPacketBuffer::PutU16(uint16_t value) { Store(&value, sizeof value); }
void BCServerPacketBuffer::PutU32(uint32_t value) { Store(&value, sizeof value); }
void BCServerPacketBuffer::PutBytes(const void* data, uint32_t count) { Store(data, count); }

void BCServerPacketBuffer::PutString(const char* text)
{
    size_t n = text ? strlen(text) : 0;
    // Tested as one sum, so a refused text leaves no half-written string: "abc" takes 2 + 3 + 1 =
    // 6 bytes and stores length 4. Above 0x7FFF, GetString would see a negative length and refuse
    // it.
    if (n + 1 > 0x7FFF || 2 + n + 1 > m_capacity - m_position) {
        m_bad = 1;
        return;
    }
    PutU16(uint16_t(n + 1));
    if (n)
        Store(text, uint32_t(n));
    PutU8(0);
}

// Position and length stay as they are, so bytes set beyond m_length do not become part of the
// body.
void BCServerPacketBuffer::SetU16At(uint16_t value, uint32_t offset)
{
    if (offset > m_capacity || m_capacity - offset < sizeof value)
        m_bad = 1;
    else
        memcpy(m_body + offset, &value, sizeof value);
}

void BCServerPacketBuffer::SetU32At(uint32_t value, uint32_t offset)
{
    if (offset > m_capacity || m_capacity - offset < sizeof value)
        m_bad = 1;
    else
        memcpy(m_body + offset, &value, sizeof value);
}

BCServerPacket::BCServerPacket() : BCServerPacketBuffer(m_datagram + BC_HEADER_SIZE, BC_MAX_BODY)
{
    // Gives a new packet a zero sequence, UIN and check code, which Reset does not set.
    memset(m_datagram, 0, sizeof m_datagram);
}

uint16_t BCServerPacket::Field16(int at) const
{
    uint16_t v;
    memcpy(&v, m_datagram + at, sizeof v);
    return v;
}

uint32_t BCServerPacket::Field32(int at) const
{
    uint32_t v;
    memcpy(&v, m_datagram + at, sizeof v);
    return v;
}

void BCServerPacket::SetField16(int at, uint16_t v) { memcpy(m_datagram + at, &v, sizeof v); }
void BCServerPacket::SetField32(int at, uint32_t v) { memcpy(m_datagram + at, &v, sizeof v); }

void BCServerPacket::Reset()
{
    BCServerPacketBuffer::Reset();
    SetVersion(BC_PROTOCOL_VERSION);
    user = nullptr;
    tries = 0;
    acknowledged = 0;
    timeStamp = ServerNow();
}

void BCServerPacket::SetLength(uint32_t length)
{
    m_position = 0;
    // A datagram of 40 bytes with its 16-byte header leaves a body of 24; one shorter than the
    // header gives an empty body instead of wrapping.
    m_length = length >= uint32_t(BC_HEADER_SIZE) ? length - BC_HEADER_SIZE : 0;
    if (m_length > uint32_t(BC_MAX_DATAGRAM - BC_HEADER_SIZE))
        m_length = BC_MAX_DATAGRAM - BC_HEADER_SIZE;
}

void BCServerPacket::SetupCommand(uint16_t command)
{
    Reset();
    SetCommand(command);
}

void BCServerPacket::SetupToUser(uint32_t uin, uint16_t command)
{
    Reset();
    SetCommand(command);
    SetUin(uin);
}

void BCServerPacket::SetupReply(BCOnlineUser* to, uint16_t command, uint16_t sequence)
{
    Reset();
    AttachToUser(to);
    SetCommand(command);
    SetSequence(sequence);
}

void BCServerPacket::SetupReplyWithPart(BCOnlineUser* to, uint16_t command, uint16_t sequence, uint16_t second)
{
    SetupReply(to, command, sequence);
    SetSecondSequence(second);
}

void BCServerPacket::SetupEcho(BCOnlineUser* to, uint16_t command, uint16_t sequence)
{
    AttachToUser(to);
    SetCommand(command);
    SetSequence(sequence);
}

// The source must be another packet: the set-up empties this body before the source's length is
// read, so a packet forwarded into itself would end up empty.
void BCServerPacket::SetupForward(BCOnlineUser* to, uint16_t command, uint16_t sequence, uint16_t second,
                                  const BCServerPacket& source)
{
    SetupReplyWithPart(to, command, sequence, second);
    PutBytes(source.GetBody(), source.GetLength());
}

void BCServerPacket::CopyFrom(BCOnlineUser* to, const BCServerPacket& source)
{
    Reset();
    AttachToUser(to);
    SetCommand(source.GetCommand());
    SetSequence(source.GetSequence());
    SetUin(source.GetUin());
    SetSecondSequence(source.GetSecondSequence());
    PutBytes(source.GetBody(), source.GetLength());
}

void BCServerPacket::SetupContainer(uint16_t innerCommand, uint8_t partCount)
{
    SetCommand(BC_CMD_MULTIPART);
    // Part index 0 and the part count, then the inner header in the outer one's field order. On an
    // empty body the inner command thus lands at offset 4, where GetInnerCommand looks.
    PutU8(0);
    PutU8(partCount);
    PutU16(BC_PROTOCOL_VERSION);
    PutU16(innerCommand);
    PutU16(0);
    PutU16(0);
    PutU32(0);
    PutU32(0);
}

void BCServerPacket::SetupContainerReply(BCOnlineUser* to, uint16_t innerCommand, uint16_t sequence, uint16_t second,
                                         uint8_t partCount)
{
    SetupReplyWithPart(to, BC_CMD_MULTIPART, sequence, second);
    PutU8(0);
    PutU8(partCount);
    PutU16(BC_PROTOCOL_VERSION);
    PutU16(innerCommand);
    PutU16(sequence);
    PutU16(second);
    PutU32(GetUin());
    PutU32(0);
}

// A null user clears the link but leaves UIN and address, so a reply built in a received packet
// keeps its sender as destination.
void BCServerPacket::AttachToUser(BCOnlineUser* to)
{
    user = to;
    if (!to)
        return;
    SetUin(to->uin);
    if (to->session)
        address = to->session->clientAddress;
}

// The offsets are the outer ones, 4, 6 and 8, moved on by the 2 bytes of part index and part
// count.
void BCServerPacket::SetPartFields()
{
    SetU16At(GetSequence(), 6);
    SetU16At(GetSecondSequence(), 8);
    SetU32At(GetUin(), 10);
}

int BCServerPacket::StripPartHeader(uint16_t command)
{
    if (GetPartIndex() == 0) {
        if (m_length < uint32_t(BC_PART0_PREFIX))
            return 0;
        // The header lies directly before m_body, so one move puts the inner header over the outer
        // one and the payload at the start of the body. The given command is not used here, as the
        // inner header brings its own.
        memmove(m_datagram, m_body + BC_PART_HEADER_SIZE, m_length - BC_PART_HEADER_SIZE);
        m_length -= BC_PART0_PREFIX;
    } else {
        if (m_length < uint32_t(BC_PART_HEADER_SIZE))
            return 0;
        memmove(m_body, m_body + BC_PART_HEADER_SIZE, m_length - BC_PART_HEADER_SIZE);
        m_length -= BC_PART_HEADER_SIZE;
        SetCommand(command);
    }
    m_position = 0;
    return 1;
}

BCServerPacket* AllocPacket()
{
    auto* p = new (std::nothrow) BCServerPacket;
    if (p)
        p->Reset();
    return p;
}

void FreePacketChain(BCServerPacket* first)
{
    while (first) {
        // Read before the delete, which takes the link with it.
        BCServerPacket* next = first->chain;
        delete first;
        first = next;
    }
}

int CountChain(const BCServerPacket* first)
{
    int n = 0;
    for (; first; first = first->chain)
        ++n;
    return n;
}
