// Peer connections over loopback TCP, owned by a hidden window: direct
// connections with their greeting and frames, accepted connections and
// their first frame, hostile frames, SOCKS4 and SOCKS5 CONNECT and BIND
// through the dante of the test run, the connect-back record and its
// time-out, and the handover connection.
#include "BCClock.h"
#include "BCHandoverConnection.h"
#include "BCSocketWnd.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "Framework.h"
#include "PeerRoutes.h"
#include "ScriptedProxy.h"
#include "SessionRig.h"
#include "SocketTestSupport.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Checks peer connections from both ends: raw sockets or a proxy play the remote side, while the
// connection under test advances as window messages are pumped. Its callbacks gather as text in
// TestConnection, and its reports to the window gather in Owner. A test creates the connection,
// starts it with Connect, whose 0 means only that the attempt has begun, and pumps until the
// callback or report it awaits. The addresses and connection types in own and in the peer record
// decide the route, so they are set before Connect.
constexpr UINT kNotify = B_MSG_CONNECTION_REPORT;

struct Report {
    WPARAM code;
    LPARAM object;
};

// The listener window as the tests see it: it keeps every report and
// takes the connect-back records it is given.
class Owner : public BCSocketWnd {
public:
    ~Owner() override
    {
        // The window goes first, while this object is still an Owner, so messages sent during its
        // destruction still reach the override, and no report can add a record while the list is
        // being freed.
        DestroyWindow();
        for (BCProtocolPacket* r : records)
            delete r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kNotify) {
            reports.push_back({wParam, lParam});
            // The packet in a connect-back report becomes the owner's, and the destructor deletes
            // it.
            if (wParam == BC_REPORT_CONNECT_BACK)
                records.push_back(reinterpret_cast<BCProtocolPacket*>(lParam));
            return 0;
        }
        return BCSocketWnd::WindowProc(message, wParam, lParam);
    }
    int Count(WPARAM code) const
    {
        int n = 0;
        for (const Report& r : reports)
            n += r.code == code;
        return n;
    }
    std::vector<Report> reports;
    std::vector<BCProtocolPacket*> records;
};

// Writes each callback down as text with its result, such as "connected 12", so a test can compare
// outcome and order in one list.
class TestConnection : public BCTcpConnection {
public:
    using BCTcpConnection::BCTcpConnection;
    void OnConnectionLost(int) override { events.push_back("lost"); }
    void OnConnected(int result) override { events.push_back("connected " + std::to_string(result)); }
    void OnSendDone(uintptr_t, int error) override { events.push_back("sent " + std::to_string(error)); }
    void OnPacket(int error) override
    {
        if (error) {
            events.push_back("packet error");
            return;
        }
        events.push_back("packet");
        // Copies GetFrameLength bytes from the start of the receive buffer, which hold the content
        // without its two length bytes.
        frames.emplace_back(reinterpret_cast<const char*>(m_receive.GetBuffer()), size_t(GetFrameLength()));
    }
    bool Saw(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event)
                return true;
        return false;
    }
    std::vector<std::string> events;
    std::vector<std::string> frames;
};

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

std::string Text(const ZCMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), size_t(s.GetPosition()));
}

std::string GreetingOf(const BCNetSettings& own)
{
    ZCMemoryStream s;
    // Gives 26 bytes of content; Frame adds the two length bytes, which makes the 28 the tests
    // read.
    WriteGreeting(s, own);
    return Text(s);
}

// A listening socket whose accepted handles the test gives away.
class HandleListener {
public:
    HandleListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = Loopback();
        // Port 0 is left in the address, so the system picks a free port and getsockname reads it
        // back below.
        bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
        listen(m_socket, 4);
        int length = sizeof local;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
    }
    ~HandleListener() { closesocket(m_socket); }
    // A blocking call, so the client connects first; the backlog lets that connect finish before
    // the accept.
    SOCKET Accept() { return accept(m_socket, nullptr, nullptr); }
    uint16_t Port() const { return m_port; }

private:
    SOCKET m_socket;
    uint16_t m_port = 0;
};

class TcpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BindClientWinsock());
        ASSERT_TRUE(owner.CreateHidden("Listener"));
        own.m_uin = 1001;
        own.m_ip = Loopback();
        own.m_realIp = Loopback();
        own.m_port = 4321;
        own.m_listenPort = 4321;
        own.m_version = 2;
        own.m_revision = 7;
    }

    // An outgoing connection to a peer at 127.0.0.1:port.
    std::unique_ptr<TestConnection> Outgoing(uint16_t port, uint32_t peerType = BC_CONN_INCOMING, uint16_t version = 2,
                                             uint32_t peerIp = 0)
    {
        auto* peer = new BCPeerAddress;
        peer->m_uin = 2002;
        // Zero stands for loopback, the fixture's own address; giving another one here makes the
        // peer look as if it were on another network.
        peer->m_ip = peerIp ? peerIp : Loopback();
        peer->m_realIp = Loopback();
        peer->m_port = port;
        peer->m_connectionType = uint8_t(peerType);
        peer->m_version = version;
        peer->m_listenPort = 5555;
        return std::make_unique<TestConnection>(kNotify, owner.GetSafeHwnd(), &own, peer);
    }

    // A connected direct connection and its raw remote end.
    std::unique_ptr<TestConnection> Connected(RawSocket* remote)
    {
        RawListener listener;
        auto c = Outgoing(listener.Port());
        EXPECT_EQ(c->Create(0), 1);
        EXPECT_EQ(c->Connect(nullptr), 0);
        *remote = listener.Accept();
        EXPECT_TRUE(PumpMessagesUntil([&] { return c->Saw("connected 0"); }));
        std::string greeting;
        while (greeting.size() < 28 && remote->ReceiveSome(&greeting) == 1) {
        }
        return c;
    }

    // An accepted connection in its first state on a socket from a raw
    // client, and that client.
    std::unique_ptr<TestConnection> Accepted(RawSocket* remote)
    {
        HandleListener listener;
        EXPECT_TRUE(remote->Connect(listener.Port()));
        auto c = std::make_unique<TestConnection>(&own, new BCPeerAddress, kNotify, owner.GetSafeHwnd());
        // The connection takes over the handle and asks for read, write and close messages; with
        // no connect notice, the first frame is what moves it on.
        EXPECT_EQ(c->Attach(listener.Accept(), FD_READ | FD_WRITE | FD_CLOSE), 1);
        return c;
    }

    // Declared before owner so that it is destroyed after it; the connections are given its
    // address, and they are locals of the tests, gone before either.
    BCNetSettings own;
    Owner owner;
};

} // namespace

TEST_F(TcpConnectionTest, DirectConnectionGreetsThenDeliversFramesUntilThePeerCloses)
{
    RawListener listener;
    auto c = Outgoing(listener.Port());
    // Kept as a number because the connection is deleted before the last report is compared with
    // it.
    const LPARAM self = LPARAM(c.get());
    ASSERT_EQ(owner.Count(BC_REPORT_NEW), 1);
    ASSERT_EQ(c->Create(0), 1);
    ASSERT_EQ(c->Connect(nullptr), 0);
    EXPECT_EQ(c->GetState(), BC_CONN_CONNECTING);
    RawSocket remote = listener.Accept();
    ASSERT_TRUE(PumpMessagesUntil([&] { return c->Saw("connected 0"); }));
    EXPECT_EQ(c->GetState(), BC_CONN_CONNECTED);

    std::string got;
    while (got.size() < 28 && remote.ReceiveSome(&got) == 1) {
    }
    EXPECT_EQ(got, Frame(GreetingOf(own)));

    // A length one byte at a time, then two frames and the close at once.
    const std::string first = Frame("first");
    remote.SendAll(first.substr(0, 1));
    // The condition never holds, so this pumps for the full 100, and the connection has to keep
    // half a length until the rest arrives.
    PumpMessagesUntil([] { return false; }, 100);
    remote.SendAll(first.substr(1));
    ASSERT_TRUE(PumpMessagesUntil([&] { return c->frames.size() == 1; }));
    // Data and close can be waiting together; both frames, the 3000-byte one included, must be
    // delivered before "lost".
    remote.SendAll(Frame("second") + Frame(std::string(3000, 'z')));
    remote.Close();
    ASSERT_TRUE(PumpMessagesUntil([&] { return c->Saw("lost"); }));
    EXPECT_EQ(c->frames, (std::vector<std::string>{"first", "second", std::string(3000, 'z')}));
    EXPECT_EQ(c->events.back(), "lost");
    EXPECT_EQ(c->GetState(), BC_CONN_IDLE);

    c.reset();
    // The last report carries the address of a connection that no longer exists, so it may be
    // compared but not followed.
    EXPECT_EQ(owner.reports.back().code, WPARAM(BC_REPORT_GONE));
    EXPECT_EQ(owner.reports.back().object, self);
}

