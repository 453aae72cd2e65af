// Writing and reading the chat hand-shake frames.
#include "ChatWire.h"
#include "ZCException.h"
#include <cstring>

// Writes the chat hand-shake records field by field in a fixed order and reads them back in the
// same order, so each writer and its reader must change together. Reading takes numbers as
// little-endian unless network order is named. Each fetch passes this check, which compares the
// count with the bytes that remain and throws before the failing fetch touches the data or moves
// the position. The records are filled in local objects, so an exception leaves the caller's own
// untouched.
void BCChatFrameReader::Need(int count) const
{
    if (count < 0 || m_length - m_position < count)
        throw ZCException(1);
}

uint8_t BCChatFrameReader::U8()
{
    Need(1);
    return m_data[m_position++];
}

uint16_t BCChatFrameReader::U16()
{
    Need(2);
    const uint16_t v = uint16_t(m_data[m_position] | (m_data[m_position + 1] << 8));
    m_position += 2;
    return v;
}

// Each U16 call moves the position, so the low half has to be fetched in a statement of its own
// first: the bytes 78 56 34 12 give 0x12345678. With only two or three bytes left, the low half is
// consumed before the second call throws.
uint32_t BCChatFrameReader::U32()
{
    const uint32_t low = U16();
    return low | (uint32_t(U16()) << 16);
}

// Swaps the little-endian result: the bytes 1F 90 are read as 0x901F and returned as 0x1F90, port
// 8080.
uint16_t BCChatFrameReader::U16NetworkOrder()
{
    const uint16_t v = U16();
    return uint16_t((v >> 8) | (v << 8));
}

void BCChatFrameReader::String(char* buffer, int size)
{
    // The length on the wire counts the terminator, so a length equal to the buffer size still
    // fits. The last byte is overwritten with zero whatever was sent: a length of 5 leaves at most
    // four characters.
    const int length = U16();
    if (length > size)
        throw ZCException(1); // longer than the field that holds it
    Need(length);
    if (length > 0) {
        memcpy(buffer, m_data + m_position, size_t(length));
        buffer[length - 1] = '\0';
    } else {
        buffer[0] = '\0';
    }
    m_position += length;
}

namespace {

// Shifting puts the high byte first whatever the host's byte order; U16NetworkOrder is the reading
// side.
void WriteU16NetworkOrder(ZCMemoryStream& out, uint16_t port)
{
    out.WriteByte(uint8_t(port >> 8));
    out.WriteByte(uint8_t(port));
}

} // namespace

void WriteChatHello(ZCMemoryStream& out, const BCNetSettings& own, COLORREF pen, COLORREF back)
{
    out.WriteLong(int32_t(BC_CHAT_VERSION));
    out.WriteLong(-BC_CHAT_PROTOCOL_VERSION);
    out.WriteLong(int32_t(own.m_uin));
    out.WriteString(own.GetDisplayName());
    WriteU16NetworkOrder(out, uint16_t(own.m_port));
    out.WriteLong(int32_t(pen));
    out.WriteLong(int32_t(back));
    out.WriteByte(0);
}

// The versions are handed back as they came, with the protocol version still negated; comparing
// them is left to the caller.
BCChatHello ReadChatHello(BCChatFrameReader& in)
{
    BCChatHello h;
    h.chatVersion = in.U32();
    h.minusVersion = int32_t(in.U32());
    h.uin = in.U32();
    in.String(h.nick, sizeof h.nick);
    h.chatPort = in.U16NetworkOrder();
    h.pen = in.U32();
    h.back = in.U32();
    return h; // the reserved byte is not needed
}

void WriteChatWelcome(ZCMemoryStream& out, const BCNetSettings& own, COLORREF pen, COLORREF back)
{
    out.WriteLong(int32_t(BC_CHAT_VERSION));
    out.WriteLong(int32_t(own.m_uin));
    out.WriteString(own.GetDisplayName());
    out.WriteLong(int32_t(pen));
    out.WriteLong(int32_t(back));
}

