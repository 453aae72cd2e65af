// The session's reliable delivery against a scripted server: requests cut,
// numbered, resent and given up; answers acknowledged, ordered and joined;
// the login answer's timing; closing and the log-off.
#include "SessionTestLink.h"
#include <gtest/gtest.h>

namespace {

using Codes = std::vector<uint16_t>;

// Lays the four timing values at offset 22 as 16-bit little-endian numbers, so the body is 30
// bytes long. A negative value keeps its low 16 bits: -1 is written as FF FF.
Bytes LoginAnswer(int a, int b, int c, int d)
{
    Bytes body(22, 0);
    for (int v : {a, b, c, d}) {
        body.push_back(uint8_t(v));
        body.push_back(uint8_t(v >> 8));
    }
    return body;
}

// The length in front is 16 bits, low byte first, and counts the closing NUL. "B_MESSAGE_ACK" has
// 13 characters and so becomes 14, 0, the text and a 0.
Bytes String(const std::string& text)
{
    Bytes b = {uint8_t(text.size() + 1), uint8_t((text.size() + 1) >> 8)};
    for (char ch : text)
        b.push_back(uint8_t(ch));
    b.push_back(0);
    return b;
}

class SessionCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is frozen before the core connects, so that the tests move time only by
        // AdvanceSessionClock.
        FreezeSessionClock(1000000);
        m_core.OnConnected(1, 0x0100007F);
        m_link.ClearReports();
    }
    void TearDown() override
    {
        m_link.ClearReports();
        ReleaseSessionClock();
    }

    // Builds a request on the heap whose body bytes count up from 0 and wrap after 255. The tests
    // hand it to Send and don't delete it themselves; on an acknowledged request the same pointer
    // comes back in the report.
    BCProtocolPacket* Request(uint16_t command, int bodyLength = 4)
    {
        auto* p = new BCProtocolPacket(command, 0);
        for (int i = 0; i < bodyLength; ++i)
            p->WriteByte(uint8_t(i));
        p->m_uin = 2001;
        return p;
    }
    // Brings the core to the logged-in state: the login is sent, acked under its own sequence and
    // answered by a packet numbered 0. That answer leaves the in-order queue's last sequence at 0,
    // which is why the tests number the server's next packet 1. The arguments are the keep-alive
    // time, the timer tick and the resend delay in seconds, then the number of resends. Reports
    // and sent datagrams are cleared at the end, so a test sees only what it causes itself.
    void SignIn(int a = 45, int b = 5, int c = 10, int d = 5)
    {
        m_core.SetUin(2001);
        m_core.Send(Request(BC_CMD_LOGIN));
        // The ack must carry the login's own sequence, otherwise the login would stay in the ack
        // queue and be resent in the middle of a test.
        m_core.Receive(ServerPacket(BC_CMD_ACK, m_link.sent.back().Sequence()), true);
        m_core.Receive(ServerPacket(BC_CMD_LOGIN_ANSWER, 0, LoginAnswer(a, b, c, d)), true);
        m_link.Pump(m_core);
        m_link.ClearReports();
        m_link.ClearSent();
    }
    // Sequences of the packets reported as received, in order.
    std::vector<uint16_t> Delivered()
    {
        std::vector<uint16_t> s;
        for (const SessionMessage& m : m_link.reports)
            if (m.code == B_SESS_PACKET)
                s.push_back(m.Packet()->m_sequence);
        return s;
    }
    // The clock moves before the timer runs, so the core measures waiting times that include this
    // step, and Pump then handles what the timer left posted. OnTimer runs once however many
    // seconds pass, so only steps of 5 match the tick that SignIn sets by default.
    void Tick(int seconds)
    {
        AdvanceSessionClock(seconds);
        m_core.OnTimer();
        m_link.Pump(m_core);
    }

    // The link must stand before the core: members are built in the order of declaration, and the
    // core is given the link in its constructor.
    SessionTestLink m_link;
    BCSessionCore m_core{m_link};
};

} // namespace

