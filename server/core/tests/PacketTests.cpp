// Server packet: body accessors, reply set-ups, part headers, check code.
#include "BCServerPacket.h"
#include "BCSession.h"
#include "BCUserTable.h"
#include "CheckCode.h"
#include "ServerTestSupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

// Datagrams built by the test client's builder are loaded into packets here, and the tests compare
// what the accessors return with the bytes put in. Packets to be sent start from AllocPacket()
// instead and are checked through Body(), which relies on GetLength() counting body bytes only.
// Reads and writes share one position, and a failed one marks the packet bad. The check code tests
// at the end use a switch shared by the whole process, so they must leave it off.
std::unique_ptr<BCServerPacket> Received(const std::vector<uint8_t>& datagram)
{
    std::unique_ptr<BCServerPacket> p(AllocPacket());
    memcpy(p->GetData(), datagram.data(), datagram.size());
    p->SetLength(uint32_t(datagram.size()));
    return p;
}

std::vector<uint8_t> Body(const BCServerPacket& p) { return {p.GetBody(), p.GetBody() + p.GetLength()}; }

} // namespace

TEST(ServerPacket, PutStringWritesLengthWithTheNul)
{
    // The length is 16 bits, low byte first, and counts the NUL: "abc" gives 4, 0, the letters and
    // 0. A null text is written like an empty one.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {1, 0, 0}},
        {nullptr, {1, 0, 0}},
        {"abc", {4, 0, 'a', 'b', 'c', 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BCServerPacket> p(AllocPacket());
        p->PutString(c.text);
        EXPECT_EQ(Body(*p), c.bytes) << (c.text ? c.text : "(null)");
    }
}

TEST(ServerPacket, GetStringReadsSkipsAndRefusesBadLengths)
{
    // "pw" takes 2 length bytes and 3 text bytes, so the 7 stands at position 5, where skipping
    // the string must also end.
    auto p = Received(BCTestClient::BuildDatagram(1000, 0, 0, 0, BCTestBody().String("pw").U8(7).Get()));
    char text[8];
    ASSERT_EQ(p->GetString(text, sizeof text), 1);
    EXPECT_STREQ(text, "pw");
    EXPECT_EQ(p->GetU8(), 7);

    // Eight characters with their NUL fill a 9-byte buffer exactly.
    auto full = Received(BCTestClient::BuildDatagram(1000, 0, 0, 0, BCTestBody().String("abcdefgh").Get()));
    char nine[9];
    ASSERT_EQ(full->GetString(nine, sizeof nine), 1);
    EXPECT_STREQ(nine, "abcdefgh");

    p->Rewind();
    ASSERT_EQ(p->GetString(nullptr, 0), 1); // skipped
    EXPECT_EQ(p->GetPosition(), 5u);
    EXPECT_FALSE(p->IsBad());

    // The size is the caller's buffer size. 0xFFFF counts as negative, and a length of 3 without a
    // NUL is refused for a 3-byte buffer because no room is left to add one.
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int size;
    } refused[] = {
        {"length past the body", {9, 0, 'a', 0}, 16},
        {"negative length", {0xFF, 0xFF, 'a'}, 16},
        {"longer than the buffer", {4, 0, 'a', 'b', 'c', 0}, 3},
        {"full buffer but no NUL of its own", {3, 0, 'a', 'b', 'c'}, 3},
        {"no length at all", {4}, 16},
    };
    for (const Case& c : refused) {
        auto q = Received(BCTestClient::BuildDatagram(1000, 0, 0, 0, c.body));
        // Filled beforehand, so an empty result proves that the refused read cleared the buffer.
        char buffer[16] = "x";
        EXPECT_EQ(q->GetString(buffer, c.size), 0) << c.what;
        EXPECT_STREQ(buffer, "") << c.what;
        // A refused string consumes nothing, not even its two length bytes.
        EXPECT_EQ(q->GetPosition(), 0u) << c.what;
        EXPECT_TRUE(q->IsBad()) << c.what;
    }
}

