// The main server thread from the service key: refused start-ups, the
// start-up steps and their log lines, the loop and the orderly stop.
#include "BCServerThread.h"
#include "PartialServerThread.h"
#include "ServerTestSupport.h"
#include <gtest/gtest.h>

namespace {

// Opening a probe client on the port itself is the test: it can only succeed once the server's own
// socket has let go of the port.
bool PortIsFree(uint16_t port)
{
    BCTestClient probe;
    return probe.OpenOn(port);
}

// A pool that does what it is told and records what reached it.
class TestPool : public BCDatabasePoolPart {
public:
    // Tests set createResult to 0 before InitServer to make the database step fail.
    int Create() override { return createResult; }
    int Start() override { return 1; }
    void Stop() override
    {
        stopped = true;
        // atStop stays null in tests that don't ask for the snapshot. The struct it points to has
        // to live in the test, because the pool is gone once ShutdownServer returns.
        if (atStop)
            *atStop = {queued, replies.size()};
    }
    void HandleReply(UINT message, WPARAM, LPARAM) override { replies.push_back(message); }
    // With a replier, each look at the queue finds one request taken and
    // its reply posted to the main thread, as a database thread would.
    int GetQueuedCount() override
    {
        // The request is taken off before the count is returned, so with 5 queued the successive
        // looks return 4, 3, 2, 1 and 0, and each of them posts one reply. Without a replier the
        // count never moves, which plays a database that has stalled.
        if (replier && queued > 0) {
            --queued;
            replier->PostMessage(BC_MSG_REQUEST, 0, 0);
        }
        return queued;
    }
    int createResult = 1;
    bool stopped = false;
    int queued = 0;
    BCWorkerThread* replier = nullptr;
    // What Stop found (the server deletes its pool after the stop).
    struct AtStop {
        int queued;
        size_t replies;
    }* atStop = nullptr;
    std::vector<UINT> replies;
    // Make is handed only the server, so the test leaves its pool here. It must be set before
    // InitServer runs, and to a new object for each server, since the server deletes the one it
    // got.
    static TestPool* made;
    static BCDatabasePoolPart* Make(BCServerThread&) { return made; }
};
TestPool* TestPool::made = nullptr;

// Holds the name from the latest call; each later start-up overwrites it. RecordExternals returns
// 0, and InitServer still succeeds with that result.
std::string g_externalsFile;
int RecordExternals(const char* name)
{
    g_externalsFile = name;
    return 0;
}

class ServerThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key is removed before the test as well as after it, so an install directory left by
        // an aborted run can't change the path that the externals test expects.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAppPaths);
        m_parts.protocol = &m_protocol;
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAppPaths);
        UnloadWinsock();
    }
    std::vector<std::string> Texts() { return LogTexts(m_logs); }

    static constexpr const char* kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe";
    ServiceKey m_key;
    TempFolder m_logs{"thread"};
    RecordingProtocol m_protocol;
    // A test that swaps a part does so before it constructs its server. The struct points at
    // m_protocol, which is declared above it and therefore outlives it.
    BCServerParts m_parts;
};

// Thread entry for the last test. The result of Start becomes the thread's exit code, which the
// test reads back after the stop.
DWORD WINAPI RunServer(LPVOID server) { return DWORD(static_cast<BCServerThread*>(server)->Start()); }

} // namespace

// Each case takes a complete key and spoils one value. Init still succeeds, so the refusal comes
// from InitServer, and it comes before a log file has been created.
TEST_F(ServerThread, DoesNotStartWithoutPortOrConnectStringAndLogsNothing)
{
    struct Case {
        const char* what;
        bool connect;
        int port; // -1: missing
    } cases[] = {
        {"no connect string", false, 4000},
        {"port missing", true, -1},
        {"port 0", true, 0},
    };
    for (const Case& c : cases) {
        ServiceKey::Remove();
        m_key.Minimal(m_logs.Path().c_str(), 4000);
        if (!c.connect)
            m_key.Delete("Connect String");
        // A missing value and a stored 0 are different inputs to the settings reader, so -1
        // deletes the value while 0 is really written.
        if (c.port < 0)
            m_key.Delete("UDP Listen Port");
        else
            m_key.Dword("UDP Listen Port", DWORD(c.port));
        // The settings object is shared by the whole process, and a value missing from the key
        // keeps what was read before. Without this reset the second case would still have port
        // 4000 from the first and would not be refused.
        GetServerSettings().udpListenPort = 0; // as a fresh process has it
        ReplaceString(&GetServerSettings().connectString, nullptr);
        BCPartialServerThread server(m_parts);
        ASSERT_EQ(server.Init(), 1);
        EXPECT_EQ(server.InitServer(), 0) << c.what;
        EXPECT_TRUE(m_logs.Files().empty()) << c.what;
    }
}

