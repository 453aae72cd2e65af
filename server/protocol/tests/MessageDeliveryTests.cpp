// Messages, relays, multi-part requests and broadcasts between simulated
// clients on 127.0.0.1, with stored messages on SQLite and PostgreSQL and
// the pacing and broadcast queue driven by the test clock.
#include "SignInRig.h"
#include "ServerClock.h"
#include <memory>

namespace {

using Codes = std::vector<uint16_t>;

// The SQL text in the tests writes these numbers out (3001, 3002 and 3003 in the where clauses),
// so a change here must be made in those queries too.
constexpr uint32_t A = 3001, B = 3002, C = 3003, D = 3004;

// The text goes in without its NUL. Callers that build it with Text() cut off the last byte first,
// and the reading side's String() returns it without one as well, which is why the comparisons
// append '\0' again.
BCTestBody MessageBody(uint32_t to, uint16_t type, const std::string& text)
{
    BCTestBody b;
    b.U32(to).U16(type).String(text);
    return b;
}

// What the pipe and the web gateway hand over: a request body of any size.
class SourceBuffer : public BCServerPacketBuffer {
public:
    SourceBuffer() : BCServerPacketBuffer(m_bytes, sizeof m_bytes) {}
    uint8_t* GetData() override { return m_bytes; }

private:
    uint8_t m_bytes[4096];
};

// A message head and text for DeliverMessage.
void PutSource(SourceBuffer& source, uint32_t to, uint16_t type, const std::string& text)
{
    // One source serves several messages in some tests, so what the last one left is dropped
    // first. The head is 4 + 2 + 2 = 8 bytes and the length counts the NUL that Text() put in:
    // Text(20) gives a length of 20 and 28 bytes in all. The final Rewind() lets DeliverMessage
    // read from the head.
    source.Reset();
    source.PutU32(to);
    source.PutU16(type);
    source.PutU16(uint16_t(text.size()));
    source.PutBytes(text.data(), uint32_t(text.size()));
    source.Rewind();
}

// A text of n bytes, its last one the NUL.
std::string Text(size_t n, char fill = 'm')
{
    // n must be at least 1, since n - 1 would wrap round for 0. With n = 1 the string is empty
    // here and the result is the NUL alone.
    std::string t(n - 1, fill);
    // Every 37th byte becomes a running letter, so that parts joined in the wrong order or with a
    // piece missing do not compare equal. For n = 471 the positions are 0, 37 and so on up to 444,
    // lettered a to m. The bound keeps i inside the n - 1 bytes that exist so far.
    for (size_t i = 0; i + 1 < n; i += 37)
        t[i] = char('a' + (i / 37) % 26);
    // Appending a char makes the NUL a counted byte of the string, so size() is n.
    return t + '\0';
}

std::vector<BCTestDatagram> Only(const std::vector<BCTestDatagram>& got, uint16_t command)
{
    std::vector<BCTestDatagram> some;
    for (const BCTestDatagram& d : got)
        if (d.command == command)
            some.push_back(d);
    return some;
}

// The tests drive the server by hand: a client's datagram is delivered, the main loop is run for
// the database's answers, and what each client received is compared as a list of commands. All
// clients draw from the one m_sequence, so every new request has a fresh number and a repeat is
// made by using an old one on purpose. The clients do not acknowledge what they receive, so the 90
// and 540 of a sign-in stay in the resend queue and count in the checks of it.
class MessageFlow : public SignInRig {
protected:
    void SetUp() override
    {
        SignInRig::SetUp();
        // A skip or a fatal failure in the base's SetUp() returns only from that function, so it
        // has to be looked at here before users are added to a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The broadcast tests rest on this layout: only A may broadcast, B and D share his
        // department 3, and C is alone in 5.
        AddUser(A, "pwa", "canbroadcast = 1, business_department = 3");
        AddUser(B, "pwb", "business_department = 3");
        AddUser(C, "pwc", "business_department = 5");
        AddUser(D, "pwd", "business_department = 3");
    }

    BCTestClient& Client(uint32_t uin)
    {
        // A std::map never moves its elements, so the reference stays good while clients for other
        // users are added. The failed open is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        auto& c = m_clients[uin];
        if (!c) {
            c = std::make_unique<BCTestClient>();
            EXPECT_TRUE(c->Open());
        }
        return *c;
    }
    BCOnlineUser* User(uint32_t uin) { return m_core.GetUserTable().Find(uin); }

    // Signed in and, with its contact list, on line.
    void SignInOnline(uint32_t uin, const std::string& password)
    {
        Deliver(Client(uin), 1000, ++m_sequence, uin, HelloBody(password));
        std::vector<BCTestDatagram> got;
        // The password check runs on a database thread, so its answer is polled for. The loop ends
        // on a 90 only: a refusal uses up all 50 rounds and then fails the comparison below. These
        // ASSERTs leave just this helper, and the calling test goes on.
        for (int i = 0; i < 50 && Only(got, 90).empty(); ++i) {
            m_main.RunOnce(200);
            BCTestDatagram d;
            while (Client(uin).Receive(&d, 20))
                got.push_back(d);
        }
        ASSERT_EQ(Commands(got), (Codes{10, 90}));
        // The 90 alone leaves the user accepted but not on line; it is 1030, answered with 540,
        // that brings the state to BC_USER_ONLINE. Tests that need a user in between call SignIn()
        // instead.
        Deliver(Client(uin), 1030, ++m_sequence, uin, BCTestBody().U8(0));
        ASSERT_EQ(Commands(Received(Client(uin))), (Codes{10, 540}));
        ASSERT_EQ(User(uin)->state, BC_USER_ONLINE);
    }