TEST(ServerPacket, ReadsPastTheBodyGiveZerosAndMarkThePacket)
{
    auto p = Received(BCTestClient::BuildDatagram(1070, 0, 0, 0, {1, 2, 3}));
    EXPECT_EQ(p->GetU16(), 0x0201);
    // Only one byte is left after the first read. A value is never put together from part of its
    // bytes, so the result is 0, not 3.
    EXPECT_EQ(p->GetU32(), 0u);
    EXPECT_TRUE(p->IsBad());
    EXPECT_EQ(p->GetU32At(2), 0u);
    // Preset to 9 so that a zero can only come from the failed call.
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(p->GetBytes(out, 4), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(ServerPacket, WritesSetTheLengthAndOffsetWritesMoveNothing)
{
    std::unique_ptr<BCServerPacket> p(AllocPacket());
    for (int i = 0; i < 10; ++i)
        p->PutU8(uint8_t(i));
    // A write sets the length to the position behind it: going back to 0 and writing 4 bytes cuts
    // the ten-byte body to 4.
    p->SetPosition(0);
    p->PutU32(0xAABBCCDD);
    EXPECT_EQ(p->GetLength(), 4u);
    // The value comes first and the offset second; neither call changes length or position.
    p->SetU16At(0x1122, 0);
    p->SetU32At(0x33445566, 0);
    EXPECT_EQ(p->GetLength(), 4u);
    EXPECT_EQ(p->GetPosition(), 4u);

    // Nothing is written past one datagram's body.
    p->Reset();
    std::vector<uint8_t> big(BC_MAX_BODY, 1);
    p->PutBytes(big.data(), uint32_t(big.size()));
    // Filling the body exactly is allowed. One byte more marks the packet bad and leaves the
    // length as it was.
    EXPECT_FALSE(p->IsBad());
    p->PutU8(2);
    EXPECT_TRUE(p->IsBad());
    EXPECT_EQ(p->GetLength(), uint32_t(BC_MAX_BODY));
}

TEST(ServerPacket, ResetKeepsHeaderAddressAndBodyBytes)
{
    auto p = Received(BCTestClient::BuildDatagram(1110, 77, 123456, 9, {5, 6, 7}));
    p->SetVersion(2);
    p->address.sin_port = 0x1234;
    p->tries = 3;
    p->Reset();
    // The version is the header field that Reset does not keep: the 2 set above becomes 3 again.
    EXPECT_EQ(p->GetVersion(), 3);
    EXPECT_EQ(p->GetCommand(), 1110);
    EXPECT_EQ(p->GetSequence(), 77);
    EXPECT_EQ(p->GetSecondSequence(), 9);
    EXPECT_EQ(p->GetUin(), 123456u);
    EXPECT_EQ(p->address.sin_port, 0x1234);
    EXPECT_EQ(p->GetLength(), 0u);
    EXPECT_EQ(p->tries, 0);
    // Reset sets the length to 0 but leaves the bytes, so the old first byte can still be read.
    EXPECT_EQ(p->GetBody()[0], 5);
}

TEST(ServerPacket, StripPartHeaderTurnsPartsBackIntoTheRequest)
{
    // Part 0 carries the whole inner datagram, header included, behind its index and count.
    // Stripping takes the command from that header, so the argument may be 0, and only the 4 bytes
    // of 777 remain as body.
    std::vector<uint8_t> inner = BCTestClient::BuildDatagram(1110, 40, 5555, 12, {});
    auto part0 =
        Received(BCTestClient::BuildDatagram(1490, 40, 5555, 12, BCTestBody().U8(0).U8(2).Bytes(inner).U32(777).Get()));
    ASSERT_EQ(part0->StripPartHeader(0), 1);
    EXPECT_EQ(part0->GetCommand(), 1110);
    EXPECT_EQ(part0->GetSequence(), 40);
    EXPECT_EQ(part0->GetSecondSequence(), 12);
    EXPECT_EQ(part0->GetUin(), 5555u);
    EXPECT_EQ(part0->GetLength(), 4u);
    EXPECT_EQ(part0->GetU32(), 777u);

    // Later parts hold just index, count and data, so the command has to come from the caller.
    auto part1 = Received(BCTestClient::BuildDatagram(1490, 41, 5555, 12, {1, 2, 'x', 'y'}));
    ASSERT_EQ(part1->StripPartHeader(1110), 1);
    EXPECT_EQ(part1->GetCommand(), 1110);
    EXPECT_EQ(Body(*part1), (std::vector<uint8_t>{'x', 'y'}));

    // One byte after index and count cannot hold an inner header, so stripping fails even with a
    // command given.
    auto stub = Received(BCTestClient::BuildDatagram(1490, 42, 5555, 12, {0, 2, 3}));
    EXPECT_EQ(stub->StripPartHeader(1110), 0);
}

TEST(ServerPacket, RepliesTakeTheUserAndItsAddress)
{
    BCOnlineUser user(4242);
    user.session = new BCSession;
    user.session->clientAddress.sin_family = AF_INET;
    user.session->clientAddress.sin_port = 0x5566;

    std::unique_ptr<BCServerPacket> p(AllocPacket());
    p->SetupContainerReply(&user, 50, 7, 3, 2);
    EXPECT_EQ(p->GetCommand(), BC_CMD_MULTIPART);
    EXPECT_EQ(p->GetUin(), 4242u);
    EXPECT_EQ(p->address.sin_port, 0x5566);
    EXPECT_EQ(p->user, &user);
    EXPECT_EQ(p->GetPartIndex(), 0);
    EXPECT_EQ(p->GetPartCount(), 2);
    EXPECT_EQ(p->GetInnerCommand(), 50);
    // The inner header starts at body offset 2, behind index and count. Its sequence, second
    // sequence and user number lie 4, 6 and 8 bytes into it, hence 6, 8 and 10.
    EXPECT_EQ(p->GetU16At(6), 7);
    EXPECT_EQ(p->GetU16At(8), 3);
    EXPECT_EQ(p->GetU32At(10), 4242u);

    auto source = Received(BCTestClient::BuildDatagram(270, 9, 11, 4, {1, 2, 3}));
    p->CopyFrom(&user, *source);
    EXPECT_EQ(p->GetUin(), 11u); // the source's, not the user's
    EXPECT_EQ(p->GetSecondSequence(), 4);
    EXPECT_EQ(Body(*p), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(CheckCode, SwitchedOffEveryValuePassesAndZeroIsSent)
{
    // The test depends on the switch being off, so it stops here if an earlier test left it on.
    ASSERT_EQ(GetCheckCodeState().enabled, 0);
    std::vector<uint8_t> d = BCTestClient::BuildDatagram(1000, 1, 2, 3, {4});
    EXPECT_EQ(d[12] | d[13] | d[14] | d[15], 0);
    d[12] = 0x5A;
    EXPECT_EQ(VerifyCheckCode(d.data(), int(d.size())), 1);
}

TEST(CheckCode, SwitchedOnAForeignDatagramFails)
{
    SetCheckCodeEnabled(1);
    std::vector<uint8_t> d = BCTestClient::BuildDatagram(1000, 1, 2, 3, {4});
    EXPECT_EQ(VerifyCheckCode(d.data(), int(d.size())), 1);
    // Flipping the lowest bit turns command 1000 into 1001 while the code in bytes 12 to 15 stays.
    d[2] ^= 1; // another command under the same code
    EXPECT_EQ(VerifyCheckCode(d.data(), int(d.size())), 0);
    // The checks above do not end the test when they fail, so the switch is turned off in any
    // case.
    SetCheckCodeEnabled(0);
}
