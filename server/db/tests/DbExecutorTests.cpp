// The request executors of a database thread on SQLite and PostgreSQL: each
// request is executed on the test's thread and its reply read back from what
// the thread posts to its main thread.
#include "BCCommandDispatcher.h"
#include "BCDatabaseThread.h"
#include "BCTestClient.h"
#include "DbServerRig.h"
#include <algorithm>
#include <memory>

namespace {

// What one Run brought back. packet stays null when the request posted nothing but released parts,
// as a sign-in does while its digest is being computed, so a test that expects a reply must not
// follow it blindly. The packet belongs to the fixture's m_kept, not to this struct.
struct Reply {
    UINT message = 0;
    BCServerPacket* packet = nullptr;
};

// Reads a reply body from its start.
struct BodyReader {
    // The read position lives in the packet, not in the reader. Rewinding here lets a test build a
    // second reader on a packet already read, but two readers used in turn on one packet would
    // move each other's position.
    explicit BodyReader(BCServerPacket* p) : packet(p) { packet->Rewind(); }
    uint8_t U8() { return packet->GetU8(); }
    uint16_t U16() { return packet->GetU16(); }
    uint32_t U32() { return packet->GetU32(); }
    std::string String()
    {
        char text[600];
        EXPECT_TRUE(packet->GetString(text, sizeof text));
        return text;
    }
    BCServerPacket* packet;
};

// Fixture that owns one database thread object and the sink it posts to. Tests hand it requests
// through Run, or call ExecuteRequest and empty the sink themselves when one call may post more
// than one reply.
class Executors : public DbServerRig {
protected:
    void SetUp() override
    {
        DbServerRig::SetUp();
        // A skip or an ASSERT in the base SetUp ends that function alone, not this one. Without
        // this check the thread would be started on a database that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_sink.Init(), 1);
        m_thread.reset(new BCDatabaseThread(0, &m_sink, BCCommandDispatcher::FindExecutor));
        ASSERT_EQ(m_thread->Init(), 1);
        ASSERT_EQ(SendThreadMessage(m_thread.get(), BC_MSG_THREAD_CONTROL, BC_THREAD_START, 0), 1) << Log();
        // The server message test reads the announcement out of the same Run that stored the
        // message, so no delay may lie between the two.
        m_thread->SetAnnounceDelay(0);
    }
    void TearDown() override
    {
        // Replies stay readable until here, which is why tests can keep pointers from several
        // Runs. Each kept packet is freed with its whole chain, so a packet inside a chain must
        // not be entered in m_kept a second time.
        for (BCServerPacket* p : m_kept)
            FreePacketChain(p);
        // The thread goes before the base class takes down what it was started on, the reverse of
        // the order in SetUp.
        m_thread.reset();
        DbServerRig::TearDown();
    }

    // Executes one request; the head reply (1034) and any released parts.
    Reply Run(uint16_t command, uint32_t uin, const BCTestBody& body = BCTestBody(), BCServerPacket* parts = nullptr)
    {
        BCServerPacket* p = AllocPacket();
        p->SetCommand(command);
        p->SetUin(uin);
        // An arbitrary number that tests look for in replies, to see that an answer carries the
        // sequence of its request. Stored messages do not follow it: they get numbers of their
        // own.
        p->SetSecondSequence(77);
        p->address.sin_family = AF_INET;
        p->address.sin_port = htons(5555);
        p->address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!body.Get().empty())
            p->PutBytes(body.Get().data(), uint32_t(body.Get().size()));
        // The parts now travel with the request and are no longer the caller's to free. Those the
        // executor has used up come back as BC_MSG_DB_RELEASE and are counted below.
        p->chain = parts;
        m_thread->ExecuteRequest(0, p);
        Reply head;
        // Counts afresh for each Run, so a test must look at m_released before it runs the next
        // request.
        m_released = 0;
        // Whatever was posted is entered in m_kept, so TearDown frees it. If several replies were
        // posted, the last one wins and the earlier ones are not returned; tests that care about
        // such an order take the sink's content themselves.
        for (const BCReplySink::Posted& posted : m_sink.TakeAll()) {
            m_kept.push_back(posted.packet);
            if (posted.message == BC_MSG_DB_RELEASE)
                m_released += CountChain(posted.packet);
            else
                head = {posted.message, posted.packet};
        }
        return head;
    }
    // The packets linked behind a reply, head last.
    static std::vector<BCServerPacket*> Chain(const Reply& r)
    {
        // Needs a reply with a packet, since the head is followed without a check. The head is the
        // closing packet of an answer: five stored messages come as five 220 packets on the chain
        // and a 230 as the head, which this returns as six entries in that order.
        std::vector<BCServerPacket*> all;
        for (BCServerPacket* p = r.packet->chain; p; p = p->chain)
            all.push_back(p);
        all.push_back(r.packet);
        return all;
    }
    static BCTestBody SignInBody(const std::string& password)
    {
        // Only the password varies. The other fields are the same for each sign-in, so a different
        // verdict comes from the password, the UIN of the request or the rows in the database.
        BCTestBody b;
        b.U32(4100).String(password).U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0).U32(122u << 16);
        return b;
    }
    static BCServerPacket* Part(const std::string& text)
    {
        // A follow-up part is bare text with no command or UIN. Callers link parts through chain
        // and pass the first one to Run or Store.
        BCServerPacket* p = AllocPacket();
        p->PutBytes(text.data(), uint32_t(text.size()));
        return p;
    }
    // Stores a message as the main thread posts one.
    void Store(uint32_t from, uint32_t to, const std::string& text, BCServerPacket* parts = nullptr)
    {
        // The length field counts a closing NUL that the bytes themselves leave out: "single" is
        // sent as length 7 and six bytes. With parts it covers the first part alone, and the total
        // is worked out on the server's side. Command 0 in the reply means stored, with nothing to
        // tell the sender.
        Reply r =
            Run(270, from, BCTestBody().U32(to).U16(1).U16(uint16_t(text.size() + 1)).Bytes({text.begin(), text.end()}),
                parts);
        ASSERT_EQ(r.packet->GetCommand(), 0);
    }
    // The rig's clock, which tests move by hand with Advance. That is why stored dates can be
    // compared for equality and not just within a tolerance.
    uint32_t Now() const { return m_clock.clock.now; }

    // Declared before m_thread so that it is destroyed after it: the thread holds a pointer to
    // this sink.
    BCReplySink m_sink;
    std::unique_ptr<BCDatabaseThread> m_thread;
    std::vector<BCServerPacket*> m_kept;
    // Packets handed back by the last Run, with chained ones counted singly.
    int m_released = 0;
};

} // namespace

