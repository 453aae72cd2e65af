// Event, buffered and framed sockets on a socket-watch thread, over real
// loopback TCP: the send queue with partial sends, the frame reader, the
// peer's close, binding and the wait set's limit.
#include "BCFramedSocket.h"
#include "BCSocketWatchThread.h"
#include "BCWinsock.h"
#include "SocketTestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives real sockets over loopback, with the socket under test on one end and a raw socket on the
// other. Handlers of TestSocket record what they are told, and the tests wait in PumpUntil for a
// condition on those records before they compare them. The fixture loads Winsock, owns the watch
// thread and holds the current socket and its peer; Connect replaces both, so one test can run
// several connections on the same thread. Later tests cover binding and the limit of the wait set
// without a peer.
constexpr UINT kNotice = 1031;

// Keeps the sockets' notices as (wParam, lParam) pairs in order of arrival and passes other
// messages to the base class, which still has to handle them.
class TestWatchThread : public BCSocketWatchThread {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kNotice) {
            notices.push_back({wParam, lParam});
            return 1;
        }
        return BCSocketWatchThread::OnMessage(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> notices;
};

struct SentRecord {
    uintptr_t cookie;
    int error;
    long long bytesOutBefore; // bytes the socket had sent when OnSent came
};

// A framed socket that logs its callbacks and counts the bytes it sends. The events list mixes
// frames, frame errors and disconnects in one sequence, so a test can check their order as well as
// their number.
class TestSocket : public BCFramedSocket {
public:
    explicit TestSocket(BCSocketOwner* owner) : BCFramedSocket(owner, kNotice) {}

    void OnConnect(int error) override { connected = error == 0; }
    void OnDisconnect(int) override { events.push_back("disconnect"); }
    void OnFrame(int status) override
    {
        if (status) {
            events.push_back("frame error");
            return;
        }
        events.push_back("frame");
        // Copied out of the receive buffer, because the test looks at frames after the buffer has
        // moved on to later data.
        frames.emplace_back(reinterpret_cast<const char*>(m_receive.GetBuffer()), size_t(GetFrameLength()));
        if (afterFrame)
            afterFrame(); // last: it may delete this socket
    }
    void OnSent(uintptr_t cookie, int error) override { sent.push_back({cookie, error, bytesOut}); }
    void OnReceive(int error) override
    {
        // Counted before the base class runs: that call may deliver a frame whose handler deletes
        // this socket, so no member may be touched after it.
        receiveCalls++;
        BCFramedSocket::OnReceive(error);
    }
    int Send(const void* buffer, int length, int flags) override
    {
        int n = BCFramedSocket::Send(buffer, length, flags);
        // Only a positive result adds to the total. A partial send and a failed one both set the
        // flag, since either is below the requested length.
        if (n > 0)
            bytesOut += n;
        if (n < length)
            sawShortSend = true;
        return n;
    }

    void Queue(const std::string& bytes, uintptr_t cookie)
    {
        // The body goes into the send stream first and QueuePacket then makes a packet of it. The
        // cookie comes back in OnSent and tells the packets apart.
        m_send.WriteBlock(bytes.data(), int(bytes.size()));
        ASSERT_EQ(QueuePacket(1, cookie), 1);
    }

    bool connected = false;
    bool sawShortSend = false;
    int receiveCalls = 0;
    long long bytesOut = 0;
    std::vector<std::string> events;
    std::vector<std::string> frames;
    std::vector<SentRecord> sent;
    std::function<void()> afterFrame;
};

class EventSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        ASSERT_EQ(thread.Init(), 1);
    }
    void TearDown() override
    {
        // The socket is destroyed while Winsock is still loaded, because closing it goes through
        // the loaded functions.
        socket.reset();
        UnloadWinsock();
    }

    // A TestSocket connected out to the raw listener, and the raw end.
    void Connect(RawListener& listener, int sendBuffer = 0)
    {
        socket = std::make_unique<TestSocket>(&thread);
        ASSERT_EQ(socket->Create(SOCK_STREAM, FD_READ | FD_WRITE | FD_CLOSE | FD_CONNECT), 1);
        // Set before connecting, so the small buffer is in force from the first byte sent.
        if (sendBuffer)
            g_winsock.setsockopt(socket->GetHandle(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer),
                                 sizeof sendBuffer);
        ASSERT_EQ(socket->Connect(g_winsock.inet_addr("127.0.0.1"), listener.Port()), 1);
        peer = listener.Accept();
        ASSERT_NE(peer.Handle(), INVALID_SOCKET);
        // The peer's accept can finish before this side has handled its own connect event, so the
        // thread is pumped until OnConnect reports success.
        ASSERT_TRUE(PumpUntil(thread, [&] { return socket->connected; }));
    }

    TestWatchThread thread;
    std::unique_ptr<TestSocket> socket;
    RawSocket peer;
};