// A body of up to 470 bytes goes out as one datagram behind a 16-byte header. A longer one is cut
// every 470 bytes; each part then has the 16-byte header and an index and count byte, and part 0
// also holds the request's own 16-byte header. For 1000 bytes that gives 504, 488 and 78 bytes,
// carrying 470, 470 and 60 of the body. The registration goes out at once, with no login before
// it.
TEST_F(SessionCore, LongRequestsAreCutIntoPartsOf470)
{
    const struct {
        int length;
        std::vector<size_t> parts; // datagram lengths
    } cases[] = {
        {470, {16 + 470}},
        {471, {16 + 2 + 16 + 470, 16 + 2 + 1}},
        {940, {16 + 2 + 16 + 470, 16 + 2 + 470}},
        {1000, {16 + 2 + 16 + 470, 16 + 2 + 470, 16 + 2 + 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        m_link.ClearSent();
        BCProtocolPacket* p = Request(BC_CMD_REGISTRATION, c.length);
        m_core.Send(p);
        ASSERT_EQ(m_link.sent.size(), c.parts.size());
        uint16_t first = m_link.sent[0].Sequence();
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const SentDatagram& d = m_link.sent[i];
            EXPECT_EQ(d.bytes.size(), c.parts[i]);
            EXPECT_EQ(d.Sequence(), first + i) << "each part numbered in turn";
            if (c.parts.size() > 1) {
                EXPECT_EQ(d.Command(), BC_CMD_MULTIPART_REQUEST);
                EXPECT_EQ(d.bytes[16], i);
                EXPECT_EQ(d.bytes[17], c.parts.size());
            }
        }
        if (c.parts.size() > 1) {
            // The own header of the request starts at byte 18, after the datagram header and the
            // two part bytes. Its command is therefore at 20 and its sequence at 22. Only the low
            // bytes are compared, which is enough while the sequences stay under 256.
            EXPECT_EQ(m_link.sent[0].bytes[20], BC_CMD_REGISTRATION & 0xFF) << "part 0 carries the own header";
            EXPECT_EQ(m_link.sent[0].bytes[22], first) << "with part 0's sequence";
        }
        // Acked part by part, last first: reported once, when none is left.
        for (size_t i = c.parts.size(); i-- > 0;) {
            // Checked before each ack, the last one included, so a report after only some of the
            // parts would fail here.
            EXPECT_TRUE(m_link.reports.empty());
            m_core.Receive(ServerPacket(BC_CMD_ACK, m_link.sent[i].Sequence()), true);
        }
        ASSERT_EQ(m_link.ReportCodes(), (std::vector<WPARAM>{B_SESS_REQUEST_ACKED}));
        // The report hands back the request that was passed to Send, not one of its parts, and its
        // list of parts is gone by then.
        EXPECT_EQ(m_link.reports[0].Packet(), p);
        EXPECT_EQ(p->GetParts(), nullptr);
        m_link.ClearReports();
    }
    EXPECT_EQ(m_core.GetAckQueue().GetCount(), 0);
}

// The timer period is B in milliseconds and the keep-alive comes every A / B ticks, but at least
// every tick: 60 / 10 gives 6, while 5 / 10 gives 1 instead of 0. A value of zero or below is
// replaced by its default out of 45, 5, 10 and 5. The -1 travels as FF FF and must be read as a
// signed number to be caught.
TEST_F(SessionCore, TheLoginAnswerSetsTheTickAndTheKeepAlivePeriod)
{
    const struct {
        int a, b, c, d;
        UINT period;
        int ticks;
        int expectA, expectB, expectC, expectD;
    } cases[] = {
        {45, 5, 10, 5, 5000, 9, 45, 5, 10, 5},  {60, 10, 20, 3, 10000, 6, 60, 10, 20, 3},
        {5, 10, 10, 5, 5000, 1, 5, 10, 10, 5},  {0, 5, 10, 5, 5000, 9, 45, 5, 10, 5},
        {45, -1, 10, 5, 5000, 9, 45, 5, 10, 5}, {45, 5, 0, 5, 5000, 9, 45, 5, 10, 5},
        {45, 5, 10, 0, 5000, 9, 45, 5, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        // Each case has its own link and core, so a period or tick count left by the case before
        // can't pass for the right one.
        SessionTestLink link;
        BCSessionCore core(link);
        core.OnConnected(1, 0);
        core.Receive(ServerPacket(BC_CMD_LOGIN_ANSWER, 0, LoginAnswer(c.a, c.b, c.c, c.d)), true);
        EXPECT_EQ(link.timerPeriod, c.period);
        EXPECT_EQ(core.GetKeepAliveTicks(), c.ticks);
        int a, b, cc, d;
        core.GetTiming(&a, &b, &cc, &d);
        EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{c.expectA, c.expectB, c.expectC, c.expectD}));
        EXPECT_TRUE(core.IsLoggedIn());
    }
    SessionTestLink link;
    BCSessionCore core(link);
    core.OnConnected(1, 0);
    // 28 bytes end after the third value, two short of the full 30.
    core.Receive(ServerPacket(BC_CMD_LOGIN_ANSWER, 0, Bytes(28, 0)), true);
    EXPECT_EQ(core.GetKeepAliveTicks(), 9) << "a short answer keeps the defaults";
}