TEST_P(Executors, SignInCheckAnswersByPasswordAndAccount)
{
    // 2002 has a disable message of its own, while 2003 has none and must fall back to the row of
    // UIN 0. The three flags of 2001 are what the accepting reply has to carry.
    AddUser(2001, "secret1", "canbroadcast = 1, mustchangepass = 1, business_department = 7");
    AddUser(2002, "secret2", "disabled = 1");
    AddUser(2003, "secret3", "disabled = 1");
    Sql("insert into kivdisable_tb (uin, message) values (2002, 'Ask the desk')");
    Sql("insert into kivdisable_tb (uin, message) values (0, 'Closed for all')");

    // A wrong password and an unknown UIN get the same 100, so the answer does not tell whether an
    // account exists. "secret1x" shows that a password which merely begins with the right one is
    // refused. The disabled accounts sign in with their right passwords, because the reason is
    // given for those.
    const struct {
        uint32_t uin;
        const char* password;
        uint16_t command;
        const char* text; // of 880
    } cases[] = {
        {2001, "secret1", 90, nullptr},
        {2001, "secret2", 100, nullptr},
        {9999, "secret1", 100, nullptr},
        {2001, "secret1x", 100, nullptr},
        {2001, "", 100, nullptr},
        {2002, "secret2", 880, "Ask the desk"},
        {2003, "secret3", 880, "Closed for all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.uin) + " " + c.password);
        Reply r = Run(1000, c.uin, SignInBody(c.password));
        ASSERT_EQ(r.message, BC_MSG_REQUEST);
        EXPECT_EQ(r.packet->GetCommand(), c.command);
        EXPECT_EQ(r.packet->GetSecondSequence(), 77);
        BodyReader body(r.packet);
        if (c.command == 90) {
            // Two flag bytes and a 32-bit department: 1 + 1 + 4.
            EXPECT_EQ(r.packet->GetLength(), 6u);
            EXPECT_EQ(body.U8(), 1); // must change the password
            EXPECT_EQ(body.U8(), 1); // may broadcast
            EXPECT_EQ(body.U32(), 7u);
        } else if (c.command == 880) {
            EXPECT_EQ(body.String(), c.text);
        } else {
            EXPECT_EQ(r.packet->GetLength(), 0u);
        }
    }
    // Last login and address, also for a disabled user whose password matched.
    EXPECT_EQ(Number("select lastlogin from kivusers_tb where uin = 2001"), long(Now()));
    EXPECT_EQ(Number("select ip from kivusers_tb where uin = 2001"), 0x0100007F);
    EXPECT_EQ(Number("select lastlogin from kivusers_tb where uin = 2002"), long(Now()));

    // Without the general row there is no text left for 2003. The account must still be refused as
    // disabled, now with an empty string.
    Sql("delete from kivdisable_tb where uin = 0");
    Reply r = Run(1000, 2003, SignInBody("secret3"));
    EXPECT_EQ(r.packet->GetCommand(), 880);
    EXPECT_EQ(BodyReader(r.packet).String(), "");
}

TEST_P(Executors, PasswordCheckAndChange)
{
    AddUser(2001, "secret1", "mustchangepass = 1");
    EXPECT_EQ(Run(1010, 0, BCTestBody().U32(2001).String("secret1").U16(122)).packet->GetCommand(), 50);
    EXPECT_EQ(Run(1010, 0, BCTestBody().U32(2001).String("wrong").U16(122)).packet->GetCommand(), 60);
    EXPECT_EQ(Run(1010, 0, BCTestBody().U32(4444).String("secret1").U16(122)).packet->GetCommand(), 60);
    // Two bytes cannot hold the 32-bit UIN. A body cut short is answered like a failed check and
    // is not left without an answer.
    EXPECT_EQ(Run(1010, 0, BCTestBody().U16(3)).packet->GetCommand(), 60);

    // Nine characters are refused with 340 and the seven of the next request are accepted. The
    // refusal must leave the password and mustchangepass alone; the successful change clears the
    // flag.
    EXPECT_EQ(Run(1180, 2001, BCTestBody().String("toolong99")).packet->GetCommand(), 340);
    Reply changed = Run(1180, 2001, BCTestBody().String("n3wpass"));
    EXPECT_EQ(changed.packet->GetCommand(), 320);
    EXPECT_EQ(changed.packet->GetLength(), 0u);
    EXPECT_EQ(Number("select mustchangepass from kivusers_tb where uin = 2001"), 0);
    // Both directions count: the new password must work and the old one must have stopped working.
    EXPECT_EQ(Run(1000, 2001, SignInBody("n3wpass")).packet->GetCommand(), 90);
    EXPECT_EQ(Run(1000, 2001, SignInBody("secret1")).packet->GetCommand(), 100);
}

TEST_P(Executors, AVerdictFromTheDigestPoolGoesOutBeforeTheNextRequestsReply)
{
    AddUser(2001, "secret1");
    BCDigestPool pool(2);
    ASSERT_EQ(pool.Start(), 1);
    ASSERT_EQ(m_thread->SetDigestPool(&pool), 1);
    // With a pool set, the request is parked and ExecuteRequest returns without a reply, so Run
    // finds no head.
    EXPECT_EQ(Run(1000, 2001, SignInBody("secret1")).packet, nullptr) << "the sign-in waits for its digest";
    // The event that announces finished digests is the last of the thread's wait handles. The
    // index has to be taken after SetDigestPool, which is what adds it.
    HANDLE back = m_thread->GetWaitHandle(m_thread->GetWaitCount() - 1);
    ASSERT_EQ(WaitForSingleObject(back, 20000), WAIT_OBJECT_0);

    // A thread whose queue is never empty never waits on that event: the
    // next request takes the verdict out first.
    BCServerPacket* next = AllocPacket();
    // 1190 has no executor and comes straight back, so a second packet in the sink can only be the
    // waiting verdict. ExecuteRequest is called directly because Run would return the 1190 and
    // drop the 90 from view.
    next->SetCommand(1190);
    next->SetUin(2001);
    m_thread->ExecuteRequest(0, next);
    std::vector<BCReplySink::Posted> posted = m_sink.TakeAll();
    // Kept before the size is asserted, so that the packets are freed even when the assertion ends
    // the test.
    for (const BCReplySink::Posted& p : posted)
        m_kept.push_back(p.packet);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].packet->GetCommand(), 90);
    EXPECT_EQ(posted[1].packet->GetCommand(), 1190);
}