// The whole log is compared, so the missing "Initing Database" line shows that start-up went no
// further than the port. The Winsock load that came before it is undone as well.
TEST_F(ServerThread, APortInUseEndsStartUpAfterInitListenPort)
{
    BCTestClient holder; // the port is taken on 127.0.0.1
    ASSERT_TRUE(holder.Open());
    m_key.Minimal(m_logs.Path().c_str(), holder.GetLocalPort());
    BCPartialServerThread server(m_parts);
    ASSERT_EQ(server.Init(), 1);
    EXPECT_EQ(server.InitServer(), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{BC_SERVER_VERSION_LINE, "Loading Socket Dll", "Init Listen Port"}));
    EXPECT_FALSE(IsWinsockLoaded());
}

// With the same minimal key BCPartialServerThread gets through InitServer, as the externals test
// shows, while the plain BCServerThread gives up at the database step. By then the UDP socket is
// open, so the test checks that the socket, Winsock and the port are all released again.
TEST_F(ServerThread, TheProgramStopsAtTheFirstMissingStep)
{
    uint16_t port = FreeUdpPort();
    m_key.Minimal(m_logs.Path().c_str(), port);
    BCServerThread server(m_parts); // the program's own thread
    ASSERT_EQ(server.Init(), 1);
    EXPECT_EQ(server.InitServer(), 0);
    EXPECT_EQ(Texts().back(), "Initing Database");
    EXPECT_FALSE(server.GetCore().GetUdpPort().IsOpen());
    EXPECT_FALSE(IsWinsockLoaded());
    EXPECT_TRUE(PortIsFree(port));
}

TEST_F(ServerThread, AFailingPoolIsUndoneWithTheUdpSocket)
{
    auto* pool = new TestPool; // the thread deletes it
    pool->createResult = 0;
    TestPool::made = pool;
    m_parts.makeDatabasePool = TestPool::Make;
    m_key.Minimal(m_logs.Path().c_str(), FreeUdpPort());
    BCPartialServerThread server(m_parts);
    ASSERT_EQ(server.Init(), 1);
    EXPECT_EQ(server.InitServer(), 0);
    // The pointer is cleared along with the delete, also on this failing path, so the test must
    // not touch its own pool variable from here on.
    EXPECT_EQ(server.GetDatabasePool(), nullptr);
    EXPECT_FALSE(server.GetCore().GetUdpPort().IsOpen());
    EXPECT_FALSE(IsWinsockLoaded());
    EXPECT_EQ(Texts().back(), "Initing Database");
}

// Three start-ups go through the sources from weakest to strongest: nothing set, an install
// directory, then an explicit value. Each server lives in its own block, so it is shut down and
// destroyed before the next one starts.
TEST_F(ServerThread, ExternalsFileComesFromFilesOrTheInstallDirectory)
{
    m_parts.loadExternals = RecordExternals;
    m_key.Minimal(m_logs.Path().c_str(), FreeUdpPort());
    {
        BCPartialServerThread server(m_parts);
        ASSERT_EQ(server.Init(), 1);
        ASSERT_EQ(server.InitServer(), 1);
        EXPECT_EQ(g_externalsFile, "\\Data\\Externals.Conf"); // the root of the current drive
        server.ShutdownServer();
    }
    SetRegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "", nullptr, "C:\\Kiv");
    {
        BCPartialServerThread server(m_parts);
        ASSERT_EQ(server.Init(), 1);
        ASSERT_EQ(server.InitServer(), 1);
        EXPECT_EQ(g_externalsFile, "C:\\Kiv\\Data\\Externals.Conf");
        server.ShutdownServer();
    }
    // The install directory is still registered, so this also shows that the explicit value wins.
    // It is used as a complete file name, with no \Data\Externals.Conf added.
    m_key.String("Externals Conf", "D:\\Conf\\ext.conf", "Files");
    {
        BCPartialServerThread server(m_parts);
        ASSERT_EQ(server.Init(), 1);
        ASSERT_EQ(server.InitServer(), 1);
        EXPECT_EQ(g_externalsFile, "D:\\Conf\\ext.conf");
        server.ShutdownServer();
    }
}

