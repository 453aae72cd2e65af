// The sign-in, password check and log-off over UDP against the database
// threads on SQLite and PostgreSQL, the routing of database replies, and a
// database that goes away while the server runs.
#include "SignInRig.h"
#include "BCSettings.h"
#include "BCClock.h"
#include "ServerClock.h"
#include <windows.h>

namespace {

using Codes = std::vector<uint16_t>;

class SignInFlow : public SignInRig {
protected:
    BCOnlineUser* User(uint32_t uin) { return m_core.GetUserTable().Find(uin); }
};

} // namespace

TEST_P(SignInFlow, AnAcceptedSignInGetsItsTimingAndRights)
{
    AddUser(2001, "secret1", "canbroadcast = 1, business_department = 3");
    m_key.Dword("Version", 9, "Departments");
    ReloadGlobalSettings();
    std::vector<BCTestDatagram> got = SignIn(m_client, 2001, "secret1");
    ASSERT_EQ(Commands(got), (Codes{10, 90}));
    EXPECT_EQ(got[0].sequence, m_sequence);
    const BCTestDatagram& accepted = got[1];
    EXPECT_EQ(accepted.uin, 2001u);
    EXPECT_EQ(accepted.sequence, 0);
    Body b(accepted);
    EXPECT_EQ(b.U32(), 0x0100007Fu); // 127.0.0.1 as it came
    EXPECT_EQ(b.U16(), 0);
    EXPECT_EQ(b.U16(), 0);
    EXPECT_EQ(b.U16(), 0); // externals
    EXPECT_EQ(b.U16(), 0);
    EXPECT_EQ(b.U32(), 9u);
    EXPECT_EQ(b.U8(), 0); // must change the password
    EXPECT_EQ(b.U8(), 1); // may broadcast
    const uint16_t timing[] = {250, 0, 45, 5, 10, 5};
    for (uint16_t t : timing)
        EXPECT_EQ(b.U16(), t);
    EXPECT_EQ(b.at, b.bytes.size());

    BCOnlineUser* user = User(2001);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->state, BC_USER_ACCEPTED);
    EXPECT_EQ(user->session->department, 3);
    EXPECT_EQ(user->session->listeningPort, 4100u);
    EXPECT_EQ(user->session->internalAddress, 0x0A00000Au);
    EXPECT_EQ(user->session->status, 0x11u);
    EXPECT_EQ(user->session->deadline, ServerNow() + 145);
    EXPECT_EQ(Number("select lastlogin from kivusers_tb where uin = 2001"), long(ServerNow()));
    EXPECT_EQ(Number("select ip from kivusers_tb where uin = 2001"), 0x0100007F);
    EXPECT_EQ(Log().find("secret1"), std::string::npos) << "the password is never logged";
}

TEST_P(SignInFlow, RefusedSignInsLeaveTheUserOffLine)
{
    AddUser(2001, "secret1");
    AddUser(2002, "secret2", "disabled = 1");
    Sql("insert into kivdisable_tb (uin, message) values (0, 'Account closed')");
    const struct {
        uint32_t uin;
        const char* password;
        uint16_t version;
        uint16_t answer;
        const char* text;
    } cases[] = {
        {2001, "wrong", 122, 100, nullptr},
        {7777, "secret1", 122, 100, nullptr},
        {2002, "secret2", 122, 880, "Account closed"},
        {2001, "secret1", 120, 880,
         "You are using a previous, non-updated version of Kiv.\r\nTo update your version, contact your system "
         "administrator."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.uin) + " version " + std::to_string(c.version));
        Deliver(m_client, 1000, ++m_sequence, c.uin, HelloBody(c.password, c.version));
        if (c.version >= BC_OLDEST_PROTOCOL)
            ServeReplies();
        std::vector<BCTestDatagram> got = Received(m_client);
        ASSERT_EQ(Commands(got), (Codes{10, c.answer}));
        if (c.text)
            EXPECT_EQ(Body(got[1]).String(), c.text);
        else
            EXPECT_TRUE(got[1].body.empty());
        BCOnlineUser* user = User(c.uin);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->state, BC_USER_IDLE);
        EXPECT_EQ(user->session, nullptr);
    }
    // The old client never reached the database; 121 is new enough.
    EXPECT_LE(Number("select coalesce(lastlogin, 0) from kivusers_tb where uin = 2001"), 0);
    EXPECT_EQ(Commands(SignIn(m_client, 2001, "secret1", 121)), (Codes{10, 90}));

    // A password of the full eight characters signs in.
    AddUser(2003, "abcdefgh");
    BCTestClient other;
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(Commands(SignIn(other, 2003, "abcdefgh")), (Codes{10, 90}));
}

