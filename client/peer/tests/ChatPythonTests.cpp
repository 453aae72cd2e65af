// The chat against independent members written in Python
// (python_chat.py starts this program and plays hosts and joiners); each
// case waits for the Python side's files, and is skipped when run alone.
#include "BCChatKickVote.h"
#include "BCClock.h"
#include "BCWinsock.h"
#include "ChatFiles.h"
#include "ChatRig.h"
#include "LoopbackSettings.h"
#include "PeerTestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

BCNetSettings OwnSettings()
{
    BCNetSettings s = LoopbackSettings(2002, "Talvo");
    s.m_version = 2;
    return s;
}

bool HasLine(const ChatRig& rig, const std::string& nick, const std::string& text)
{
    for (const auto& line : rig.Lines())
        if (line.first == nick && line.second == text)
            return true;
    return false;
}

class ChatPython : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("KIV_CHAT_DIR"))
            GTEST_SKIP() << "run by python_chat.py";
        // The client's binding: window-posted socket events.
        static const bool bound = LoadWinsockWithoutEventSelection("wsock32.dll") != 0;
        ASSERT_TRUE(bound);
    }
};

} // namespace

// Members join this host one after another; duplicates, the own UIN and
// malformed hellos are refused.
TEST_F(ChatPython, HostsJoinersAndRefusesImpostors)
{
    ChatRig rig(OwnSettings());
    ASSERT_TRUE(rig.Create());
    rig.Room().m_expectedUin = 5001; // the member this chat was opened for
    const int port = rig.Listen();
    ASSERT_GT(port, 0);
    int connected = 0;
    rig.onConnected = [&](BCChatParticipant*) {
        if (++connected == 1)
            rig.Room().Text("ok\r");
    };
    PublishChatFile("host.port", std::to_string(port));

    // The first member's stream: colour, font and text, then a mark back.
    ASSERT_TRUE(PumpChatUntil([&] { return HasLine(rig, "M1", "Hi!"); }));
    BCChatParticipant* m1 = rig.Room().FindConnected(5001);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->m_format.crTextColor, 0x0000FFu);
    EXPECT_STREQ(m1->m_format.szFaceName, "Tahoma");
    EXPECT_EQ(m1->m_format.bCharSet, 0);
    EXPECT_EQ(m1->m_format.bPitchAndFamily, 34);
    EXPECT_EQ(m1->m_format.yHeight, 999); // from 0x7FFFFFFF in its address block
    EXPECT_EQ(m1->m_format.dwEffects, 0xFu);
    EXPECT_EQ(m1->GetAddress()->m_port, 41234);
    rig.Room().Character('#', 1);

    ASSERT_TRUE(PumpChatUntil([&] { return ChatFileExists("host.done"); }));
    ASSERT_TRUE(PumpChatUntil([&] { return rig.Room().FindConnected(5001) == nullptr; }));
    EXPECT_TRUE(HasLine(rig, "Old", "AB"));
    EXPECT_TRUE(HasLine(rig, "Talvo", "ok"));
    for (const auto& line : rig.Lines())
        EXPECT_EQ(line.second.find("XYZ"), std::string::npos) << "bytes after a leave were taken";
    EXPECT_TRUE(HasLine(rig, "Flood", std::string(100000, 't')));
    EXPECT_EQ(rig.Count(BC_CHAT_EV_LEFT), 1);
    EXPECT_EQ(rig.Count(BC_CHAT_EV_FIRST_CONTACT), 1);
}

// This client joins a Python host whose list names a second member (and,
// to be skipped, this client, the host and a stranger with the own UIN).
TEST_F(ChatPython, JoinsAHostAndItsMembers)
{
    ChatRig rig(OwnSettings());
    ASSERT_TRUE(rig.Create());
    const int port = rig.Listen();
    ASSERT_GT(port, 0);
    const int hostPort = atoi(AwaitChatFile("join.port").c_str());
    ASSERT_GT(hostPort, 0);
    PublishChatFile("join.mine", std::to_string(port));
    int connected = 0;
    rig.onConnected = [&](BCChatParticipant*) {
        if (++connected == 2)
            rig.Room().Text("hey\r");
    };
    ASSERT_TRUE(rig.Join(6001, uint16_t(hostPort)));
    ASSERT_TRUE(PumpChatUntil([&] { return ChatFileExists("join.done") && HasLine(rig, "Member", "m"); }));
    EXPECT_EQ(connected, 2);
    EXPECT_EQ(rig.Count(BC_CHAT_EV_LISTED), 1);
    EXPECT_EQ(rig.Count(BC_CHAT_EV_CONNECT_LISTED), 1);
    EXPECT_EQ(rig.Count(BC_CHAT_EV_JOINED), 2);
    EXPECT_EQ(rig.Room().FormatTitle(), "Talvo, Host, Member");
}