// Packet 3 arrives early and is held until 2 has come, so the reports read 1, 2, 3. The second 2
// is not reported, yet it is acked like the first, since the server resends what it believes lost.
// An ack carries the sequence of the packet it answers and is a bare 16-byte header.
TEST_F(SessionCore, PacketsAreDeliveredInOrderAndCopiesAckedAgain)
{
    SignIn();
    for (uint16_t s : {1, 3, 2, 2})
        m_core.Receive(ServerPacket(110, s), true);
    EXPECT_EQ(Delivered(), (std::vector<uint16_t>{1, 2, 3}));
    ASSERT_EQ(m_link.SentCommands(), (Codes{10, 10, 10, 10}));
    std::vector<uint16_t> acked;
    for (const SentDatagram& d : m_link.sent) {
        acked.push_back(d.Sequence());
        EXPECT_EQ(d.Uin(), 2001u);
        EXPECT_EQ(d.bytes.size(), 16u);
    }
    EXPECT_EQ(acked, (std::vector<uint16_t>{1, 3, 2, 2}));
}

// The packet is still acked, but it is not reported as a packet. The session reports
// B_SESS_OUT_OF_RANGE instead and logs off with reason 2, which also ends the logged-in state.
TEST_F(SessionCore, Sequence65535EndsTheSession)
{
    SignIn();
    m_core.Receive(ServerPacket(110, 65535), true);
    EXPECT_EQ(m_link.ReportCodes(), (std::vector<WPARAM>{B_SESS_OUT_OF_RANGE}));
    ASSERT_EQ(m_link.SentCommands(), (Codes{10, BC_CMD_LOGOFF}));
    // The body of a log-off is the reason's name as a string, followed by its number in 16 bits.
    EXPECT_EQ(m_link.sent[1].Body(), ([] {
                  Bytes b = String("B_MAX_SERIAL");
                  b.insert(b.end(), {2, 0});
                  return b;
              })());
    EXPECT_FALSE(m_core.IsLoggedIn());
}

// The order expects 1 after SignIn, yet 7 and 9 are reported at once and the last sequence stays
// 0. Since these packets skip the in-order queue, the repeated 9 has to be recognised in another
// way. The three datagrams bring two acks.
TEST_F(SessionCore, RefusalsAndAnswersBypassTheOrder)
{
    SignIn();
    m_core.Receive(ServerPacket(240, 7), true);
    m_core.Receive(ServerPacket(50, 9), true);
    m_core.Receive(ServerPacket(50, 9), true); // resent: acked, not reported again
    EXPECT_EQ(Delivered(), (std::vector<uint16_t>{7, 9}));
    EXPECT_EQ(m_link.SentCommands(), (Codes{10, 10}));
    EXPECT_EQ(m_core.GetInOrderQueue().GetLast(), 0) << "only the 90 went through the order";
}

// Without SignIn the core has a UIN but no login answer. The packet is reported all the same, and
// only the ack is left out.
TEST_F(SessionCore, ABusyBeforeTheLoginAnswerIsNotAcked)
{
    m_core.SetUin(2001);
    m_core.Receive(ServerPacket(BC_CMD_BUSY, 0), true);
    EXPECT_TRUE(m_link.sent.empty());
    EXPECT_EQ(Delivered(), (std::vector<uint16_t>{0}));
}

