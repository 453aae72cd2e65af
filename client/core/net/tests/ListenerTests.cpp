// The listener window on loopback: configuring and the listening record,
// greetings matched with the connection that waits for them, connect-back
// commands, marks, aborts and the sweep's time-outs on the frozen clock.
#include "BCClock.h"
#include "BCListenerWnd.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "PeerRoutes.h"
#include "SessionRig.h"
#include "SocketTestSupport.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The listener learns this number from the configure command and uses it for its reports, so
// Configure and ListenerOwner have to agree on it.
constexpr UINT kOwnerMessage = B_MSG_SOCKETS_EVENT;

// A connection that writes down what happens to it, so that a test can pump messages until an
// event or frame shows up.
class ListenerConnection : public BCTcpConnection {
public:
    using BCTcpConnection::BCTcpConnection;
    void OnConnectionLost(int) override { events.push_back("lost"); }
    // The result is part of the text: the tests look for "connected 0" on success and "connected
    // 12" when a wait is ended by an abort, a mark or the time-out.
    void OnConnected(int result) override { events.push_back("connected " + std::to_string(result)); }
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int error) override
    {
        // The frame is copied because the receive buffer belongs to the connection and serves
        // later frames too. A packet reported with an error is not kept.
        if (!error)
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

// Overrides both ways in which a connection is made, accepting one and taking over a finished
// socket, so that the listener's connections are ListenerConnections. The cast in the connect-back
// test relies on this.
class TestListenSocket : public BCListenSocket {
public:
    using BCListenSocket::BCListenSocket;
    BCTcpConnection* CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                        BCPeerAddress* address) override
    {
        auto* c = new ListenerConnection(settings, address, message, window);
        // Without the event selection the window would hear nothing from the socket, so a failure
        // there counts like a failed accept: the object is deleted and null is returned.
        if (!Accept(c, nullptr, nullptr) || !c->SelectEvents(FD_READ | FD_WRITE | FD_CLOSE)) {
            delete c;
            return nullptr;
        }
        return c;
    }
    BCTcpConnection* CreateConnection(SOCKET handle, HWND window, UINT message, BCNetSettings* settings,
                                      BCPeerAddress* address) override
    {
        auto* c = new ListenerConnection(message, window, settings, address);
        // The handle is already connected, so it is attached and not accepted again.
        c->AttachAccepted(handle);
        return c;
    }
};

// Swaps in the recording sockets through the factory method; the rest of the window is the real
// one under test.
class TestListener : public BCListenerWnd {
public:
    BCListenSocket* CreateListenSocket(UINT message, HWND window) override
    {
        return new TestListenSocket(m_settings, message, window);
    }
    ~TestListener() override
    {
        // The connection list is not the window's: delete what is left.
        while (GetConnectionCount() > 0)
            delete GetConnection(GetConnectionCount() - 1);
        // The window goes last, since the connections deleted above were made with its handle.
        // That loop ends because a connection leaves the list when it is deleted.
        DestroyWindow();
    }
};

// One message to the owner. bytes stays empty for codes that carry no record, and value must not
// be followed later for a listening record.
struct OwnerReport {
    WPARAM code;
    std::string bytes; // the record's bytes as they were when it came
    LPARAM value;
};

// The core's side: keeps every report, copying records while they live.
class ListenerOwner : public CWnd {
public:
    // Frees the records that came with ask-peer and failed reports, which are the receiver's to
    // delete.
    ~ListenerOwner() override
    {
        for (BCProtocolPacket* p : owned)
            delete p;
        DestroyWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kOwnerMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        OwnerReport r{wParam, {}, lParam};
        // These three codes carry a packet. The listening record is merely lent for the length of
        // the message, so its bytes are copied and it is left alone; the other two are taken over.
        if (wParam == BC_LISTENER_LISTENING || wParam == BC_LISTENER_ASK_PEER || wParam == BC_LISTENER_FAILED) {
            auto* p = reinterpret_cast<BCProtocolPacket*>(lParam);
            // The position stands at the end of what was written, so it gives the record's length.
            r.bytes.assign(reinterpret_cast<const char*>(p->GetBuffer()), size_t(p->GetPosition()));
            if (wParam != BC_LISTENER_LISTENING)
                owned.push_back(p);
        }
        reports.push_back(r);
        return 0;
    }
    // Finds the oldest report with this code. The pointer is good until the list changes, and a
    // test that expects a new report of the same code clears the list first.
    const OwnerReport* Find(WPARAM code) const
    {
        for (const OwnerReport& r : reports)
            if (r.code == code)
                return &r;
        return nullptr;
    }
    std::vector<OwnerReport> reports;
    std::vector<BCProtocolPacket*> owned;
};

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// The four bytes as they lie in memory, which is little-endian on Windows: 2002 is 0x7D2 and gives
// D2 07 00 00.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Builds the frame a peer opens with, using the client's own WriteGreeting, so the tests follow
// its layout without repeating it.
std::string GreetingFrom(uint32_t uin)
{
    BCNetSettings peer;
    peer.m_uin = uin;
    peer.m_ip = Loopback();
    peer.m_realIp = Loopback();
    peer.m_version = 2;
    peer.m_port = 6000;
    ZCMemoryStream s;
    WriteGreeting(s, peer);
    return Frame(std::string(reinterpret_cast<const char*>(s.GetBuffer()), size_t(s.GetPosition())));
}