// An older host gets nothing after the hello but the stream, and its
// font codes are skipped byte by byte; the 255 strangers it lists are
// each tried once.
TEST_F(ChatPython, JoinsAnOlderHost)
{
    ChatRig rig(OwnSettings());
    ASSERT_TRUE(rig.Create());
    ASSERT_GT(rig.Listen(), 0);
    const int hostPort = atoi(AwaitChatFile("old.port").c_str());
    ASSERT_GT(hostPort, 0);
    rig.onConnected = [&](BCChatParticipant*) { rig.Room().Character('z', 1); };
    ASSERT_TRUE(rig.Join(7001, uint16_t(hostPort)));
    ASSERT_TRUE(PumpChatUntil([&] {
        return HasLine(rig, "Old", "AB")
               && rig.Count(BC_CHAT_EV_CONNECT_FAILED) + rig.Count(BC_CHAT_EV_CONNECT_REFUSED) == 255;
    }));
    EXPECT_EQ(rig.Count(BC_CHAT_EV_LISTED), 255);
    EXPECT_EQ(rig.Count(BC_CHAT_EV_CONNECT_LISTED), 1);
    EXPECT_EQ(rig.Room().PendingCount(), 0);
    EXPECT_EQ(rig.Count(BC_CHAT_EV_JOINED), 1);
    PublishChatFile("old.seen", "");
    ASSERT_TRUE(PumpChatUntil([&] { return ChatFileExists("old.done"); }));
}

// A joiner behind the test run's SOCKS5 proxy reaches the host through it.
TEST_F(ChatPython, JoinsThroughSocks)
{
    const char* socks = getenv("KIV_TEST_SOCKS5");
    if (!socks || !strchr(socks, ':')) {
        if (getenv("CI"))
            FAIL() << "no SOCKS server";
        GTEST_SKIP() << "no SOCKS server (scripts/test starts one)";
    }
    BCNetSettings own = OwnSettings();
    own.m_connectionType = BC_CONN_SOCKS;
    own.m_socksIp = kLoopback;
    own.m_socksPort = uint16_t(atoi(strchr(socks, ':') + 1));
    own.m_socksVersion = 5;
    ChatRig rig(own);
    ASSERT_TRUE(rig.Create());
    const int port = rig.Listen();
    ASSERT_GT(port, 0);
    const int hostPort = atoi(AwaitChatFile("socks.port").c_str());
    ASSERT_GT(hostPort, 0);
    PublishChatFile("socks.mine", std::to_string(port));
    rig.onConnected = [&](BCChatParticipant*) { rig.Room().Character('s', 1); };
    ASSERT_TRUE(rig.Join(8001, uint16_t(hostPort)));
    ASSERT_TRUE(PumpChatUntil([&] { return ChatFileExists("socks.done"); }));
    EXPECT_EQ(rig.Count(BC_CHAT_EV_JOINED), 1);
    EXPECT_EQ(rig.Room().FormatTitle(), "Talvo, Proxied");
}

namespace {

// Feeds the votes that arrived since *seen to the vote.
void FeedVotes(ChatRig& rig, BCChatKickVote& vote, size_t* seen)
{
    const auto& events = rig.Events();
    for (; *seen < events.size(); ++*seen) {
        const ChatRigEvent& e = events[*seen];
        if (e.message == BC_CHAT_MSG_VOTE_FOR || e.message == BC_CHAT_MSG_VOTE_AGAINST)
            vote.OnVote(uint32_t(e.code), uint32_t(e.value), e.message == BC_CHAT_MSG_VOTE_FOR);
    }
}

const ChatRigEvent* FindEvent(const ChatRig& rig, UINT message, WPARAM code = 0)
{
    for (const ChatRigEvent& e : rig.Events())
        if (e.message == message && (message != B_WM_CHAT_EVENT || e.code == code))
            return &e;
    return nullptr;
}

} // namespace