TEST_F(ServerThread, QueuedRepliesComeBeforeDatagramsAndAReloadKeepsThePort)
{
    auto* pool = new TestPool;
    TestPool::made = pool;
    m_parts.makeDatabasePool = TestPool::Make;
    uint16_t port = FreeUdpPort();
    m_key.Minimal(m_logs.Path().c_str(), port);
    BCPartialServerThread server(m_parts);
    ASSERT_EQ(server.Init(), 1);
    ASSERT_EQ(server.InitServer(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{BC_SERVER_VERSION_LINE, "Loading Socket Dll", "Init Listen Port",
                                                 "Initing Database"}));
    // Start isn't called here; the test turns the loop by hand with RunOnce, so it has to set the
    // running state itself.
    server.GetCore().SetServerRunning(1);

    BCTestClient client;
    ASSERT_TRUE(client.Open());
    client.SetServerPort(port);
    client.Send(1000, 9, 123);
    // The datagram must have arrived before the message is posted. Only when both are waiting does
    // the first turn show which of them is preferred.
    ASSERT_EQ(WaitForSingleObject(server.GetCore().GetUdpPort().GetEvent(), 2000), WAIT_OBJECT_0);
    server.PostMessage(BC_MSG_REQUEST, 0, 0);
    server.RunOnce(0);
    EXPECT_EQ(pool->replies, std::vector<UINT>{BC_MSG_REQUEST});
    BCTestDatagram ack;
    // No acknowledgement yet: the first turn took the posted reply and left the datagram in the
    // socket for the second turn.
    EXPECT_FALSE(client.Receive(&ack, 0));
    server.RunOnce(0);
    ASSERT_TRUE(client.Receive(&ack, 2000));
    EXPECT_EQ(ack.sequence, 9);

    // The new port reaches the key, yet the reload reports success and the open socket stays where
    // it was, so clients keep their connection to the old port.
    m_key.Dword("UDP Listen Port", FreeUdpPort());
    EXPECT_EQ(server.ReloadSettings(), 1);
    EXPECT_EQ(server.GetCore().GetUdpPort().GetLocalPort(), port);
    server.ShutdownServer();
    EXPECT_EQ(server.GetDatabasePool(), nullptr);
}

TEST_F(ServerThread, AFloodedPortLeavesTheQueueAndThePeriodicPassServed)
{
    auto* pool = new TestPool;
    TestPool::made = pool;
    m_parts.makeDatabasePool = TestPool::Make;
    uint16_t port = FreeUdpPort();
    m_key.Minimal(m_logs.Path().c_str(), port);
    BCPartialServerThread server(m_parts);
    ASSERT_EQ(server.Init(), 1);
    ASSERT_EQ(server.InitServer(), 1);
    server.GetCore().SetServerRunning(1);
    ASSERT_EQ(server.StartTimer(BC_PERIODIC_MS), 1); // due at once

    BCTestClient client;
    ASSERT_TRUE(client.Open());
    client.SetServerPort(port);
    // Three batches make sure that the socket is still full after the first turn, and again after
    // the turn that the posted message takes.
    const int flood = 3 * BC_RECEIVE_BATCH;
    for (int i = 0; i < flood; ++i)
        client.Send(1070, uint16_t(i), 42);
    ASSERT_EQ(WaitForSingleObject(server.GetCore().GetUdpPort().GetEvent(), 2000), WAIT_OBJECT_0);

    // One turn reads a whole batch, and the periodic pass that stands
    // behind the socket in the wait set runs in the same turn.
    server.RunOnce(0);
    EXPECT_EQ(m_protocol.handled.size(), size_t(BC_RECEIVE_BATCH));
    EXPECT_EQ(m_protocol.calls, (std::vector<std::string>{"keepalive", "broadcast"}));
    EXPECT_TRUE(server.GetCore().IsBehind());
    EXPECT_EQ(server.GetCore().GetLastLateTime(), ServerNow());
    // The private queue still comes first while the flood lasts.
    server.PostMessage(BC_MSG_REQUEST, 0, 0);
    server.RunOnce(0);
    EXPECT_EQ(pool->replies, std::vector<UINT>{BC_MSG_REQUEST});
    // The count hasn't moved since the previous turn: a turn that finds a posted message handles
    // that message and reads no datagrams.
    EXPECT_EQ(m_protocol.handled.size(), size_t(BC_RECEIVE_BATCH));

    // Two batches are left, so two turns should do. The bound of 8 turns makes a flag that never
    // clears fail the test instead of hanging it.
    for (int turn = 0; turn < 8 && server.GetCore().IsBehind(); ++turn)
        server.RunOnce(0);
    EXPECT_FALSE(server.GetCore().IsBehind());
    EXPECT_EQ(m_protocol.handled.size(), size_t(flood));
    EXPECT_EQ(client.Collect(300).size(), size_t(flood)) << "every datagram acknowledged";
    server.ShutdownServer();
}