// The owner is declared before the listener, so the listener is destroyed first and its window to
// report to still exists while it goes down.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BindClientWinsock());
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", 0, 0, 0, 0, 0, nullptr, nullptr));
        listener = std::make_unique<TestListener>();
        ASSERT_TRUE(listener->CreateHidden("Listener"));
    }
    // Some tests freeze the clock; releasing it here keeps the next test from running on the
    // stopped time.
    void TearDown() override { BCClock::Release(); }

    // Command 15 with settings of this type (the window takes them).
    LRESULT Configure(uint8_t type, int32_t from = -1, int32_t to = -1)
    {
        auto* s = new BCNetSettings;
        s->m_uin = 1001;
        s->m_ip = htonl(0x0A000001); // as the server sees us: not the peers' address
        s->m_realIp = Loopback();
        s->m_connectionType = type;
        s->m_version = 2;
        s->m_firewallFromPort = from;
        s->m_firewallToPort = to;
        ZCMemoryStream stream;
        UINT message = kOwnerMessage;
        HWND window = owner.GetSafeHwnd();
        // The command reads the message number, the window and the pointer to the settings in this
        // order. The last block is the pointer itself, not the settings.
        stream.WriteBlock(&message, sizeof message);
        stream.WriteBlock(&window, sizeof window);
        stream.WriteBlock(&s, sizeof s);
        // SendMessage returns after the command is handled, so the stream may live on the stack.
        // The answer is the bound port, 0 when none could be bound, or -1 when the type does not
        // listen.
        return listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_CONFIGURE, LPARAM(&stream));
    }
    uint16_t Port() const { return uint16_t(listener->GetSettings()->m_listenPort); }

    // An outgoing connection of the window to a peer that cannot take
    // connections (type 1) or sits behind a proxy (2): it waits in state 12
    // or 13 for the peer to come.
    ListenerConnection* Waiting(uint32_t uin, uint8_t peerType, uint32_t peerIp = 0, uint32_t peerRealIp = 0)
    {
        auto* peer = new BCPeerAddress;
        peer->m_uin = uin;
        // A zero address stands for loopback, which is where the test's sockets connect from and
        // so what a greeting is matched against.
        peer->m_ip = peerIp ? peerIp : Loopback();
        peer->m_realIp = peerRealIp ? peerRealIp : Loopback();
        peer->m_connectionType = peerType;
        peer->m_version = 2;
        peer->m_listenPort = 7777;
        // Tests do not delete the connection they get; ~TestListener deletes those still in the
        // window's list.
        auto* c =
            new ListenerConnection(B_MSG_CONNECTION_REPORT, listener->GetSafeHwnd(), listener->GetSettings(), peer);
        EXPECT_EQ(c->Create(0), 1);
        EXPECT_EQ(c->Connect(reinterpret_cast<void*>(1)), 0);
        return c;
    }

    ListenerOwner owner;
    std::unique_ptr<TestListener> listener;
};

} // namespace