    // Sends a request in 1490 parts and serves each.
    void DeliverInParts(uint32_t from, uint16_t command, uint16_t number, const BCTestBody& body)
    {
        BCTestClient& c = Client(from);
        const size_t parts = c.SendInParts(command, uint16_t(m_sequence + 1), from, number, body.Get()).size();
        // Each part takes a sequence number of its own, starting at m_sequence + 1. From 10, two
        // parts use 11 and 12 and the counter ends at 12, so the next request does not look like a
        // repeat of a part.
        m_sequence = uint16_t(m_sequence + parts);
        for (size_t i = 0; i < parts; ++i) {
            ASSERT_EQ(WaitForSingleObject(m_core.GetUdpPort().GetEvent(), 5000), WAIT_OBJECT_0);
            m_core.OnUdpEvent(1);
        }
    }

    long StoredRows(uint32_t to)
    {
        return Number("select count(*) from kivmsgs_tb where touin = " + std::to_string(to));
    }
    // Serves the database threads' answers until the rows are there.
    bool ServeUntilStored(uint32_t to, long rows)
    {
        for (int i = 0; i < 100 && StoredRows(to) != rows; ++i)
            m_main.RunOnce(100);
        // One more round after the count is right serves the answer to the last write, on which a
        // sender's acknowledgement may depend. The second count then catches a row too many that
        // came in late.
        m_main.RunOnce(50);
        return StoredRows(to) == rows;
    }
    // The periodic pass's sending part, after the clock moved on.
    void Tick(uint32_t seconds)
    {
        // The clock moves first, since the pass compares against the new time. The same call also
        // releases long messages whose turn has come and saves the messages kept for the database,
        // so tests of those use Tick() too, even with 0 seconds.
        m_clock.clock.Advance(seconds);
        m_dispatcher.SendBroadcastQueue(m_core);
    }
    // An on-line user made in the core, reached at the client's address.
    void AddOnline(uint32_t uin, int32_t department, BCTestClient& at)
    {
        // No sign-in takes place, so no row in the database is needed and no 90 or 540 is left
        // unacknowledged. Many users can share one client's address. The deadline lies far beyond
        // the seconds that the tests let pass.
        BCOnlineUser* user = m_core.GetUserTable().FindOrCreate(uin);
        BCSession* s = m_core.CreateSession(user);
        s->SetAddress(at.GetAddress());
        s->department = department;
        s->deadline = ServerNow() + 100000;
        m_core.GetKeepAliveList().Append(s);
        user->state = BC_USER_ONLINE;
    }

    std::map<uint32_t, std::unique_ptr<BCTestClient>> m_clients;
};

} // namespace

TEST_P(MessageFlow, AMessageReachesAnOnLineUserAtOnceAndAnOffLineOneWhenHeFetchesIt)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    Deliver(Client(A), 270, ++m_sequence, A, MessageBody(B, 1, "hello B"));
    EXPECT_EQ(Commands(Received(Client(A))), (Codes{10})) << "no answer but the acknowledgement";
    std::vector<BCTestDatagram> got = Received(Client(B));
    ASSERT_EQ(Commands(got), (Codes{260}));
    // The datagram is addressed to B, while the body's first field, which named B on the way in,
    // now names the sender.
    EXPECT_EQ(got[0].uin, B);
    Body b(got[0]);
    EXPECT_EQ(b.U32(), A);
    EXPECT_EQ(b.U16(), 1);
    EXPECT_EQ(b.String(), "hello B");

    // C is off line: stored, fetched with 1100, confirmed with 1090. The
    // acknowledgement waits for the row; a resend meanwhile is not stored
    // again, and one after it is acknowledged again.
    const uint16_t sent = ++m_sequence;
    // All three deliveries carry the same number, which is what makes the later two repeats;
    // taking ++m_sequence again would make them new messages.
    Deliver(Client(A), 1110, sent, A, MessageBody(C, 4, "for later"));
    Deliver(Client(A), 1110, sent, A, MessageBody(C, 4, "for later"));
    EXPECT_EQ(Commands(Received(Client(A))), (Codes{}));
    ASSERT_TRUE(ServeUntilStored(C, 1));
    std::vector<BCTestDatagram> acks = Received(Client(A));
    ASSERT_EQ(Commands(acks), (Codes{10}));
    EXPECT_EQ(acks[0].sequence, sent);
    Deliver(Client(A), 1110, sent, A, MessageBody(C, 4, "for later"));
    EXPECT_EQ(Commands(Received(Client(A))), (Codes{10}));
    // Gives a second write, had the last resend caused one, time to reach the table; without this
    // the count of 1 would prove nothing.
    m_main.RunOnce(200);
    EXPECT_EQ(StoredRows(C), 1);
    EXPECT_EQ(Number("select fromuin from kivmsgs_tb where touin = 3003"), long(A));
    SignInOnline(C, "pwc");
    Deliver(Client(C), 1100, ++m_sequence, C);
    ServeReplies();
    got = Received(Client(C));
    ASSERT_EQ(Commands(got), (Codes{10, 220, 230}));
    Body stored(got[1]);
    EXPECT_EQ(stored.U32(), A);
    // The stored date is what C sends back in 1090 to name the messages he has, and the row is
    // deleted on it.
    const uint32_t date = stored.U32();
    EXPECT_EQ(stored.U16(), 4);
    EXPECT_EQ(stored.String(), "for later");
    Deliver(Client(C), 1090, ++m_sequence, C, BCTestBody().U32(date));
    ServeReplies();
    EXPECT_EQ(Commands(Received(Client(C))), (Codes{10, 230}));
    EXPECT_EQ(StoredRows(C), 0);
}