TEST_P(SignInFlow, AUinOnLineElsewhereIsNotTakenOver)
{
    AddUser(2001, "secret1");
    BCTestClient first;
    ASSERT_TRUE(first.Open());
    ASSERT_EQ(Commands(SignIn(first, 2001, "secret1")), (Codes{10, 90}));
    // As if he had signed in from another host on the loopback network.
    BCSession* live = User(2001)->session;
    live->clientAddress.sin_addr.s_addr = htonl(0x7F000009);
    const sockaddr_in elsewhere = live->clientAddress;

    Deliver(m_client, 1000, 1, 2001, HelloBody("secret1"));
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 250}));
    EXPECT_EQ(got[1].sequence, 0);
    EXPECT_EQ(User(2001)->session, live);
    EXPECT_EQ(m_dispatcher.GetPendingHelloCount(), 0);

    // Requests naming that UIN from another address are not his.
    Deliver(m_client, 1180, 2, 2001, BCTestBody().String("hijack"));
    EXPECT_EQ(Commands(Received(m_client)), (Codes{240}));
    Deliver(m_client, 1080, 3, 2001, BCTestBody().String("B_KEEPALIVE_ACK"));
    EXPECT_TRUE(Received(m_client).empty());
    EXPECT_EQ(User(2001)->session, live);
    EXPECT_TRUE(SameAddress(live->clientAddress, elsewhere));
    Deliver(first, 1000, 4, 2001, HelloBody("secret1"));
    EXPECT_EQ(Commands(Received(first)), (Codes{10, 250}));
}

TEST_P(SignInFlow, ASignInFromTheSameAddressReplacesTheLiveOneOnlyWithTheRightPassword)
{
    AddUser(2001, "secret1");
    ASSERT_EQ(Commands(SignIn(m_client, 2001, "secret1")), (Codes{10, 90}));
    BCSession* live = User(2001)->session;

    BCTestClient restarted; // same address, another port
    ASSERT_TRUE(restarted.Open());
    EXPECT_EQ(Commands(SignIn(restarted, 2001, "guess")), (Codes{10, 100}));
    EXPECT_EQ(User(2001)->session, live);
    EXPECT_EQ(User(2001)->state, BC_USER_ACCEPTED);
    EXPECT_EQ(m_dispatcher.GetPendingHelloCount(), 0);

    EXPECT_EQ(Commands(SignIn(restarted, 2001, "secret1")), (Codes{10, 90}));
    BCOnlineUser* user = User(2001);
    EXPECT_EQ(user->state, BC_USER_ACCEPTED);
    EXPECT_TRUE(SameAddress(user->session->clientAddress, restarted.GetAddress()));
    EXPECT_TRUE(Received(m_client).empty()) << "the old sign-in ends silently";
}

TEST_P(SignInFlow, AResentSignInWhileCheckingTakesTheFirstVerdict)
{
    AddUser(2001, "secret1");
    Deliver(m_client, 1000, 7, 2001, HelloBody("secret1"));
    Deliver(m_client, 1000, 7, 2001, HelloBody("secret1")); // its acknowledgement was lost
    ServeReplies();
    EXPECT_EQ(Commands(Received(m_client)), (Codes{10, 10, 90}));
    EXPECT_EQ(User(2001)->state, BC_USER_ACCEPTED);
    m_main.RunOnce(300);
    EXPECT_TRUE(Received(m_client).empty()) << "one check, one verdict";
}