TEST_F(ListenerTest, ConfiguringListensByTheConnectionTypeAndReportsTheRecord)
{
    // Not listening: no socket, the record {0, window}, answer -1.
    EXPECT_EQ(Configure(BC_CONN_NOT_LISTENING), -1);
    const OwnerReport* record = owner.Find(BC_LISTENER_LISTENING);
    ASSERT_NE(record, nullptr);
    HWND self = listener->GetSafeHwnd();
    // The record is the port in four bytes followed by the window handle in its native size.
    EXPECT_EQ(record->bytes, Le32(0) + std::string(reinterpret_cast<const char*>(&self), sizeof self));
    EXPECT_FALSE(listener->GetListenSocket()->IsOpen());

    // Listening on any port: the bound port is answered and reported.
    owner.reports.clear();
    const LRESULT port = Configure(BC_CONN_INCOMING);
    ASSERT_GT(port, 0);
    EXPECT_EQ(Port(), port);
    EXPECT_EQ(listener->GetSettings()->m_port, port);
    record = owner.Find(BC_LISTENER_LISTENING);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bytes.substr(0, 4), Le32(uint32_t(port)));
    // A real connect shows that the reported port is the one that listens.
    RawSocket client;
    EXPECT_TRUE(client.Connect(uint16_t(port)));

    // A range of one port that is taken: answer 0, no record.
    RawListener taken;
    // Cleared because Find would otherwise return the record of the earlier, successful
    // configuring.
    owner.reports.clear();
    // The range has a single port, and `taken` holds it for the rest of the test, so every try
    // fails.
    EXPECT_EQ(Configure(BC_CONN_INCOMING, taken.Port(), taken.Port()), 0);
    EXPECT_EQ(owner.Find(BC_LISTENER_LISTENING), nullptr);
    // The port of the previous listening is not kept after a failed configuring.
    EXPECT_EQ(Port(), 0);

    // Quitting tells the owner to stop the ticks.
    listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_QUIT, 0);
    MSG m;
    // The loop also takes WM_QUIT off the thread's queue, so that the pumping of a later test does
    // not meet it.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT)
        DispatchMessage(&m);
    EXPECT_NE(owner.Find(BC_LISTENER_STOPPED), nullptr);
}

TEST_F(ListenerTest, AGreetingGoesToTheConnectionWaitingForThatPeerOnly)
{
    const LRESULT port = Configure(BC_CONN_INCOMING);
    ASSERT_GT(port, 0);
    // Has to wait before the strangers come, or there would be no connection that they could
    // wrongly be given to.
    ListenerConnection* waiting = Waiting(2002, BC_CONN_NO_INCOMING);
    EXPECT_EQ(waiting->GetState(), BC_CONN_WAITING_PEER);
    // The request to connect back, with our listen port and 2 appended.
    ASSERT_TRUE(PumpMessagesUntil([&] { return owner.Find(BC_LISTENER_ASK_PEER) != nullptr; }));
    const std::string ask = owner.Find(BC_LISTENER_ASK_PEER)->bytes;
    ASSERT_EQ(ask.size(), 23u);
    EXPECT_EQ(ask.substr(0, 4), Le32(2002));
    // The first 17 bytes are three longs, a byte and a long, as in the record of the connect-back
    // test. The listen port adds 4 and the short 2 adds 2, which makes the 23.
    EXPECT_EQ(ask.substr(17), Le32(uint32_t(port)) + std::string("\x02\x00", 2));

    // Each stranger has one half of the match wrong: the first the UIN, the second the address.
    struct Case {
        const char* name;
        uint32_t uin;
        uint32_t source; // host order
    } strangers[] = {
        {"another UIN", 3003, INADDR_LOOPBACK},
        {"the UIN from an address not its own", 2002, 0x7F000002},
    };
    // The sockets are kept to the end of the test, because closing one would end its adopted
    // connection and upset the counts.
    std::vector<RawSocket> clients;
    for (const Case& c : strangers) {
        SCOPED_TRACE(c.name);
        const int before = listener->GetConnectionCount();
        clients.emplace_back();
        ASSERT_TRUE(clients.back().Connect(uint16_t(port), c.source));
        clients.back().SendAll(GreetingFrom(c.uin));
        // Adopted as a connection of its own; the waiting one still waits.
        ASSERT_TRUE(PumpMessagesUntil([&] { return listener->GetConnectionCount() == before + 1; }));
        EXPECT_EQ(waiting->GetState(), BC_CONN_WAITING_PEER);
        // A newly adopted connection stands at the end of the list.
        BCTcpConnection* adopted = listener->GetConnection(listener->GetConnectionCount() - 1);
        EXPECT_EQ(adopted->GetPeerUin(), c.uin);
        EXPECT_EQ(adopted->GetState(), BC_CONN_CONNECTED);
    }

    RawSocket peer;
    ASSERT_TRUE(peer.Connect(uint16_t(port)));
    // Sent in one piece, so the listener may read both frames at once. The bytes after the
    // greeting must then travel with the socket to the waiting connection.
    peer.SendAll(GreetingFrom(2002) + Frame("after the greeting"));
    ASSERT_TRUE(PumpMessagesUntil([&] { return waiting->Saw("connected 0") && !waiting->frames.empty(); }));
    EXPECT_EQ(waiting->GetState(), BC_CONN_CONNECTED);
    EXPECT_EQ(waiting->frames[0], "after the greeting");
    // Once the socket is handed over, the accepted entry that read the greeting must be gone as
    // well.
    ASSERT_TRUE(PumpMessagesUntil([&] { return listener->GetAcceptedCount() == 0; }));
}