TEST_P(MessageFlow, ALateServerLeavesAMessageForABackedUpRecipientToTheResend)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    // B acknowledges nothing: a window in flight and a window parked.
    for (int i = 0; i < 2 * BC_WINDOW_SIZE; ++i)
        Deliver(Client(A), 270, ++m_sequence, A, MessageBody(B, 1, "backlog"));
    // Both sockets are emptied, so that the checks further down see only what the flood brings
    // about.
    Received(Client(A));
    Received(Client(B));
    // B's unacknowledged 90 and 540 take places in the window as well, so more than one window's
    // worth may be parked. The exact figure is kept as the base for the later comparisons.
    const int parked = User(B)->session->GetOverflowCount();
    ASSERT_GE(parked, BC_WINDOW_SIZE);

    // A's next message stands in a flood that keeps the server behind for
    // a second: the batch that holds it sheds.
    BCTestClient& pinger = Client(D); // not signed in: pings are only acknowledged
    // D does not go through Deliver() here and Send() is called directly, so the server's port has
    // to be set by hand.
    pinger.SetServerPort(m_core.GetUdpPort().GetLocalPort());
    auto pings = [&](int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(pinger.Send(1310, uint16_t(i), 0));
    };
    // The place in the flood matters. The first call takes BC_RECEIVE_BATCH pings and leaves 10
    // ahead of A's message, which therefore falls into the second batch, the one that sheds. The
    // 11 pings left after that go in the third call, and the server is no longer behind.
    pings(BC_RECEIVE_BATCH + 10);
    const uint16_t late = ++m_sequence;
    ASSERT_TRUE(Client(A).Send(270, late, A, 0, MessageBody(B, 1, "late").Get()));
    pings(BC_RECEIVE_BATCH);
    ASSERT_EQ(WaitForSingleObject(m_core.GetUdpPort().GetEvent(), 5000), WAIT_OBJECT_0);
    m_core.OnUdpEvent();
    EXPECT_FALSE(m_core.IsShedding()) << "a burst is served whole";
    // The time passes between the first and second batch, so the second is the first one to find
    // the server behind for long enough.
    BCClock::Advance(BC_SHED_AFTER_MS);
    m_core.OnUdpEvent();
    EXPECT_TRUE(m_core.IsShedding());
    m_core.OnUdpEvent();
    EXPECT_FALSE(m_core.IsBehind());
    EXPECT_EQ(Commands(Received(Client(A))), Codes{}) << "no acknowledgement: A sends it again";
    EXPECT_EQ(User(B)->session->GetOverflowCount(), parked);
    // Only the message is counted, although pings were served in the same batch.
    EXPECT_EQ(m_core.GetShedCount(), 1u);

    // The resend, once the server has caught up, is taken on, not taken
    // for a repeat.
    Deliver(Client(A), 270, late, A, MessageBody(B, 1, "late"));
    EXPECT_EQ(Commands(Received(Client(A))), (Codes{10}));
    // The resend has the number of the message that was shed. Had shedding noted that number as
    // seen, A would get the same acknowledgement but nothing would be added for B, so the count is
    // what tells the two apart.
    EXPECT_EQ(User(B)->session->GetOverflowCount(), parked + 1);
}