TEST_P(SignInFlow, AResentSignInAfterItsAnswerStartsNothingNew)
{
    // The same 1000 from the same address and port: acknowledged again, the
    // session and its numbering go on, and the 90 comes by its own resend.
    AddUser(2001, "secret1");
    std::vector<BCTestDatagram> first = SignIn(m_client, 2001, "secret1");
    ASSERT_EQ(Commands(first), (Codes{10, 90}));
    BCSession* session = User(2001)->session;
    const uint16_t next = session->nextSequence;
    Deliver(m_client, 1000, m_sequence, 2001, HelloBody("secret1"));
    m_main.RunOnce(300);
    EXPECT_EQ(Commands(Received(m_client)), (Codes{10}));
    EXPECT_EQ(User(2001)->session, session);
    EXPECT_EQ(session->nextSequence, next);
    m_clock.clock.Advance(BC_RESEND_DELAY + 1);
    m_core.ResendUnacked();
    std::vector<BCTestDatagram> again = Received(m_client);
    ASSERT_EQ(Commands(again), (Codes{90}));
    EXPECT_EQ(again[0].sequence, first[1].sequence);

    // Another sign-in from there (a new number) is a new session.
    EXPECT_EQ(Commands(SignIn(m_client, 2001, "secret1")), (Codes{10, 90}));
    EXPECT_NE(Log().find("User Hello Resent 2001"), std::string::npos);
}

TEST_P(SignInFlow, ACheckThatOutlivesItsKeepAliveIsDropped)
{
    AddUser(2001, "secret1");
    Deliver(m_client, 1000, 7, 2001, HelloBody("secret1"));
    m_clock.clock.Advance(146);
    m_dispatcher.CheckKeepAlives(m_core);
    ServeReplies();
    // Taken off line with the forced log-off; the late verdict goes nowhere.
    EXPECT_EQ(Commands(Received(m_client)), (Codes{10, 40}));
    EXPECT_EQ(User(2001)->state, BC_USER_IDLE);
    EXPECT_NE(Log().find("Didnt Get KA2001"), std::string::npos);
}

TEST_P(SignInFlow, VerdictsReachTheSignInThatAskedEvenWhenItWentAwayMeanwhile)
{
    // Digests are computed beside the database thread and finish in any
    // order: each verdict finds its own sign-in or nobody, never a later
    // sign-in of the same UIN from the same machine.
    AddUser(2001, "secret1");
    AddUser(2002, "secret2");
    BCTestClient second, later;
    ASSERT_TRUE(second.Open());
    ASSERT_TRUE(later.Open());
    Deliver(m_client, 1000, 7, 2001, HelloBody("secret1"));
    m_clock.clock.Advance(100);
    Deliver(second, 1000, 8, 2002, HelloBody("secret2"));
    m_clock.clock.Advance(46);
    m_dispatcher.CheckKeepAlives(m_core); // the first sign-in went away
    Deliver(later, 1000, 9, 2001, HelloBody("wrong"));
    ServeReplies(3);

    EXPECT_EQ(Commands(Received(m_client)), (Codes{10, 40}));
    EXPECT_EQ(Commands(Received(second)), (Codes{10, 90}));
    EXPECT_EQ(Commands(Received(later)), (Codes{10, 100})) << "the first verdict is not the later sign-in's";
    EXPECT_EQ(User(2001)->state, BC_USER_IDLE);
    EXPECT_EQ(User(2002)->state, BC_USER_ACCEPTED);
}

TEST_P(SignInFlow, AnAddressGuessingPasswordsIsAnsweredBusyButTheUinIsNotLocked)
{
    AddUser(2001, "secret1");
    BCTestClient& guesser = m_client;
    // The burst and the failure past it are checked and refused: sign-ins
    // and password checks count alike.
    for (uint32_t i = 0; i <= BC_GUESS_BURST; ++i) {
        SCOPED_TRACE(i);
        if (i % 2) {
            Deliver(guesser, 1010, ++m_sequence, 0, BCTestBody().U32(2001).String("nope").U16(122));
            ServeReplies();
            ASSERT_EQ(Commands(Received(guesser)), (Codes{10, 60}));
        } else {
            Deliver(guesser, 1000, ++m_sequence, 2001, HelloBody("wrong"));
            ServeReplies();
            ASSERT_EQ(Commands(Received(guesser)), (Codes{10, 100}));
        }
    }
    // Held back: busy at once, even with the right password, and nothing
    // reaches the database (no reply is served).
    Deliver(guesser, 1000, ++m_sequence, 2001, HelloBody("secret1"));
    EXPECT_EQ(Commands(Received(guesser)), (Codes{10, 30}));
    Deliver(guesser, 1010, ++m_sequence, 0, BCTestBody().U32(2001).String("secret1").U16(122));
    EXPECT_EQ(Commands(Received(guesser)), (Codes{10, 30}));
    EXPECT_NE(Log().find("User Hello Busy 2001"), std::string::npos);
    ASSERT_EQ(User(2001) ? User(2001)->session : nullptr, nullptr);

    // Once the hold is over the UIN signs in with its password: nothing is
    // held against the UIN, and the right password clears the address's
    // count, so its next wrong password is checked again.
    BCClock::Advance(BC_GUESS_FIRST_HOLD_MS);
    EXPECT_EQ(Commands(SignIn(guesser, 2001, "secret1")), (Codes{10, 90}));
    Deliver(guesser, 1010, ++m_sequence, 0, BCTestBody().U32(2001).String("nope").U16(122));
    ServeReplies();
    EXPECT_EQ(Commands(Received(guesser)), (Codes{10, 60}));
}