TEST_P(Executors, ACheckAfterAChangeWaitsForTheChangesDigest)
{
    AddUser(2001, "secret1");
    BCDigestPool pool(2);
    ASSERT_EQ(pool.Start(), 1);
    ASSERT_EQ(m_thread->SetDigestPool(&pool), 1);
    // Both requests need a digest and the pool has two workers, so the check's digest may well be
    // ready first. The order of the answers must still be that of the requests.
    EXPECT_EQ(Run(1180, 2001, BCTestBody().String("n3wpass")).packet, nullptr);
    EXPECT_EQ(Run(1010, 0, BCTestBody().U32(2001).String("n3wpass").U16(122)).packet, nullptr);
    HANDLE back = m_thread->GetWaitHandle(m_thread->GetWaitCount() - 1);
    std::vector<uint16_t> replies;
    // One signal may stand for one finished digest or for both, so the loop goes on until two
    // replies are in. The bound of ten keeps a lost verdict from turning into an endless loop.
    for (int i = 0; i < 10 && replies.size() < 2; ++i) {
        ASSERT_EQ(WaitForSingleObject(back, 20000), WAIT_OBJECT_0);
        // No message loop runs in this test, so the step the thread would take when its event
        // fires is made by hand. It posts the verdicts.
        m_thread->ResumeDigestJobs();
        for (const BCReplySink::Posted& p : m_sink.TakeAll()) {
            m_kept.push_back(p.packet);
            replies.push_back(p.packet->GetCommand());
        }
    }
    // 50 accepts the password. Had the check been made against the old digest, "n3wpass" would
    // have got 60.
    EXPECT_EQ(replies, (std::vector<uint16_t>{320, 50})) << "the check ran after the change, on the new digest";
}

TEST_P(Executors, DetailsAreStoredAndReadBack)
{
    AddUser(2001, "secret1");
    // The nickname has 30 characters. Both the full and the basic details below must return its
    // first 20, "a-nickname-of-thirty", so an overlong name is cut and not refused.
    EXPECT_EQ(Run(1290, 2001,
                  BCTestBody().String("a-nickname-of-thirty-chars-xyz").String("Ann").String("Lee").String("ann@x.org"))
                  .packet->GetCommand(),
              480);
    EXPECT_EQ(Run(1300, 2001, BCTestBody().U8(1)).packet->GetCommand(), 500);
    Reply business = Run(1400, 2001,
                         BCTestBody()
                             .String("1 Main St")
                             .String("Springfield")
                             .String("IL")
                             .U16(1)
                             .String("Acme")
                             .String("Engineer")
                             .U32(12)
                             .String("555-1")
                             .String("555-2")
                             .String("555-3")
                             .U32(62701));
    EXPECT_EQ(business.packet->GetCommand(), 620);
    // The reply to business details repeats the department just stored, the 12 of the request.
    EXPECT_EQ(BodyReader(business.packet).U32(), 12u);
    EXPECT_EQ(Run(1410, 2001,
                  BCTestBody()
                      .String("2 Elm St")
                      .String("Shelbyville")
                      .String("IN")
                      .U16(uint16_t(-1))
                      .String("h1")
                      .String("h2")
                      .String("h3")
                      .U32(46176)
                      .U8(1)
                      .U16(34)
                      .U8(5)
                      .U8(6)
                      .U16(1966))
                  .packet->GetCommand(),
              640);
    EXPECT_EQ(Run(1420, 2001, BCTestBody().String("http://home")).packet->GetCommand(), 660);
    EXPECT_EQ(Run(1470, 2001, BCTestBody().String("http://work")).packet->GetCommand(), 600);
    EXPECT_EQ(Run(1430, 2001, BCTestBody().String("About me")).packet->GetCommand(), 680);
    // One string where four are needed. Nothing may be written from such a body: the details read
    // further down still show the values of the first update.
    EXPECT_EQ(Run(1290, 2001, BCTestBody().String("only one")).packet->GetCommand(), 490); // short body

    // User 3000 asks about user 2001 and has no row of his own. The packets are addressed to the
    // one who asks, not to the one they describe.
    Reply full = Run(1530, 3000, BCTestBody().U32(2001));
    std::vector<BCServerPacket*> packets = Chain(full);
    ASSERT_EQ(packets.size(), 5u);
    // The order in which the five packets are sent. 780 is the head of the reply and the other
    // four hang on its chain.
    const uint16_t commands[] = {740, 800, 820, 760, 780};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(packets[i]->GetCommand(), commands[i]);
        EXPECT_EQ(packets[i]->GetUin(), 3000u);
        EXPECT_EQ(packets[i]->GetSecondSequence(), 77);
    }
    BodyReader info(packets[0]);
    EXPECT_EQ(info.String(), "a-nickname-of-thirty"); // cut to its column
    EXPECT_EQ(info.String(), "Ann");
    info.String();
    EXPECT_EQ(info.String(), "ann@x.org");
    // The byte set by request 1300 above, which follows the four name and address strings.
    EXPECT_EQ(info.U8(), 1);
    BodyReader home(packets[1]);
    EXPECT_EQ(home.String(), "2 Elm St");
    // Fields that are not compared must still be read, because each read moves the position to the
    // next field.
    home.String();
    home.String();
    // A country of -1 travels as 0xFFFF in 16 bits. The cast back to a signed type shows that the
    // sign survived the column.
    EXPECT_EQ(int16_t(home.U16()), -1);
    home.String();
    home.String();
    home.String();
    EXPECT_EQ(home.U32(), 46176u);
    EXPECT_EQ(home.U8(), 1);
    EXPECT_EQ(home.U16(), 34);
    EXPECT_EQ(home.U8(), 5);
    EXPECT_EQ(home.U8(), 6);
    EXPECT_EQ(home.U16(), 1966);
    EXPECT_EQ(BodyReader(packets[2]).String(), "http://home");
    BodyReader work(packets[3]);
    EXPECT_EQ(work.String(), "1 Main St");
    EXPECT_EQ(BodyReader(packets[4]).String(), "http://work");

    Reply basic = Run(1120, 3000, BCTestBody().U32(2001));
    EXPECT_EQ(basic.packet->GetCommand(), 280);
    EXPECT_EQ(BodyReader(basic.packet).String(), "a-nickname-of-thirty");

    // Nobody signs in during this test, so the last login and address are written directly. The
    // two numbers must come back from the notes request unchanged.
    Sql("update kivusers_tb set lastlogin = 1234, ip = 16777343 where uin = 2001");
    Reply notes = Run(1450, 3000, BCTestBody().U32(2001));
    EXPECT_EQ(notes.packet->GetCommand(), 850);
    BodyReader n(notes.packet);
    EXPECT_EQ(n.String(), "About me");
    EXPECT_EQ(n.U32(), Now());
    EXPECT_EQ(n.U32(), 1234u);
    EXPECT_EQ(n.U32(), 16777343u);

    // A UIN without a row.
    Reply missing = Run(1530, 3000, BCTestBody().U32(4444));
    EXPECT_EQ(missing.packet->GetCommand(), 750);
    // A missing user is answered with a single packet: no half-filled set of details may hang
    // behind it.
    EXPECT_EQ(missing.packet->chain, nullptr);
    EXPECT_EQ(Run(1120, 3000, BCTestBody().U32(4444)).packet->GetCommand(), 300);
    EXPECT_EQ(Run(1450, 3000, BCTestBody().U32(4444)).packet->GetCommand(), 860);
    EXPECT_EQ(Log().find("ODBC"), std::string::npos) << "a missing row is no failure";
}