// Packets numbered 0 and 1 come before the login. Sending the login puts the last sequence back to
// -1, so the answer, numbered 0 again, is the next in order and is not taken for a copy.
TEST_F(SessionCore, ALoginResetsTheOrderSoItsAnswerIsNotOld)
{
    m_core.Receive(ServerPacket(BC_CMD_BUSY, 0), true);
    m_core.Receive(ServerPacket(BC_CMD_BUSY, 1), true);
    m_link.ClearReports();
    m_core.SetUin(2001);
    m_core.Send(Request(BC_CMD_LOGIN));
    EXPECT_EQ(m_core.GetInOrderQueue().GetLast(), -1);
    m_core.Receive(ServerPacket(BC_CMD_LOGIN_ANSWER, 0, LoginAnswer(45, 5, 10, 5)), true);
    EXPECT_EQ(Delivered(), (std::vector<uint16_t>{0}));
    ASSERT_EQ(m_link.reports.size(), 1u);
    EXPECT_EQ(m_link.reports[0].Packet()->m_command, BC_CMD_LOGIN_ANSWER);
    // A resent login resets again.
    m_link.ClearReports();
    // This login was never acked, so after the resend delay of 10 seconds the timer sends it
    // again, and the last sequence goes from 0 back to -1.
    AdvanceSessionClock(10);
    m_core.OnTimer();
    EXPECT_EQ(m_core.GetInOrderQueue().GetLast(), -1);
}

// Requests sent without a connection are kept in the backlog and nothing goes out. After the login
// answer they move to the ack queue in the order they were given. The login is not among the two
// counted there, because SignIn has acked it.
TEST_F(SessionCore, RequestsWaitInTheBacklogUntilTheLoginAnswer)
{
    m_link.connected = false;
    m_core.Send(Request(1110));
    m_core.Send(Request(1120));
    EXPECT_EQ(m_core.GetBacklogCount(), 2);
    EXPECT_TRUE(m_link.sent.empty());
    m_link.connected = true;
    SignIn();
    EXPECT_EQ(m_core.GetBacklogCount(), 0);
    // SignIn cleared what went out; the backlog was posted and sent in order.
    EXPECT_EQ(m_core.GetAckQueue().GetCount(), 2);
    EXPECT_EQ(m_core.GetAckQueue().GetAt(0)->m_command, 1110);
    EXPECT_EQ(m_core.GetAckQueue().GetAt(1)->m_command, 1120);

    // A link that never connects shows the other way out of the backlog: closing with true as the
    // second argument reports the waiting request as failed.
    SessionTestLink link;
    link.connected = false;
    BCSessionCore core(link);
    core.Send(Request(1110));
    core.Close(B_USER_DISCONNECTED, true);
    EXPECT_EQ(link.ReportCodes(), (std::vector<WPARAM>{B_SESS_REQUEST_FAILED}));
}

// With discard 0 each unacknowledged request is reported as failed, and with 1 they vanish without
// a report. Either way the log-off carries reason 5, the ack queue is emptied and its sequence
// starts from 0 again. The disconnect ends the session, so each pass signs in anew.
TEST_F(SessionCore, DisconnectFailsOrDropsTheWaitingRequests)
{
    for (LPARAM discard : {0, 1}) {
        SCOPED_TRACE(discard);
        SignIn();
        m_core.Send(Request(1110));
        m_core.Send(Request(1120));
        m_link.ClearSent();
        m_core.Handle(B_SESS_DISCONNECT, discard);
        if (discard)
            EXPECT_TRUE(m_link.reports.empty());
        else
            EXPECT_EQ(m_link.ReportCodes(), (std::vector<WPARAM>{B_SESS_REQUEST_FAILED, B_SESS_REQUEST_FAILED}));
        ASSERT_EQ(m_link.SentCommands(), (Codes{BC_CMD_LOGOFF}));
        Bytes body = String("B_USER_DISCONNECTED");
        body.insert(body.end(), {5, 0});
        EXPECT_EQ(m_link.sent[0].Body(), body);
        EXPECT_EQ(m_core.GetAckQueue().GetCount(), 0);
        EXPECT_EQ(m_core.GetAckQueue().GetSequence(), 0);
        m_link.ClearReports();
        m_link.ClearSent();
    }
}