TEST_F(TcpConnectionTest, AnOlderPeerGetsNoGreetingAndAnUnreachableOneNoAttempt)
{
    RawListener listener;
    auto old = Outgoing(listener.Port(), BC_CONN_INCOMING, 1);
    ASSERT_EQ(old->Create(0), 1);
    ASSERT_EQ(old->Connect(nullptr), 0);
    RawSocket remote = listener.Accept();
    ASSERT_TRUE(PumpMessagesUntil([&] { return old->Saw("connected 0"); }));
    // Version 1 gets nothing on connecting, where version 2 got 28 bytes at once; the wait gives a
    // stray greeting time to arrive.
    EXPECT_FALSE(remote.IsReadable(200));

    own.m_connectionType = BC_CONN_NO_INCOMING;
    // Neither side can accept and the addresses differ, so no route is left: Connect returns 8 at
    // once and the state stays idle.
    auto none = Outgoing(listener.Port(), BC_CONN_NO_INCOMING, 2, htonl(0x0A000001));
    ASSERT_EQ(none->Create(0), 1);
    EXPECT_EQ(none->Connect(nullptr), 8);
    EXPECT_EQ(none->GetState(), BC_CONN_IDLE);
}

TEST_F(TcpConnectionTest, HostileFrameLengthsCloseAfterTheGoodFrames)
{
    // The count is given because the strings contain zero bytes. Read low byte first they are the
    // lengths 0 and 32768.
    const std::string lengths[] = {std::string("\x00\x00", 2), std::string("\x00\x80", 2)};
    for (const std::string& length : lengths) {
        SCOPED_TRACE(int(uint8_t(length[1])));
        RawSocket remote;
        auto c = Connected(&remote);
        // The bad length ends the stream: the frame before it is delivered, the one after it is
        // not, since its start can no longer be found.
        remote.SendAll(Frame("good") + length + Frame("never"));
        ASSERT_TRUE(PumpMessagesUntil([&] { return c->Saw("lost"); }));
        EXPECT_EQ(c->frames, std::vector<std::string>{"good"});
        EXPECT_FALSE(c->IsOpen());
        EXPECT_EQ(c->GetState(), BC_CONN_IDLE);
        EXPECT_EQ(c->events.back(), "lost");
    }
}

