// Sessions: the window of 15 with its overflow queue, acknowledgements of
// packets and chains, the duplicate memory and multi-part collection.
#include "ServerTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

class Session : public CoreRig {
protected:
    // A reliable packet for the user with the user's next sequence number.
    BCServerPacket* Next(BCOnlineUser* user, uint16_t command = 260)
    {
        BCServerPacket* p = AllocPacket();
        // The sequence number is drawn when the packet is built, not when it is sent, so packets
        // have to be built in the order in which the test means to send them.
        p->SetupReply(user, command, user->session->NextSequence());
        return p;
    }
    BCServerPacket* Chain(BCOnlineUser* user, int parts)
    {
        BCServerPacket* first = nullptr;
        // link points at the place where the next packet belongs: first the head, then the chain
        // field of the packet just added. No special case is needed for the first part, and 0
        // parts give null.
        BCServerPacket** link = &first;
        for (int i = 0; i < parts; ++i) {
            *link = Next(user, BC_CMD_MULTIPART);
            link = &(*link)->chain;
        }
        return first;
    }
    std::vector<uint16_t> Sequences(const std::vector<BCTestDatagram>& got)
    {
        std::vector<uint16_t> s;
        for (const BCTestDatagram& d : got)
            s.push_back(d.sequence);
        return s;
    }
    // Returns after the core has handled the acknowledgement, so the caller can check the window
    // at once.
    void Ack(uint32_t uin, uint16_t sequence)
    {
        m_client.Send(BC_CMD_ACK, sequence, uin);
        ASSERT_TRUE(Pump());
    }
};

// A received 1490 part: index, count, for part 0 an inner header.
BCServerPacket* Part(uint16_t message, uint8_t index, uint8_t count, uint16_t sequence = 0)
{
    BCTestBody body;
    body.U8(index).U8(count);
    if (index == 0)
        body.Bytes(BCTestClient::BuildDatagram(1110, sequence, 77, message, {}));
    // One payload byte per part, 0xA0 plus the index. For parts other than 0 it follows directly
    // on the two bytes of index and count.
    body.U8(uint8_t(0xA0 + index));
    std::vector<uint8_t> d = BCTestClient::BuildDatagram(BC_CMD_MULTIPART_REQUEST, sequence, 77, message, body.Get());
    BCServerPacket* p = AllocPacket();
    memcpy(p->GetData(), d.data(), d.size());
    p->SetLength(uint32_t(d.size()));
    // The packet belongs to the caller until a session keeps it; a refused one must be freed by
    // the caller.
    return p;
}

} // namespace

// The sixteen packets carry the numbers 0 to 15, so 14 is the last to go out and 15 waits. A try
// count of -1 marks a packet that has not been sent yet.
TEST_F(Session, FifteenGoOutAndTheSixteenthWaitsForAnAcknowledgement)
{
    BCOnlineUser* user = SignIn(1001, m_client);
    for (int i = 0; i < 16; ++i)
        m_core.SendReliable(user, Next(user));
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got.back().sequence, 14);
    EXPECT_EQ(user->session->GetOverflowCount(), 1);
    EXPECT_EQ(user->session->GetOverflowHead()->tries, -1);

    Ack(1001, 6); // any one of them makes room
    got = Received(m_client);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].sequence, 15);
    // One acknowledged and one moved up from the overflow: 15 - 1 + 1. The resend queue follows
    // the same count.
    EXPECT_EQ(user->session->GetWindowPackets(), 15);
    EXPECT_EQ(m_core.GetResendQueue().GetCount(), 15);
}

// The limit is checked before the chain goes in, not after. With 14 outstanding there is room, so
// all three parts are sent and the window stands at 17.
TEST_F(Session, AChainIsAdmittedWholeAndFreedByItsLastAcknowledgement)
{
    BCOnlineUser* user = SignIn(1002, m_client);
    for (int i = 0; i < 14; ++i)
        m_core.SendReliable(user, Next(user));
    m_core.SendReliableChain(user, Chain(user, 3)); // sequences 14, 15, 16
    m_core.SendReliable(user, Next(user));          // 17 waits
    EXPECT_EQ(Received(m_client).size(), 17u);
    EXPECT_EQ(user->session->GetWindowPackets(), 17);
    EXPECT_EQ(user->session->GetOverflowCount(), 1);

    for (uint16_t s : {0, 1})
        Ack(1002, s); // two singles: 15 outstanding, still no room
    EXPECT_TRUE(Received(m_client).empty());
    // This brings the window from 15 down to 14, the first count below the limit, so packet 17
    // goes out and fills it up to 15 again.
    Ack(1002, 2);
    EXPECT_EQ(Sequences(Received(m_client)), std::vector<uint16_t>{17});

    // The parts are acknowledged out of order. The chain counts with all 3 parts until the last of
    // them is confirmed, and then the window drops from 15 to 12 in one step.
    Ack(1002, 15);
    Ack(1002, 14);
    EXPECT_EQ(user->session->GetWindowPackets(), 15); // the chain stays
    Ack(1002, 16);
    EXPECT_EQ(user->session->GetWindowPackets(), 12);
}