std::string Pattern(size_t n, char seed)
{
    std::string s(n, '\0');
    // The bytes repeat every 23 positions, so index 23 equals index 0. A lost, doubled or shifted
    // piece therefore shows up in a comparison, unlike with a constant fill.
    for (size_t i = 0; i < n; ++i)
        s[i] = char(seed + i % 23);
    return s;
}

} // namespace

TEST_F(EventSocketTest, QueuedPacketsSurvivePartialSendsAndGoOutInOrder)
{
    RawListener listener(2048);
    Connect(listener, 4096);
    const std::string packets[] = {Pattern(BC_MAX_PACKET_LENGTH, 'a'), Pattern(3000, 'b'), Pattern(17, 'c')};

    // The peer reads nothing yet, so the first packet cannot go out whole.
    for (int i = 0; i < 3; ++i)
        socket->Queue(packets[i], uintptr_t(i + 1));
    EXPECT_TRUE(socket->sawShortSend);
    EXPECT_TRUE(socket->sent.empty());
    // A packet that has gone out in part still counts as queued, so the count is 3 and no OnSent
    // has come.
    EXPECT_EQ(socket->GetQueuedCount(), 3);

    const std::string expected = Frame(packets[0]) + Frame(packets[1]) + Frame(packets[2]);
    // Reading at the peer frees buffer space, and pumping at the same time lets the socket react
    // to it and send the rest.
    const std::string received = ReceiveWhilePumping(peer, thread, expected.size());
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    ASSERT_TRUE(PumpUntil(thread, [&] { return socket->sent.size() == 3; }));

    // One OnSent per packet, in order, each after the packet's last byte.
    long long end = 0;
    for (int i = 0; i < 3; ++i) {
        end += static_cast<long long>(Frame(packets[i]).size());
        EXPECT_EQ(socket->sent[i].cookie, uintptr_t(i + 1));
        EXPECT_EQ(socket->sent[i].error, 0);
        // Equality checks both sides: the callback came after the last byte of its own packet and
        // before the first byte of the next one.
        EXPECT_EQ(socket->sent[i].bytesOutBefore, end);
    }
    EXPECT_EQ(socket->GetQueuedCount(), 0);
    // Once the queue is empty the send stream is back at its start, so sent bytes do not pile up
    // in it.
    EXPECT_EQ(socket->GetSendStream().GetPosition(), 0);
}

TEST_F(EventSocketTest, FramesArriveInAnyPieces)
{
    RawListener listener;
    Connect(listener);
    const std::string body = Pattern(300, 'x');
    const std::string frame = Frame(body);

    peer.SendAll(frame.substr(0, 1));
    // Waiting for the reader's state after each piece keeps TCP from merging it with the next.
    // State 1 follows the first byte of the length, state 2 the second.
    ASSERT_TRUE(PumpUntil(thread, [&] { return socket->GetReaderState() == 1; }));
    peer.SendAll(frame.substr(1, 1));
    ASSERT_TRUE(PumpUntil(thread, [&] { return socket->GetReaderState() == 2; }));
    peer.SendAll(frame.substr(2, 100));
    // 100 of the 300 body bytes are there now. The state would not change for them, so the test
    // waits for the third receive call instead.
    ASSERT_TRUE(PumpUntil(thread, [&] { return socket->receiveCalls >= 3; }));
    EXPECT_TRUE(socket->frames.empty());
    peer.SendAll(frame.substr(102));
    ASSERT_TRUE(PumpUntil(thread, [&] { return socket->frames.size() == 1; }));
    EXPECT_EQ(socket->frames[0], body);
    EXPECT_EQ(socket->events, (std::vector<std::string>{"frame"}));
}