TEST_P(SignInFlow, ThePasswordCheckAnswersWithTheDepartmentList)
{
    AddUser(2001, "secret1");
    m_key.Dword("Version", 4, "Departments");
    m_key.String("Department", "Sales", "Departments\\Department1");
    m_key.Dword("Code", 11, "Departments\\Department1");
    m_key.String("Department", "Research", "Departments\\Department2");
    m_key.Dword("Code", 12, "Departments\\Department2");
    ReloadGlobalSettings();

    Deliver(m_client, 1010, 3, 0, BCTestBody().U32(2001).String("secret1").U16(122));
    ServeReplies();
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 50}));
    Body b(got[1]);
    EXPECT_EQ(b.U32(), 4u);
    EXPECT_EQ(b.U32(), 2u);
    EXPECT_EQ(b.U32(), 11u);
    EXPECT_EQ(b.String(), "Sales");
    EXPECT_EQ(b.U32(), 12u);
    EXPECT_EQ(b.String(), "Research");
    EXPECT_EQ(b.String(), ""); // PIN header
    EXPECT_EQ(m_core.GetAddressTable().GetCount(), 1);

    Deliver(m_client, 1010, 4, 0, BCTestBody().U32(2001).String("nope").U16(122));
    ServeReplies();
    got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 60}));
    EXPECT_EQ(got[1].sequence, 0);
}

TEST_P(SignInFlow, TheAnswerToAPasswordCheckIsTakenBackByAnAckWithTheClientsUin)
{
    // The client acks with the UIN it is checking before any sign-in; the
    // address's entry holds the answer whatever the ack's UIN.
    AddUser(2001, "secret1");
    const struct {
        uint32_t ackUin;
    } cases[] = {{0}, {2001}, {4444}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ackUin);
        Deliver(m_client, 1010, ++m_sequence, 0, BCTestBody().U32(2001).String("secret1").U16(122));
        ServeReplies();
        std::vector<BCTestDatagram> got = Received(m_client);
        ASSERT_EQ(Commands(got), (Codes{10, 50}));
        EXPECT_EQ(m_core.GetResendQueue().GetCount(), 1);
        Deliver(m_client, BC_CMD_ACK, got[1].sequence, c.ackUin);
        EXPECT_EQ(m_core.GetResendQueue().GetCount(), 0) << "no resend of the 50";
        EXPECT_TRUE(Received(m_client).empty());
    }
}

TEST_P(SignInFlow, ALongDepartmentListTravelsInParts)
{
    AddUser(2001, "secret1");
    const int departments = 40;
    for (int i = 1; i <= departments; ++i) {
        std::string key = "Departments\\Department" + std::to_string(i);
        m_key.String("Department", ("Department number " + std::to_string(i)).c_str(), key.c_str());
        m_key.Dword("Code", DWORD(100 + i), key.c_str());
    }
    ReloadGlobalSettings();
    m_client.SetAutoAck(true);
    Deliver(m_client, 1010, 3, 0, BCTestBody().U32(2001).String("secret1").U16(122));
    ServeReplies();
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_GE(got.size(), 3u);
    std::vector<BCTestDatagram> parts(got.begin() + 1, got.end());
    for (const BCTestDatagram& p : parts)
        EXPECT_EQ(p.command, BC_CMD_MULTIPART);
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(parts, &joined));
    EXPECT_EQ(joined.command, 50);
    Body b(joined);
    b.U32();
    ASSERT_EQ(b.U32(), uint32_t(departments));
    for (int i = 1; i <= departments; ++i) {
        EXPECT_EQ(b.U32(), uint32_t(100 + i));
        EXPECT_EQ(b.String(), "Department number " + std::to_string(i));
    }
    EXPECT_EQ(b.String(), "");
}

