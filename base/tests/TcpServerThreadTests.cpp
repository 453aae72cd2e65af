// The TCP server thread with framed echo connections: announcing, listing
// and deleting connections, listening, the wait set's limit and CloseAll.
#include "BCFramedSocket.h"
#include "BCTcpServerThread.h"
#include "BCWinsock.h"
#include "SocketTestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the server's loop on the test's own thread, with raw blocking sockets as its clients. A
// client's connect leads to EchoListener::OnAccept(), which makes an EchoConnection and hands it
// to the server; a frame that arrives is then queued straight back. The server side moves only
// while a test pumps it, so a client action is followed by PumpUntil() or a helper that pumps. The
// globals count connection objects and record the order of their deletion, which shows leaks and
// double deletes.
class EchoServer;

int g_live = 0;
std::vector<int> g_deletedIds;

// Sends every frame back.
class EchoConnection : public BCFramedSocket {
public:
    EchoConnection(BCSocketOwner* owner, int id) : BCFramedSocket(owner, BC_MSG_CONNECTION), m_id(id) { ++g_live; }
    ~EchoConnection() override
    {
        --g_live;
        g_deletedIds.push_back(m_id);
    }
    void OnDisconnect(int) override {}
    void OnFrame(int status) override
    {
        if (status)
            return;
        // Only the body is copied, yet the clients expect Frame(body) back: the length prefix is
        // added below this class when the packet is queued with 1. An error status is not echoed.
        m_send.WriteBlock(m_receive.GetBuffer(), GetFrameLength());
        QueuePacket(1, 0);
    }
    void OnSent(uintptr_t, int) override {}

private:
    int m_id;
};

class EchoListener : public BCEventListenSocket {
public:
    EchoListener(UINT notice, EchoServer* server);
    void OnAccept(int error) override;

private:
    EchoServer* m_server;
};

class EchoServer : public BCTcpServerThread {
public:
    EchoServer()
    {
        SetListenAddress("127.0.0.1");
        // Called here and not from a base constructor, because the virtual CreateListenSocket()
        // reaches the override below only once the base is complete.
        CreateListener();
    }
    // Closes the connections while this class still exists, since their deletion calls Log() and
    // writes to logs.
    ~EchoServer() override { CloseAll(); }
    BCEventListenSocket* CreateListenSocket(UINT notice, BCTcpServerThread*) override
    {
        return new EchoListener(notice, this);
    }
    void Log(DWORD, const char* text) override { logs.push_back(text); }
    // The fixture listens on port 0, which lets the system choose, so the real number has to be
    // asked for.
    uint16_t Port() const { return m_listener->GetLocalPort(); }

    // Counts every connection object made, refused ones included, and supplies their ids from 0
    // up.
    int made = 0;
    std::vector<std::string> logs;
};

EchoListener::EchoListener(UINT notice, EchoServer* server) : BCEventListenSocket(notice, server), m_server(server) {}

void EchoListener::OnAccept(int error)
{
    // AcceptConnection() takes over the object. One that finds no place is deleted, as the wait
    // set test checks through g_live. On an error no object is made.
    if (!error)
        m_server->AcceptConnection(new EchoConnection(m_server, m_server->made++), FD_READ | FD_WRITE | FD_CLOSE);
}

class TcpServerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        // The globals outlive a test, so each one starts them afresh.
        g_live = 0;
        g_deletedIds.clear();
        server = std::make_unique<EchoServer>();
        ASSERT_EQ(server->Init(), 1);
        ASSERT_EQ(server->Listen(0), 1);
    }
    void TearDown() override
    {
        // The server goes before the library is unloaded, because closing its sockets still needs
        // it. Every connection must be gone with it.
        server.reset();
        EXPECT_EQ(g_live, 0);
        UnloadWinsock();
    }

    // Connects and waits until the server has made (and kept or refused)
    // the connection object.
    RawSocket Join()
    {
        RawSocket client;
        EXPECT_TRUE(client.Connect(server->Port()));
        // Reading the count after the connect is early enough: the system completes the connect
        // from the backlog, and the server accepts only once it is pumped.
        int before = server->made;
        EXPECT_TRUE(PumpUntil(*server, [&] { return server->made == before + 1; }));
        return client;
    }

    std::string Echo(RawSocket& client, const std::string& body)
    {
        client.SendAll(Frame(body));
        // The reply has two bytes of length before the body, so "ping" waits for 6.
        return ReceiveWhilePumping(client, *server, body.size() + 2);
    }

    std::unique_ptr<EchoServer> server;
};

} // namespace