BCChatWelcome ReadChatWelcome(BCChatFrameReader& in)
{
    BCChatWelcome w;
    w.chatVersion = in.U32();
    w.uin = in.U32();
    in.String(w.nick, sizeof w.nick);
    w.pen = in.U32();
    w.back = in.U32();
    return w;
}

void WriteChatAddressBlock(ZCMemoryStream& out, const BCPeerEndpoint& own, const BCChatFont& font)
{
    out.WriteShort(int16_t(own.m_version));
    out.WriteShort(int16_t(own.m_revision));
    out.WriteLong(own.m_listenPort);
    out.WriteLong(int32_t(own.m_ip));
    out.WriteLong(int32_t(own.m_realIp));
    out.WriteByte(own.m_connectionType);
    out.WriteShort(int16_t(own.m_secondPort));
    out.WriteLong(font.height);
    out.WriteLong(int32_t(font.effects));
    out.WriteString(font.face);
    out.WriteByte(font.charSet);
    out.WriteByte(font.pitchAndFamily);
}

void ReadChatAddressBlock(BCChatFrameReader& in, BCPeerEndpoint& peer, BCChatFont& font)
{
    // Starts from the caller's record because the block carries neither UIN nor m_port; both must
    // survive the assignment at the end.
    BCPeerEndpoint e = peer;
    e.m_version = in.U16();
    e.m_revision = in.U16();
    e.m_listenPort = int32_t(in.U32());
    e.m_ip = in.U32();
    e.m_realIp = in.U32();
    e.m_connectionType = in.U8();
    e.m_secondPort = int16_t(in.U16());
    BCChatFont f;
    // The height is made signed before clamping, so a negative one becomes 1 and 5000 becomes 999.
    // The mask keeps the lowest four effect bits.
    f.height = ClampChatHeight(int32_t(in.U32()));
    f.effects = in.U32() & BC_CHAT_EFFECT_MASK;
    in.String(f.face, sizeof f.face);
    f.charSet = in.U8();
    f.pitchAndFamily = in.U8();
    peer = e; // only a whole block is taken
    font = f;
}

// The short form is 4 bytes of address and 2 of port, 6 in all; the full form adds up to 29. These
// sums must match the record size constants. The port goes in network order only in the short
// form, and the reader makes the same distinction, so both ends must agree on the form beforehand.
void WriteChatListRecord(ZCMemoryStream& out, const BCPeerEndpoint& member, uint32_t chatVersion, bool full)
{
    if (!full) {
        out.WriteLong(int32_t(member.m_ip));
        WriteU16NetworkOrder(out, uint16_t(member.m_port));
        return;
    }
    out.WriteShort(int16_t(member.m_version));
    out.WriteShort(int16_t(member.m_revision));
    out.WriteLong(member.m_listenPort);
    out.WriteLong(int32_t(member.m_uin));
    out.WriteLong(int32_t(member.m_ip));
    out.WriteLong(int32_t(member.m_realIp));
    out.WriteByte(member.m_connectionType);
    out.WriteShort(int16_t(member.m_port));
    out.WriteShort(int16_t(member.m_secondPort));
    out.WriteLong(int32_t(chatVersion));
}

BCChatListRecord ReadChatListRecord(BCChatFrameReader& in, bool full)
{
    BCChatListRecord r;
    BCPeerEndpoint& e = r.endpoint;
    if (!full) {
        // The short form names just an address and a port, so the real address is taken from the
        // same field, and the UIN and chat version stay 0.
        e.m_uin = 0;
        e.m_ip = in.U32();
        e.m_realIp = e.m_ip;
        e.m_port = in.U16NetworkOrder();
        e.m_secondPort = 0;
        e.m_connectionType = BC_CONN_INCOMING;
        return r;
    }
    e.m_version = in.U16();
    e.m_revision = in.U16();
    e.m_listenPort = int32_t(in.U32());
    e.m_uin = in.U32();
    e.m_ip = in.U32();
    e.m_realIp = in.U32();
    e.m_connectionType = in.U8();
    e.m_port = in.U16();
    e.m_secondPort = in.U16();
    r.chatVersion = in.U32();
    return r;
}