TEST_F(EventSocketTest, EmptyOrOversizedFrameLengthClosesTheConnection)
{
    // The size is passed because a plain literal would end at its first zero byte. With the low
    // byte first, the lengths are 0, 32768 and 65535.
    const std::string lengths[] = {std::string("\x00\x00", 2), std::string("\x00\x80", 2), std::string("\xFF\xFF", 2)};
    for (const std::string& length : lengths) {
        SCOPED_TRACE(int(uint8_t(length[1])));
        RawListener listener;
        Connect(listener);
        // The frame behind the bad length is never read.
        peer.SendAll(length + Frame("after"));
        ASSERT_TRUE(PumpUntil(thread, [&] { return !socket->events.empty(); }));
        // One error is the whole record: closing after a bad length adds neither a frame nor a
        // disconnect event.
        EXPECT_EQ(socket->events, std::vector<std::string>{"frame error"});
        EXPECT_FALSE(socket->IsOpen());
        EXPECT_TRUE(socket->frames.empty());
    }
}

TEST_F(EventSocketTest, PeerThatSendsAndClosesGivesTheFrameThenOneDisconnect)
{
    RawListener listener;
    Connect(listener);
    peer.SendAll(Frame("last words"));
    peer.Close();

    // The socket announced itself when it was made (1), now it is gone (2).
    const LPARAM self = reinterpret_cast<LPARAM>(socket.get());
    ASSERT_TRUE(PumpUntil(thread, [&] { return thread.notices.size() == 2; }));
    EXPECT_EQ(socket->events, (std::vector<std::string>{"frame", "disconnect"}));
    EXPECT_EQ(socket->frames, std::vector<std::string>{"last words"});
    EXPECT_EQ(thread.notices, (std::vector<std::pair<WPARAM, LPARAM>>{{1, self}, {2, self}}));
}

TEST_F(EventSocketTest, FramesThatArriveTogetherWithTheCloseAreAllDeliveredBeforeTheDisconnect)
{
    const std::vector<std::string> bodies = {"one", Pattern(2048, 'd'), "three", Pattern(BC_MAX_PACKET_LENGTH, 'q')};
    std::string all;
    for (const std::string& body : bodies)
        all += Frame(body);
    // How the sender's bytes are cut into sends before it closes.
    const struct {
        const char* name;
        // Offsets into the joined stream. Frame("one").size() is where the second frame starts, so
        // + 1 lands between its two length bytes, + 2 just behind them and + 700 inside its
        // 2048-byte body.
        std::vector<size_t> cuts;
    } cases[] = {
        {"one send", {}},
        {"split inside a length", {Frame("one").size() + 1}},
        {"split inside a body", {Frame("one").size() + 700}},
        {"split after a length", {Frame("one").size() + 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawListener listener;
        Connect(listener);
        // Drops the notice that the new socket sent when it was made, so the one expected below is
        // the notice of its end.
        thread.notices.clear();
        size_t from = 0;
        for (size_t cut : c.cuts) {
            peer.SendAll(all.substr(from, cut - from));
            from = cut;
        }
        peer.SendAll(all.substr(from));
        peer.Close();

        const LPARAM self = reinterpret_cast<LPARAM>(socket.get());
        ASSERT_TRUE(PumpUntil(thread, [&] { return !thread.notices.empty(); }));
        // The close may be signalled while frames are still unread; the reader has to drain them
        // before it reports the disconnect.
        EXPECT_EQ(socket->frames, bodies);
        EXPECT_EQ(socket->events, (std::vector<std::string>{"frame", "frame", "frame", "frame", "disconnect"}));
        EXPECT_EQ(thread.notices, (std::vector<std::pair<WPARAM, LPARAM>>{{2, self}}));
    }
}

TEST_F(EventSocketTest, HandlerThatDeletesItsSocketStopsTheReader)
{
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "then close" : "connection stays");
        RawListener listener;
        Connect(listener);
        std::vector<std::string> seen;
        socket->afterFrame = [&] {
            // The frames belong to the socket, so they are copied to a local before reset destroys
            // them.
            seen = socket->frames;
            socket.reset();
        };
        peer.SendAll(Frame("first") + Frame("second") + Frame("third"));
        if (close)
            peer.Close();
        ASSERT_TRUE(PumpUntil(thread, [&] { return !socket; }));
        // Three frames were sent together, yet one is seen: after the handler returns, the reader
        // must not go on with the deleted socket.
        EXPECT_EQ(seen, std::vector<std::string>{"first"});
        peer.Close();
    }
}