TEST_F(ListenerTest, MarksAbortsAndTheConnectBackTimeOut)
{
    // Frozen before the connections begin to wait, so their starting times are exact and the
    // time-out can be tested to the millisecond.
    BCClock::Freeze(1000000, 5000000);
    ASSERT_GT(Configure(BC_CONN_INCOMING), 0);
    ListenerConnection* marked = Waiting(2002, BC_CONN_NO_INCOMING);
    // Waits because of the peer's proxy and not for lack of incoming connections, so the abort is
    // tried on the other kind of waiting.
    ListenerConnection* aborted = Waiting(3003, BC_CONN_SOCKS, htonl(0x0A000002));
    ListenerConnection* late = Waiting(4004, BC_CONN_NO_INCOMING);
    // SendMessage handles a command before it returns, so the checks after it need no pumping.
    auto command = [&](WPARAM code, LPARAM value) { listener->SendMessage(B_MSG_LISTENER_COMMAND, code, value); };

    // A mark takes no effect at once, unlike the abort on the next line; the checks before the
    // tick depend on that difference.
    command(BC_LISTENER_MARK, 2002);
    command(BC_LISTENER_ABORT, 3003);
    EXPECT_TRUE(aborted->Saw("connected 12"));
    EXPECT_FALSE(marked->Saw("connected 12"));
    command(BC_LISTENER_TICK, 0); // a marked connection ends at the next tick
    EXPECT_TRUE(marked->Saw("connected 12"));
    EXPECT_FALSE(late->Saw("connected 12"));

    // The bound is exclusive: at exactly the time-out the connection still waits, and one
    // millisecond more ends it at the next tick.
    BCClock::Advance(BC_CONNECT_BACK_TIMEOUT_MS);
    command(BC_LISTENER_TICK, 0);
    EXPECT_FALSE(late->Saw("connected 12"));
    BCClock::Advance(1);
    command(BC_LISTENER_TICK, 0);
    EXPECT_TRUE(late->Saw("connected 12"));

    // An abort for a connection that does not wait does nothing.
    RawListener remote;
    auto* peer = new BCPeerAddress;
    peer->m_uin = 5005;
    peer->m_ip = Loopback();
    peer->m_realIp = Loopback();
    // With the port of a real listener and no waiting type, this connection goes straight to its
    // peer and is established when the abort comes.
    peer->m_port = remote.Port();
    peer->m_version = 2;
    auto* direct =
        new ListenerConnection(B_MSG_CONNECTION_REPORT, listener->GetSafeHwnd(), listener->GetSettings(), peer);
    ASSERT_EQ(direct->Create(0), 1);
    ASSERT_EQ(direct->Connect(nullptr), 0);
    RawSocket accepted = remote.Accept();
    ASSERT_TRUE(PumpMessagesUntil([&] { return direct->Saw("connected 0"); }));
    command(BC_LISTENER_ABORT, 5005);
    EXPECT_EQ(direct->GetState(), BC_CONN_CONNECTED);
}