TEST_P(SignInFlow, LogOffSendsForcedLogoffOnlyForOtherReasons)
{
    AddUser(2001, "secret1");
    AddUser(2002, "secret2");
    BCTestClient second;
    ASSERT_TRUE(second.Open());
    ASSERT_EQ(Commands(SignIn(m_client, 2001, "secret1")), (Codes{10, 90}));
    ASSERT_EQ(Commands(SignIn(second, 2002, "secret2")), (Codes{10, 90}));

    Deliver(m_client, 1080, 9, 2001, BCTestBody().String("B_USER_DISCONNECTED"));
    EXPECT_TRUE(Received(m_client).empty());
    EXPECT_EQ(User(2001)->state, BC_USER_IDLE);

    Deliver(second, 1080, 9, 2002, BCTestBody().String("B_KEEPALIVE_ACK"));
    EXPECT_EQ(Commands(Received(second)), (Codes{40}));
    EXPECT_EQ(User(2002)->state, BC_USER_IDLE);
}

TEST_P(SignInFlow, DatabaseRepliesReachTheUserThatAsked)
{
    AddUser(2001, "secret1", "mustchangepass = 1");
    AddUser(2002, "secret2");
    ASSERT_EQ(Commands(SignIn(m_client, 2001, "secret1")), (Codes{10, 90}));
    BCSession* s = User(2001)->session;
    EXPECT_EQ(s->mustChangePassword, 1);

    Deliver(m_client, 1180, 20, 2001, BCTestBody().String("n3wpass"));
    ServeReplies();
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 320}));
    EXPECT_TRUE(got[1].body.empty());
    EXPECT_EQ(s->mustChangePassword, 0);

    Deliver(m_client, 1400, 21, 2001,
            BCTestBody()
                .String("a")
                .String("b")
                .String("c")
                .U16(1)
                .String("d")
                .String("e")
                .U32(42)
                .String("f")
                .String("g")
                .String("h")
                .U32(1));
    ServeReplies();
    got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 620}));
    EXPECT_TRUE(got[1].body.empty());
    EXPECT_EQ(s->department, 42);

    Deliver(m_client, 1530, 22, 2001, BCTestBody().U32(2002));
    ServeReplies();
    got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 740, 800, 820, 760, 780}));
    for (size_t i = 2; i < got.size(); ++i)
        EXPECT_EQ(got[i].sequence, got[i - 1].sequence + 1);

    Deliver(m_client, 1190, 23, 2001, BCTestBody().U32(0x12345678));
    ServeReplies();
    got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 1190}));
    EXPECT_EQ(Body(got[1]).U32(), 0x12345678u);

    // A directory search: a 140 for each user found, then 160 with 0.
    Deliver(m_client, 1480, 25, 2001, BCTestBody().U8(255).U16(0).U8(2).String("2002"));
    ServeReplies();
    got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 140, 160}));
    EXPECT_EQ(Body(got[1]).U32(), 2002u);
    EXPECT_EQ(got[2].body, (std::vector<uint8_t>{0}));

    // No right to store a server message: only the acknowledgement.
    Deliver(m_client, 1550, 24, 2001, BCTestBody().U32(0).U16(20).U16(3).String("hi"));
    EXPECT_EQ(Commands(Received(m_client)), (Codes{10}));
    EXPECT_EQ(Number("select count(*) from kivservermsg_tb"), 0);
}

TEST_P(SignInFlow, CommandsWithoutWorkAreOnlyAcknowledged)
{
    for (uint16_t command : {1230, 1260, 1270, 1310, 1320, 1330, 4444}) {
        Deliver(m_client, command, 50, 2001);
        EXPECT_EQ(Commands(Received(m_client)), (Codes{10})) << command;
    }
    EXPECT_EQ(m_core.GetUserTable().Find(2001), nullptr);
}

KIV_DATABASE_SUITE(SignInFlow);

namespace {

// The database goes away after the start: on SQLite another connection holds
// an exclusive lock, on PostgreSQL the server's backends are terminated.
class DatabaseGone : public SignInRig {
protected:
    std::string ServerConnectString() override
    {
        std::string connect = m_db.ConnectString();
        if (GetParam() == TestDbKind::SQLite)
            return connect + ";Timeout=200";
        m_application = "kivgone_" + std::to_string(GetCurrentProcessId());
        connect.insert(connect.size() - 1, ";SET application_name TO '" + m_application + "'");
        return connect;
    }
    void TakeAway()
    {
        if (GetParam() == TestDbKind::SQLite)
            Sql("begin exclusive");
        else
            EXPECT_EQ(Number("select count(pg_terminate_backend(pid)) from pg_stat_activity where "
                             "application_name = '"
                             + m_application + "'"),
                      BC_DATABASE_THREADS);
    }
    std::string m_application;
};

} // namespace