TEST_F(Session, AnAcknowledgementFromAnotherAddressChangesNothing)
{
    BCOnlineUser* user = SignIn(1003, m_client);
    m_core.SendReliable(user, Next(user));
    Received(m_client);
    BCTestClient intruder;
    ASSERT_TRUE(intruder.Open());
    intruder.SetServerPort(m_core.GetUdpPort().GetLocalPort());
    // User number and sequence are right and only the sending socket differs. The same
    // acknowledgement from the user's own client works at the end, so the address is what made the
    // difference.
    intruder.Send(BC_CMD_ACK, 0, 1003);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(user->session->GetWindowPackets(), 1);
    Ack(1003, 99); // matches nothing
    EXPECT_EQ(user->session->GetWindowPackets(), 1);
    Ack(1003, 0);
    EXPECT_EQ(user->session->GetWindowPackets(), 0);
}

TEST_F(Session, RepeatsAreRecognisedAcrossTheClientsWholeResendWindow)
{
    // A session on its own, without user or socket, is enough: the duplicate memory depends only
    // on the sequence numbers and the clock.
    BCSession s;
    EXPECT_EQ(s.CheckDuplicate(5), 1);
    // The client resends every 10 s, five times.
    for (int i = 0; i < 5; ++i) {
        m_clock.clock.Advance(10);
        EXPECT_EQ(s.CheckDuplicate(5), 0) << "after " << (i + 1) * 10 << " s";
    }
    // Past the memory a record still counts until another number frees it.
    m_clock.clock.Advance(BC_DUPLICATE_MEMORY);
    EXPECT_EQ(s.CheckDuplicate(5), 0);
    // A new number is what clears out old records. It frees the one for 5 and leaves only itself,
    // so 5 counts as new afterwards.
    EXPECT_EQ(s.CheckDuplicate(6), 1);
    EXPECT_EQ(s.GetRememberedCount(), 1);
    EXPECT_EQ(s.CheckDuplicate(5), 1);
}

TEST_F(Session, ARepeatAmongOtherTrafficIsKnownForAMinute)
{
    // Each new number frees the records past the memory first, so only a
    // memory of a whole minute still knows the repeat.
    BCSession s;
    EXPECT_EQ(s.CheckDuplicate(5), 1);
    uint16_t other = 100;
    uint32_t elapsed = 0;
    // The times are counted from the first sight of 5, so the clock moves by the differences: 6,
    // 4, 20, 20 and 10 seconds.
    for (uint32_t at : {6u, 10u, 30u, 50u, 60u}) {
        m_clock.clock.Advance(at - elapsed);
        elapsed = at;
        EXPECT_EQ(s.CheckDuplicate(other++), 1);
        EXPECT_EQ(s.CheckDuplicate(5), 0) << "after " << at << " s";
    }
    // At 61 seconds the record is gone although 5 was repeated a second ago: a repeat doesn't
    // renew the record, its age runs from the first sight.
    m_clock.clock.Advance(1);
    EXPECT_EQ(s.CheckDuplicate(other++), 1);
    EXPECT_EQ(s.CheckDuplicate(5), 1) << "forgotten after a minute";
}

// Two requests, 7 and 9, arrive mixed, and the second sequence number keeps them apart. Completing
// 9 leaves the two parts of 7 in place, and a completed chain passes to the caller, who frees it.
TEST_F(Session, PartsAreHandedOverOnceInIndexOrder)
{
    BCSession s;
    BCServerPacket* whole = nullptr;
    EXPECT_EQ(s.InsertPart(Part(7, 2, 3), &whole), BC_PART_KEPT);
    EXPECT_EQ(s.InsertPart(Part(9, 1, 2), &whole), BC_PART_KEPT);
    EXPECT_EQ(s.InsertPart(Part(7, 0, 3), &whole), BC_PART_KEPT);
    EXPECT_EQ(s.InsertPart(Part(9, 0, 2), &whole), BC_PART_COMPLETE);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetSecondSequence(), 9);
    EXPECT_EQ(CountChain(whole), 2);
    FreePacketChain(whole);

    EXPECT_EQ(s.InsertPart(Part(7, 1, 3), &whole), BC_PART_COMPLETE);
    std::vector<int> order;
    for (BCServerPacket* p = whole; p; p = p->chain)
        order.push_back(p->GetPartIndex());
    // The parts of request 7 arrived as 2, 0, 1.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.GetHeldParts(), 0);
    FreePacketChain(whole);
}

