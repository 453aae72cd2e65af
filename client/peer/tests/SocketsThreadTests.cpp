// The real sockets thread, started and stopped by the proxy and reporting
// to a window on the test's thread, against raw loopback peers: settings
// and the listening port, one connection for queued requests in order,
// packets from the peer and its close, orders that cannot reach a peer,
// and the mail check's failures.
#include "BCClock.h"
#include "BCListenerWnd.h"
#include "BCSocketsProxy.h"
#include "BCSocketsWindow.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "LoopbackSettings.h"
#include "PeerCodes.h"
#include "PeerTestSupport.h"
#include "SocketTestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Orders go through BCSocketsProxy to a running sockets thread, which talks to raw loopback
// sockets held by the test and posts its answers to the core window. These answers reach results
// only when the test pumps messages and Collect drains the window. Because results grows for the
// whole test, a step takes a count before its order and then waits for one more. SetUp has to load
// Winsock, start the thread and get a listening port, in this order; TearDown stops the thread
// before it frees the packets that were posted.
constexpr uint32_t kOwn = 1001;
constexpr uint32_t kPeer = 2002;

// What value holds depends on message and code: for BC_SOCK_LOST it is a UIN, for the other
// B_MSG_SOCKETS codes a packet that TearDown deletes.
struct Result {
    UINT message;
    WPARAM code;
    LPARAM value;
};

std::string Str(const Bytes& b) { return std::string(b.get().begin(), b.get().end()); }

// A peer packet frame as another client sends it.
std::string PeerFrame(uint32_t sender, uint16_t command, uint32_t bodyOwner, int16_t sequence)
{
    // The first four fields are the 10-byte packet header: sender, version 2, command and a zero.
    // The body starts with its own owner UIN, which the callers set to the sender's.
    Bytes b;
    b.u32(sender).u16(2).u16(command).u16(0);
    b.u32(bodyOwner).u16(B_PEER_TYPE_MESSAGE).str("fine").u32(kLoopback).u32(kLoopback).u32(0).u8(4).u32(0);
    // Sign-extended to 32 bits, so -7 travels as 0xFFFFFFF9, in the last four bytes of the frame.
    b.u32(uint32_t(int32_t(sequence)));
    return Frame(Str(b));
}

class SocketsThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        auto* settings = new BCNetSettings(LoopbackSettings(kOwn, "Own"));
        // The thread starts without a listening socket; the Configure call below opens it and
        // learns its port.
        settings->m_connectionType = BC_CONN_NOT_LISTENING;
        ASSERT_EQ(proxy.StartThread(core.Handle(), settings), -1);
        proxy.Self().uin = kOwn;
        proxy.Self().ip = kLoopback;
        proxy.Self().realIp = kLoopback;
        port = Configure(BC_CONN_INCOMING);
        ASSERT_GT(port, 0);
        proxy.SetListening(true);
    }
    void TearDown() override
    {
        // Stopped first, so that the Collect below gathers everything the thread has posted and no
        // packet is left undeleted.
        proxy.StopThread();
        // Tests that freeze the clock leave the release to this line, which runs even when an
        // ASSERT ended the test early.
        BCClock::Release();
        Collect();
        for (const Result& r : results)
            if (r.message == B_MSG_SOCKETS && r.code != BC_SOCK_LOST)
                delete reinterpret_cast<BCProtocolPacket*>(r.value);
            else if (r.message == B_MSG_MAIL || (r.message == B_MSG_SOCKETS_EVENT && r.code == BC_LISTENER_ASK_PEER))
                delete reinterpret_cast<BCProtocolPacket*>(r.value);
    }

    // Results are added and not taken out again, so a count covers everything since SetUp,
    // including the BC_SOCK_CONNECTED of its own Configure call.
    void Collect()
    {
        for (const PostedMessage& m : core.Drain())
            results.push_back({m.message, m.wParam, m.lParam});
    }
    int Count(UINT message, WPARAM code)
    {
        Collect();
        int n = 0;
        for (const Result& r : results)
            n += r.message == message && r.code == code;
        return n;
    }
    // The last result with this code, waiting for it up to the limit.
    const Result* WaitFor(UINT message, WPARAM code, int count = 1)
    {
        // Each check of the condition drains the core window again through Count, so answers are
        // seen as soon as they are pumped.
        PumpMessagesUntil([&] { return Count(message, code) >= count; });
        for (auto it = results.rbegin(); it != results.rend(); ++it)
            if (it->message == message && it->code == code)
                return &*it;
        return nullptr;
    }
    BCProtocolPacket* PacketOf(const Result* r) { return reinterpret_cast<BCProtocolPacket*>(r->value); }

    // A settings order; the port of its 103 answer.
    int32_t Configure(uint8_t type, int32_t from = -1, int32_t to = -1, uint32_t requested = 0, int32_t timeout = -1,
                      uint32_t ip = kLoopback, uint8_t socksVersion = 5, uint16_t socksPort = 0)
    {
        // Earlier settings orders have left their own answers in results, so this one is
        // recognised as the next in number.
        const int before = Count(B_MSG_SOCKETS, BC_SOCK_CONNECTED);
        const int sequence = proxy.SendSettings(kOwn, ip, kLoopback, requested, type, timeout, from, to, socksPort,
                                                kLoopback, socksVersion, 0, "", "");
        const Result* r = WaitFor(B_MSG_SOCKETS, BC_SOCK_CONNECTED, before + 1);
        if (!r)
            return -1;
        BCProtocolPacket* answer = PacketOf(r);
        // The answer holds a 16-bit sequence and then the 32-bit port, so the two reads must stay
        // in this order.
        answer->Seek(0);
        EXPECT_EQ(answer->ReadShort(), int16_t(sequence));
        return answer->ReadLong();
    }

    BCPeerAddress Contact(uint16_t peerPort, uint8_t type = BC_CONN_INCOMING)
    {
        BCPeerAddress c;
        c.m_uin = kPeer;
        c.m_ip = kLoopback;
        c.m_realIp = kLoopback;
        c.m_port = peerPort;
        c.m_connectionType = type;
        // Version 2 has the connection start with a 28-byte greeting; Connected sets version 1 to
        // get one without it.
        c.m_version = 2;
        return c;
    }

    // Posts ticks, then waits until the window has taken them (a reply to
    // nobody comes back once the ticks before it were handled).
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
            ::PostMessageA(proxy.GetWindow(), B_MSG_LISTENER_COMMAND, BC_LISTENER_TICK, 0);
        const int before = Count(B_MSG_SOCKETS, BC_SOCK_FAILED);
        // No test connects a peer with UIN 9999, so this reply must fail, and its failure marks
        // the end of the ticks. Each call therefore adds one BC_SOCK_FAILED to the counts.
        proxy.SendReply(9999, B_PEER_TYPE_MESSAGE, "", 0, -1);
        WaitFor(B_MSG_SOCKETS, BC_SOCK_FAILED, before + 1);
    }

    // A connection made for a request to a raw peer of this version; the
    // bytes up to the end of the request's frame are read.
    RawSocket Connected(RawListener& peer, uint16_t version)
    {
        BCPeerAddress contact = Contact(peer.Port());
        contact.m_version = version;
        const int before = Count(B_MSG_SOCKETS, BC_SOCK_QUEUED);
        proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "hi", B_PEER_FLAG_NORMAL);
        RawSocket remote = peer.Accept();
        EXPECT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_QUEUED, before + 1), nullptr);
        std::string got;
        // For the text "hi" this is 28 + 2 + 10 + 28 + 4 = 72 bytes with version 2 and 44 with
        // version 1. The 28 of the common block includes the text, so another length of text
        // changes it.
        const size_t want =
            (version >= 2 ? 28u : 0u) + 2 + 10 + 28 + 4; // greeting, frame: header, common block, sequence
        while (got.size() < want && remote.ReceiveSome(&got) == 1) {
        }
        // Nothing of the request may stay unread, because the callers take the next bytes on this
        // socket for something new.
        EXPECT_EQ(got.size(), want);
        return remote;
    }

    // Declared before the proxy and so destroyed after it: the window that the thread posts to
    // outlives the proxy.
    CollectorWindow core;
    BCSocketsProxy proxy;
    std::vector<Result> results;
    int32_t port = 0;
};

} // namespace