TEST_P(Executors, NullColumnsReadAsZeroAndEmpty)
{
    // Names no column but the key, so the others hold whatever the table gives by default, NULL
    // where it gives nothing.
    Sql("insert into kivusers_tb (uin) values (2005)");
    std::vector<BCServerPacket*> packets = Chain(Run(1530, 3000, BCTestBody().U32(2005)));
    ASSERT_EQ(packets.size(), 5u);
    BodyReader info(packets[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(info.String(), "");
    EXPECT_EQ(info.U8(), 0);
    BodyReader work(packets[3]);
    // Street, city and state come before the country, and company and title before the department,
    // in the order in which request 1400 writes them.
    for (int i = 0; i < 3; ++i)
        work.String();
    EXPECT_EQ(work.U16(), 0); // country
    work.String();
    work.String();
    EXPECT_EQ(work.U32(), 0u); // department
    // Without a stored digest no password matches.
    EXPECT_EQ(Run(1000, 2005, SignInBody("")).packet->GetCommand(), 100);
}

TEST_P(Executors, AnAccountIsDeletedOnlyByItsOwnerWithHisPassword)
{
    AddUser(2001, "secret1");
    AddUser(2002, "secret2");
    // A waiting message and a disable row give the deletion something to clean up besides the
    // account.
    Store(2002, 2001, "for 2001");
    Sql("insert into kivdisable_tb (uin, message) values (2001, 'x')");
    // In order: each case sees what the ones before it left.
    const struct {
        uint32_t requester, uin;
        const char* password;
        uint16_t reply;
        long usersLeft;
    } cases[] = {
        {2001, 2001, "wrong", 470, 2}, // his own, wrong password
        {2001, 2001, "", 470, 2},      // no password at all
        {2001, 2001, "secret1-too-long", 470, 2},
        {2002, 2001, "secret1", 470, 2}, // another's, with that one's password
        {2002, 2001, "secret2", 470, 2}, // another's, with his own
        {2001, 2001, "secret1", 460, 1}, // his own, right
        {2001, 2001, "secret1", 470, 1}, // twice: nothing left to delete
    };
    // Neither ownership nor the password is enough alone: 2002 is refused with either password.
    // After each case the number of users is compared, so a refusal that deletes anyway is caught
    // at the step that did it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.requester) + " " + c.password);
        Reply r = Run(1280, c.requester, BCTestBody().U32(c.uin).String(c.password));
        EXPECT_EQ(r.packet->GetCommand(), c.reply);
        EXPECT_EQ(r.packet->GetLength(), 4u) << "the UIN only, never the password";
        EXPECT_EQ(BodyReader(r.packet).U32(), c.uin);
        EXPECT_EQ(Number("select count(*) from kivusers_tb"), c.usersLeft);
    }
    // The rows that belonged to 2001 in other tables went with the account, while the account of
    // 2002 is untouched.
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), 0);
    EXPECT_EQ(Number("select count(*) from kivdisable_tb"), 0);
    EXPECT_EQ(Number("select count(*) from kivusers_tb where uin = 2002"), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Delete User Refused2001"), std::string::npos) << log;
    // "secret" covers both real passwords and the overlong guess, "wrong" the remaining one.
    // Refusals are logged with the UIN, but no password that was tried may appear.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong"), std::string::npos) << log;
}

TEST_P(Executors, StoredMessagesComeInBatchesAndConfirmingDeletesWhatWasSent)
{
    for (int i = 0; i < 7; ++i)
        Store(2002, 2001, "message " + std::to_string(i));
    // All in one second: the dates still tell them apart.
    EXPECT_EQ(Number("select count(distinct message_date) from kivmsgs_tb"), 7);
    EXPECT_EQ(Number("select max(message_date) from kivmsgs_tb"), long(Now() + 6));

    std::vector<BCServerPacket*> batch = Chain(Run(1100, 2001));
    // Seven are waiting, a batch holds at most five, and the closing 230 makes six. The messages
    // stay in the table until the client confirms them.
    ASSERT_EQ(batch.size(), 6u);
    uint32_t fifthDate = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(batch[i]->GetCommand(), 220);
        EXPECT_EQ(batch[i]->GetUin(), 2001u);
        BodyReader m(batch[i]);
        EXPECT_EQ(m.U32(), 2002u);
        fifthDate = m.U32();
        EXPECT_EQ(fifthDate, Now() + uint32_t(i));
        EXPECT_EQ(m.U16(), 1);
        EXPECT_EQ(m.String(), "message " + std::to_string(i));
    }
    EXPECT_NE(batch[0]->GetSecondSequence(), batch[1]->GetSecondSequence());
    EXPECT_EQ(batch[5]->GetCommand(), 230);

    // Confirming a date deletes the messages up to and including it, here the first five, and
    // sends what is left: two messages and the 230.
    std::vector<BCServerPacket*> next = Chain(Run(1090, 2001, BCTestBody().U32(fifthDate)));
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(BodyReader(next[0]).U32(), 2002u);
    EXPECT_EQ(next[2]->GetCommand(), 230);
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), 2);

    // The newest date, six seconds ahead of the clock, clears the rest. With nothing more to send,
    // the 230 comes alone.
    std::vector<BCServerPacket*> last = Chain(Run(1090, 2001, BCTestBody().U32(Now() + 6)));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]->GetCommand(), 230);
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), 0);
}