TEST_F(ListenerTest, ConnectBackHandsTheSocketOverOrReportsTheFailure)
{
    const LRESULT ownPort = Configure(BC_CONN_INCOMING);
    ASSERT_GT(ownPort, 0);
    // Builds the 23-byte connect-back record. The window takes it over with the command, so the
    // test does not delete it.
    auto record = [](uint32_t uin, uint16_t port) {
        auto* r = new BCProtocolPacket;
        r->WriteLong(int32_t(uin));
        r->WriteLong(int32_t(htonl(INADDR_LOOPBACK)));
        r->WriteLong(port);
        r->WriteByte(BC_CONN_INCOMING);
        r->WriteLong(4444); // the listen port the core chose this window by
        // The peer's own listen port. It comes back as m_listenPort of the adopted connection and
        // in the failure record.
        r->WriteLong(7777);
        r->WriteShort(2);
        return r;
    };

    // A peer that listens: greeted, then the socket becomes a connection.
    RawListener peer;
    listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_CONNECT_BACK, LPARAM(record(2002, peer.Port())));
    RawSocket remote = peer.Accept();
    std::string greeting;
    // The listener's window runs on this thread, so a blocking read would stop the sending side
    // too; the socket is polled between messages.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        if (remote.IsReadable())
            remote.ReceiveSome(&greeting, 0);
        return greeting.size() >= 28;
    }));
    // 0x1a is 26, the length of what follows the two length bytes, hence the 28 bytes awaited
    // above.
    EXPECT_EQ(greeting.substr(0, 3), std::string("\x1a\x00\xff", 3));
    ASSERT_TRUE(PumpMessagesUntil([&] {
        return listener->GetConnectionCount() == 1 && listener->GetConnection(0)->GetState() == BC_CONN_CONNECTED;
    }));
    auto* adopted = static_cast<ListenerConnection*>(listener->GetConnection(0));
    EXPECT_EQ(adopted->GetPeerUin(), 2002u);
    EXPECT_EQ(adopted->GetPeerAddress()->m_listenPort, 7777);
    // The peer has sent no greeting of its own, and this first frame is already delivered as a
    // packet.
    remote.SendAll(Frame("hello there"));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !adopted->frames.empty(); }));

    // A peer that does not: the failure record goes to the owner.
    uint16_t closedPort;
    {
        // The block closes the listener again, which leaves a port number that nobody listens on.
        RawListener gone;
        closedPort = gone.Port();
    }
    listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_CONNECT_BACK, LPARAM(record(3003, closedPort)));
    ASSERT_TRUE(PumpMessagesUntil([&] { return owner.Find(BC_LISTENER_FAILED) != nullptr; }));
    // Twelve bytes: the peer's UIN, the listen port from the record and the port this window
    // listens on.
    EXPECT_EQ(owner.Find(BC_LISTENER_FAILED)->bytes, Le32(3003) + Le32(7777) + Le32(uint32_t(ownPort)));
    // The failed connection is taken off the list; the one left is the peer adopted above.
    ASSERT_TRUE(PumpMessagesUntil([&] { return listener->GetConnectionCount() == 1; }));

    // A cut record is dropped.
    auto* cut = new BCProtocolPacket;
    // Four bytes instead of 23, so the fields after the UIN are absent.
    cut->WriteLong(2002);
    listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_CONNECT_BACK, LPARAM(cut));
    EXPECT_EQ(listener->GetConnectionCount(), 1);
}

TEST_F(ListenerTest, AcceptedConnectionsWaitAtMostThirtyTwoAtOnceAndThirtySeconds)
{
    // With the clock stopped, no entry can grow old while the crowd is being connected.
    BCClock::Freeze(1000000, 5000000);
    const LRESULT port = Configure(BC_CONN_INCOMING);
    ASSERT_GT(port, 0);
    // At most 32 wait at once; the others are closed as they come.
    // (one at a time: the window runs on this thread and the backlog is 5)
    std::vector<RawSocket> crowd(BC_LISTENER_MAX_ACCEPTED + 8);
    // The first 32 must each raise the count. The other eight leave it unchanged, so their refusal
    // is seen from the client's side, where a closed connection turns readable.
    for (size_t i = 0; i < crowd.size(); ++i) {
        ASSERT_TRUE(crowd[i].Connect(uint16_t(port)));
        if (i < size_t(BC_LISTENER_MAX_ACCEPTED))
            ASSERT_TRUE(PumpMessagesUntil([&] { return listener->GetAcceptedCount() == int(i) + 1; }));
        else
            ASSERT_TRUE(PumpMessagesUntil([&] { return crowd[i].IsReadable(); })) << "refused at once";
    }
    EXPECT_EQ(listener->GetAcceptedCount(), BC_LISTENER_MAX_ACCEPTED);
    // Closing the clients must free their places, which leaves `silent` as the one entry that the
    // sweep can remove.
    crowd.clear();
    ASSERT_TRUE(PumpMessagesUntil([&] { return listener->GetAcceptedCount() == 0; }));

    RawSocket silent;
    ASSERT_TRUE(silent.Connect(uint16_t(port)));
    ASSERT_TRUE(PumpMessagesUntil([&] { return listener->GetAcceptedCount() == 1; }));
    // As with connecting back, an entry exactly at the limit stays, and the next millisecond makes
    // it too old.
    BCClock::Advance(BC_LISTENER_FIRST_FRAME_MS);
    listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_TICK, 0);
    EXPECT_EQ(listener->GetAcceptedCount(), 1);
    BCClock::Advance(1);
    listener->SendMessage(B_MSG_LISTENER_COMMAND, BC_LISTENER_TICK, 0);
    EXPECT_EQ(listener->GetAcceptedCount(), 0);
    std::string rest;
    // A read of 0 bytes is the orderly end of the connection, so the sweep closed the socket as
    // well as dropping the entry.
    EXPECT_EQ(silent.ReceiveSome(&rest), 0);
}