TEST_F(SocketsThreadTest, SettingsKeepOrReplaceTheListeningSocketByTheRange)
{
    // A plain connect shows that the port from SetUp really has a listener.
    RawSocket client;
    EXPECT_TRUE(client.Connect(uint16_t(port)));
    EXPECT_EQ(Configure(BC_CONN_INCOMING), port) << "no range: kept";
    EXPECT_EQ(Configure(BC_CONN_INCOMING, port - 5, port + 5), port) << "inside the range: kept";
    // Outside: replaced by a port of the range.
    uint16_t wanted;
    {
        // The system picks a free port, and the probe lets go of it at the end of the block so
        // that the thread can bind it. A range of this single port then leaves only one right
        // answer.
        RawListener probe;
        wanted = probe.Port();
    }
    EXPECT_EQ(Configure(BC_CONN_INCOMING, wanted, wanted), wanted);
    // The replacement has to close the old listener too, otherwise this connect would still
    // succeed.
    EXPECT_FALSE(RawSocket().Connect(uint16_t(port))) << "the old socket is closed";
}

TEST_F(SocketsThreadTest, RequestsWhileConnectingShareOneConnectionAndLeaveInOrder)
{
    RawListener peer;
    const BCPeerAddress contact = Contact(peer.Port());
    // Both orders are given before the test accepts, and it accepts only once, so both frames have
    // to come over this one connection.
    const int first = proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "one", B_PEER_FLAG_NORMAL);
    const int second = proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "two", B_PEER_FLAG_NORMAL);
    RawSocket remote = peer.Accept();
    ASSERT_TRUE(WaitFor(B_MSG_SOCKETS, BC_SOCK_QUEUED, 2));
    std::string got;
    // 48 bytes are the greeting and at least two packet headers' worth of data, not yet two whole
    // frames; the loop after the greeting check fetches the rest.
    while (got.size() < 28 + 2 * 10 && remote.ReceiveSome(&got) == 1) {
    }
    ASSERT_GE(got.size(), 28u);
    EXPECT_EQ(uint8_t(got[2]), 0xFF) << "the greeting first";
    // Then both frames, in the order the requests were made.
    std::string rest = got.substr(28);
    // Reads on until 200 ms pass without data, since the end of the second frame is not known
    // beforehand.
    while (remote.IsReadable(200) && remote.ReceiveSome(&rest, 200) == 1) {
    }
    std::vector<int32_t> sequences;
    for (size_t at = 0; at + 2 <= rest.size();) {
        // The length is two bytes, low byte first, and does not count itself. "one" gives 10 + 29
        // + 4 = 43, so the next frame starts 45 bytes further on.
        const size_t length = uint8_t(rest[at]) | (uint8_t(rest[at + 1]) << 8);
        const std::string frame = rest.substr(at + 2, length);
        int32_t sequence;
        // The sequence is the last field of a request, so it is found from the end whatever the
        // length of the text; memcpy because the bytes need not be aligned.
        memcpy(&sequence, frame.data() + frame.size() - 4, 4);
        sequences.push_back(sequence);
        at += 2 + length;
    }
    EXPECT_EQ(sequences, (std::vector<int32_t>{first, second}));

    // The peer answers: its packet reaches the core; one under another
    // UIN does not.
    remote.SendAll(PeerFrame(3003, B_PEER_ACK, 3003, int16_t(first))
                   + PeerFrame(kPeer, B_PEER_ACK, kPeer, int16_t(first)));
    // The packet under UIN 3003 was sent first, so a thread that let it through would show it here
    // or in the count below.
    const Result* packet = WaitFor(B_MSG_SOCKETS, BC_SOCK_PACKET);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(PacketOf(packet)->m_uin, kPeer);
    EXPECT_EQ(PacketOf(packet)->m_command, B_PEER_ACK);
    // The condition is never true, so this simply pumps for 200 ms and gives an unwanted second
    // packet time to arrive before the count.
    PumpMessagesUntil([] { return false; }, 200);
    EXPECT_EQ(Count(B_MSG_SOCKETS, BC_SOCK_PACKET), 1);

    // The peer leaves: the core hears of the UIN.
    remote.Close();
    const Result* lost = WaitFor(B_MSG_SOCKETS, BC_SOCK_LOST);
    ASSERT_NE(lost, nullptr);
    // The value is the UIN itself, not a packet.
    EXPECT_EQ(uint32_t(lost->value), kPeer);
}

