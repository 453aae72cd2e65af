// The protocol packet: header parsing, copies and the resend bookkeeping.
#include "BCProtocolPacket.h"
#include "BCClock.h"
#include <cstring>

// Fills a packet's header fields and body from received bytes and keeps the sent time and try
// count for resending. A plain datagram's header is parsed before the rest becomes the body, while
// a joined packet's header is read back out of the body. Words are little-endian: bytes 34 12 give
// 0x1234.
static uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

static uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

BCProtocolPacket::BCProtocolPacket() : BCProtocolPacket(0, 0) {}

BCProtocolPacket::BCProtocolPacket(uint16_t command, uint16_t sequence)
    : ZCMemoryStream(0), m_command(command), m_sequence(sequence)
{
    MarkSentNow();
}

// The sent time and tries carry over from the source, whereas the other constructors start the
// time at now.
BCProtocolPacket::BCProtocolPacket(const BCProtocolPacket& source)
    : ZCMemoryStream(source.GetCapacity()), m_version(source.m_version), m_peerRevision(source.m_peerRevision),
      m_command(source.m_command), m_sequence(source.m_sequence), m_sentTime(source.m_sentTime.GetTime()),
      m_tries(source.m_tries), m_requestSequence(source.m_requestSequence), m_uin(source.m_uin), m_check(source.m_check)
{
    if (source.GetCapacity())
        WriteBlock(source.GetBuffer(), source.GetCapacity());
}

BCProtocolPacket::~BCProtocolPacket() { FreeAttachment(); }

void BCProtocolPacket::ParseHeader(const uint8_t* bytes, int length)
{
    m_version = Read16(bytes);
    m_command = Read16(bytes + 2);
    m_sequence = Read16(bytes + 4);
    int header = HeaderLength(m_version);
    // The short header has no request sequence, UIN or check, so those fields keep their values.
    if (header == BC_HEADER_SIZE) {
        m_requestSequence = Read16(bytes + 6);
        m_uin = Read32(bytes + 8);
        m_check = Read32(bytes + 12);
    }
    // With a 16-byte header, a 20-byte datagram gives a 4-byte body; one of exactly 16 writes
    // none.
    if (length > header)
        WriteBlock(bytes + header, length - header);
}

void BCProtocolPacket::ReadHeaderFromBody()
{
    Seek(0);
    // The reads must add up to the dropped prefix: 2 bytes here, four 2-byte words and two 4-byte
    // values make 18.
    ReadShort(); // part index and count
    m_version = uint16_t(ReadShort());
    m_command = uint16_t(ReadShort());
    m_sequence = uint16_t(ReadShort());
    m_requestSequence = uint16_t(ReadShort());
    m_uin = uint32_t(ReadLong());
    m_check = uint32_t(ReadLong());
    Seek(GetCapacity());
    Discard(BC_PART0_PREFIX);
}

void BCProtocolPacket::CountTry()
{
    ++m_tries;
    MarkSentNow();
}

void BCProtocolPacket::SetTries(uint16_t tries)
{
    m_tries = tries;
    MarkSentNow();
}

void BCProtocolPacket::FreeAttachment()
{
    delete m_parts;
    m_parts = nullptr;
}

// The former list is deleted first, so the argument must not be the list already held.
void BCProtocolPacket::SetParts(BCPacketPartList* parts)
{
    FreeAttachment();
    m_parts = parts;
}

void BCProtocolPacket::MarkSentNow() { m_sentTime.SetTime(int32_t(BCClock::Seconds())); }

int32_t BCProtocolPacket::SecondsSinceSent() const { return int32_t(BCClock::Seconds()) - m_sentTime.GetTime(); }