TEST_P(MessageFlow, MessagesFromThePipeGoInOneDatagramUpTo470BytesAndInPartsBeyond)
{
    SignInOnline(B, "pwb");
    // The lengths lie on both sides of each limit. A part holds 470 bytes and the first one loses
    // 8 to the head, leaving 462. So 471 leaves 9 for the second part, 932 fills it exactly with
    // 470, and 933 needs a third part for one byte.
    const struct {
        size_t length;
        size_t parts;     // 0: one 260
        size_t lastChunk; // the first part's text is 462 bytes behind the head
    } cases[] = {{1, 0, 0}, {470, 0, 0}, {471, 2, 9}, {932, 2, 470}, {933, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = Text(c.length);
        SourceBuffer source;
        PutSource(source, B, 9, text);
        ASSERT_EQ(m_dispatcher.DeliverMessage(source, 1), 1);
        std::vector<BCTestDatagram> got = Received(Client(B));
        BCTestDatagram message;
        if (c.parts == 0) {
            ASSERT_EQ(Commands(got), (Codes{260}));
            EXPECT_EQ(got[0].second, 0);
            message = got[0];
        } else {
            ASSERT_EQ(got.size(), c.parts);
            // Each part's body starts with 2 bytes of its own before the chunk.
            EXPECT_EQ(got.back().body.size(), 2 + c.lastChunk);
            for (const BCTestDatagram& d : got)
                EXPECT_EQ(d.second, got[0].second);
            ASSERT_TRUE(JoinMultipart(got, &message));
            EXPECT_EQ(message.command, 260);
            EXPECT_EQ(message.sequence, got[0].sequence);
        }
        Body b(message);
        EXPECT_EQ(b.U32(), 1u);
        EXPECT_EQ(b.U16(), 9);
        EXPECT_EQ(b.String() + '\0', text);
    }

    // Off line: stored as many rows as it needs, fetched whole.
    const std::string text = Text(471, 'q');
    SourceBuffer source;
    PutSource(source, C, 9, text);
    // The return value of 1 comes before the rows exist, so the table has to be waited for before
    // C signs in and fetches.
    ASSERT_EQ(m_dispatcher.DeliverMessage(source, 1), 1);
    ASSERT_TRUE(ServeUntilStored(C, 2));
    SignInOnline(C, "pwc");
    Deliver(Client(C), 1100, ++m_sequence, C);
    ServeReplies();
    std::vector<BCTestDatagram> got = Received(Client(C));
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(Only(got, 870), &joined));
    EXPECT_EQ(joined.command, 220);
    Body b(joined);
    EXPECT_EQ(b.U32(), 1u);
    b.U32();
    EXPECT_EQ(b.U16(), 9);
    EXPECT_EQ(b.String() + '\0', text);

    // A length beyond what came is refused.
    source.Reset();
    // B is on line, so only the length can be the reason for the refusal: 40 is claimed and 6
    // bytes follow.
    source.PutU32(B);
    source.PutU16(9);
    source.PutU16(40);
    source.PutBytes("short", 6);
    source.Rewind();
    EXPECT_EQ(m_dispatcher.DeliverMessage(source, 1), 0);
    EXPECT_TRUE(Received(Client(B)).empty());
}

TEST_P(MessageFlow, LongMessagesBeyondWhatMayWaitForOneRecipientAreAnsweredBusy)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    const std::string text = Text(600, 'w');
    // One goes at once, a bounded number wait, the next sender hears busy.
    for (size_t i = 0; i <= BC_MAX_HELD_PER_RECIPIENT; ++i)
        DeliverInParts(A, 270, uint16_t(20 + i), MessageBody(B, 1, text.substr(0, text.size() - 1)));
    EXPECT_EQ(Only(Received(Client(A)), 30).size(), 0u);
    EXPECT_EQ(m_dispatcher.HasHeldForwards(), true);
    DeliverInParts(A, 270, 99, MessageBody(B, 1, text.substr(0, text.size() - 1)));
    std::vector<BCTestDatagram> got = Received(Client(A));
    // The text of 600 bytes takes two parts, each acknowledged as it arrives; the busy answer can
    // only follow once the message is complete.
    EXPECT_EQ(Commands(got), (Codes{10, 10, 30}));
    EXPECT_EQ(Only(Received(Client(B)), 870).size(), 2u) << "only the first went";
}

TEST_P(MessageFlow, AMultiPartMessageIsForwardedAndTheNextToTheSameRecipientWaitsItsTurn)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    SignInOnline(C, "pwc");
    const std::string first = Text(900, 'f'), second = Text(600, 's'), third = Text(500, 't');
    DeliverInParts(A, 270, 7, MessageBody(B, 1, first.substr(0, first.size() - 1)));
    Received(Client(A));
    std::vector<BCTestDatagram> got = Received(Client(B));
    ASSERT_EQ(Commands(got), (Codes{870, 870}));
    for (const BCTestDatagram& d : got) {
        // A forwarded message keeps the number that its sender gave it, here 7.
        EXPECT_EQ(d.second, 7);
        EXPECT_EQ(d.uin, B);
    }
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(got, &joined));
    EXPECT_EQ(joined.command, 260);
    EXPECT_EQ(joined.uin, B);
    EXPECT_EQ(joined.sequence, got[0].sequence);
    Body b(joined);
    EXPECT_EQ(b.U32(), A);
    EXPECT_EQ(b.U16(), 1);
    EXPECT_EQ(b.String() + '\0', first);

    // The next long one to B waits; C's messages do not.
    DeliverInParts(A, 1110, 8, MessageBody(B, 1, second.substr(0, second.size() - 1)));
    Deliver(Client(A), 270, ++m_sequence, A, MessageBody(C, 1, "short one"));
    DeliverInParts(A, 270, 9, MessageBody(C, 1, third.substr(0, third.size() - 1)));
    EXPECT_TRUE(Received(Client(B)).empty());
    EXPECT_EQ(Commands(Received(Client(C))), (Codes{260, 870, 870}));
    // A recipient's turn comes 5 seconds after the last one: after 4 the message still waits, and
    // one second more releases it.
    Tick(4);
    EXPECT_TRUE(Received(Client(B)).empty());
    Tick(1);
    got = Received(Client(B));
    ASSERT_EQ(Commands(got), (Codes{870, 870}));
    EXPECT_EQ(got[0].second, 8);
    ASSERT_TRUE(JoinMultipart(got, &joined));
    EXPECT_EQ(Body(joined).U32(), A);

    // One held when B goes off line is stored for him.
    DeliverInParts(A, 270, 10, MessageBody(B, 1, third.substr(0, third.size() - 1)));
    EXPECT_TRUE(m_dispatcher.HasHeldForwards());
    EXPECT_TRUE(Received(Client(B)).empty());
    const long before = StoredRows(B);
    m_core.TakeUserOffline(User(B), 1);
    EXPECT_FALSE(m_dispatcher.HasHeldForwards());
    EXPECT_TRUE(ServeUntilStored(B, before + 2 + 2 + 2)) << "the two unacknowledged chains and the held one";
}