TEST_F(SocketsThreadTest, OrdersThatCannotReachThePeerComeBack)
{
    struct Case {
        const char* name;
        uint8_t ownType;
        uint8_t peerType;
        uint32_t peerIp;
        bool reply;
        WPARAM expected;
    } cases[] = {
        {"a reply without a connection", BC_CONN_INCOMING, BC_CONN_INCOMING, kLoopback, true, BC_SOCK_FAILED},
        {"a peer that takes no connections", BC_CONN_INCOMING, 3, kLoopback, false, BC_SOCK_FAILED},
        {"both behind firewalls", BC_CONN_NO_INCOMING, BC_CONN_NO_INCOMING, 0x0500000A, false, BC_SOCK_UNREACHABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.ownType);
        // No raw peer is set up in this test, so each order has to come back from the thread's own
        // rules.
        BCPeerAddress contact = Contact(1, c.peerType);
        contact.m_ip = c.peerIp;
        // Two cases expect BC_SOCK_FAILED, so the second has to wait for one more and not for the
        // first.
        const int before = Count(B_MSG_SOCKETS, c.expected);
        const int sequence = c.reply ? proxy.SendReply(kPeer, B_PEER_TYPE_MESSAGE, "", 0, -5)
                                     : proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "x", B_PEER_FLAG_NORMAL);
        const Result* r = WaitFor(B_MSG_SOCKETS, c.expected, before + 1);
        ASSERT_NE(r, nullptr);
        // The packet that comes back carries the sequence the proxy handed out, compared in the 16
        // bits the packet has for it.
        EXPECT_EQ(int16_t(PacketOf(r)->m_requestSequence), int16_t(sequence));
    }

    // A request that waits for the peer to connect back is cancelled
    // before anything went out: 121, and the connection goes.
    Configure(BC_CONN_INCOMING);
    // We take connections and the peer does not, so the request is neither refused nor sent: it
    // waits while the peer is asked to connect here.
    BCPeerAddress hidden = Contact(1, BC_CONN_NO_INCOMING);
    hidden.m_ip = 0x0500000A;
    const int request = proxy.SendFileRequest(hidden, "files", "a.txt", 10, B_PEER_FLAG_NORMAL);
    // Once the question to the peer is out, the request is known to be queued, and the cancel
    // below cannot overtake it.
    ASSERT_NE(WaitFor(B_MSG_SOCKETS_EVENT, BC_LISTENER_ASK_PEER), nullptr);
    proxy.CancelFileRequest(kPeer, int16_t(request));
    const Result* dropped = WaitFor(B_MSG_SOCKETS, BC_SOCK_DROP);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(int16_t(PacketOf(dropped)->m_requestSequence), int16_t(request));
    // The two failures are those of the first two cases; a third would mean that the request was
    // answered twice.
    EXPECT_EQ(Count(B_MSG_SOCKETS, BC_SOCK_FAILED), 2) << "the queued request is not failed";
}