// Both rounds use the same port, so the second start-up also depends on the first shutdown having
// released it.
TEST_F(ServerThread, TheStopWaitsWhileTheDatabaseQueueDrainsAndServesItsReplies)
{
    uint16_t port = FreeUdpPort();
    m_key.Minimal(m_logs.Path().c_str(), port);
    for (bool draining : {true, false}) {
        SCOPED_TRACE(draining ? "the threads take the stores" : "nothing is taken");
        auto* pool = new TestPool;
        TestPool::made = pool;
        m_parts.makeDatabasePool = TestPool::Make;
        BCPartialServerThread server(m_parts);
        ASSERT_EQ(server.Init(), 1);
        ASSERT_EQ(server.InitServer(), 1);
        // A queue count can't be negative, so -1 still standing after the shutdown would mean that
        // Stop was never called.
        TestPool::AtStop atStop = {-1, 0};
        pool->queued = 5;
        pool->replier = draining ? &server : nullptr;
        pool->atStop = &atStop;
        server.ShutdownServer();
        if (draining) {
            EXPECT_EQ(atStop.queued, 0) << "the stop order came behind every store";
            // Five requests were taken but four replies handled: the look that took the last
            // request posted the fifth reply and returned 0, which ended the wait before that
            // reply was served.
            EXPECT_EQ(atStop.replies, 4u) << "the replies that came while it waited were handled";
            EXPECT_EQ(Texts().back(), "Initing Database");
        } else {
            EXPECT_EQ(atStop.queued, 5) << "without headway the stop comes anyway";
            // The number in the line is the count of requests still queued when the server gave up
            // waiting, here all 5.
            EXPECT_EQ(Texts().back(), "Unsaved Msg5");
        }
    }
}

TEST_F(ServerThread, BehindForASecondItShedsYetStillServesEveryRequestSignInsIncluded)
{
    // Time stands still until the test advances it, so the first batch can't slip into shedding on
    // a slow machine.
    ScopedClock frozen;
    uint16_t port = FreeUdpPort();
    m_key.Minimal(m_logs.Path().c_str(), port);
    BCPartialServerThread server(m_parts);
    ASSERT_EQ(server.Init(), 1);
    ASSERT_EQ(server.InitServer(), 1);
    BCServerCore& core = server.GetCore();
    core.SetServerRunning(1);

    BCTestClient client;
    ASSERT_TRUE(client.Open());
    client.SetServerPort(port);
    // Four batches deep: in turn a sign-in, a password check, a keep-alive
    // and a message.
    const uint16_t kinds[] = {1000, 1010, 1070, 270};
    const int flood = 4 * BC_RECEIVE_BATCH;
    for (int i = 0; i < flood; ++i)
        client.Send(kinds[i % 4], uint16_t(i), 42);
    // Calls the core directly and not RunOnce, so no periodic pass comes in between to clear the
    // lateness that is checked at the end. One call reads at most one batch.
    auto drain = [&] {
        ASSERT_EQ(WaitForSingleObject(core.GetUdpPort().GetEvent(), 2000), WAIT_OBJECT_0);
        core.OnUdpEvent();
    };
    // Counts the handled datagrams of one command from a given position on. Starting at
    // BC_RECEIVE_BATCH leaves out the first batch, which was served before shedding began.
    auto handledSince = [&](size_t from, uint16_t command) {
        size_t n = 0;
        for (size_t i = from; i < m_protocol.handled.size(); ++i)
            n += m_protocol.handled[i].command == command;
        return n;
    };

    // Just behind: a burst, served whole.
    drain();
    EXPECT_TRUE(core.IsBehind());
    EXPECT_FALSE(core.IsShedding());
    EXPECT_EQ(m_protocol.handled.size(), size_t(BC_RECEIVE_BATCH));
    // Still behind a second later: shedding (messages for backed-up
    // recipients), yet every request is served. A sign-in left for the
    // resend would wait the client's whole resend time, and its digest no
    // longer runs on this thread.
    BCClock::Advance(BC_SHED_AFTER_MS);
    drain();
    drain();
    EXPECT_TRUE(core.IsBehind());
    EXPECT_TRUE(core.IsShedding());
    // Two batches went through while shedding, and the four kinds take turns, so each kind makes
    // up a quarter of two batches. With a batch of 64 that would be 128 datagrams, 32 of each
    // kind.
    for (uint16_t command : kinds)
        EXPECT_EQ(handledSince(BC_RECEIVE_BATCH, command), size_t(BC_RECEIVE_BATCH / 2)) << command;
    // The last batch empties the socket: caught up.
    drain();
    EXPECT_FALSE(core.IsBehind());
    EXPECT_FALSE(core.IsShedding());
    EXPECT_EQ(m_protocol.handled.size(), size_t(flood));
    EXPECT_EQ(core.GetShedCount(), 0u);
    EXPECT_EQ(client.Collect(300).size(), size_t(flood)) << "every datagram acknowledged";
    // Catching up doesn't clear the lateness; it is kept until the next periodic pass has run.
    EXPECT_TRUE(core.WasLate());
    server.RunPeriodicTasks();
    EXPECT_FALSE(core.WasLate()) << "a pass later, lateness counts anew";
    server.ShutdownServer();
}