TEST_P(MessageFlow, MalformedMessagesAreRefusedWithoutReadingPastTheData)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    // The lengths claim 200 bytes where one follows, set the top bit of the 16-bit field, or are
    // missing altogether. The 1560 comes from A, who may broadcast, so it is turned down for its
    // length and not for his rights.
    const struct {
        uint16_t command;
        BCTestBody body;
    } cases[] = {
        {270, BCTestBody().U32(B).U16(1).U16(200).U8('x')},
        {270, BCTestBody().U32(B).U16(1).U16(0x8001)},
        {270, BCTestBody().U32(B).U16(1)},
        {1560, BCTestBody().U32(0).U16(20).U16(300).U8('x')},
    };
    for (const auto& c : cases) {
        Deliver(Client(A), c.command, ++m_sequence, A, c.body);
        EXPECT_EQ(Commands(Received(Client(A))), (Codes{10}));
    }
    // Had the malformed 1560 been queued, this pass would send it to B, and the check that he
    // received nothing would fail.
    Tick(10);
    // In parts: the length says more than all the parts hold.
    DeliverInParts(A, 270, 5, BCTestBody().U32(B).U16(1).U16(2000).Bytes(std::vector<uint8_t>(600, 'y')));
    EXPECT_TRUE(Received(Client(B)).empty());
    EXPECT_EQ(StoredRows(B), 0);
    EXPECT_EQ(m_dispatcher.GetQueuedBroadcasts(), 0);
}

TEST_P(MessageFlow, AMessageToAUserStillSigningInIsStoredWhenHisSignInIsRefused)
{
    SignInOnline(A, "pwa");
    Deliver(Client(B), 1000, ++m_sequence, B, HelloBody("wrong"));
    // The replies have not been served yet, so the verdict on the wrong password is still
    // outstanding and the message meets a user in the middle of his check.
    ASSERT_EQ(User(B)->state, BC_USER_CHECKING);
    Deliver(Client(A), 270, ++m_sequence, A, MessageBody(B, 1, "are you there"));
    EXPECT_EQ(Commands(Received(Client(B))), (Codes{10, 260}));
    ServeReplies();
    EXPECT_EQ(Commands(Received(Client(B))), (Codes{100}));
    EXPECT_EQ(User(B)->state, BC_USER_IDLE);
    ASSERT_TRUE(ServeUntilStored(B, 1));
    EXPECT_EQ(Number("select fromuin from kivmsgs_tb where touin = 3002"), long(A));
    EXPECT_EQ(m_core.GetResendQueue().GetCount(), 2) << "A's own 90 and 540 only";
    SignInOnline(B, "pwb");
    Deliver(Client(B), 1100, ++m_sequence, B);
    ServeReplies();
    std::vector<BCTestDatagram> got = Received(Client(B));
    ASSERT_EQ(Commands(got), (Codes{10, 220, 230}));
    Body b(got[1]);
    EXPECT_EQ(b.U32(), A);
    b.U32();
    b.U16();
    EXPECT_EQ(b.String(), "are you there");
}

TEST_P(MessageFlow, UnacknowledgedMessagesOfAUserGoingOffLineAreStoredOnce)
{
    SignInOnline(B, "pwb");
    // Twenty messages: fifteen fill the window with the sign-in's two, the
    // rest wait in the overflow queue; one long one in parts among them.
    for (int i = 0; i < 20; ++i) {
        SourceBuffer source;
        // Every message but the fourth has its own length from 10 to 29 bytes and fits one
        // datagram; the fourth, with 700, needs two parts.
        PutSource(source, B, 1, i == 3 ? Text(700) : Text(10 + size_t(i)));
        ASSERT_EQ(m_dispatcher.DeliverMessage(source, 1), 1);
    }
    BCSession* s = User(B)->session;
    EXPECT_GT(s->GetOverflowCount(), 0);
    Received(Client(B));
    m_core.TakeUserOffline(User(B), 1);
    EXPECT_EQ(m_core.GetResendQueue().GetCount(), 0);
    // Nineteen single rows and the long one's two parts, each once.
    ASSERT_TRUE(ServeUntilStored(B, 21));
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb where touin = 3002 and fromuin = 1"), 21);
    // message_size holds the number of rows that a message takes, repeated on each of them, so the
    // long message alone gives two rows with a 2.
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb where touin = 3002 and message_size = 2"), 2);
}