TEST_F(SocketsThreadTest, AMailCheckThatCannotConnectAnswers102)
{
    // Names under .invalid are reserved and never resolve, while a dotted address needs no lookup
    // and fails only at the connect. The second number of the answer tells these two apart.
    struct Case {
        const char* name;
        const char* host;
        int32_t value; // 1: the host does not exist
    } cases[] = {
        {"a host that does not exist", "no-such-host.invalid", 1},
        {"a dotted address where nothing listens", "127.0.0.3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The code of a mail result is 0 here, and the details are inside the packet, so both
        // cases are counted under the same code.
        const int before = Count(B_MSG_MAIL, 0);
        const int sequence = proxy.StartMailCheck(c.host, "user", "secret");
        const Result* r = WaitFor(B_MSG_MAIL, 0, before + 1);
        ASSERT_NE(r, nullptr);
        BCProtocolPacket* result = PacketOf(r);
        EXPECT_EQ(int16_t(result->m_requestSequence), int16_t(sequence));
        result->Seek(0);
        // The outcome comes first and the reason after it, so the reads must keep this order.
        EXPECT_EQ(result->ReadLong(), BC_MAIL_FAILED);
        EXPECT_EQ(result->ReadLong(), c.value);
    }
}

TEST_F(SocketsThreadTest, AnAcceptedPeerIsKnownByItsHelloOrItsFirstPacket)
{
    // The 10-byte header and two 32-bit fields make 18 bytes. The command is a parameter because
    // it alone separates a hello from a packet of the same size.
    auto hello = [](uint16_t command) {
        Bytes b;
        b.u32(kPeer).u16(1).u16(command).u16(0).u32(kPeer).u32(0);
        return Frame(Str(b));
    };
    Bytes greeting;
    // 1 + 2 + 2 + 4 + 4 + 4 + 4 + 1 + 4 = 26 bytes, starting with the marker 0xFF.
    greeting.u8(0xFF).u16(2).u16(0).u32(0).u32(kPeer).u32(kLoopback).u32(kLoopback).u8(4).u32(6000);
    // 26 bytes as well, but a packet: its first byte is the UIN's.
    Bytes packet26;
    // 10 + 4 + 2 + 2 + 4 + 4 = 26 bytes. UIN 2002 is 0x07D2, sent low byte first, so the frame
    // starts with 0xD2 and not with 0xFF.
    packet26.u32(kPeer).u16(2).u16(B_PEER_REQUEST).u16(0).u32(kPeer).u16(B_PEER_TYPE_MESSAGE).u16(0).u32(0).u32(0);
    struct Case {
        const char* name;
        std::string first;
        int packets; // what reaches the core of the first frame and one packet after it
    } cases[] = {
        {"the older 18-byte hello", hello(B_PEER_HELLO), 1},
        {"the greeting", Frame(Str(greeting)), 1},
        {"18 bytes with another command: a packet", hello(B_PEER_ACK), 2},
        {"26 bytes without the marker: a packet", Frame(Str(packet26)), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int packets = Count(B_MSG_SOCKETS, BC_SOCK_PACKET);
        const int lost = Count(B_MSG_SOCKETS, BC_SOCK_LOST);
        RawSocket remote;
        ASSERT_TRUE(remote.Connect(uint16_t(port)));
        // A packet under another UIN is dropped, whatever came first.
        remote.SendAll(c.first + PeerFrame(3003, B_PEER_REQUEST, 3003, -7)
                       + PeerFrame(kPeer, B_PEER_REQUEST, kPeer, -7));
        // A hello or greeting is used up by the thread, which leaves one packet for the core; an
        // ordinary first packet is passed on as well, which makes two. The packet under UIN 3003
        // counts in neither.
        ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_PACKET, packets + c.packets), nullptr);
        // Known under the UIN: a reply goes back over it.
        const int queued = Count(B_MSG_SOCKETS, BC_SOCK_QUEUED);
        // A reply never opens a connection and fails without one, so being queued proves that the
        // accepted socket is filed under kPeer.
        proxy.SendReply(kPeer, B_PEER_TYPE_MESSAGE, "ok", B_PEER_ANSWER_ACCEPTED, -7);
        ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_QUEUED, queued + 1), nullptr);
        std::string reply;
        // Two bytes of length and the 10-byte header are enough for the check below, which skips
        // the length.
        while (reply.size() < 12 && remote.ReceiveSome(&reply) == 1) {
        }
        ASSERT_GE(reply.size(), 12u);
        EXPECT_EQ(reply.substr(2, 10), Str(Bytes().u32(kOwn).u16(2).u16(B_PEER_ACK).u16(0)));
        // Counted again after the round trip of the reply, by which time a stray packet under 3003
        // would have shown up.
        EXPECT_EQ(Count(B_MSG_SOCKETS, BC_SOCK_PACKET), packets + c.packets);
        remote.Close();
        // The next case uses the same UIN, so the old connection must be gone before it starts.
        ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_LOST, lost + 1), nullptr);
    }
}