TEST_P(Executors, BatchesFollowDatesAcrossSenders)
{
    // Six messages from two senders, alternating; a batch is the oldest five.
    for (int i = 0; i < 6; ++i) {
        // Even numbers come from 2002, odd ones from 2003, three seconds apart. Fetching sender by
        // sender would give m0, m2, m4 first and fail the comparison below.
        Store(i % 2 ? 2003 : 2002, 2001, "m" + std::to_string(i));
        m_clock.clock.Advance(3);
    }
    std::vector<BCServerPacket*> batch = Chain(Run(1100, 2001));
    ASSERT_EQ(batch.size(), 6u);
    uint32_t newest = 0;
    for (int i = 0; i < 5; ++i) {
        BodyReader m(batch[i]);
        m.U32();
        newest = m.U32();
        m.U16();
        EXPECT_EQ(m.String(), "m" + std::to_string(i));
    }
    // Confirming by the newest date of the batch keeps the one not sent.
    Chain(Run(1090, 2001, BCTestBody().U32(newest)));
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), 1);
    // The survivor is m5, an odd number and so from 2003. Had the confirmation reached beyond the
    // batch, a message the client never saw would be gone.
    EXPECT_EQ(Number("select fromuin from kivmsgs_tb"), 2003);
}

TEST_P(Executors, MultiPartMessagesTravelAsParts)
{
    BCServerPacket* second = Part("bravo-");
    second->chain = Part("charlie");
    Store(2002, 2001, "alpha-", second);
    // The two chained parts are handed back once stored. The head is not among them, as it returns
    // as the reply.
    EXPECT_EQ(m_released, 2);
    // Each part is a row of its own. message_size holds the number of parts, 3, and message_part
    // runs from 0, so the numbers add up to 0 + 1 + 2 = 3.
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb where message_size = 3"), 3);
    EXPECT_EQ(Number("select sum(message_part) from kivmsgs_tb"), 3);
    Store(2003, 2001, "single");
    Store(2002, 2001, "one-", Part("two"));

    std::vector<BCServerPacket*> batch = Chain(Run(1100, 2001));
    // Three parts, one whole message, two parts and the closing packet: 3 + 1 + 2 + 1. The message
    // in one piece keeps the plain 220, and the others travel as 870.
    ASSERT_EQ(batch.size(), 7u);
    const uint16_t commands[] = {870, 870, 870, 220, 870, 870, 230};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(batch[i]->GetCommand(), commands[i]) << i;

    // The first part starts with its index and the number of parts. Then it carries the header the
    // message would have had as a single 220, followed by that message's body as far as it fits
    // this part.
    BodyReader p0(batch[0]);
    EXPECT_EQ(p0.U8(), 0);
    EXPECT_EQ(p0.U8(), 3);
    EXPECT_EQ(p0.U16(), 3);   // inner header: version,
    EXPECT_EQ(p0.U16(), 220); // command,
    p0.U16();
    // The inner header repeats the number of the outer packet, and later parts bear it too, so a
    // receiver can tell which parts belong together.
    const uint16_t number = p0.U16();
    EXPECT_EQ(number, batch[0]->GetSecondSequence());
    EXPECT_EQ(p0.U32(), 2001u);
    p0.U32();
    EXPECT_EQ(p0.U32(), 2002u);
    EXPECT_EQ(p0.U32(), Now());
    EXPECT_EQ(p0.U16(), 1);
    // The length is that of the joined text, 6 + 6 + 7 characters and the NUL, so 20, although
    // this part holds just the six of "alpha-".
    EXPECT_EQ(p0.U16(), uint16_t(strlen("alpha-bravo-charlie") + 1));
    EXPECT_EQ(batch[0]->GetLength() - batch[0]->GetPosition(), 6u);
    BodyReader p2(batch[2]);
    EXPECT_EQ(p2.U8(), 2);
    EXPECT_EQ(p2.U8(), 3);
    // Two bytes of part header, the seven of "charlie" and the NUL. The NUL is added to the last
    // part, where the joined text ends; the first part has none.
    EXPECT_EQ(batch[2]->GetLength(), 2u + 7u + 1u);
    EXPECT_EQ(batch[2]->GetBody()[batch[2]->GetLength() - 1], 0);
    EXPECT_EQ(batch[2]->GetSecondSequence(), number);

    BodyReader q0(batch[4]);
    // Fourteen 16-bit reads skip 28 bytes: 2 of part header, 16 of inner header, 4 of sender, 4 of
    // date and 2 of type.
    for (int i = 0; i < 14; ++i) // part header, inner header, sender, date, type
        q0.U16();
    EXPECT_EQ(q0.U16(), uint16_t(strlen("one-two") + 1));
}

TEST_P(Executors, ABrokenMessageDoesNotHoldBackLaterOnes)
{
    // Part 1 of three is missing.
    Sql("insert into kivmsgs_tb (touin, fromuin, message_date, message_size, message_part, message_type, "
        "message_body) values (2001, 2002, 100, 3, 0, 1, 'a')");
    Sql("insert into kivmsgs_tb (touin, fromuin, message_date, message_size, message_part, message_type, "
        "message_body) values (2001, 2002, 100, 3, 2, 1, 'c')");
    Store(2002, 2001, "after the broken one");
    std::vector<BCServerPacket*> batch = Chain(Run(1100, 2001));
    // The incomplete message is passed over, neither sent in pieces nor allowed to end the batch.
    // What remains is the whole message and the closing packet.
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0]->GetCommand(), 220);
    EXPECT_EQ(batch[1]->GetCommand(), 230);
}

TEST_P(Executors, ServerMessagesNeedTheRightAndSkipTheSender)
{
    AddUser(2001, "secret1", "canbroadcast = 1");
    AddUser(2002, "secret2");
    const std::string text = "Fire drill at noon";
    BCTestBody body;
    // Department, type, and the text with a length that counts the NUL.
    body.U32(5).U16(20).U16(uint16_t(text.size() + 1)).Bytes({text.begin(), text.end()});

    // 2002 lacks canbroadcast. The request comes back with command 0, and the empty table shows
    // that the message was dropped and not merely left unannounced.
    EXPECT_EQ(Run(1550, 2002, body).packet->GetCommand(), 0);
    EXPECT_EQ(Number("select count(*) from kivservermsg_tb"), 0);

    Reply stored = Run(1550, 2001, body);
    // An internal command for the main thread rather than an answer to the client. It carries the
    // date, type and department.
    ASSERT_EQ(stored.packet->GetCommand(), BC_DB_ANNOUNCE_SERVER_MESSAGE);
    BodyReader announce(stored.packet);
    EXPECT_EQ(announce.U32(), Now());
    EXPECT_EQ(announce.U16(), 20);
    EXPECT_EQ(announce.U32(), 5u);

    // Asks for messages since a second ago for department 5. The answer names the sender first,
    // and a 920 with a zero byte closes it.
    std::vector<BCServerPacket*> got = Chain(Run(1540, 2002, BCTestBody().U32(Now() - 1).U32(5)));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->GetCommand(), 910);
    BodyReader m(got[0]);
    EXPECT_EQ(m.U32(), 2001u);
    m.U32();
    EXPECT_EQ(m.U16(), 20);
    EXPECT_EQ(m.String(), text);
    EXPECT_EQ(got[1]->GetCommand(), 920);
    EXPECT_EQ(BodyReader(got[1]).U8(), 0);

    EXPECT_EQ(Run(1540, 2002, BCTestBody().U32(Now() - 1).U32(6)).packet->GetCommand(), 0); // other department
    EXPECT_EQ(Run(1540, 2001, BCTestBody().U32(Now() - 1).U32(5)).packet->GetCommand(), 0); // his own
    EXPECT_EQ(Run(1540, 2002, BCTestBody().U32(0).U32(5)).packet->GetCommand(), 0);         // later than now
}

