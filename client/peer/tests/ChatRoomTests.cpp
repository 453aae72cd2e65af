// The room's own side without a network: typing, pasting, the transcript,
// the title and the auto colours; and the hand-shake records read back.
#include "BCChatRoom.h"
#include "BCClock.h"
#include "ChatWire.h"
#include "LoopbackSettings.h"
#include "PeerTestSupport.h"
#include "ZCException.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Drives a room that has no window, so typing, transcript, title and colours are checked without a
// network. The settings are declared before the room because the room is given their address: they
// are built first and destroyed last. AddMember puts further members straight onto the connected
// list, with no socket behind them. One test instead feeds hand-built bytes to the record readers,
// and another moves a frozen clock to time the kick outcomes.
struct RoomFixture {
    BCNetSettings settings = LoopbackSettings(2002, "Me");
    BCChatRoom room{nullptr, &settings};
};

// A listed member with the nick, owned by the room.
BCChatParticipant* AddMember(BCChatRoom& room, uint32_t uin, const std::string& nick)
{
    auto* address = new BCPeerAddress;
    address->m_uin = uin;
    address->SetText(nick.c_str());
    auto* p = new BCChatParticipant(&room);
    p->SetAddress(address);
    room.AddConnected(p);
    return p;
}

} // namespace

TEST(ChatRoom, TypingKeepsOnlyWhatALineHolds)
{
    struct Case {
        const char* what;
        // Pairs of character code and repeat count: {8, 5} is five backspaces, which on the line
        // "a" leave an empty line.
        std::vector<std::pair<uint8_t, int>> keys;
        std::string line;
        // Lines moved to the transcript. Typing h, two returns and i finishes "h" and an empty
        // line, so 2, and leaves "i" open.
        size_t finished;
    } cases[] = {
        {"text and a backspace", {{'a', 3}, {8, 1}, {'b', 1}}, "aab", 0},
        {"backspace past the start", {{'a', 1}, {8, 5}}, "", 0},
        {"tab and other codes dropped", {{9, 2}, {'x', 1}, {0, 1}, {12, 1}}, "x", 0},
        {"new line twice", {{'h', 1}, {13, 2}, {'i', 1}}, "i", 2},
        {"a beep adds nothing", {{7, 1}, {'y', 1}}, "y", 0},
    };
    for (const Case& c : cases) {
        // A new room for each case, so finished lines do not add up across cases.
        RoomFixture f;
        f.room.m_enableSounds = false;
        for (const auto& key : c.keys)
            f.room.Character(key.first, key.second);
        EXPECT_EQ(f.room.GetLineText(), c.line) << c.what;
        EXPECT_EQ(f.room.GetTranscript().size(), c.finished) << c.what;
    }
}

TEST(ChatRoom, PastingStopsAtAThousandAndSplitsAtCarriageReturns)
{
    RoomFixture f;
    f.room.Text(std::string(1500, 'p').c_str());
    EXPECT_EQ(f.room.GetLineText(), std::string(1000, 'p'));

    RoomFixture g;
    // The first return finishes "one"; the line feed after it is dropped instead of starting the
    // second line. The closing return finishes "two", hence two transcript lines.
    g.room.Text("one\r\ntw\x01o\xe9\r");
    ASSERT_EQ(g.room.GetTranscript().size(), 2u);
    EXPECT_EQ(g.room.GetTranscript()[0].text, "one");
    EXPECT_EQ(g.room.GetTranscript()[1].text, "two"); // line feed, control and high characters dropped
    EXPECT_EQ(g.room.GetTranscript()[1].nick, "Me");
}

TEST(ChatRoom, TitleEndsInDotsWithinItsLimit)
{
    RoomFixture f;
    AddMember(f.room, 1, "Ann");
    AddMember(f.room, 2, "Bo");
    EXPECT_EQ(f.room.FormatTitle(), "Me, Ann, Bo");
    // Adds 37 names. With separators the full title would take 11 + 7 * 9 + 30 * 10 = 374
    // characters, well past the limit of 250.
    for (uint32_t uin = 3; uin < 40; ++uin)
        AddMember(f.room, uin, "Member" + std::to_string(uin));
    const std::string title = f.room.FormatTitle();
    EXPECT_LE(title.size(), 250u);
    EXPECT_EQ(title.substr(title.size() - 5), ", ...");
}

TEST(ChatRoom, AutoColoursAvoidTheBackground)
{
    RoomFixture f;
    f.room.SetBackColor(RGB(0, 0, 0));
    EXPECT_EQ(f.room.m_autoColors[15], RGB(255, 255, 255));
    EXPECT_EQ(f.room.PickAutoColor(), 15); // white
    EXPECT_EQ(f.room.PickAutoColor(), 14); // aqua
    // The picks above went 15, then 14. Counting on downwards and wrapping round, forty more pass
    // index 0 more than once, so skipping the background colour is really exercised.
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(f.room.PickAutoColor(), 0) << "black on black";
}

