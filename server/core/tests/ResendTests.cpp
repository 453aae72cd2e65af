// The resend pass: overdue packets go again, the fifth expiry gives the
// user up with a forced log-off, and the queue stays in time order.
#include "LateServer.h"
#include "ServerTestSupport.h"
#include <gtest/gtest.h>

namespace {

// These tests send packets that need an acknowledgement, move the clock by hand and call the
// resend pass directly, then count what reaches the clients. SendReliable() enters a packet in the
// resend queue, Pass() ages the queue by one period and runs it, and an acknowledgement sent by a
// client takes effect only when Pump() serves it. Each session numbers its packets from 0, and the
// tests use those numbers to tell packets apart.
class Resend : public CoreRig {
protected:
    // Takes the session's next sequence number at once, so the order of calls fixes the numbers
    // even if the packets are sent later.
    BCServerPacket* Next(BCOnlineUser* user)
    {
        BCServerPacket* p = AllocPacket();
        p->SetupReply(user, 260, user->session->NextSequence());
        return p;
    }
    // One pass, a pass period after the last.
    std::vector<BCTestDatagram> Pass(BCTestClient& at)
    {
        m_clock.clock.Advance(BC_PASS_PERIOD);
        m_core.ResendUnacked();
        // Collects only for the client given; datagrams to other clients wait there until they are
        // asked for.
        return Received(at);
    }
    void FallBehind()
    {
        // The flood comes from a client of its own, so it cannot be mistaken for traffic of the
        // client under test.
        BCTestClient flood;
        ASSERT_TRUE(flood.Open());
        FallBehindOnce(m_core, flood);
    }
    std::string LogFile()
    {
        char name[260];
        GetLogFileName(name, sizeof name);
        return name;
    }
    std::string LastLogLine()
    {
        std::vector<std::string> lines = ReadLines(LogFile());
        return lines.empty() ? "" : lines.back();
    }
};

} // namespace

TEST_F(Resend, FourResendsThenTheUserIsGivenUp)
{
    BCOnlineUser* user = SignIn(2001, m_client);
    m_core.SendReliable(user, Next(user));
    m_core.SendReliable(user, Next(user));
    EXPECT_EQ(Received(m_client).size(), 2u);

    // Both packets are overdue in each pass and go again together, which makes two datagrams each
    // time.
    for (int pass = 1; pass <= 4; ++pass) {
        std::vector<BCTestDatagram> again = Pass(m_client);
        ASSERT_EQ(again.size(), 2u) << "pass " << pass;
        EXPECT_EQ(again[0].command, 260);
    }
    std::vector<BCTestDatagram> last = Pass(m_client);
    ASSERT_EQ(last.size(), 1u); // no more resends: only the forced log-off
    EXPECT_EQ(last[0].command, BC_CMD_FORCED_LOGOFF);
    EXPECT_EQ(last[0].uin, 2001u);
    EXPECT_EQ(user->session, nullptr);
    EXPECT_EQ(user->state, uint32_t(BC_USER_IDLE));
    EXPECT_EQ(m_core.GetResendQueue().GetCount(), 0);
    EXPECT_EQ(m_core.GetOnlineCount(), 0u);
    // Both unacknowledged packets are handed over for storing, in queue order, before the contacts
    // are released and the user is announced as offline.
    EXPECT_EQ(m_protocol.calls, (std::vector<std::string>{"store 0", "store 1", "contacts", "offline"}));
    EXPECT_NE(LastLogLine().find("Server User Offline 2001 "), std::string::npos);
}

TEST_F(Resend, ALateServerGivesNobodyUp)
{
    BCOnlineUser* user = SignIn(2001, m_client);
    m_core.SendReliable(user, Next(user));
    EXPECT_EQ(Received(m_client).size(), 1u);
    // Late in every pass period: four resends, then the packet waits at its
    // last try, since the acknowledgement may wait in our own queue.
    for (int pass = 1; pass <= 2 * BC_TRIES; ++pass) {
        FallBehind();
        // With five tries, passes 1 to 4 resend the packet, and passes 5 to 10 send nothing and
        // give nobody up while the server is late.
        EXPECT_EQ(Pass(m_client).size(), pass < BC_TRIES ? 1u : 0u) << "pass " << pass;
        m_core.EndPass();
    }
    EXPECT_NE(user->session, nullptr) << "still signed in";
    // A whole pass period caught up: the last try gives the user up.
    m_core.EndPass();
    std::vector<BCTestDatagram> last = Pass(m_client);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].command, BC_CMD_FORCED_LOGOFF);
}

TEST_F(Resend, UsersGivenUpInOnePassAndAUserThatAnsweredStays)
{
    BCTestClient other, spared;
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(spared.Open());
    // SetUp points only m_client at the core's port. This client must send an acknowledgement and
    // needs the port too; the other one only receives.
    spared.SetServerPort(m_core.GetUdpPort().GetLocalPort());
    BCOnlineUser* lost = SignIn(2002, m_client);
    BCOnlineUser* alsoLost = SignIn(2003, other);
    BCOnlineUser* answered = SignIn(2004, spared);
    // Interleaved: the walk must step over the entries it frees.
    m_core.SendReliable(lost, Next(lost));
    m_core.SendReliable(alsoLost, Next(alsoLost));
    m_core.SendReliable(answered, Next(answered));
    m_core.SendReliable(lost, Next(lost));
    for (int pass = 1; pass <= 4; ++pass) {
        Pass(m_client);
        if (pass == 2) {
            // Sequence 0 is this user's only packet. The other users also have a packet 0, so the
            // acknowledgement must count for the sending user alone.
            spared.Send(BC_CMD_ACK, 0, 2004);
            ASSERT_TRUE(Pump());
        }
    }
    // One first send and four resends, none of them collected so far.
    EXPECT_EQ(Received(other).size(), 5u);
    // The fifth expiry: both silent users are given up in this one pass.
    Pass(m_client);
    EXPECT_EQ(lost->session, nullptr);
    EXPECT_EQ(alsoLost->session, nullptr);
    ASSERT_NE(answered->session, nullptr);
    EXPECT_EQ(m_core.GetResendQueue().GetCount(), 0);

    std::string log = ReadWhole(LogFile());
    EXPECT_NE(log.find(" Server Msg Retry PAss2002 "), std::string::npos);
    EXPECT_NE(log.find(" Server Msg Retry PAss2003 "), std::string::npos);
    // The user that answered must not appear among the retry lines.
    EXPECT_EQ(log.find("PAss2004"), std::string::npos);
    for (const std::string& line : ReadLines(LogFile())) {
        if (line.find("Msg Retry") != std::string::npos) {
            EXPECT_EQ(line.rfind("Debug ", 0), 0u) << line;
        }
    }
}