TEST_P(Executors, ARequestWithoutExecutorComesBackUnchanged)
{
    Reply r = Run(1190, 2001, BCTestBody().U32(0xABCD));
    EXPECT_EQ(r.packet->GetCommand(), 1190);
    EXPECT_EQ(BodyReader(r.packet).U32(), 0xABCDu);
}

TEST_P(Executors, AFailingStatementIsLoggedAndAnsweredAsAFailure)
{
    AddUser(2001, "secret1");
    Sql("drop table kivusers_tb");
    // A request the database cannot answer goes back to be answered busy,
    // naming what was asked; never as a wrong password or an empty answer.
    const struct {
        uint16_t command;
        BCTestBody body;
    } cases[] = {
        {1120, BCTestBody().U32(2001)},
        {1290, BCTestBody().String("a").String("b").String("c").String("d")},
        {1000, SignInBody("secret1")},
        {1010, BCTestBody().U32(2001).String("secret1")},
    };
    // Each of these commands has a negative answer of its own, such as 100 for a sign-in or 300
    // for an unknown user. None of them may be used here, since the database said nothing about
    // the account.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Reply r = Run(c.command, 2001, c.body);
        EXPECT_EQ(r.packet->GetCommand(), BC_DB_UNAVAILABLE);
        // The body of the failure starts with the command that was asked, so whoever answers the
        // client knows which request it was.
        EXPECT_EQ(BodyReader(r.packet).U16(), c.command);
        EXPECT_EQ(r.packet->GetUin(), 2001u);
        EXPECT_EQ(r.packet->chain, nullptr);
    }
    // A web page gets its own failure answer.
    EXPECT_EQ(Run(BC_DB_WEB_INFO, 0, BCTestBody().U32(2001)).packet->GetCommand(), 300);
    std::string log = Log();
    EXPECT_NE(log.find(" ODBC Get Info "), std::string::npos) << log;
    EXPECT_NE(log.find(" ODBC Update User Info "), std::string::npos) << log;
}

TEST_P(Executors, StoredDatesKeepRisingWhenTheRowsAreGone)
{
    // Three in one second run ahead of the clock; once confirmed and
    // deleted, the next message must not take an older date, or a repeated
    // confirmation would delete it unseen.
    for (int i = 0; i < 3; ++i)
        Store(2002, 2001, "m" + std::to_string(i));
    // The three messages bear Now(), Now() + 1 and Now() + 2, so this confirmation empties the
    // table.
    Chain(Run(1090, 2001, BCTestBody().U32(Now() + 2)));
    ASSERT_EQ(Number("select count(*) from kivmsgs_tb"), 0);
    Store(2003, 2001, "after");
    // The table is empty, yet the date goes on from the last one given out. It therefore cannot be
    // derived from the rows that are left.
    EXPECT_EQ(Number("select message_date from kivmsgs_tb"), long(Now() + 3));
    std::vector<BCServerPacket*> again = Chain(Run(1090, 2001, BCTestBody().U32(Now() + 2)));
    ASSERT_EQ(again.size(), 2u) << "the repeat's batch holds the new message";
    EXPECT_EQ(again[0]->GetCommand(), 220);
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb"), 1);
    // Other recipients are not held back, and the clock overtakes.
    Store(2002, 2004, "elsewhere");
    // The running date is kept per recipient: 2004 has had no message yet and gets the plain clock
    // time.
    EXPECT_EQ(Number("select message_date from kivmsgs_tb where touin = 2004"), long(Now()));
    m_clock.clock.Advance(10);
    Store(2002, 2001, "later");
    // Ten seconds on, the clock is past the last date given, Now() + 3 at that time, so the date
    // is the clock's again.
    EXPECT_EQ(Number("select max(message_date) from kivmsgs_tb where touin = 2001"), long(Now()));
}

TEST_P(Executors, MessagesTheDatabaseCannotTakeAreKeptUntilItCan)
{
    // A client's message is answered (its sender hears busy); one of the
    // server's own has nobody to tell and waits for the database.
    Sql("alter table kivmsgs_tb rename to kivmsgs_away");
    // Built by hand because Run does not set ackWhenStored, which marks a message whose sender is
    // still waiting to hear that it was stored.
    BCServerPacket* own = AllocPacket();
    own->SetCommand(270);
    own->SetUin(2002);
    BCTestBody body = BCTestBody().U32(2001).U16(1).U16(3).Bytes({'h', 'i', 0});
    own->PutBytes(body.Get().data(), uint32_t(body.Get().size()));
    own->ackWhenStored = 1;
    own->ackSequence = 44;
    m_thread->ExecuteRequest(0, own);
    std::vector<BCReplySink::Posted> posted = m_sink.TakeAll();
    ASSERT_FALSE(posted.empty());
    for (const auto& p : posted)
        m_kept.push_back(p.packet);
    EXPECT_EQ(posted.back().packet->GetCommand(), BC_DB_UNAVAILABLE);
    // The sequence comes back with the failure so that the answer can be matched to the sender's
    // message. As the sender is told, nothing is kept for a later attempt.
    EXPECT_EQ(posted.back().packet->ackSequence, 44);
    EXPECT_EQ(m_thread->GetUnsavedCount(), 0u);

    // The same request without ackWhenStored. It comes back as if stored, and the thread now holds
    // the only copy until the database takes it.
    Reply r = Run(270, 2003, BCTestBody().U32(2001).U16(1).U16(4).Bytes({'o', 'w', 'n', 0}));
    EXPECT_EQ(r.packet->GetCommand(), 0);
    EXPECT_EQ(m_thread->GetUnsavedCount(), 1u);

    Sql("alter table kivmsgs_away rename to kivmsgs_tb");
    m_clock.clock.Advance(1);
    EXPECT_EQ(Run(1120, 2001, BCTestBody().U32(2001)).packet->GetCommand(), 300); // no such user, but served
    // Serving an unrelated request after the table is back was enough to write the kept message.
    // The counts below show it was stored once and that the refused one was not stored behind its
    // sender's back.
    EXPECT_EQ(m_thread->GetUnsavedCount(), 0u);
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb where fromuin = 2003"), 1);
    EXPECT_EQ(Number("select count(*) from kivmsgs_tb where fromuin = 2002"), 0);
}