// With C = 10 and D = 3 the request goes out at 0 s, is resent at 10, 20 and 30 s and is given up
// at 40 s. The ticks between, at 5, 15, 25 and 35 s, must send nothing. These are 8 ticks, one
// fewer than the 9 after which a keep-alive would mix into the sent datagrams. Giving up reports
// the request first and the lost session second, then logs off with reason 4.
TEST_F(SessionCore, AnUnansweredRequestIsResentThenGivenUp)
{
    SignIn(45, 5, 10, 3);
    m_core.Send(Request(1110));
    m_link.ClearSent();
    Tick(5);
    EXPECT_TRUE(m_link.sent.empty()) << "under C seconds nothing is resent";
    for (int i = 0; i < 3; ++i) {
        Tick(5);
        ASSERT_EQ(m_link.SentCommands(), (Codes{1110})) << "resend " << i;
        m_link.ClearSent();
        Tick(5);
    }
    Tick(5);
    EXPECT_EQ(m_link.ReportCodes(), (std::vector<WPARAM>{B_SESS_REQUEST_FAILED, B_SESS_LOST}));
    ASSERT_FALSE(m_link.sent.empty());
    EXPECT_EQ(m_link.sent.back().Command(), BC_CMD_LOGOFF);
    Bytes body = String("B_MESSAGE_ACK");
    body.insert(body.end(), {4, 0});
    EXPECT_EQ(m_link.sent.back().Body(), body);
}

// With D = 2 the request would be given up at 30 s if the server were silent. A notice before each
// timer run gives it its tries back, so it is resent in all 8 rounds. The resends still come every
// 10 s, as a notice doesn't put them off. Eight timer runs also stay below the 9 that bring a
// keep-alive.
TEST_F(SessionCore, ServerPacketsRenewTheTriesButNotTheClock)
{
    SignIn(45, 5, 10, 2);
    m_core.Send(Request(1110));
    m_link.ClearSent();
    uint16_t notice = 1;
    for (int i = 0; i < 8; ++i) {
        AdvanceSessionClock(10);
        m_core.Receive(ServerPacket(110, notice++), true);
        m_core.OnTimer();
        m_link.Pump(m_core);
    }
    int resends = 0;
    // The sent list also holds the acks of the notices, so only datagrams with the request's
    // command are counted.
    for (const SentDatagram& d : m_link.sent)
        resends += d.Command() == 1110;
    EXPECT_EQ(resends, 8) << "resent every C seconds while notices flow";
    EXPECT_EQ(m_core.GetAckQueue().GetCount(), 1) << "and never given up";
}

// Nine ticks of 5 s make up the 45 s of A, and then one keep-alive goes out as a bare header. Left
// unanswered, it is resent every second tick, five times in all, before the session is closed.
// Unlike a request that is given up, it brings no B_SESS_REQUEST_FAILED, only B_SESS_LOST.
TEST_F(SessionCore, AnUnansweredKeepAliveClosesTheSession)
{
    SignIn(45, 5, 10, 5);
    for (int i = 0; i < 9; ++i)
        Tick(5);
    ASSERT_EQ(m_link.SentCommands(), (Codes{BC_CMD_KEEPALIVE}));
    EXPECT_EQ(m_link.sent[0].Uin(), 2001u);
    EXPECT_EQ(m_link.sent[0].bytes.size(), 16u);
    m_link.ClearSent();
    int sends = 0;
    while (m_link.reports.empty() && sends < 20) {
        Tick(5);
        sends += int(m_link.sent.size());
        m_link.ClearSent();
    }
    EXPECT_EQ(sends, 5 + 1) << "D resends, then the log-off";
    EXPECT_EQ(m_link.ReportCodes(), (std::vector<WPARAM>{B_SESS_LOST}));
}

