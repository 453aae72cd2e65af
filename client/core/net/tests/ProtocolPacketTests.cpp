// The protocol packet's parser, copies and joined headers, and the bytes of
// the datagrams the session writes.
#include "BCProtocolPacket.h"
#include "SessionDatagrams.h"
#include "SessionTestLink.h"
#include "ZCException.h"
#include <gtest/gtest.h>

namespace {

// Gives the whole datagram, header and body, as the session would put it on the wire.
Bytes Written(BCProtocolPacket& packet)
{
    ZCMemoryStream out;
    WritePacketDatagram(out, packet);
    return Bytes(out.GetBuffer(), out.GetBuffer() + out.Tell());
}

} // namespace

TEST(ProtocolPacket, HeadersOfBothVersionsAreParsed)
{
    // Version 3 has a 16-byte header, low byte first: 0x5A, 0 is command 90 and 0xD1, 0x07 is UIN
    // 2001. These 16 bytes leave no body.
    const uint8_t v3[] = {3, 0, 0x5A, 0, 7, 0, 9, 0, 0xD1, 0x07, 0, 0, 1, 2, 3, 4};
    BCProtocolPacket a;
    a.ParseHeader(v3, sizeof v3);
    EXPECT_EQ(a.m_version, 3);
    EXPECT_EQ(a.m_command, 90);
    EXPECT_EQ(a.m_sequence, 7);
    EXPECT_EQ(a.m_requestSequence, 9);
    EXPECT_EQ(a.m_uin, 2001u);
    EXPECT_EQ(a.m_check, 0x04030201u);
    EXPECT_EQ(a.GetCapacity(), 0) << "a bare header has an empty body";

    // A version 2 header stops after the sequence, at 6 bytes, so the last two of these 8 are
    // body. The fields it lacks read as 0.
    const uint8_t v2[] = {2, 0, 0x5A, 0, 7, 0, 0xAA, 0xBB};
    BCProtocolPacket b;
    b.ParseHeader(v2, sizeof v2);
    EXPECT_EQ(b.m_version, 2);
    EXPECT_EQ(b.m_sequence, 7);
    EXPECT_EQ(b.m_requestSequence, 0);
    EXPECT_EQ(b.m_uin, 0u);
    EXPECT_EQ(b.m_check, 0u);
    ASSERT_EQ(b.GetCapacity(), 2);
    EXPECT_EQ(b.PeekByte(0), 0xAA);
}

TEST(ProtocolPacket, ACopyHoldsTheWholeReceivedBodyAndEndsThere)
{
    const uint8_t d[] = {3, 0, 0x6E, 0, 1, 0, 2, 0, 5, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
    BCProtocolPacket source;
    source.ParseHeader(d, sizeof d);
    // The source stands at 0 while the copy must stand at 3, its end. A reader of a copy therefore
    // has to seek to 0 first. The part list isn't taken over, so no list is shared by two packets.
    source.Seek(0);
    source.m_tries = 3;
    source.SetParts(new BCPacketPartList);
    BCProtocolPacket copy(source);
    EXPECT_EQ(copy.m_command, 110);
    EXPECT_EQ(copy.m_requestSequence, 2);
    EXPECT_EQ(copy.m_uin, 5u);
    EXPECT_EQ(copy.m_tries, 3);
    EXPECT_EQ(copy.GetParts(), nullptr);
    EXPECT_EQ(copy.Tell(), 3);
    copy.Seek(0);
    EXPECT_EQ(copy.ReadByte(), 'a');
}

TEST(ProtocolPacket, TheFirstPartGivesTheJoinedHeader)
{
    // A first part's body is its index 0, the count 2, a full 16-byte header of the joined packet
    // and then the first data. Reading that header replaces the part's own fields (command 50,
    // sequence 9) and drops the 18 bytes, so 'x' is at 0 and the position is after 'y'.
    Bytes body = {0, 2, 3, 0, 0x32, 0, 9, 0, 4, 0, 0xD1, 0x07, 0, 0, 0, 0, 0, 0, 'x', 'y'};
    BCProtocolPacket* part = ServerPacket(BC_CMD_MULTIPART, 5, body);
    EXPECT_EQ(part->PartCount(), 2);
    part->ReadHeaderFromBody();
    EXPECT_EQ(part->m_command, 50);
    EXPECT_EQ(part->m_sequence, 9);
    EXPECT_EQ(part->m_requestSequence, 4);
    EXPECT_EQ(part->m_uin, 2001u);
    EXPECT_EQ(part->Tell(), 2);
    EXPECT_EQ(part->PeekByte(0), 'x');
    delete part;
}

TEST(ProtocolPacket, ReadsPastTheBodyThrow)
{
    // The body has one byte. The first read takes it; the second must throw rather than return a
    // made-up value.
    BCProtocolPacket* p = ServerPacket(90, 0, {1});
    p->ReadByte();
    EXPECT_THROW(p->ReadByte(), ZCException);
    delete p;
}

TEST(SessionDatagrams, PacketsAndPartsAreWrittenByteForByte)
{
    BCProtocolPacket p(1110, 0);
    p.m_sequence = 0x0102;
    p.m_requestSequence = 7;
    p.m_uin = 2001;
    p.WriteLong(2002);
    EXPECT_EQ(Written(p), (Bytes{3, 0, 0x56, 0x04, 2, 1, 7, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0, 0xD2, 7, 0, 0}));

    // The fifth value is the part's start in the body and the sixth its index. Both parts take two
    // bytes of the four.
    BCPacketPart first{0x0102, 0, 0, 2, 0, 0, 2};
    BCPacketPart second{0x0103, 0, 0, 2, 2, 1, 2};
    ZCMemoryStream out;
    // Each part has a header of its own with command 1490 (0xD2, 5) and its own sequence, but the
    // packet's request sequence 7. Index and count follow. Only part 0 repeats the packet's
    // header; joined, the data 0xD2, 7 and 0, 0 is 2002 again.
    WritePartDatagram(out, p, first);
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.Tell()),
              (Bytes{3, 0, 0xD2, 5, 2, 1, 7, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0, 0,    2,
                     3, 0, 0x56, 4, 2, 1, 7, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0, 0xD2, 7}));
    ZCMemoryStream out2;
    WritePartDatagram(out2, p, second);
    EXPECT_EQ(Bytes(out2.GetBuffer(), out2.GetBuffer() + out2.Tell()),
              (Bytes{3, 0, 0xD2, 5, 3, 1, 7, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}));
}