TEST_P(DatabaseGone, RequestsAreAnsweredBusyAndServedAgainWithoutARestart)
{
    AddUser(2001, "secret1");
    AddUser(2002, "secret2");
    AddUser(2003, "secret3");
    ASSERT_EQ(Commands(SignIn(m_client, 2001, "secret1")), (Codes{10, 90}));
    TakeAway();
    // PostgreSQL ended the connections: each is made anew and the request
    // that met the loss runs again. The locked SQLite file answers nothing:
    // busy, never a wrong password or an empty answer.
    const bool gone = GetParam() == TestDbKind::PostgreSQL;
    Deliver(m_client, 1120, 30, 2001, BCTestBody().U32(2002));
    ServeReplies();
    EXPECT_EQ(Commands(Received(m_client)), gone ? (Codes{10, 280}) : (Codes{10, 30}));
    BCTestClient other;
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(Commands(SignIn(other, 2002, "secret2")), gone ? (Codes{10, 90}) : (Codes{10, 30}));
    // A message for a user off line is stored once and acknowledged, or
    // acknowledged and answered busy with nothing stored.
    Deliver(m_client, 270, 31, 2001, BCTestBody().U32(2003).U16(1).String("kept"));
    ServeReplies();
    EXPECT_EQ(Commands(Received(m_client)), gone ? (Codes{10}) : (Codes{10, 30}));
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), gone ? 1 : 0);
    EXPECT_EQ(m_core.GetUserTable().Find(2001)->state, BC_USER_ACCEPTED);
    const std::string log = Log();
    if (gone) {
        EXPECT_NE(log.find(" ODBC Connection Lost "), std::string::npos) << log;
        EXPECT_NE(log.find(" ODBC Connection Restored "), std::string::npos) << log;
        return;
    }
    EXPECT_NE(log.find(" ODBC Get Info "), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong password"), std::string::npos) << log;
    // Once the lock is gone the same connections work again.
    Sql("rollback");
    Deliver(m_client, 1120, 32, 2001, BCTestBody().U32(2002));
    ServeReplies();
    EXPECT_EQ(Commands(Received(m_client)), (Codes{10, 280}));
    Deliver(m_client, 270, 33, 2001, BCTestBody().U32(2003).U16(1).String("kept"));
    ServeReplies();
    EXPECT_EQ(Commands(Received(m_client)), (Codes{10}));
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), 1);
}

TEST_P(DatabaseGone, AnUnreachableDatabaseIsTriedAgainAfterAGrowingDelay)
{
    if (GetParam() == TestDbKind::SQLite)
        GTEST_SKIP() << "a file is always reachable";
    AddUser(2001, "secret1");
    AddUser(2002, "secret2");
    ASSERT_EQ(Commands(SignIn(m_client, 2001, "secret1")), (Codes{10, 90}));
    // The server's connections end and nothing listens where it connects.
    BCSettings& settings = GetServerSettings();
    std::string unreachable = "DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=1;Database=kivtest;Uid=kivtest;Pwd=x";
    settings.Lock();
    char* saved = settings.connectString;
    settings.connectString = &unreachable[0];
    settings.Unlock();
    TakeAway();
    uint16_t sequence = 40;
    auto ask = [&](uint32_t advance) {
        m_clock.clock.Advance(advance);
        Deliver(m_client, 1120, ++sequence, 2001, BCTestBody().U32(2002));
        ServeReplies();
        return Commands(Received(m_client));
    };
    EXPECT_EQ(ask(0), (Codes{10, 30})); // lost, tried at once: next in 1 s
    EXPECT_EQ(ask(1), (Codes{10, 30})); // tried: next in 2 s
    settings.Lock();
    settings.connectString = saved;
    settings.Unlock();
    EXPECT_EQ(ask(1), (Codes{10, 30})) << "not tried before its time";
    EXPECT_EQ(ask(1), (Codes{10, 280}));
    const std::string log = Log();
    EXPECT_NE(log.find(" ODBC Connection Restored "), std::string::npos) << log;
}

KIV_DATABASE_SUITE(DatabaseGone);