TEST_F(TcpConnectionTest, AnAcceptedConnectionsFirstFrameDecidesWhatItIs)
{
    BCNetSettings peer;
    peer.m_uin = 3003;
    peer.m_ip = htonl(0x0A000002);
    peer.m_realIp = htonl(0xC0A80002);
    peer.m_connectionType = BC_CONN_SOCKS;
    peer.m_port = 6000;
    peer.m_listenPort = 6001;
    peer.m_version = 2;
    peer.m_revision = 9;
    const std::string greeting = GreetingOf(peer);
    std::string notMarked = greeting;
    // Only the first byte changes, so the length is still that of a greeting and the mark alone
    // decides.
    notMarked[0] = 0x01;
    struct Case {
        const char* name;
        std::string frame;
        WPARAM report;
        bool delivered;
    } cases[] = {
        {"greeting", greeting, BC_REPORT_GREETED, false},
        {"26 bytes without the mark", notMarked, BC_REPORT_NEW, true},
        {"25 bytes with the mark", greeting.substr(0, 25), BC_REPORT_NEW, true},
        {"27 bytes with the mark", greeting + "x", BC_REPORT_NEW, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        owner.reports.clear();
        RawSocket remote;
        auto c = Accepted(&remote);
        remote.SendAll(Frame(k.frame));
        ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.reports.empty(); }));
        // This is the first report since the list was cleared: an accepted connection stays silent
        // on construction and is reported when its first frame shows what it is.
        EXPECT_EQ(owner.reports[0].code, k.report);
        EXPECT_EQ(owner.reports[0].object, LPARAM(c.get()));
        if (k.delivered) {
            // A frame that is not a greeting is treated as ordinary data: the connection counts as
            // connected and the frame is delivered, not lost.
            EXPECT_EQ(c->GetState(), BC_CONN_CONNECTED);
            EXPECT_EQ(c->frames, std::vector<std::string>{k.frame});
        } else {
            EXPECT_TRUE(c->frames.empty());
            EXPECT_EQ(c->GetPeerUin(), 3003u);
            EXPECT_EQ(c->GetPeerAddress()->m_ip, peer.m_ip);
            EXPECT_EQ(c->GetPeerAddress()->m_realIp, peer.m_realIp);
            EXPECT_EQ(c->GetPeerAddress()->m_connectionType, BC_CONN_SOCKS);
            // The greeting's m_port, 6000, is stored in m_secondPort, while its m_listenPort goes
            // to the field of the same name.
            EXPECT_EQ(c->GetPeerAddress()->m_secondPort, 6000);
            EXPECT_EQ(c->GetPeerAddress()->m_listenPort, 6001);
            EXPECT_EQ(c->GetPeerAddress()->m_revision, 9);
        }
    }

    // Closed before its first frame: gone, and no longer found by UIN.
    owner.reports.clear();
    RawSocket remote;
    auto c = Accepted(&remote);
    c->GetPeerAddress()->m_uin = 77;
    remote.Close();
    ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.reports.empty(); }));
    EXPECT_EQ(owner.reports[0].code, WPARAM(BC_REPORT_GONE));
    EXPECT_EQ(c->GetPeerUin(), 0u);
    EXPECT_EQ(c->GetState(), BC_CONN_IDLE);
}

TEST_F(TcpConnectionTest, ConnectBackRequestTimesOutByTheClockAndMarksExpireAtTheSecondSweep)
{
    FrozenClientClock clock;
    own.m_ip = htonl(0x0A000001);
    own.m_connectionType = BC_CONN_INCOMING;
    // The peer cannot accept but we can, and the addresses differ, so the peer is asked to connect
    // to us; port 1 is not dialled.
    auto c = Outgoing(1, BC_CONN_NO_INCOMING, 3, htonl(0x0A000009));
    ASSERT_EQ(c->Create(0), 1);
    ASSERT_EQ(c->Connect(nullptr), 0);
    EXPECT_EQ(c->GetState(), BC_CONN_WAITING_PEER);
    ASSERT_EQ(owner.records.size(), 1u);
    BCProtocolPacket* record = owner.records[0];
    EXPECT_EQ(record->m_requestSequence, 3);

    // Exactly at the limit the request still stands; one millisecond later it fails with 12.
    BCClock::Advance(BC_CONNECT_BACK_TIMEOUT_MS);
    c->CheckRequestTimeout();
    EXPECT_TRUE(c->events.empty());
    BCClock::Advance(1);
    c->CheckRequestTimeout();
    EXPECT_EQ(c->events, std::vector<std::string>{"connected 12"});

    EXPECT_FALSE(c->IsMarkedExpired());
    // Before a mark is set the check is false; with the mark in place the next sweep finds the
    // connection expired.
    c->SetMark(1);
    EXPECT_TRUE(c->IsMarkedExpired());
}