TEST_F(EventSocketTest, ReadNoticeWithNothingWaitingCallsNoHandler)
{
    RawListener listener;
    Connect(listener);
    // Dispatched by hand with no data sent, as when earlier reading has already taken what a
    // notice was about. The real frame below shows that the socket still reads afterwards.
    socket->DispatchNetworkEvent(FD_READ, 0);
    EXPECT_EQ(socket->receiveCalls, 0);

    peer.SendAll(Frame("later"));
    ASSERT_TRUE(PumpUntil(thread, [&] { return socket->frames.size() == 1; }));
    EXPECT_EQ(socket->frames[0], "later");
}

TEST_F(EventSocketTest, BindTakesOnlyDottedAddresses)
{
    struct Case {
        const char* address;
        int ok;
    } cases[] = {
        {nullptr, 1}, {"127.0.0.1", 1}, {"localhost", 0}, {"255.255.255.255", 0}, {"10.0.0.256", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(null)");
        BCEventSocket s(&thread);
        ASSERT_EQ(s.Create(SOCK_STREAM, 0), 1);
        // Cleared first, so the WSAEINVAL checked below must come from this Bind and not from an
        // earlier case.
        g_winsock.WSASetLastError(0);
        EXPECT_EQ(s.Bind(0, c.address), c.ok);
        if (!c.ok) {
            EXPECT_EQ(g_winsock.WSAGetLastError(), WSAEINVAL);
        }
    }
}

TEST_F(EventSocketTest, FailedBindClosesAndKeepsTheBindError)
{
    RawListener taken;
    BCEventSocket s(&thread);
    EXPECT_EQ(s.CreateAndBind(taken.Port(), SOCK_STREAM, FD_ACCEPT, "127.0.0.1"), 0);
    // Closing the socket after the failure must not replace the error that the caller needs to
    // read.
    EXPECT_EQ(g_winsock.WSAGetLastError(), WSAEADDRINUSE);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(thread.GetSocketCount(), 0);
    // The one wait that remains is the queue's own semaphore.
    EXPECT_EQ(thread.GetWaitCount(), 1);
}

TEST_F(EventSocketTest, FullWaitSetRefusesASocketAndKeepsTheOthers)
{
    // The queue's semaphore takes one of the 64 places.
    std::vector<std::unique_ptr<BCEventSocket>> sockets;
    // With 64 places and one taken by the semaphore, 63 sockets fill the set.
    for (int i = 0; i < MAXIMUM_WAIT_OBJECTS - 1; ++i) {
        sockets.push_back(std::make_unique<BCEventSocket>(&thread));
        ASSERT_EQ(sockets.back()->Create(SOCK_DGRAM, FD_READ), 1) << i;
    }
    BCEventSocket extra(&thread);
    EXPECT_EQ(extra.Create(SOCK_DGRAM, FD_READ), 0);
    EXPECT_FALSE(extra.IsOpen());
    EXPECT_EQ(thread.GetSocketCount(), MAXIMUM_WAIT_OBJECTS - 1);

    // A registered socket can still change its events when the set is full.
    EXPECT_EQ(sockets[10]->SelectEvents(FD_READ | FD_WRITE), 1);
    EXPECT_EQ(thread.GetSocketCount(), MAXIMUM_WAIT_OBJECTS - 1);
    // Selecting no events takes the socket out of the set, from 63 to 62, and that gives the
    // refused socket its place below.
    EXPECT_EQ(sockets[10]->SelectEvents(0), 1);
    EXPECT_EQ(thread.GetSocketCount(), MAXIMUM_WAIT_OBJECTS - 2);

    EXPECT_EQ(extra.Create(SOCK_DGRAM, FD_READ), 1);
    EXPECT_EQ(thread.GetWaitCount(), MAXIMUM_WAIT_OBJECTS);
}