TEST_F(ServerThread, RunsFromTheServiceKeyAndStopsInOrder)
{
    uint16_t port = FreeUdpPort();
    m_key.Minimal(m_logs.Path().c_str(), port);
    // The server is on the heap because another thread runs in it: an assertion that ends the test
    // early then doesn't destroy the object under that thread.
    auto* server = new BCPartialServerThread(m_parts);
    ASSERT_EQ(server->Init(), 1);
    HANDLE thread = CreateThread(nullptr, 0, RunServer, server, 0, nullptr);

    BCTestClient client;
    ASSERT_TRUE(client.Open());
    client.SetServerPort(port);
    BCTestDatagram got;
    bool answered = false;
    // At most 50 tries of 200 ms, so about 10 seconds for the loop to come up. Each try has its
    // own sequence number, so none of them is a repeat of an earlier one.
    for (int i = 0; i < 50 && !answered; ++i) {
        client.Send(1000, uint16_t(500 + i), 42); // until the loop runs
        answered = client.Receive(&got, 200);
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(got.command, BC_CMD_ACK);
    // Earlier tries may be answered late. Their acknowledgements are drained here, or the next
    // Receive could return one of them instead of 77.
    client.Collect(200);

    // Twelve bytes are too few for a datagram header. The valid packet sent right behind it gives
    // the test something to wait for: if the first answer is 77, the short one was passed over.
    client.SendRaw(std::vector<uint8_t>(12, 1));
    client.Send(1070, 77, 42);
    ASSERT_TRUE(client.Receive(&got, 2000));
    EXPECT_EQ(got.sequence, 77); // the short one got no answer

    server->RequestStop();
    // The core, the protocol's records and the log are read only after the thread has ended, so
    // nothing changes them during the checks.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 1u);
    EXPECT_FALSE(IsWinsockLoaded());
    EXPECT_TRUE(PortIsFree(port));
    EXPECT_FALSE(server->GetCore().IsServerRunning());
    // The first periodic pass ran as soon as the loop started.
    ASSERT_GE(m_protocol.calls.size(), 2u);
    EXPECT_EQ(m_protocol.calls[0], "keepalive");
    EXPECT_EQ(m_protocol.calls[1], "broadcast");
    std::vector<std::string> texts = Texts();
    // Between the start and the first datagram, the debugging line with
    // the receive queue's size.
    ASSERT_GE(texts.size(), 4u);
    // Only the start of the line is compared, because the size behind it depends on the system.
    // The line is then taken out so that the rest can be compared exactly.
    EXPECT_EQ(texts[3].rfind("UDP Receive Buffer ", 0), 0u) << texts[3];
    texts.erase(texts.begin() + 3);
    EXPECT_EQ(texts, (std::vector<std::string>{BC_SERVER_VERSION_LINE, "Loading Socket Dll", "Init Listen Port",
                                               "Malformed Packet 127.0.0.1:" + std::to_string(client.GetLocalPort())
                                                   + " short"}));
    delete server;
}