// An acked request is reported with B_SESS_REQUEST_ACKED, but the keep-alive is the core's own
// packet, so its ack only takes it out of the queue.
TEST_F(SessionCore, AnAckedKeepAliveIsNotReported)
{
    SignIn();
    for (int i = 0; i < 9; ++i)
        Tick(5);
    ASSERT_EQ(m_link.SentCommands(), (Codes{BC_CMD_KEEPALIVE}));
    m_core.Receive(ServerPacket(BC_CMD_ACK, m_link.sent[0].Sequence()), true);
    EXPECT_TRUE(m_link.reports.empty());
    EXPECT_EQ(m_core.GetAckQueue().GetCount(), 0);
}

TEST_F(SessionCore, MultiPartAnswersAreJoinedOrDropped)
{
    // Builds the body of one part: index, count, then the data. Part 0 also has the 16-byte header
    // of the joined packet in front of its data: command 50, sequence 40, request sequence 6 and
    // UIN 2001, which is D1 07 in the low bytes.
    auto part = [](uint8_t index, uint8_t count, const Bytes& data) {
        Bytes b = {index, count};
        if (index == 0)
            b.insert(b.end(), {3, 0, 50, 0, 40, 0, 6, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0});
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    struct Datagram {
        uint16_t command;
        uint16_t sequence;
        Bytes body;
    };
    // The parts are joined by index once the order has sorted them by sequence, so 3, 1, 2 still
    // gives "abc". A run is dropped as a whole when an index or count doesn't fit, when another
    // command comes before it is complete, or when part 0 can't hold its header. The packets after
    // a dropped run must still be delivered, which is why the broken cases end with a 110 or 120.
    const struct {
        const char* name;
        std::vector<Datagram> in;
        std::vector<uint16_t> delivered; // command of each packet reported
        Bytes joined;                    // body of the first when it is a joined 50
    } cases[] = {
        {"three parts out of order",
         {{870, 3, part(2, 3, {'c'})}, {870, 1, part(0, 3, {'a'})}, {870, 2, part(1, 3, {'b'})}},
         {50},
         {'a', 'b', 'c'}},
        {"one part", {{870, 1, part(0, 1, {'z'})}}, {50}, {'z'}},
        {"a wrong index drops the run",
         {{870, 1, part(0, 2, {'a'})}, {870, 2, part(0, 2, {'b'})}, {110, 3, {}}},
         {110},
         {}},
        {"another command inside the run", {{870, 1, part(0, 2, {'a'})}, {110, 2, {}}, {120, 3, {}}}, {110, 120}, {}},
        {"count 0", {{870, 1, {0, 0}}, {110, 2, {}}}, {110}, {}},
        {"a first part too short for its header", {{870, 1, {0, 1, 3, 0}}, {110, 2, {}}}, {110}, {}},
        {"counts that differ", {{870, 1, part(0, 2, {'a'})}, {870, 2, part(1, 3, {'b'})}, {110, 3, {}}}, {110}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new login, since that restarts the order and lets the sequences begin
        // at 1 again.
        SignIn();
        for (const Datagram& d : c.in)
            m_core.Receive(ServerPacket(d.command, d.sequence, d.body), true);
        std::vector<uint16_t> commands;
        for (const SessionMessage& m : m_link.reports)
            if (m.code == B_SESS_PACKET)
                commands.push_back(m.Packet()->m_command);
        EXPECT_EQ(commands, c.delivered);
        if (!c.joined.empty()) {
            BCProtocolPacket* joined = m_link.reports[0].Packet();
            // The joined packet takes its numbers from the header inside part 0, not from the 870
            // datagrams that carried it.
            EXPECT_EQ(joined->m_sequence, 40);
            EXPECT_EQ(joined->m_requestSequence, 6);
            EXPECT_EQ(joined->m_uin, 2001u);
            EXPECT_EQ(Bytes(joined->GetBuffer(), joined->GetBuffer() + joined->GetCapacity()), c.joined);
        }
        // Dropped parts must leave the queue as well, or they would hold up the packets behind
        // them.
        EXPECT_EQ(m_core.GetInOrderQueue().GetCount(), 0);
        m_link.ClearReports();
        m_core.Close(B_USER_DISCONNECTED, false);
    }
}

TEST_F(SessionCore, ContainersAreUnpackedAsFarAsTheyHold)
{
    auto inner = [](uint16_t command, uint16_t sequence) {
        return Bytes{3, 0, uint8_t(command), uint8_t(command >> 8), uint8_t(sequence), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    };
    // A container is a count byte and then, for each entry, a 16-bit length and a whole packet
    // with its header. The high length byte is always 0 here, so entries must stay under 256
    // bytes. The cut takes bytes off the end: two bare headers make 37 bytes, and with one cut off
    // the second entry claims 16 bytes where 15 are left. Unpacking stops there and keeps the
    // first entry.
    auto container = [](const std::vector<Bytes>& entries, uint8_t count, int cut = 0) {
        Bytes b = {count};
        for (const Bytes& e : entries) {
            b.push_back(uint8_t(e.size()));
            b.push_back(0);
            b.insert(b.end(), e.begin(), e.end());
        }
        b.resize(b.size() - size_t(cut));
        return b;
    };
    const struct {
        const char* name;
        Bytes body;
        std::vector<uint16_t> delivered;
    } cases[] = {
        {"two", container({inner(110, 1), inner(120, 2)}, 2), {1, 2}},
        {"a count past the entries", container({inner(110, 1)}, 3), {1}},
        {"a cut last entry", container({inner(110, 1), inner(120, 2)}, 2, 1), {1}},
        {"an entry shorter than a header", container({Bytes{3, 0, 110, 0, 1, 0, 0}}, 1), {}},
        {"empty", Bytes{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn();
        // The container has sequence 1, as does its first entry, and that entry is still
        // delivered, so the container itself takes no place in the order.
        m_core.Receive(ServerPacket(BC_CMD_CONTAINER, 1, c.body), true);
        // Checked before Pump, so that nothing sent while the entries are handled counts against
        // the container.
        EXPECT_TRUE(m_link.sent.empty()) << "a container is not acked";
        m_link.Pump(m_core);
        EXPECT_EQ(Delivered(), c.delivered);
        m_link.ClearReports();
        m_link.ClearSent();
        m_core.Close(B_USER_DISCONNECTED, false);
    }
}

// A reason without a text sends just its 16-bit number. The log-off needs a UIN but no completed
// login, and has sequence 0. Closing clears the UIN, so it is set again for each reason, and the
// close after the loop sends nothing.
TEST_F(SessionCore, TheLogOffCarriesEachReason)
{
    for (uint16_t reason = 0; reason <= 9; ++reason) {
        SCOPED_TRACE(reason);
        m_core.SetUin(2001);
        m_link.ClearSent();
        m_core.Close(reason, false);
        ASSERT_EQ(m_link.SentCommands(), (Codes{BC_CMD_LOGOFF}));
        Bytes body;
        if (const char* text = CloseReasonText(reason))
            body = String(text);
        body.insert(body.end(), {uint8_t(reason), 0});
        EXPECT_EQ(m_link.sent[0].Body(), body);
        EXPECT_EQ(m_link.sent[0].Sequence(), 0);
        EXPECT_EQ(m_link.sent[0].Uin(), 2001u);
        EXPECT_EQ(m_core.GetUin(), 0u);
    }
    m_link.ClearSent();
    m_core.Close(B_USER_DISCONNECTED, false);
    EXPECT_TRUE(m_link.sent.empty()) << "no log-off without an own UIN";
}

// Just one send fails, so the request never reaches the sent list while the log-off that follows
// does. The session is reported as lost, with no separate report for the request.
TEST_F(SessionCore, AFailedSendClosesWithWritingError)
{
    SignIn();
    m_link.failSends = 1;
    m_core.Send(Request(1110));
    EXPECT_EQ(m_link.ReportCodes(), (std::vector<WPARAM>{B_SESS_LOST}));
    ASSERT_EQ(m_link.SentCommands(), (Codes{BC_CMD_LOGOFF}));
    // Bytes 0 and 1 are the length of the string, so byte 2 is the first letter of the reason's
    // name.
    EXPECT_EQ(m_link.sent[0].Body()[2], 'B');
}