namespace {

// Settings for a client behind the dante of the test run.
void BehindDante(BCNetSettings& own, uint16_t port, uint8_t version)
{
    own.m_ip = htonl(0x0A000001); // the server sees us elsewhere
    // As our own m_ip differs from the peer's loopback address, the direct route is out, and the
    // SOCKS type makes the proxy the way to the peer.
    own.m_connectionType = BC_CONN_SOCKS;
    own.m_socksIp = Loopback();
    own.m_socksPort = port;
    own.m_socksVersion = version;
}

} // namespace

TEST_F(TcpConnectionTest, SocksConnectAndBindThroughDante)
{
    uint16_t port = DantePort();
    if (!port) {
        if (getenv("CI"))
            FAIL() << "no SOCKS server: " << (getenv("KIV_TEST_SOCKS_ERROR") ? getenv("KIV_TEST_SOCKS_ERROR") : "");
        GTEST_SKIP() << "no SOCKS server (scripts/test starts one)";
    }
    for (uint8_t version : {uint8_t(4), uint8_t(5)}) {
        SCOPED_TRACE(int(version));
        BehindDante(own, port, version);

        // CONNECT: the peer accepts connections, the proxy reaches it.
        RawListener listener;
        auto c = Outgoing(listener.Port());
        ASSERT_EQ(c->Create(0), 1);
        ASSERT_EQ(c->Connect(nullptr), 0);
        EXPECT_EQ(c->GetRoute(), BC_ROUTE_SOCKS_CONNECT);
        // The proxy connects once it has the request: accept after that.
        ASSERT_TRUE(PumpMessagesUntil([&] { return c->Saw("connected 0"); })) << ::testing::PrintToString(c->events);
        RawSocket remote = listener.Accept();
        std::string got;
        while (got.size() < 28 && remote.ReceiveSome(&got) == 1) {
        }
        EXPECT_EQ(got, Frame(GreetingOf(own)));
        remote.SendAll(Frame("through"));
        ASSERT_TRUE(PumpMessagesUntil([&] { return c->frames.size() == 1; }));
        EXPECT_EQ(c->frames[0], "through");

        // BIND: the peer cannot accept; it is asked to connect to the
        // address the proxy bound, then greets.
        owner.records.clear();
        // Port 1 is only filler: this peer cannot accept, so the connection goes to the proxy and
        // waits there for the peer.
        auto b = Outgoing(1, BC_CONN_NO_INCOMING);
        b->GetPeerAddress()->m_ip = Loopback();
        b->GetPeerAddress()->m_realIp = Loopback();
        ASSERT_EQ(b->Create(0), 1);
        // The peer must look elsewhere than us to need a route.
        ASSERT_EQ(b->Connect(nullptr), 0);
        EXPECT_EQ(b->GetRoute(), BC_ROUTE_SOCKS_BIND);
        ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.records.empty(); }));
        EXPECT_EQ(b->GetState(), BC_CONN_WAITING_PEER);
        BCProtocolPacket* record = owner.records.back();
        ASSERT_EQ(record->Tell(), 17);
        const uint8_t* r = record->GetBuffer();
        // The record has the UIN at 0, the address at 4, the port in four bytes at 8 and the
        // connection type at 12; the last four of its 17 bytes are not checked.
        uint32_t uin, ip, boundPort;
        memcpy(&uin, r, 4);
        memcpy(&ip, r + 4, 4);
        memcpy(&boundPort, r + 8, 4);
        EXPECT_EQ(uin, 2002u);
        EXPECT_EQ(ip, Loopback());
        EXPECT_EQ(r[12], BC_CONN_INCOMING);
        EXPECT_EQ(record->m_sequence, 4321);

        RawSocket in;
        // Plays the peer that followed the record: it connects to the port the proxy bound, not to
        // the client.
        ASSERT_TRUE(in.Connect(uint16_t(boundPort)));
        ASSERT_TRUE(PumpMessagesUntil([&] { return b->GetState() == BC_CONN_BOUND; }));
        std::string greeting;
        while (greeting.size() < 28 && in.ReceiveSome(&greeting) == 1) {
        }
        // Bound is not yet connected: our greeting goes out first, and OnConnected comes only
        // after the peer's own greeting is read.
        EXPECT_EQ(greeting, Frame(GreetingOf(own)));
        BCNetSettings peer;
        peer.m_uin = 2002;
        peer.m_version = 2;
        in.SendAll(Frame(GreetingOf(peer)));
        ASSERT_TRUE(PumpMessagesUntil([&] { return b->Saw("connected 0"); }));
        EXPECT_EQ(b->GetState(), BC_CONN_CONNECTED);
        owner.records.clear();
    }
}