TEST_P(MessageFlow, WhatTheDatabaseCannotTakeIsAnsweredBusyOrKeptUntilItCan)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    m_dispatcher.Attach(&m_core, nullptr); // every post is refused
    Deliver(Client(A), 270, ++m_sequence, A, MessageBody(C, 1, "nobody takes this"));
    EXPECT_EQ(Commands(Received(Client(A))), (Codes{10, 30}));
    DeliverInParts(A, 270, 4, MessageBody(C, 1, std::string(700, 'p')));
    EXPECT_EQ(Commands(Received(Client(A))), (Codes{10, 10, 30}));
    SourceBuffer source;
    PutSource(source, C, 9, Text(20));
    EXPECT_EQ(m_dispatcher.DeliverMessage(source, 1), 0) << "not stored: not reported as sent";
    // One of each kind is left unacknowledged: 20 bytes go as a single 260, 700 as a chain of two
    // 870.
    for (size_t n : {20, 700}) {
        PutSource(source, B, 9, Text(n));
        ASSERT_EQ(m_dispatcher.DeliverMessage(source, 1), 1);
    }
    EXPECT_EQ(Commands(Received(Client(B))), (Codes{260, 870, 870}));
    const int before = m_core.GetResendQueue().GetCount();
    m_core.TakeUserOffline(User(B), 1);
    // The chain counts as one entry however many parts it has, hence 4 and not 5.
    EXPECT_EQ(m_core.GetResendQueue().GetCount(), before - 4) << "B's 90, 540, 260 and 870 chain";
    // B acknowledged none of them, but the senders had their answers: they
    // wait for the database instead of being lost, and go in at the pass.
    m_main.RunOnce(100);
    EXPECT_EQ(StoredRows(B), 0);
    // With the pool back, a pass is still needed to hand over what was kept; no time has to go by
    // for it.
    m_dispatcher.Attach(&m_core, m_pool);
    Tick(0);
    ASSERT_TRUE(ServeUntilStored(B, 3)) << "the short one and the long one's two parts";
    EXPECT_EQ(StoredRows(C), 0) << "what was answered busy stays the sender's";
    EXPECT_EQ(m_dispatcher.SaveKeptMessages(), 0u);
}

TEST_P(MessageFlow, RelaysReachSignedInTargetsAndAnOffLineTargetIsReported)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    // The two commands differ only for a target who is off line: 350 brings the sender a 120 and
    // 360 brings him nothing beyond the acknowledgement.
    const struct {
        uint16_t command;
        uint32_t target;
        Codes toTarget;
        Codes toSender;
    } cases[] = {
        {350, B, {350}, {10}},
        {360, B, {360}, {10}},
        {350, C, {}, {10, 120}},
        {360, C, {}, {10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " to " + std::to_string(c.target));
        Deliver(Client(A), c.command, ++m_sequence, A, BCTestBody().U32(c.target).U32(0x1234));
        std::vector<BCTestDatagram> sender = Received(Client(A));
        EXPECT_EQ(Commands(sender), c.toSender);
        // B's socket is read in the cases aimed at C as well, where it must stay empty.
        std::vector<BCTestDatagram> target = Received(Client(B));
        EXPECT_EQ(Commands(target), c.toTarget);
        if (!target.empty()) {
            Body b(target[0]);
            EXPECT_EQ(b.U32(), A);
            EXPECT_EQ(b.U32(), 0x1234u);
        }
        if (sender.size() == 2) {
            EXPECT_EQ(sender[1].body, BCTestBody().U32(C).Get());
        }
    }
}

TEST_P(MessageFlow, UserBroadcastsReachTheOnLineUsersOfTheirDepartmentButNeverTheSender)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    SignInOnline(C, "pwc");
    ASSERT_EQ(Commands(SignIn(Client(D), D, "pwd")), (Codes{10, 90})); // signed in, not on line
    // Department 0 stands for all of them, 9 has nobody in it, and B is refused whatever he asks
    // for.
    const struct {
        uint32_t sender;
        uint32_t department;
        std::vector<uint32_t> reached;
    } cases[] = {
        {A, 0, {B, C}}, {A, 3, {B}}, {A, 5, {C}}, {A, 9, {}}, {B, 0, {}}, // may not broadcast
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sender) + " to " + std::to_string(c.department));
        // The hex escape ends at the h, which is no hex digit. A following letter from a to f
        // would be swallowed by it, and the literal would have to be split.
        Deliver(Client(c.sender), 1560, ++m_sequence, c.sender,
                BCTestBody().U32(c.department).U16(20).String("all\xFEhands"));
        // Takes the sender's acknowledgement off his socket before the pass, because the loop
        // below expects him to receive nothing at all.
        Received(Client(c.sender));
        Tick(10);
        for (uint32_t uin : {A, B, C, D}) {
            std::vector<BCTestDatagram> got = Received(Client(uin));
            const bool reached = std::find(c.reached.begin(), c.reached.end(), uin) != c.reached.end();
            ASSERT_EQ(Commands(got), reached ? Codes{930} : Codes{}) << uin;
            if (reached) {
                EXPECT_EQ(got[0].second, 0);
                Body b(got[0]);
                EXPECT_EQ(b.U32(), A);
                EXPECT_EQ(b.U16(), 20);
                EXPECT_EQ(b.String(), "all\xFEhands");
            }
        }
        Tick(10); // the served entry goes
        EXPECT_EQ(m_dispatcher.GetQueuedBroadcasts(), 0);
    }

    // In parts: 870 copies with inner 930; refused from B.
    const std::string text = Text(800, 'b');
    // B's attempt comes first and its copies would pile up with A's. A receiving nothing and C
    // receiving just two parts show that only A's was sent.
    for (uint32_t sender : {B, A}) {
        DeliverInParts(sender, 1560, 11, BCTestBody().U32(0).U16(20).String(text.substr(0, text.size() - 1)));
        Received(Client(sender));
        Tick(10);
    }
    EXPECT_TRUE(Received(Client(A)).empty());
    std::vector<BCTestDatagram> got = Received(Client(B));
    ASSERT_EQ(Commands(got), (Codes{870, 870}));
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(got, &joined));
    EXPECT_EQ(joined.command, 930);
    EXPECT_EQ(joined.uin, B);
    Body b(joined);
    EXPECT_EQ(b.U32(), A) << "the department's field carries the sender";
    EXPECT_EQ(Commands(Received(Client(C))), (Codes{870, 870}));
}