TEST(ChatRoom, ClearingAMemberAndTheRoom)
{
    RoomFixture f;
    BCChatParticipant* ann = AddMember(f.room, 1, "Ann");
    ann->Character('a', 2);
    ann->NewLine();
    ann->Character('b', 1);
    // The transcript then holds "aa" and "b": clearing marks lines but does not remove them, so
    // the size still counts both.
    ann->Clear(false); // ends even the open line, marks hers cleared
    ASSERT_EQ(f.room.GetTranscript().size(), 2u);
    EXPECT_TRUE(f.room.GetTranscript()[0].cleared && f.room.GetTranscript()[1].cleared);
    ann->Character('c', 1);
    ann->Clear(true); // discards
    EXPECT_EQ(ann->GetLineText(), "");
    EXPECT_EQ(f.room.GetTranscript().size(), 2u);
    // Set to a non-zero value so that the reset by the room's Clear can be seen.
    ann->m_frozenFrom = 2;
    f.room.Clear(false);
    EXPECT_TRUE(f.room.GetTranscript().empty());
    EXPECT_EQ(ann->m_frozenFrom, 0);
}

TEST(ChatWire, ReadsRecordsAndBoundsHostileFields)
{
    Bytes shortRecord;
    // The short form carries just an address and a port, so the uin reads as 0 and the connection
    // type is filled in by the reader. The port is 0x9C * 256 + 0x40 = 40000.
    shortRecord.u32(kLoopback).u8(0x9C).u8(0x40); // port 40000 in network order
    BCChatFrameReader in(shortRecord.get().data(), int(shortRecord.get().size()));
    const BCChatListRecord r = ReadChatListRecord(in, false);
    EXPECT_EQ(r.endpoint.m_uin, 0u);
    EXPECT_EQ(r.endpoint.m_realIp, kLoopback);
    EXPECT_EQ(r.endpoint.m_port, 40000);
    EXPECT_EQ(r.endpoint.m_connectionType, BC_CONN_INCOMING);

    struct Case {
        const char* what;
        // Kept within 1 to 999. 0x80000000 is negative once read as a signed 32-bit value, so it
        // becomes 1, not 999.
        uint32_t height;
        std::string face;
        bool refused;
        int32_t keptHeight;
    } cases[] = {
        {"height 0", 0, "Arial", false, 1},
        {"height 0x7FFFFFFF", 0x7FFFFFFF, "Arial", false, 999},
        {"negative height", 0x80000000, "Arial", false, 1},
        {"face of 31", 12, std::string(31, 'f'), false, 12},
        {"face of 200", 12, std::string(200, 'f'), true, 0},
    };
    for (const Case& c : cases) {
        Bytes block;
        block.u16(2).u16(0).u32(1).u32(kLoopback).u32(kLoopback).u8(4).u16(0xFFFF).u32(c.height).u32(0xFF).str(c.face);
        block.u8(0).u8(0);
        BCChatFrameReader reader(block.get().data(), int(block.get().size()));
        BCPeerEndpoint peer;
        BCChatFont font;
        if (c.refused) {
            EXPECT_THROW(ReadChatAddressBlock(reader, peer, font), ZCException) << c.what;
            // The face name comes late in the block, after many fields have been read, so the
            // reader may fill the caller's peer only once the name has passed.
            EXPECT_EQ(peer.m_version, 0) << c.what << ": nothing taken";
            continue;
        }
        ReadChatAddressBlock(reader, peer, font);
        EXPECT_EQ(font.height, c.keptHeight) << c.what;
        // Of the 0xFF sent, only the low four bits are kept.
        EXPECT_EQ(font.effects, 0xFu) << c.what;
        EXPECT_EQ(peer.m_secondPort, -1) << c.what << ": peer port widened from 16 signed bits";
    }
}

TEST(ChatRoom, KickOutcomesCountOnlyAfterTheirRequest)
{
    // The steps share one room and build on each other, so their order matters. Each advance is
    // applied before its step.
    struct Step {
        const char* what;
        uint64_t advanceMs;
        bool request; // else an outcome
        uint32_t sender;
        uint32_t target;
        bool taken;
    } steps[] = {
        {"an outcome nobody asked for", 0, false, 7, 9, false},
        {"request", 0, true, 7, 9, false},
        {"outcome from someone else", 1000, false, 8, 9, false},
        {"outcome for another target", 0, false, 7, 10, false},
        {"outcome in time", 68000, false, 7, 9, true},
        {"the same outcome again", 0, false, 7, 9, false},
        {"request again", 0, true, 7, 9, false},
        {"outcome too late", 70001, false, 7, 9, false},
    };
    BCClock::Freeze(1000, 1000000);
    RoomFixture f;
    for (const Step& s : steps) {
        BCClock::Advance(s.advanceMs);
        if (s.request)
            f.room.NoteKickRequest(s.sender, s.target);
        else
            EXPECT_EQ(f.room.TakeKickOutcome(s.sender, s.target), s.taken) << s.what;
    }
    // The clock is shared, so it must run again for later tests. The checks above are EXPECT,
    // which carry on after a failure, so this line is still reached.
    BCClock::Release();
}