TEST_F(Session, BadPartsAreRefusedAndBoundsHold)
{
    BCSession s;
    BCServerPacket* whole = nullptr;
    // This held part gives the cases below something to clash with: one repeats its index and
    // another names a different count for the same request.
    ASSERT_EQ(s.InsertPart(Part(3, 1, 4), &whole), BC_PART_KEPT);

    BCServerPacket* tooShort = AllocPacket();
    // One byte of body has room for the index but not for the count.
    tooShort->SetLength(BC_HEADER_SIZE + 1);
    BCServerPacket* part0Stub = Part(5, 1, 2);
    part0Stub->GetBody()[0] = 0; // says part 0, has no inner header
    struct Case {
        const char* what;
        BCServerPacket* part;
    } cases[] = {
        {"count 0", Part(4, 0, 0)},
        {"index past the count", Part(4, 3, 3)},
        {"repeated part", Part(3, 1, 4)},
        {"count differs from its request", Part(3, 2, 5)},
        {"too many parts", Part(4, 1, BC_MAX_REQUEST_PARTS + 1)},
        {"no part header", tooShort},
        {"part 0 without inner header", part0Stub},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.InsertPart(c.part, &whole), BC_PART_REFUSED) << c.what;
        // A refused part was not taken over by the session, so it is deleted here. Deleting a kept
        // one would leave the session with a dangling pointer.
        delete c.part;
    }
    EXPECT_EQ(s.GetHeldParts(), 1);

    // A session holds a bounded number of parts.
    for (int i = 0; s.GetHeldParts() < BC_MAX_HELD_PARTS; ++i)
        ASSERT_EQ(s.InsertPart(Part(uint16_t(100 + i / 100), uint8_t(1 + i % 100), 101), &whole), BC_PART_KEPT);
    std::unique_ptr<BCServerPacket> over(Part(999, 1, 2));
    EXPECT_EQ(s.InsertPart(over.get(), &whole), BC_PART_REFUSED);
}

TEST_F(Session, UnfinishedRequestsExpire)
{
    BCSession s;
    BCServerPacket* whole = nullptr;
    s.InsertPart(Part(3, 1, 2), &whole);
    m_clock.clock.Advance(BC_PART_EXPIRY + 1);
    // Expiry happens when another part comes in: this one drops the outdated request 3 and is then
    // the only part held.
    s.InsertPart(Part(4, 1, 2), &whole);
    EXPECT_EQ(s.GetHeldParts(), 1);
    // The old request's missing part now starts it afresh.
    EXPECT_EQ(s.InsertPart(Part(3, 0, 2), &whole), BC_PART_KEPT);
}

TEST_F(Session, GoingOffLineTellsTheClientAndWatchersAsTheStateSays)
{
    struct Case {
        uint32_t state;
        int silent;
        bool logoff;
        bool watchersTold;
    } cases[] = {
        {BC_USER_ONLINE, 0, true, true},
        {BC_USER_ONLINE, 1, false, true},
        {BC_USER_ACCEPTED, 0, true, false},
        {BC_USER_CHECKING, 1, false, false},
    };
    uint32_t uin = 1100;
    for (const Case& c : cases) {
        // Each case signs in a user of its own, since the one before was left idle and without a
        // session.
        BCOnlineUser* user = SignIn(++uin, m_client);
        user->state = c.state;
        uint32_t online = m_core.GetOnlineCount();
        // Drops the calls recorded during the sign-in, so an "offline" found later can only come
        // from TakeUserOffline.
        m_protocol.calls.clear();
        m_core.TakeUserOffline(user, c.silent);
        std::vector<BCTestDatagram> got = Received(m_client);
        EXPECT_EQ(got.size(), c.logoff ? 1u : 0u) << "state " << c.state;
        if (c.logoff) {
            EXPECT_EQ(got[0].command, BC_CMD_FORCED_LOGOFF);
        }
        bool told = std::find(m_protocol.calls.begin(), m_protocol.calls.end(), "offline") != m_protocol.calls.end();
        EXPECT_EQ(told, c.watchersTold) << "state " << c.state;
        // Only a user who was fully online is taken off the count; users still signing in leave it
        // as it was.
        EXPECT_EQ(m_core.GetOnlineCount(), c.state == BC_USER_ONLINE ? online - 1 : online);
        EXPECT_EQ(user->state, uint32_t(BC_USER_IDLE));
        EXPECT_EQ(user->session, nullptr);
        EXPECT_EQ(m_core.GetKeepAliveList().GetCount(), 0);
    }
}