// Votes run by this client with three Python members, on the frozen clock:
// a tie keeps, silence keeps after 60 s, a majority removes; and this
// client's answers to the members' own requests and outcomes.
TEST_F(ChatPython, KickVotesWithPythonMembers)
{
    BCClock::Freeze(1000000, 5000000);
    ChatRig rig(OwnSettings());
    ASSERT_TRUE(rig.Create());
    const int port = rig.Listen();
    ASSERT_GT(port, 0);
    PublishChatFile("kick.port", std::to_string(port));
    ASSERT_TRUE(PumpChatUntil([&] { return rig.Room().ConnectedCount() == 3; }));
    size_t seen = 0;

    BCChatKickVote tie(&rig.Room());
    tie.Start(5103);
    EXPECT_EQ(tie.GetPendingCount(), 2);
    ASSERT_TRUE(PumpChatUntil([&] {
        FeedVotes(rig, tie, &seen);
        return tie.IsFinished();
    }));
    EXPECT_FALSE(tie.WasKicked());
    EXPECT_EQ(tie.GetVotesFor(), 2);
    EXPECT_EQ(tie.GetVotesAgainst(), 2);

    BCChatKickVote silent(&rig.Room());
    silent.Start(5103);
    BCClock::Advance(BC_CHAT_KICK_VOTE_MS - 1);
    silent.OnTimer();
    EXPECT_FALSE(silent.IsFinished());
    BCClock::Advance(1);
    silent.OnTimer();
    EXPECT_TRUE(silent.IsFinished());
    EXPECT_FALSE(silent.WasKicked());
    EXPECT_EQ(silent.GetVotesFor() * 10 + silent.GetVotesAgainst(), 11);

    // The members' own requests: an unknown target, then a real one.
    ASSERT_TRUE(PumpChatUntil([&] { return FindEvent(rig, BC_CHAT_MSG_KICK_REQUEST) != nullptr; }));
    const ChatRigEvent unknown = *FindEvent(rig, BC_CHAT_MSG_KICK_REQUEST);
    EXPECT_EQ(rig.Room().OnKickRequest(uint32_t(unknown.code), uint32_t(unknown.value)), BCChatRoom::KICK_AGAINST_SENT);
    ASSERT_TRUE(PumpChatUntil([&] {
        int n = 0;
        for (const ChatRigEvent& e : rig.Events())
            n += e.message == BC_CHAT_MSG_KICK_REQUEST;
        return n == 2;
    }));
    EXPECT_EQ(rig.Room().OnKickRequest(5101, 5103), BCChatRoom::KICK_ASK_USER);
    EXPECT_EQ(rig.Room().OnKickRequest(5101, 5102), BCChatRoom::KICK_AGAINST_SENT) << "one question per requester";
    rig.Room().AnswerKickRequest(5101, 5103, 1);

    // A forged outcome without its request, and one after it.
    ASSERT_TRUE(PumpChatUntil([&] {
        return FindEvent(rig, B_WM_CHAT_EVENT, BC_CHAT_EV_NOT_KICKED)
               && FindEvent(rig, B_WM_CHAT_EVENT, BC_CHAT_EV_KICKED);
    }));
    const BCChatVoteRecord forged = FindEvent(rig, B_WM_CHAT_EVENT, BC_CHAT_EV_NOT_KICKED)->vote;
    const BCChatVoteRecord asked = FindEvent(rig, B_WM_CHAT_EVENT, BC_CHAT_EV_KICKED)->vote;
    EXPECT_FALSE(rig.Room().TakeKickOutcome(forged.senderUin, forged.uin));
    EXPECT_TRUE(rig.Room().TakeKickOutcome(asked.senderUin, asked.uin));
    EXPECT_EQ(asked.votesFor * 10 + asked.votesAgainst, 11);

    BCChatKickVote majority(&rig.Room());
    majority.Start(5103);
    seen = rig.Events().size();
    ASSERT_TRUE(PumpChatUntil([&] {
        FeedVotes(rig, majority, &seen);
        return majority.IsFinished();
    }));
    EXPECT_TRUE(majority.WasKicked());
    EXPECT_EQ(majority.GetVotesFor(), 3);
    // Once its last bytes are out the member goes.
    ASSERT_TRUE(PumpChatUntil([&] { return !rig.Room().HasParticipant(5103); }));
    ASSERT_TRUE(PumpChatUntil([&] { return ChatFileExists("kick.done"); }));
    BCClock::Release();
}