TEST_P(MessageFlow, TheQueueServesOneBroadcastAtATimeWithinItsBudget)
{
    BCTestClient& many = Client(9999);
    for (uint32_t uin = 5001; uin <= 5060; ++uin)
        AddOnline(uin, 3, many);
    SourceBuffer source;
    const std::string text = Text(50);
    // The pipe's broadcast has the type before the department, the reverse of a message head. The
    // result is the number of targets found when it is queued.
    auto queue = [&](uint32_t department, const std::string& t) {
        source.Reset();
        source.PutU16(20);
        source.PutU32(department);
        source.PutU16(uint16_t(t.size()));
        source.PutBytes(t.data(), uint32_t(t.size()));
        source.Rewind();
        return m_dispatcher.BroadcastPipeMessage(source, 1);
    };
    ASSERT_EQ(queue(3, text), 60);
    ASSERT_EQ(queue(0, Text(600)), 60);
    EXPECT_EQ(queue(7, text), 0) << "nobody there: nothing queued";
    EXPECT_EQ(m_dispatcher.GetQueuedBroadcasts(), 2);

    // Each target costs 1 and its packets: 50 single copies in a tick.
    Tick(10);
    std::vector<BCTestDatagram> got = many.Collect(300);
    // The parentheses matter: they make 50 elements of 930, while braces would make the two
    // elements 50 and 930.
    EXPECT_EQ(Commands(got), Codes(50, 930));
    EXPECT_EQ(got[0].uin, 5060u) << "served from the end of the list";
    Tick(10);
    EXPECT_EQ(Commands(many.Collect(300)), Codes(10, 930)) << "the second waits for the first";
    // Two parts each: 100 - 3k goes below 0 at the 34th target.
    Tick(10);
    got = many.Collect(300);
    ASSERT_EQ(got.size(), 68u);
    EXPECT_EQ(Only(got, 870).size(), 68u);
    EXPECT_EQ(got.front().second, 1) << "the broadcast counter starts at 1";
    // Each target's chain takes the next number, so 34 targets served in one pass use 1 to 34.
    EXPECT_EQ(got.back().second, 34);
    Tick(10);
    // The 26 targets left over from 60 get two parts each.
    EXPECT_EQ(many.Collect(300).size(), 52u);
    EXPECT_EQ(m_dispatcher.GetQueuedBroadcasts(), 0);
}

TEST_P(MessageFlow, AnAnnouncedServerMessageIsFetchedByTheCategorysOnLineUsers)
{
    SignInOnline(B, "pwb");
    SignInOnline(C, "pwc");
    const uint32_t now = ServerNow();
    // The announcement passes on only the date, type and category, so the text that B receives
    // must have been read from this row, which therefore has to be there first.
    Sql("insert into kivservermsg_tb (fromuin, message_date, message_cat, message_size, message_part, "
        "message_type, message_body) values (1, "
        + std::to_string(now) + ", 3, 1, 0, 20, 'news')");
    m_dispatcher.AnnounceServerMessage(now, 20, 3);
    ServeReplies();
    std::vector<BCTestDatagram> got = Received(Client(B));
    ASSERT_EQ(Commands(got), (Codes{910, 920}));
    Body b(got[0]);
    EXPECT_EQ(b.U32(), 1u);
    EXPECT_EQ(b.U32(), now);
    b.U16();
    EXPECT_EQ(b.String(), "news");
    EXPECT_TRUE(Received(Client(C)).empty());
}

TEST_P(MessageFlow, AServerMessageInPartsFromAUserWhoMayBroadcastReachesHisCategory)
{
    SignInOnline(A, "pwa");
    SignInOnline(B, "pwb");
    SignInOnline(C, "pwc");
    m_pool->GetMember(0)->GetThread()->SetAnnounceDelay(0);
    const std::string text = Text(700, 'n');
    // In a 1550 the first field is the category, not a recipient.
    const BCTestBody body = MessageBody(3, 20, text.substr(0, text.size() - 1));
    DeliverInParts(B, 1550, 12, body); // B may not broadcast
    m_main.RunOnce(100);
    EXPECT_EQ(Number("select count(*) from kivservermsg_tb"), 0);

    DeliverInParts(A, 1550, 13, body);
    std::vector<BCTestDatagram> got;
    // The parts must be stored, announced and fetched before B hears anything, so his socket is
    // polled until the closing 920 shows that all has come.
    for (int i = 0; i < 50 && Only(got, 920).empty(); ++i) {
        m_main.RunOnce(200);
        BCTestDatagram d;
        while (Client(B).Receive(&d, 20))
            got.push_back(d);
    }
    EXPECT_EQ(Number("select count(*) from kivservermsg_tb where fromuin = 3001 and message_cat = 3"), 2);
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(Only(got, 870), &joined));
    EXPECT_EQ(joined.command, 910);
    Body b(joined);
    EXPECT_EQ(b.U32(), A);
    b.U32();
    EXPECT_EQ(b.U16(), 20);
    EXPECT_EQ(b.String() + '\0', text);
    EXPECT_TRUE(Only(Received(Client(C)), 870).empty()) << "another department";
}