TEST_F(SocketsThreadTest, KeepAlivesGoOverConnectionsOpenedHere)
{
    BCClock::Freeze(2000000, 9000000);
    // A time-out of 60 s makes half of it 30 s, which the 31000 ms step below just passes.
    Configure(BC_CONN_INCOMING, -1, -1, 0, 60);
    struct Case {
        const char* name;
        uint16_t version;
        std::string frame;
    } cases[] = {
        {"version 2: 2050 with 1", 2, Frame(Str(Bytes().u32(kOwn).u16(2).u16(B_PEER_KEEPALIVE).u16(0).u8(1)))},
        {"version 1: a 1002 request full of the UIN", 1,
         Frame(Str(Bytes()
                       .u32(kOwn)
                       .u16(2)
                       .u16(B_PEER_REQUEST)
                       .u16(0)
                       .u32(kOwn)
                       .u16(B_PEER_TYPE_KEEPALIVE)
                       .str("")
                       .u32(kOwn)
                       .u32(kOwn)
                       .u32(kOwn)
                       .u8(1)
                       .u32(kOwn)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawListener peer;
        // Connected has read the request to its last byte, so whatever arrives next on this socket
        // is the keep-alive.
        RawSocket remote = Connected(peer, c.version);
        // Half the time-out after the last pass, the next tick sends one;
        // the accepted side gets none (it connects after the clock moved,
        // so that its 30 s for a first frame do not end meanwhile).
        BCClock::Advance(31000);
        RawSocket accepted;
        ASSERT_TRUE(accepted.Connect(uint16_t(port)));
        // Returns only after the tick was handled, so the frame has been ordered before the reads
        // start.
        Tick(1);
        std::string got;
        while (got.size() < c.frame.size() && remote.ReceiveSome(&got) == 1) {
        }
        EXPECT_EQ(got, c.frame);
        EXPECT_FALSE(accepted.IsReadable(100));
        // The clock has not moved since the last pass, so a second tick has nothing to send.
        Tick(1);
        EXPECT_FALSE(remote.IsReadable(100)) << "not again before half the time-out";
        // Both cases use the same UIN; left open, this connection would also serve the next
        // request, and the version 1 peer would never be called.
        proxy.CloseContactConnections(kPeer);
    }
}

TEST_F(SocketsThreadTest, IdleConnectionsCloseOnlyAfterFortyTicks)
{
    BCClock::Freeze(3000000, 7000000);
    RawListener peer;
    RawSocket remote = Connected(peer, 2);
    // Over the limit by 1 ms before the first tick, so from here on only the number of ticks keeps
    // the connection open.
    BCClock::Advance(BC_IDLE_MS + 1);
    Tick(BC_IDLE_TICKS);
    EXPECT_EQ(Count(B_MSG_SOCKETS, BC_SOCK_LOST), 0);
    // A closed socket would be readable too, so this rules out a close as well as data.
    EXPECT_FALSE(remote.IsReadable(100));
    // Tick 41 is the first one allowed to close an idle connection.
    Tick(1);
    const Result* lost = WaitFor(B_MSG_SOCKETS, BC_SOCK_LOST);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(uint32_t(lost->value), kPeer);
    std::string rest;
    // 0 is the end of the stream: our side closed the socket and sent nothing before that.
    EXPECT_EQ(remote.ReceiveSome(&rest), 0);
}

TEST_F(SocketsThreadTest, RequestsReachPeersThroughSocksOrByConnectingBack)
{
    const char* socks = getenv("KIV_TEST_SOCKS5");
    const char* colon = socks ? strchr(socks, ':') : nullptr;
    // Only the number after the first colon is used, so "host:1080" gives 1080; a missing
    // variable, colon or number gives 0, meaning no server.
    const uint16_t dante = colon ? uint16_t(atoi(colon + 1)) : 0;
    if (!dante) {
        // A build server has to provide the SOCKS server, so its absence is a failure there and
        // only a skip elsewhere.
        if (getenv("CI"))
            FAIL() << "no SOCKS server: " << (getenv("KIV_TEST_SOCKS_ERROR") ? getenv("KIV_TEST_SOCKS_ERROR") : "");
        GTEST_SKIP() << "no SOCKS server (scripts/test starts one)";
    }
    // Given as our own address, so that it differs from the peer's kLoopback; it is also the
    // address the peer must be told to connect back to.
    const uint32_t asTheServerSeesUs = 0x0100000A;
    for (uint8_t version : {uint8_t(4), uint8_t(5)}) {
        SCOPED_TRACE(version == 4 ? "SOCKS4 CONNECT" : "SOCKS5 CONNECT");
        // Only the port of the server is passed, as Configure fills in kLoopback for its address.
        Configure(BC_CONN_SOCKS, -1, -1, 0, -1, asTheServerSeesUs, version, dante);
        RawListener peer;
        const int before = Count(B_MSG_SOCKETS, BC_SOCK_QUEUED);
        const int sequence = proxy.SendText(Contact(peer.Port()), B_PEER_TYPE_MESSAGE, "via", B_PEER_FLAG_NORMAL);
        RawSocket remote = peer.Accept();
        ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_QUEUED, before + 1), nullptr);
        std::string got;
        // 28 + 2 + 10 + 29 + 4 = 73; the common block is one byte longer than in Connected because
        // "via" is one letter longer than "hi". The talk with the SOCKS server must not reach the
        // peer, so the count is the same as for a direct connection.
        while (got.size() < 28 + 2 + 10 + 29 + 4 && remote.ReceiveSome(&got) == 1) {
        }
        ASSERT_EQ(got.size(), 73u);
        EXPECT_EQ(uint8_t(got[2]), 0xFF);
        int32_t last;
        memcpy(&last, got.data() + got.size() - 4, 4);
        EXPECT_EQ(last, sequence);
        // Without this the SOCKS5 round would send over the SOCKS4 connection, and its own
        // listener would wait in vain.
        proxy.CloseContactConnections(kPeer);
    }

    // A peer that takes no connections is asked to connect back; its
    // greeting from its own address brings the request out.
    Configure(BC_CONN_INCOMING, -1, -1, 0, -1, asTheServerSeesUs);
    const int before = Count(B_MSG_SOCKETS, BC_SOCK_QUEUED);
    // Port 1 is never called: the peer takes no connections, so the thread posts a question for it
    // instead.
    proxy.SendText(Contact(1, BC_CONN_NO_INCOMING), B_PEER_TYPE_MESSAGE, "back", B_PEER_FLAG_NORMAL);
    const Result* ask = WaitFor(B_MSG_SOCKETS_EVENT, BC_LISTENER_ASK_PEER);
    ASSERT_NE(ask, nullptr);
    BCProtocolPacket* record = PacketOf(ask);
    record->Seek(0);
    // The record names the peer to ask, then our address and our listening port, in this order.
    EXPECT_EQ(uint32_t(record->ReadLong()), kPeer);
    EXPECT_EQ(uint32_t(record->ReadLong()), asTheServerSeesUs);
    // Still the port from SetUp: the settings in between, SOCKS ones included, gave no range and
    // so kept the listener.
    EXPECT_EQ(record->ReadLong(), port);
    RawSocket back;
    ASSERT_TRUE(back.Connect(uint16_t(port)));
    Bytes greeting;
    greeting.u8(0xFF).u16(2).u16(0).u32(0).u32(kPeer).u32(kLoopback).u32(kLoopback).u8(1).u32(0);
    back.SendAll(Frame(Str(greeting)));
    // The request can leave only after the greeting has tied this socket to kPeer, the UIN it was
    // queued for.
    ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_QUEUED, before + 1), nullptr);
    std::string got;
    // "back" has four letters, so the common block is 30 bytes and the whole 2 + 10 + 30 + 4 = 46.
    // A greeting from our side would add 28 more.
    while (got.size() < 2 + 10 + 30 + 4 && back.ReceiveSome(&got) == 1) {
    }
    EXPECT_EQ(got.size(), 46u) << "the request, without a greeting of ours";
}