TEST_F(TcpServerThreadTest, ConnectionIsListedServedAndDeletedOnceWhenThePeerCloses)
{
    RawSocket client = Join();
    EXPECT_EQ(server->GetConnectionCount(), 1);
    EXPECT_EQ(server->logs.back(), "Accept New Socket");
    EXPECT_EQ(Echo(client, "ping"), Frame("ping"));

    // Kept only as a value for the second order below. The object is deleted by then, so the
    // server has to look the pointer up before using it.
    BCEventSocket* connection = server->GetConnection(0);
    client.Close();
    ASSERT_TRUE(PumpUntil(*server, [&] { return g_live == 0; }));
    EXPECT_EQ(server->GetConnectionCount(), 0);
    EXPECT_EQ(server->logs.back(), "deleting 0");

    // A second deletion order for it finds nothing and changes nothing.
    server->PostMessage(BC_MSG_DELETE_SOCKET, BC_DELETE_CONNECTION, reinterpret_cast<LPARAM>(connection));
    ASSERT_TRUE(PumpUntil(*server, [&] { return server->GetQueuedCount() == 0; }));
    EXPECT_EQ(g_deletedIds, std::vector<int>{0});
}

TEST_F(TcpServerThreadTest, DeletionKeepsTheOthersInOrder)
{
    // The three are joined from left to right and get the ids 0, 1 and 2.
    RawSocket a = Join(), b = Join(), c = Join();
    BCEventSocket* first = server->GetConnection(0);
    BCEventSocket* last = server->GetConnection(2);
    b.Close();
    ASSERT_TRUE(PumpUntil(*server, [&] { return server->GetConnectionCount() == 2; }));
    EXPECT_EQ(server->GetConnection(0), first);
    // The third connection moves down from index 2 to 1 when the middle one goes.
    EXPECT_EQ(server->GetConnection(1), last);
    EXPECT_EQ(server->logs.back(), "deleting 1");
    EXPECT_EQ(Echo(c, "still here"), Frame("still here"));
}

TEST_F(TcpServerThreadTest, ListenLogsItsOutcome)
{
    // The log has the port that was asked for, not the one the system chose.
    EXPECT_EQ(server->logs.back(), "Open Listen On Port 0");
    EchoServer second;
    ASSERT_EQ(second.Init(), 1);
    // The first server already holds this address and port. A failed Listen() leaves the listener
    // object in place but closed.
    EXPECT_EQ(second.Listen(server->Port()), 0);
    EXPECT_EQ(second.logs.back(), "Cant Listen On Port " + std::to_string(server->Port()));
    EXPECT_FALSE(second.GetListener()->IsOpen());
}

TEST_F(TcpServerThreadTest, ConnectionsBeyondTheWaitSetAreClosedAndTheThreadGoesOn)
{
    // The semaphore and the listener leave 62 places for connections.
    const int room = MAXIMUM_WAIT_OBJECTS - 2;
    std::vector<RawSocket> clients;
    // Join() also returns for the four clients without a place, because it waits for the object to
    // be made, not kept.
    for (int i = 0; i < room + 4; ++i)
        clients.push_back(Join());
    EXPECT_EQ(server->GetConnectionCount(), room);
    EXPECT_EQ(g_live, room);

    for (int i = room; i < room + 4; ++i) {
        std::string rest;
        // An orderly close (0) and a reset (-1) are both accepted; only data would be wrong.
        EXPECT_NE(clients[size_t(i)].ReceiveSome(&rest), 1) << i;
    }
    EXPECT_EQ(Echo(clients[0], "first"), Frame("first"));
    // Index 61 holds the last place in the wait set, so this shows that the full set is served to
    // its end.
    EXPECT_EQ(Echo(clients[size_t(room - 1)], "last"), Frame("last"));

    // A freed place takes the next client.
    clients[5].Close();
    ASSERT_TRUE(PumpUntil(*server, [&] { return server->GetConnectionCount() == room - 1; }));
    RawSocket late = Join();
    EXPECT_EQ(server->GetConnectionCount(), room);
    EXPECT_EQ(Echo(late, "late"), Frame("late"));
}

TEST_F(TcpServerThreadTest, CloseAllDeletesLastFirstAndStopsListening)
{
    RawSocket a = Join(), b = Join(), c = Join();
    server->CloseAll();
    // The ids were given in the order of joining, so 2, 1, 0 means from the back of the list.
    EXPECT_EQ(g_deletedIds, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(server->GetConnectionCount(), 0);
    EXPECT_FALSE(server->GetListener()->IsOpen());
    std::string rest;
    EXPECT_NE(a.ReceiveSome(&rest), 1);
}