TEST_P(Executors, ConnectingNeedsTheTables)
{
    TestDatabase empty(GetParam());
    ASSERT_TRUE(empty.Ready()) << empty.Problem();
    // The second thread finds its database through the settings, so the string must be written and
    // reloaded before Connect. The database is reachable but has no tables, which separates this
    // failure from a failed login.
    m_key.String("Connect String", empty.ConnectString().c_str());
    ReloadGlobalSettings();
    BCDatabaseThread thread(1, &m_sink, BCCommandDispatcher::FindExecutor);
    ASSERT_EQ(thread.Init(), 1);
    EXPECT_EQ(thread.Connect(), 0);
    thread.Disconnect();
    std::string log = Log();
    // Logged under the preparation name of the first statement the driver
    // could not check.
    EXPECT_NE(log.find(" ODBC Init "), std::string::npos) << log;
}

KIV_DATABASE_SUITE(Executors);

namespace {

// One term of a search: join, column, operator and the value as the client
// writes it (a string, or 16 bits for the country and department columns).
struct Term {
    uint8_t join;
    uint16_t column;
    uint8_t op;
    std::string text;
    // Zero or more sends these 16 bits in place of the text, and -1 sends the text.
    int code = -1;
};

BCTestBody Terms(const std::vector<Term>& terms)
{
    // Writes the terms exactly as given, without checking them, so that the tests can also send
    // joins, columns and operators that do not exist.
    BCTestBody b;
    for (const Term& t : terms) {
        b.U8(t.join).U16(t.column).U8(t.op);
        if (t.code >= 0)
            b.U16(uint16_t(t.code));
        else
            b.String(t.text);
    }
    return b;
}

constexpr uint8_t FIRST = 255, OR = 0, AND = 1;
// Indexes as they travel in the request, spelled out here so that a shifted column table on the
// server makes the searches fail.
enum : uint16_t { UIN = 0, NICK = 1, FIRSTNAME = 2, LASTNAME = 3, EMAIL = 4, AGE = 5, BUSINESS_COUNTRY = 8 };

class Search : public Executors {
protected:
    void SetUp() override
    {
        Executors::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // NULLs are spread over names, emails and ages for the operators that also match rows
        // without a value. The country 49 is a business country in one row and a home country in
        // another, so a mix-up of the two columns finds the wrong user.
        const char* rows[] = {
            "1234, 'zed', null, null, 'z@y.org', 25, 0, 0, 1",
            "3001, 'joanne', null, null, null, null, 0, 0, 0",
            "3002, 'ANNA', 'Anna', 'Berg', 'anna@x.org', 30, 49, 0, 1",
            "3003, 'O''Brien', null, null, 'ob@x.org', 30, 0, 49, 0",
            "3004, 'Bob', 'Ann', 'Lee', 'bob@x.org', 41, 1, 0, 1",
        };
        for (const char* row : rows)
            Sql(std::string("insert into kivusers_tb (uin, nickname, firstname, lastname, email, age, "
                            "business_country, home_country, authorize) values (")
                + row + ")");
    }
    struct Found {
        std::vector<uint32_t> uins; // sorted
        // The byte of the closing packet: 0 for a complete result, 1 for a refused or failed
        // search. -1 means that no closing packet was read.
        int end = -1;
    };
    Found Find(const BCTestBody& body, BCServerPacket* parts = nullptr)
    {
        Found f;
        Reply r = Run(1480, 3001, body, parts);
        for (BCServerPacket* p : Chain(r)) {
            // The last entry of the chain is the closing 160, which is no user and is checked
            // after the loop.
            if (p == r.packet)
                break;
            EXPECT_EQ(p->GetCommand(), 140);
            EXPECT_EQ(p->GetUin(), 3001u);
            EXPECT_EQ(p->GetSecondSequence(), 77);
            f.uins.push_back(BodyReader(p).U32());
        }
        EXPECT_EQ(r.packet->GetCommand(), 160);
        EXPECT_EQ(r.packet->GetLength(), 1u);
        f.end = BodyReader(r.packet).U8();
        // The tests compare sets of users, so the order in which the database returns them must
        // not matter.
        std::sort(f.uins.begin(), f.uins.end());
        return f;
    }
    int SearchLines()
    {
        std::string log = Log();
        int n = 0;
        // Searching on from at + 1 moves past the hit just counted. Tests compare this number
        // before and after, since a refused search is expected to add one line.
        for (size_t at = log.find(" ODBC Search "); at != std::string::npos; at = log.find(" ODBC Search ", at + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST_P(Search, TermsFindTheirUsersWithValuesBoundAsTheyCame)
{
    using U = std::vector<uint32_t>;
    // Two cases show how conditions nest. "ann" and 30 or "Bob" finds 3002 and 3004; were the or
    // taken first, 3004 would be missing. "bob" with an email not containing "nothing" becomes
    // lower(nickname) = ? and (lower(email) not like ? or email is null); without those
    // parentheses 3001, who has no email, would be found too.
    const struct {
        const char* what;
        std::vector<Term> terms;
        U expected;
    } cases[] = {
        {"contains, both sides in lower case", {{FIRST, NICK, 0, "Ann"}}, U{3001, 3002}},
        {"doesn't contain takes the rows without a value", {{FIRST, EMAIL, 1, "anna"}}, U{1234, 3001, 3003, 3004}},
        {"is", {{FIRST, NICK, 2, "bob"}}, U{3004}},
        {"isn't takes the rows without a value", {{FIRST, FIRSTNAME, 3, "ANN"}}, U{1234, 3001, 3002, 3003}},
        {"begins with", {{FIRST, LASTNAME, 4, "be"}}, U{3002}},
        {"ends with", {{FIRST, LASTNAME, 5, "EE"}}, U{3004}},
        {"uin or age", {{FIRST, UIN, 0, "1234"}, {OR, AGE, 0, " 30"}}, U{1234, 3002, 3003}},
        {"and binds more strongly than or",
         {{FIRST, NICK, 0, "ann"}, {AND, AGE, 2, "30"}, {OR, NICK, 2, "Bob"}},
         U{3002, 3004}},
        {"a null alternative stays inside its term", {{FIRST, NICK, 2, "bob"}, {AND, EMAIL, 1, "nothing"}}, U{3004}},
        {"a country is equal whatever the operator", {{FIRST, BUSINESS_COUNTRY, 4, "", 49}}, U{3002}},
        {"a quote is a character like any other", {{FIRST, NICK, 2, "o'brien"}}, U{3003}},
        {"a quote inside a pattern", {{FIRST, NICK, 0, "'b"}}, U{3003}},
        {"SQL in a value is only text", {{FIRST, NICK, 0, "' or 1=1 --"}}, U{}},
        {"SQL in a value is only text", {{FIRST, NICK, 2, "x'; delete from kivusers_tb; --"}}, U{}},
        {"nothing matches", {{FIRST, NICK, 2, "nobody"}}, U{}},
    };
    // Text is lowered on both sides: "Ann" is bound as %ann% and meets "joanne" and "anna". Number
    // columns take the value as a number, so the blank in " 30" is skipped, and they compare for
    // equality whatever the operator.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Found f = Find(Terms(c.terms));
        EXPECT_EQ(f.uins, c.expected);
        EXPECT_EQ(f.end, 0);
    }
    // No case may have been refused on the way, as an empty result could hide that. The five rows
    // are still there, so the delete statement in a value was compared and not run.
    EXPECT_EQ(SearchLines(), 0) << Log();
    EXPECT_EQ(Number("select count(*) from kivusers_tb"), 5);

    // A row's fields, NULL texts as empty ones.
    Reply r = Run(1480, 3001, Terms({{FIRST, UIN, 0, "3001"}}));
    std::vector<BCServerPacket*> got = Chain(r);
    ASSERT_EQ(got.size(), 2u);
    BodyReader row(got[0]);
    EXPECT_EQ(row.U32(), 3001u);
    EXPECT_EQ(row.String(), "joanne");
    EXPECT_EQ(row.String(), "");
    EXPECT_EQ(row.String(), "");
    EXPECT_EQ(row.String(), "");
    EXPECT_EQ(row.U8(), 0);
    got = Chain(Run(1480, 3001, Terms({{FIRST, UIN, 0, "3002"}})));
    ASSERT_EQ(got.size(), 2u);
    BodyReader anna(got[0]);
    anna.U32();
    EXPECT_EQ(anna.String(), "ANNA");
    EXPECT_EQ(anna.String(), "Anna");
    EXPECT_EQ(anna.String(), "Berg");
    EXPECT_EQ(anna.String(), "anna@x.org");
    EXPECT_EQ(anna.U8(), 1);
}

TEST_P(Search, MalformedOrUnknownCriteriaGetTheFailureAnswer)
{
    // Each condition lower(nickname) like ? has 22 characters and each " or " between them 4.
    // Seventy terms thus add 1816 characters to the select in front of them, and forty add 1036.
    std::vector<Term> tooMany;
    for (int i = 0; i < 70; ++i)
        tooMany.push_back({uint8_t(i ? OR : FIRST), NICK, 0, "x"});
    BCTestBody cut = Terms({{FIRST, NICK, 0, "ann"}});
    // A second term with its join and column, but neither operator nor value.
    cut.U8(AND).U16(NICK);
    const struct {
        const char* what;
        BCTestBody body;
    } cases[] = {
        {"no terms", BCTestBody()},
        {"unknown column", Terms({{FIRST, 15, 0, "x"}})},
        {"unknown operator", Terms({{FIRST, NICK, 6, "x"}})},
        {"unknown join", Terms({{FIRST, NICK, 0, "x"}, {7, NICK, 0, "y"}})},
        {"a join before the first term", Terms({{AND, NICK, 0, "x"}})},
        {"no join after the first term", Terms({{FIRST, NICK, 0, "x"}, {FIRST, NICK, 0, "y"}})},
        {"a term cut short", cut},
        {"a string longer than the body", BCTestBody().U8(FIRST).U16(NICK).U8(0).U16(400).Bytes({'a', 0})},
        {"a number that is none", Terms({{FIRST, AGE, 2, "thirty"}})},
        {"a number out of range", Terms({{FIRST, UIN, 2, "99999999999"}})},
        {"a query past its limit", Terms(tooMany)},
    };
    int lines = SearchLines();
    // AppendSearchTerms ignores the first join and takes any later code other than and as or, so
    // the bad joins have to be refused while the body is read. 99999999999 still fits a long long;
    // it is the check against the 32-bit range that refuses it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Found f = Find(c.body);
        EXPECT_TRUE(f.uins.empty());
        EXPECT_EQ(f.end, 1);
        // Each refusal adds exactly one line to the log, so the expected count moves on with every
        // case.
        EXPECT_EQ(SearchLines(), ++lines);
    }
    // Forty terms fit the limit.
    tooMany.resize(40);
    // Shortening the list keeps its first term with the FIRST join, so the body stays well formed
    // and only its length has changed.
    EXPECT_EQ(Find(Terms(tooMany)).end, 0);

    // A request that came in parts has no terms; its parts are freed.
    Found parts = Find(Terms({{FIRST, NICK, 0, "ann"}}), Part("more"));
    EXPECT_TRUE(parts.uins.empty());
    EXPECT_EQ(parts.end, 1);
    // Refusing the request must not lose the part chained to it: it comes back to be freed.
    EXPECT_EQ(m_released, 1);

    // The thread goes on serving.
    EXPECT_EQ(Find(Terms({{FIRST, NICK, 0, "ann"}})).uins, (std::vector<uint32_t>{3001, 3002}));
}

TEST_P(Search, AFailingQueryIsLoggedAndAnsweredIncomplete)
{
    Sql("drop table kivusers_tb");
    Found f = Find(Terms({{FIRST, NICK, 0, "ann"}}));
    EXPECT_TRUE(f.uins.empty());
    // A search reports a database failure in its own closing packet, not with BC_DB_UNAVAILABLE.
    // Find has already checked that the head is a 160, and the 1 tells the client that the result
    // is incomplete.
    EXPECT_EQ(f.end, 1);
    EXPECT_EQ(SearchLines(), 1) << Log();
}

KIV_DATABASE_SUITE(Search);