TEST_F(SocketsThreadTest, HostileFramesCloseTheConnectionOrAreDropped)
{
    // A valid 18-byte hello comes first in each case, so the connection is known under kPeer and
    // its end is reported as a loss.
    Bytes hello;
    hello.u32(kPeer).u16(1).u16(B_PEER_HELLO).u16(0).u32(kPeer).u32(0);
    struct Case {
        const char* name;
        // The cases with zero bytes give an explicit count, since a std::string made from a plain
        // literal would stop at the first zero and be empty.
        std::string bytes; // after the hello
        bool closes;
    } cases[] = {
        {"a frame of length 0", std::string("\x00\x00", 2), true},
        {"a frame of length 65535", std::string("\xFF\xFF", 2) + std::string(100, 'x'), true},
        {"a frame shorter than the packet header", Frame("short"), false},
        {"a packet with a body too short for its owner", Frame(Str(Bytes().u32(kPeer).u16(2).u16(2030).u16(0).u16(7))),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int packets = Count(B_MSG_SOCKETS, BC_SOCK_PACKET);
        const int lost = Count(B_MSG_SOCKETS, BC_SOCK_LOST);
        RawSocket remote;
        ASSERT_TRUE(remote.Connect(uint16_t(port)));
        remote.SendAll(Frame(Str(hello)) + c.bytes);
        if (c.closes) {
            // A length that cannot be right leaves no way to find the next frame, so the whole
            // connection goes.
            ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_LOST, lost + 1), nullptr);
            std::string rest;
            EXPECT_EQ(remote.ReceiveSome(&rest), 0);
        } else {
            // Dropped: the next good packet still comes through.
            remote.SendAll(PeerFrame(kPeer, B_PEER_REQUEST, kPeer, -9));
            // Frames that are merely too short, 5 bytes against a 10-byte header or 2 against a
            // 4-byte owner, still have a usable length, so reading goes on after them.
            ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_PACKET, packets + 1), nullptr);
            remote.Close();
            // Waits for the end of this connection, so that the next case starts without one for
            // kPeer.
            ASSERT_NE(WaitFor(B_MSG_SOCKETS, BC_SOCK_LOST, lost + 1), nullptr);
        }
        // The bad frame itself must not reach the core: only the good packet of the cases that
        // stay open counts.
        EXPECT_EQ(Count(B_MSG_SOCKETS, BC_SOCK_PACKET), packets + (c.closes ? 0 : 1));
    }
}