// The ForwardPacing tests below are plain TESTs on the pacing object alone, with no fixture,
// server or database.
KIV_DATABASE_SUITE(MessageFlow);

TEST(ForwardPacing, EachRecipientGetsOneHeldForwardPerTurnInArrivalOrder)
{
    BCForwardPacing pacing;
    BCServerPacket* held[3] = {AllocPacket(), AllocPacket(), AllocPacket()};
    pacing.Forwarded(B, 100);
    pacing.Forwarded(C, 100);
    EXPECT_TRUE(pacing.MustWait(B, 104));
    EXPECT_FALSE(pacing.MustWait(B, 105));
    EXPECT_FALSE(pacing.MustWait(D, 100)) << "never paced";
    ASSERT_EQ(pacing.Hold(B, A, held[0]), 1);
    ASSERT_EQ(pacing.Hold(B, C, held[1]), 1);
    ASSERT_EQ(pacing.Hold(C, A, held[2]), 1);
    // The turn itself came long ago, at 105, but a newcomer let through now would overtake the two
    // that are held.
    EXPECT_TRUE(pacing.MustWait(B, 200)) << "behind the ones waiting";
    EXPECT_TRUE(pacing.TakeDue(104).empty());
    // A pass yields at most one chain for each recipient, so B's second stays behind. The chains
    // taken out belong to the caller again, which is why the test deletes them itself.
    auto due = pacing.TakeDue(105);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].second.chain, held[0]);
    EXPECT_EQ(due[1].second.chain, held[2]);
    EXPECT_TRUE(pacing.TakeDue(109).empty()) << "B's next turn is 5 s after the last";
    due = pacing.TakeDue(110);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].first, B);
    EXPECT_EQ(due[0].second.sender, C);
    EXPECT_FALSE(pacing.HasHeld());
    // Called for its clearing up: B's last turn was at 110, so from 115 on nothing about him needs
    // to be remembered.
    pacing.TakeDue(115);
    EXPECT_EQ(pacing.GetRecipientCount(), 0) << "run-out recipients are forgotten";
    for (BCServerPacket* p : held)
        delete p;

    // What still waits for a recipient going off line comes out whole.
    pacing.Forwarded(B, 100);
    ASSERT_EQ(pacing.Hold(B, A, AllocPacket()), 1);
    ASSERT_EQ(pacing.Hold(B, C, AllocPacket()), 1);
    std::deque<BCHeldForward> all = pacing.TakeAll(B);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].sender, C);
    EXPECT_FALSE(pacing.HasHeld());
    for (BCHeldForward& h : all)
        FreePacketChain(h.chain);
}

TEST(ForwardPacing, SendersTakeTurnsAndTheWaitingRoomIsBounded)
{
    BCForwardPacing pacing;
    pacing.Forwarded(B, 100);
    // A floods first; C and D, coming later, go between A's.
    for (uint32_t sender : {A, A, A, C, D})
        ASSERT_EQ(pacing.Hold(B, sender, AllocPacket()), 1);
    std::vector<uint32_t> order;
    // Five chains at one every 5 seconds need the turns 105, 110, 115, 120 and 125. C and D each
    // get theirs before A's second, and A's remaining two close the list.
    for (uint32_t at = 105; at <= 125; at += 5)
        for (auto& due : pacing.TakeDue(at)) {
            order.push_back(due.second.sender);
            FreePacketChain(due.second.chain);
        }
    EXPECT_EQ(order, (std::vector<uint32_t>{A, C, D, A, A}));

    // One recipient holds a bounded number; beyond it the caller keeps the
    // chain (and answers busy). The whole room is bounded too.
    pacing.Forwarded(B, 200);
    for (size_t i = 0; i < BC_MAX_HELD_PER_RECIPIENT; ++i)
        ASSERT_EQ(pacing.Hold(B, A, AllocPacket()), 1);
    BCServerPacket* refused = AllocPacket();
    // On a 0 the chain still belongs to the caller, so the same packet can be offered again below
    // and is deleted at the end.
    EXPECT_EQ(pacing.Hold(B, C, refused), 0);
    uint32_t recipient = 10000;
    while (pacing.GetHeldCount() < BC_MAX_HELD_FORWARDS) {
        pacing.Forwarded(recipient, 200);
        // The total is tested here too, since it may be reached in the middle of a recipient's
        // share, and one more Hold() would then be refused and fail the test.
        for (size_t i = 0; i < BC_MAX_HELD_PER_RECIPIENT && pacing.GetHeldCount() < BC_MAX_HELD_FORWARDS; ++i)
            ASSERT_EQ(pacing.Hold(recipient, A, AllocPacket()), 1);
        ++recipient;
    }
    // This recipient has nothing waiting, so only the limit on the whole room can turn the chain
    // away.
    EXPECT_EQ(pacing.Hold(recipient + 1, A, refused), 0);
    delete refused;
}