TEST_F(Resend, APacketSentJustBeforeAPassWaitsForTheNextOne)
{
    BCOnlineUser* user = SignIn(2004, m_client);
    // 7 and 3 seconds make up one pass period, so the packet is only 3 seconds old when the pass
    // comes and is left alone; a full period later it is 13 seconds old.
    m_clock.clock.Advance(7);
    m_core.SendReliable(user, Next(user));
    Received(m_client);
    m_clock.clock.Advance(3);
    m_core.ResendUnacked(); // 3 s old
    EXPECT_TRUE(Received(m_client).empty());
    EXPECT_EQ(Pass(m_client).size(), 1u); // 13 s old
}

TEST_F(Resend, APacketIsResentOnlyOnceMoreThanFiveSecondsOld)
{
    BCOnlineUser* user = SignIn(2005, m_client);
    // The limit itself does not count as overdue: at 5 seconds nothing is sent, at 6 the packet
    // goes again.
    const struct {
        uint32_t age;
        size_t resent;
    } cases[] = {{4, 0}, {5, 0}, {6, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        BCServerPacket* p = Next(user);
        const uint16_t sequence = p->GetSequence();
        m_core.SendReliable(user, p);
        Received(m_client);
        m_clock.clock.Advance(c.age);
        m_core.ResendUnacked();
        std::vector<BCTestDatagram> again = Received(m_client);
        ASSERT_EQ(again.size(), c.resent);
        if (c.resent)
            EXPECT_EQ(again[0].sequence, sequence);
        // Acknowledged even when it was not resent, so the next case starts with an empty queue.
        m_client.Send(BC_CMD_ACK, sequence, 2005);
        ASSERT_TRUE(Pump());
        EXPECT_EQ(m_core.GetResendQueue().GetCount(), 0);
    }
}

TEST_F(Resend, HandledEntriesMoveBehindTheYoungOnes)
{
    BCOnlineUser* user = SignIn(2005, m_client);
    m_core.SendReliable(user, Next(user)); // 0, old
    m_clock.clock.Advance(8);
    m_core.SendReliable(user, Next(user)); // 1, young at the pass
    Received(m_client);
    // At the pass the packets are 10 and 2 seconds old, so only the first is overdue.
    m_clock.clock.Advance(2);
    m_core.ResendUnacked();
    std::vector<BCTestDatagram> again = Received(m_client);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].sequence, 0);
    BCResendQueue& q = m_core.GetResendQueue();
    // A resent packet counts from its new send time and moves to the tail, which keeps the queue
    // in time order: packet 1 was sent at 8 seconds, packet 0 again at 10.
    EXPECT_EQ(q.GetHead()->GetSequence(), 1);
    EXPECT_EQ(q.GetTail()->GetSequence(), 0);
}

TEST_F(Resend, AChainResendsOnlyItsUnacknowledgedParts)
{
    BCOnlineUser* user = SignIn(2006, m_client);
    // Built front to back, so the parts carry the numbers 0, 1 and 2.
    BCServerPacket* chain = Next(user);
    chain->chain = Next(user);
    chain->chain->chain = Next(user);
    m_core.SendReliableChain(user, chain);
    Received(m_client);
    // Acknowledging the middle part must take out that part alone, leaving both neighbours to be
    // resent.
    m_client.Send(BC_CMD_ACK, 1, 2006);
    ASSERT_TRUE(Pump());
    std::vector<BCTestDatagram> again = Pass(m_client);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].sequence, 0);
    EXPECT_EQ(again[1].sequence, 2);
}

TEST_F(Resend, AGivenUpAddressEntryIsRemovedQuietly)
{
    // This entry stands for a bare address without a signed-in user, which is why its retry line
    // ends in 0.
    BCOnlineUser* entry = m_core.GetAddressTable().FindOrCreate(m_client.GetAddress(), 1);
    BCServerPacket* reply = AllocPacket();
    reply->SetupReply(entry, 50, entry->session->NextSequence());
    m_core.SendReliable(entry, reply);
    Received(m_client);
    // Nothing is collected between the passes, so the count below covers all five: four resends
    // and nothing from the fifth. The entry is gone after the loop and must not be used again.
    for (int pass = 1; pass <= 5; ++pass) {
        m_clock.clock.Advance(BC_PASS_PERIOD);
        m_core.ResendUnacked();
    }
    EXPECT_EQ(Received(m_client).size(), 4u); // no forced log-off for it
    EXPECT_EQ(m_core.GetAddressTable().GetCount(), 0);
    EXPECT_NE(ReadWhole(LogFile()).find(" Server Msg Retry PAss0 "), std::string::npos);
}