// SOCKS5 with a user name and password: dante checks them against the
// test account the scripts made; a wrong password ends the attempt.
TEST_F(TcpConnectionTest, SocksFiveLoginThroughDante)
{
    const uint16_t port = DantePort();
    const char* user = getenv("KIV_TEST_SOCKS_USER");
    const char* password = getenv("KIV_TEST_SOCKS_PASSWORD");
    if (!port || !user || !*user) {
        if (getenv("CI"))
            FAIL() << "no SOCKS server with a test account";
        GTEST_SKIP() << "no SOCKS server with a test account (scripts/test as root makes one)";
    }
    struct Case {
        const char* what;
        std::string password;
        std::string outcome;
    };
    // Adding a letter to the right password makes sure the wrong one differs whatever the
    // account's password is.
    const std::vector<Case> cases = {
        {"right password", password, "connected 0"},
        {"wrong password", std::string(password) + "x", "connected 9"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BehindDante(own, port, 5);
        own.m_socksAuth = 1;
        own.SetSocksUserName(user);
        own.SetSocksPassword(k.password.c_str());
        RawListener listener;
        auto c = Outgoing(listener.Port());
        ASSERT_EQ(c->Create(0), 1);
        ASSERT_EQ(c->Connect(nullptr), 0);
        // Returns the first result of either kind, so an unexpected one ends the wait and fails
        // the comparison instead of running into the time limit.
        auto outcome = [&] {
            for (const std::string& e : c->events)
                if (e.rfind("connected", 0) == 0)
                    return e;
            return std::string();
        };
        ASSERT_TRUE(PumpMessagesUntil([&] { return !outcome().empty(); })) << ::testing::PrintToString(c->events);
        EXPECT_EQ(outcome(), k.outcome);
        // After a refused login the proxy has opened no connection to the listener, and there is
        // nothing to accept.
        if (k.outcome != "connected 0")
            continue;
        RawSocket remote = listener.Accept();
        remote.SendAll(Frame("through"));
        ASSERT_TRUE(PumpMessagesUntil([&] { return c->frames.size() == 1; }));
        EXPECT_EQ(c->frames[0], "through");
    }
    own.m_socksAuth = 0;
}

TEST_F(TcpConnectionTest, HandoverConnectionGreetsAnOldPeerBeforeHandingOver)
{
    RawListener listener;
    auto* peer = new BCPeerAddress;
    peer->m_uin = 2002;
    peer->m_ip = Loopback();
    peer->m_realIp = Loopback();
    peer->m_port = listener.Port();
    // For version 1 an ordinary connection sends no greeting, but the handover one sends the
    // legacy form.
    peer->m_version = 1;
    BCHandoverConnection h(kNotify, owner.GetSafeHwnd(), &own, peer);
    EXPECT_TRUE(h.IsHandover());
    ASSERT_EQ(h.Create(0), 1);
    ASSERT_EQ(h.Connect(nullptr), 0);
    RawSocket remote = listener.Accept();
    ASSERT_TRUE(PumpMessagesUntil([&] { return owner.Count(BC_REPORT_HANDOVER_DONE) == 1; }));
    std::string got;
    while (got.size() < 16 && remote.ReceiveSome(&got) == 1) {
    }
    ZCMemoryStream legacy;
    WriteLegacyGreeting(legacy, own);
    EXPECT_EQ(got, Frame(Text(legacy)));

    // What the peer sends stays in the socket for the one that takes it.
    remote.SendAll(Frame("for the next owner"));
    // Detach gives up the socket without closing it, so unread bytes stay with the handle; the 20
    // read below are 2 length bytes and 18 of text.
    SOCKET handle = h.Detach();
    ASSERT_NE(handle, INVALID_SOCKET);
    RawSocket taken(handle);
    std::string left;
    while (left.size() < 20 && taken.ReceiveSome(&left) == 1) {
    }
    EXPECT_EQ(left, Frame("for the next owner"));
}

TEST_F(TcpConnectionTest, SocksRepliesThatFailTheirTestEndTheAttemptAtOnce)
{
    const Bytes granted5 = {5, 0, 0, 1, 127, 0, 0, 1, 0x10, 0x00};
    struct Case {
        const char* name;
        uint8_t version;
        bool login;
        const char* user;
        // Bytes of each request in turn: 3 for the method offer, 5 for the login of "u" and "p",
        // 10 for the SOCKS5 request.
        std::vector<int> lengths;
        std::vector<Bytes> answers;
        std::string result; // the one OnConnected of the attempt
        size_t requests;    // how many requests reached the proxy
    } cases[] = {
        {"method 255", 5, false, "", {3}, {{5, 0xFF}}, "connected 12", 1},
        {"another method than offered", 5, true, "u", {3}, {{5, 0}}, "connected 12", 1},
        {"SOCKS4 refusal 91", 4, false, "", {10}, {{0, 91, 0, 0, 0, 0, 0, 0}}, "connected 12", 1},
        {"cut method reply, then the close", 5, false, "", {3}, {{5}}, "connected 12", 1},
        {"login refused", 5, true, "u", {3, 5}, {{5, 2}, {1, 1}}, "connected 9", 2},
        {"user name too long for the login", 5, true, nullptr, {3}, {{5, 2}}, "connected 12", 1},
        {"request refused", 5, false, "", {3, 10}, {{5, 0}, {5, 2, 0, 1, 0, 0, 0, 0, 0, 0}}, "connected 9", 2},
        {"reply with a domain name",
         5,
         false,
         "",
         {3, 10},
         {{5, 0}, {5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0}},
         "connected 9",
         2},
        {"granted", 5, true, "u", {3, 5, 10}, {{5, 2}, {1, 0}, granted5}, "connected 0", 3},
    };
    // The login carries the name's length in one byte, at most 255, so 300 cannot be sent and the
    // attempt ends after the first request.
    const std::string longName(300, 'n');
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedProxy proxy(k.lengths, k.answers);
        BehindDante(own, proxy.Port(), k.version);
        own.m_socksAuth = k.login;
        own.SetSocksUserName(k.user ? k.user : longName.c_str());
        own.SetSocksPassword("p");
        // The proxy's grant is scripted, so this address is not contacted; it only has to differ
        // from ours and show up in the request.
        auto c = Outgoing(4096, BC_CONN_INCOMING, 2, htonl(0x0A000002));
        ASSERT_EQ(c->Create(0), 1);
        ASSERT_EQ(c->Connect(nullptr), 0);
        // Collects all results rather than the first, so a second OnConnected for the same attempt
        // would show.
        auto connected = [&] {
            std::vector<std::string> seen;
            for (const std::string& e : c->events)
                if (e.rfind("connected", 0) == 0)
                    seen.push_back(e);
            return seen;
        };
        ASSERT_TRUE(PumpMessagesUntil([&] { return !connected().empty(); }));
        PumpMessagesUntil([] { return false; }, 200); // the proxy's close adds nothing
        EXPECT_EQ(connected(), std::vector<std::string>{k.result});
        if (k.result != "connected 0") {
            EXPECT_FALSE(c->IsOpen());
            EXPECT_EQ(c->GetState(), BC_CONN_IDLE);
        }
        c.reset();
        ASSERT_EQ(proxy.m_requests.size(), k.requests);
        if (k.requests == 3) {
            EXPECT_EQ(proxy.m_requests[1], (Bytes{1, 1, 'u', 1, 'p'}));
            // CONNECT to an IPv4 address, with port 4096 as 0x10, 0x00, high byte first.
            EXPECT_EQ(proxy.m_requests[2], (Bytes{5, 1, 0, 1, 10, 0, 0, 2, 0x10, 0x00}));
        }
    }
}
