// The pipe's message, broadcast and announcement commands carried out for
// real: a whole server on a test database (SQLite and PostgreSQL) with the
// dispatcher sending, users signed in over UDP, the periodic pass and the
// pipe's pause driven by the test's clocks.
#include "BCCommandDispatcher.h"
#include "BCPipeServer.h"
#include "BCServerThread.h"
#include "PartialServerThread.h"
#include "BCTestClient.h"
#include "DbServerRig.h"
#include "PipeTestClient.h"
#include "ServerClock.h"
#include "ServerTestKit.h"
#include <map>
#include <memory>

namespace {

// The text fields of an administrator's message are split by this single byte 0xFE.
const std::string kSep(1, char(0xFE));

// Two empty fields stand between the name and the address, since three separators follow the name.
// The closing zero byte belongs to the string, so the text.size() sent as the length counts it
// too.
std::string AdminText(const std::string& rest)
{
    return "Kiv Admin" + kSep + kSep + kSep + "admin@example.org" + kSep + "\x03" + kSep + rest + std::string(1, '\0');
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Stands still unless a test moves it: the pause test adds to it by hand before it calls
// OnPauseTimer.
FrozenMilliseconds g_ticks;

class PipeDelivery : public DbServerRig {
protected:
    // Handed over as a plain function without an object, so it finds the fixture's dispatcher
    // through s_rig. The dispatcher is attached to the thread's core and the new pool before the
    // pool is returned.
    static BCDatabasePoolPart* MakePool(BCServerThread& thread)
    {
        auto* pool = new BCDatabasePool(&thread, &s_rig->m_dispatcher, BCCommandDispatcher::FindExecutor);
        s_rig->m_dispatcher.Attach(&thread.GetCore(), pool);
        return pool;
    }

    void SetUp() override
    {
        DbServerRig::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be
        // checked here. m_thread then stays null, which TearDown allows for.
        if (IsSkipped() || HasFatalFailure())
            return;
        s_rig = this;
        m_key.Dword("UDP Listen Port", FreeUdpPort());
        BCServerParts parts;
        // One dispatcher is both the protocol and the messaging part, so what comes in by the pipe
        // meets the users signed in over UDP in the same object.
        parts.protocol = &m_dispatcher;
        parts.messaging = &m_dispatcher;
        parts.makeDatabasePool = MakePool;
        parts.pipe = &m_pipe;
        g_ticks = 5000000;
        m_thread = std::make_unique<BCPartialServerThread>(parts);
        ASSERT_EQ(m_thread->Init(), 1);
        ASSERT_EQ(m_thread->InitServer(), 1) << Log();
        m_thread->GetCore().SetServerRunning(1);
        // Two users share department 3 and one is in 5, so a broadcast to 3 must reach 2002 and
        // 2004 and miss 2003.
        AddUser(2002, "pwb", "business_department = 3");
        AddUser(2003, "pwc", "business_department = 5");
        AddUser(2004, "pwd", "business_department = 3");
    }

    void TearDown() override
    {
        if (m_thread)
            m_thread->Stop();
        m_clients.clear();
        s_rig = nullptr;
        BCClock::Release();
        DbServerRig::TearDown();
    }

    // The condition is tested before each of up to 1000 rounds and once more after the last. One
    // that already holds returns without serving the server at all.
    template <typename Condition>
    bool ServeUntil(Condition done)
    {
        for (int i = 0; i < 1000; ++i) {
            if (done())
                return true;
            m_thread->RunOnce(10);
        }
        return done();
    }

    // Serves the server until the client has a datagram of the command;
    // everything it got meanwhile (acknowledged) is kept.
    bool Await(uint32_t uin, uint16_t command)
    {
        // The user must have gone through SignInOnline first: for an unknown uin the map would
        // yield a null pointer here.
        BCTestClient& c = *m_clients[uin];
        return ServeUntil([&] {
            BCTestDatagram d;
            bool seen = false;
            while (c.Receive(&d, 0)) {
                m_got[uin].push_back(d);
                seen = seen || d.command == command;
            }
            // Datagrams kept by an earlier wait count as well, so a command still in the store
            // ends the wait at once. Take empties the store between checks.
            for (const BCTestDatagram& g : m_got[uin])
                seen = seen || g.command == command;
            return seen;
        });
    }
    // Empties the user's whole store, not just the command asked for. After waiting for 230,
    // taking 220 also drops the 230 and everything else received by then.
    std::vector<BCTestDatagram> Take(uint32_t uin, uint16_t command)
    {
        std::vector<BCTestDatagram> some;
        for (const BCTestDatagram& d : m_got[uin])
            if (d.command == command)
                some.push_back(d);
        m_got[uin].clear();
        return some;
    }
    // Whatever else arrives while the server is served a little longer.
    std::vector<BCTestDatagram> Later(uint32_t uin)
    {
        for (int i = 0; i < 20; ++i)
            m_thread->RunOnce(10);
        BCTestDatagram d;
        // Acknowledgements are left out, so an empty result means that no other command arrived.
        // Datagrams still in the store from earlier waits are returned too.
        while (m_clients[uin]->Receive(&d, 50))
            if (d.command != BC_CMD_ACK)
                m_got[uin].push_back(d);
        std::vector<BCTestDatagram> all;
        all.swap(m_got[uin]);
        return all;
    }

    // The sequence number is shared by all clients and raised before use, so the first datagram of
    // a test carries 2.
    void Send(uint32_t uin, uint16_t command, const BCTestBody& body = BCTestBody())
    {
        ASSERT_TRUE(m_clients[uin]->Send(command, ++m_sequence, uin, 0, body.Get()));
    }

    // Two exchanges make a user on-line for these tests: 1000 with the password, answered by 90,
    // then 1030, answered by 540. The server runs on this same thread, so each answer must be
    // awaited by serving it.
    void SignInOnline(uint32_t uin, const char* password)
    {
        auto& c = m_clients[uin];
        c = std::make_unique<BCTestClient>();
        ASSERT_TRUE(c->Open());
        c->SetServerPort(m_thread->GetCore().GetUdpPort().GetLocalPort());
        c->SetAutoAck(true);
        BCTestBody hello;
        hello.U32(4100).String(password).U16(122).U16(1).U32(0x0A00000A).U8(4).U32(0).U16(2).U16(0).U32(0);
        hello.U32(122u << 16);
        Send(uin, 1000, hello);
        ASSERT_TRUE(Await(uin, 90)) << "no sign-in reply for " << uin;
        Send(uin, 1030, BCTestBody().U8(0));
        ASSERT_TRUE(Await(uin, 540));
        // Drops the sign-in traffic, so that later checks for an empty store see only what the
        // test caused.
        m_got[uin].clear();
    }

    // The blocking call runs on the caller's own thread while this one serves the pipe. Take is
    // reached once the call is done or the rounds have run out.
    PipeReply Call(const std::vector<uint8_t>& request)
    {
        PipeCaller caller(BC_PIPE_NAME);
        caller.Start(request);
        EXPECT_TRUE(ServeUntil([&] { return caller.Done(); }));
        return caller.Take();
    }
    // Strips the four-byte head. A shorter reply, such as the empty one of a failed call, gives an
    // empty body and so fails the comparison with {1}.
    static std::vector<uint8_t> ReplyBody(const PipeReply& r)
    {
        return r.bytes.size() < 4 ? std::vector<uint8_t>{} : std::vector<uint8_t>(r.bytes.begin() + 4, r.bytes.end());
    }
    long StoredRows(uint32_t to)
    {
        return Number("select count(*) from kivmsgs_tb where touin = " + std::to_string(to));
    }

    static PipeDelivery* s_rig;
    // The server thread is given pointers to the dispatcher and the pipe. Both are declared before
    // m_thread, so they are destroyed after it.
    BCCommandDispatcher m_dispatcher;
    BCPipeServer m_pipe;
    std::unique_ptr<BCServerThread> m_thread;
    std::map<uint32_t, std::unique_ptr<BCTestClient>> m_clients;
    std::map<uint32_t, std::vector<BCTestDatagram>> m_got;
    uint16_t m_sequence = 1;
};

PipeDelivery* PipeDelivery::s_rig = nullptr;

} // namespace

TEST_P(PipeDelivery, AMessageReachesAnOnLineUserFromUinOneAndWaitsForAnOffLineOne)
{
    SignInOnline(2002, "pwb");
    const std::string text = AdminText("Please log off tonight");
    // The body is the receiver, the type 9, the text's length and the text; the same request
    // serves both users.
    auto request = [&](uint32_t to) {
        return PipeRequest(BC_PIPE_SEND_MESSAGE,
                           BCTestBody().U32(to).U16(9).U16(uint16_t(text.size())).Bytes(Bytes(text)).Get());
    };
    EXPECT_EQ(ReplyBody(Call(request(2002))), std::vector<uint8_t>{1});
    ASSERT_TRUE(Await(2002, 260));
    std::vector<BCTestDatagram> got = Take(2002, 260);
    ASSERT_EQ(got.size(), 1u);
    DatagramBody r(got[0]);
    EXPECT_EQ(r.Take(4), 1u);
    EXPECT_EQ(r.Take(2), 9u);
    EXPECT_EQ(r.Take(2), text.size());
    EXPECT_EQ(r.Rest(), text);

    EXPECT_EQ(ReplyBody(Call(request(2003))), std::vector<uint8_t>{1});
    // The reply alone does not show that the row is stored, so the test waits for it before the
    // user signs in and asks with 1100.
    ASSERT_TRUE(ServeUntil([&] { return StoredRows(2003) == 1; }));
    SignInOnline(2003, "pwc");
    Send(2003, 1100);
    // The wait is for 230, but the message itself is 220: it must have been collected by the time
    // 230 is seen.
    ASSERT_TRUE(Await(2003, 230));
    got = Take(2003, 220);
    ASSERT_EQ(got.size(), 1u);
    DatagramBody stored(got[0]);
    EXPECT_EQ(stored.Take(4), 1u);
    // The test does not know the stored date, but must read past its four bytes to reach the type.
    stored.Take(4); // date
    EXPECT_EQ(stored.Take(2), 9u);
    EXPECT_EQ(stored.Take(2), text.size());
    EXPECT_EQ(stored.Rest(), text);
}

TEST_P(PipeDelivery, ABroadcastReachesTheCategorysOnLineUsersOnThePeriodicPass)
{
    SignInOnline(2002, "pwb");
    SignInOnline(2003, "pwc");
    SignInOnline(2004, "pwd");
    const std::string text = AdminText("Subject" + kSep + "Body" + kSep + "http://x" + kSep + "Go");
    EXPECT_EQ(ReplyBody(Call(PipeRequest(
                  BC_PIPE_BROADCAST, BCTestBody().U16(20).U32(3).U16(uint16_t(text.size())).Bytes(Bytes(text)).Get()))),
              std::vector<uint8_t>{1});
    EXPECT_TRUE(Later(2002).empty()) << "queued until the pass";
    // The reply has already come, yet nothing is sent until the clock moves on and the timer is
    // run by hand.
    m_clock.clock.Advance(10);
    m_thread->OnTimer();
    for (uint32_t uin : {2002u, 2004u}) {
        ASSERT_TRUE(Await(uin, 930)) << uin;
        std::vector<BCTestDatagram> got = Take(uin, 930);
        ASSERT_EQ(got.size(), 1u);
        DatagramBody r(got[0]);
        EXPECT_EQ(r.Take(4), 1u);
        EXPECT_EQ(r.Take(2), 20u);
        EXPECT_EQ(r.Take(2), text.size());
        EXPECT_EQ(r.Rest(), text);
    }
    EXPECT_TRUE(Later(2003).empty()) << "another department";
    // The queue is expected to be empty after a second pass, not straight after the one that sent
    // the broadcast.
    m_clock.clock.Advance(10);
    m_thread->OnTimer();
    EXPECT_EQ(m_dispatcher.GetQueuedBroadcasts(), 0);
}

TEST_P(PipeDelivery, AStoredServerMessageIsFetchedByTheCategorysOnLineUsersAfterThePause)
{
    SignInOnline(2002, "pwb");
    SignInOnline(2003, "pwc");
    const uint32_t now = ServerNow();
    // The row is written directly, with the same date, type 20 and category 3 that the pipe
    // request names below.
    Sql("insert into kivservermsg_tb (fromuin, message_date, message_cat, message_size, message_part, "
        "message_type, message_body) values (1, "
        + std::to_string(now) + ", 3, 1, 0, 20, 'Subject')");
    // Call would wait for the reply, but the test must act in the middle of the request, while the
    // pipe is paused.
    PipeCaller caller(BC_PIPE_NAME);
    caller.Start(PipeRequest(BC_PIPE_SERVER_MESSAGE_STORED, BCTestBody().U32(now).U16(20).U32(3).Get()));
    ASSERT_TRUE(ServeUntil([&] { return m_pipe.IsPaused() != 0; }));
    EXPECT_TRUE(Later(2002).empty());
    // The clock has to pass the whole pause before the timer is run; only then is the caller's
    // reply awaited.
    g_ticks += BC_PIPE_ANNOUNCE_PAUSE_MS;
    m_pipe.OnPauseTimer();
    ASSERT_TRUE(ServeUntil([&] { return caller.Done(); }));
    EXPECT_EQ(ReplyBody(caller.Take()), std::vector<uint8_t>{1});
    ASSERT_TRUE(Await(2002, 920));
    std::vector<BCTestDatagram> got = Take(2002, 910);
    ASSERT_EQ(got.size(), 1u);
    DatagramBody r(got[0]);
    EXPECT_EQ(r.Take(4), 1u);
    // The date ties the fetched message to the row inserted above.
    EXPECT_EQ(r.Take(4), now);
    EXPECT_TRUE(Later(2003).empty()) << "another category";
}

KIV_DATABASE_SUITE(PipeDelivery);
