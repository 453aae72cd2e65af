// File transfer over real TCP on 127.0.0.1: two transfer windows on this
// thread send a tree to each other; a raw socket stands in for a peer that
// does not greet, greets as someone else, or stays silent.
#include "BCClock.h"
#include "BCFileTransferWindow.h"
#include "BCPeerFrame.h"
#include "BCWinsock.h"
#include "LoopbackSettings.h"
#include "ClientMessages.h"
#include "PeerTestSupport.h"
#include "TransferDialog.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs this thread's messages until done() or the step budget is used up.
bool PumpUntil(const std::function<bool()>& done, int steps = 4000)
{
    // One step is either one dispatched message or one idle wait of at most 5 ms, so the default
    // 4000 steps allow about 20 s of idling. done() runs before each step and may do work of its
    // own, such as draining the dialogs.
    for (int i = 0; i < steps; ++i) {
        if (done())
            return true;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        } else {
            // Wakes early when a message arrives. The 5 ms limit lets done() notice changes that
            // post nothing to this thread, such as a raw socket closed by the other side.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return done();
}

BCNetSettings Settings(uint32_t uin, const char* name)
{
    BCNetSettings s = LoopbackSettings(uin, name);
    s.m_version = 2;
    return s;
}

std::string Fresh(const char* name) { return ScratchDir(name); }

std::string Pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    // Without the i >> 8 term the bytes would repeat every 256 positions, and a 2048-byte block
    // written at the wrong block offset would still compare equal.
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 31 + size_t(seed) * 7) ^ (i >> 8));
    return s;
}

class TransferLoopback : public ::testing::Test {
protected:
    // The socket functions are loaded before the test body and unloaded after its locals are gone,
    // so destructors such as RawClient's can still call closesocket.
    void SetUp() override { ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1); }
    void TearDown() override { UnloadWinsock(); }
};

// A plain blocking client socket.
struct RawClient {
    SOCKET s = INVALID_SOCKET;
    bool Connect(uint16_t port)
    {
        // A blocking connect works here although the receiver needs this same thread for its
        // messages: TCP finishes the handshake from the listen backlog, before the window has
        // accepted anything.
        s = g_winsock.socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = kLoopback;
        to.sin_port = g_winsock.htons(port);
        return g_winsock.connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    }
    void SendFrame(const std::vector<uint8_t>& body)
    {
        // The two length bytes count the body alone, so a 26-byte greeting goes out as 28 bytes.
        std::vector<uint8_t> f = Bytes().u16(uint32_t(body.size())).raw(body);
        g_winsock.send(s, reinterpret_cast<const char*>(f.data()), int(f.size()), 0);
    }
    // Whether the other side has closed (a read of 0 or an error), without waiting.
    bool Closed()
    {
        u_long pending = 0;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval zero = {0, 0};
        // The zero timeout makes this a poll. A result of 0 means there is nothing to read, so the
        // connection still counts as open.
        if (g_winsock.select(0, &set, nullptr, nullptr, &zero) <= 0)
            return false;
        // A socket is readable either because data waits or because the peer closed. Pending bytes
        // mean data, which is left unread; with none pending, recv returns 0 or an error at once
        // and cannot block.
        g_winsock.ioctlsocket(s, FIONREAD, &pending);
        if (pending)
            return false;
        char c;
        return g_winsock.recv(s, &c, 1, 0) <= 0;
    }
    ~RawClient()
    {
        if (s != INVALID_SOCKET)
            g_winsock.closesocket(s);
    }
};

std::vector<uint8_t> Greeting(uint32_t uin)
{
    BCNetSettings s = Settings(uin, "x");
    ZCMemoryStream out;
    WritePeerGreeting(out, s, 0);
    // The stream's position after writing is the greeting's length. The bytes are copied because
    // the stream dies with this function.
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

} // namespace

TEST_F(TransferLoopback, TreeFromOneWindowToTheOther)
{
    std::string src = Fresh("kiv_lo_src"), dst = Fresh("kiv_lo_dst");
    std::string pick = src + "\\pick";
    CreateDirectoryA(pick.c_str(), nullptr);
    CreateDirectoryA((pick + "\\empty").c_str(), nullptr);
    WriteFileBytes(pick + "\\zero", "");
    WriteFileBytes(pick + "\\one.bin", Pattern(300000, 1));
    WriteFileBytes(pick + "\\two.txt", Pattern(2048, 2));

    TransferDialog senderDialog, receiverDialog;
    BCFileTransferWindow receiver, sender;
    ASSERT_TRUE(receiver.CreateHidden());
    ASSERT_TRUE(sender.CreateHidden());
    receiver.SetDialog(receiverDialog.window.Handle());
    sender.SetDialog(senderDialog.window.Handle());
    receiver.SetSettings(Settings(2002, "Bob"));
    sender.SetSettings(Settings(1001, "Ann"));
    receiver.SetReceiveDirectory(dst.c_str());
    receiver.ExpectPeer(1001, kLoopback, kLoopback);
    int port = receiver.Listen(0);
    ASSERT_GT(port, 0);

    // The list is handed to SendFiles and not freed here.
    BCFileList* list = new BCFileList();
    ASSERT_EQ(list->AddPath(pick.c_str()), 1);
    BCPeerAddress peer;
    peer.m_uin = 2002;
    peer.m_ip = kLoopback;
    peer.m_port = port;
    peer.m_version = 2;
    ASSERT_EQ(sender.SendFiles(list, peer), 1);
    // Both windows live on this thread, so this one pump drives both ends. The dialogs are drained
    // at each step, and the wait needs both ends because one may finish before the other.
    ASSERT_TRUE(PumpUntil([&] {
        senderDialog.Take();
        receiverDialog.Take();
        return sender.IsEnded() && receiver.IsEnded();
    })) << "waiting "
        << receiver.GetWaitingCount() << " receiver socket " << receiver.GetSocket() << " sender socket "
        << sender.GetSocket() << " sender file "
        << (sender.GetSocket() ? sender.GetSocket()->Session().GetFileNumber() : 0) << " receiver file "
        << (receiver.GetSocket() ? receiver.GetSocket()->Session().GetFileNumber() : 0);
    EXPECT_FALSE(receiver.IsListening()) << "the listener takes one connection";
    for (const char* f : {"\\zero", "\\one.bin", "\\two.txt"})
        EXPECT_EQ(ReadFileBytes(dst + "\\pick" + f), ReadFileBytes(pick + f)) << f;
    EXPECT_TRUE(FileExists(dst + "\\pick\\empty"));
    for (TransferDialog* d : {&senderDialog, &receiverDialog}) {
        EXPECT_TRUE(d->Saw(BC_FT_EV_COMPLETE));
        EXPECT_TRUE(d->Saw(BC_FT_EV_NICKNAME));
        EXPECT_FALSE(d->Saw(BC_FT_EV_PEER_CLOSED));
        EXPECT_FALSE(d->Saw(BC_FT_EV_DATA_STARTED)) << "the window keeps 119 and 120";
    }
    EXPECT_TRUE(senderDialog.Saw(BC_FT_EV_CONNECTED));
    RemoveTree(src);
    RemoveTree(dst);
}

TEST_F(TransferLoopback, ReceiverTakesOnlyTheRequesterAndNoSilentCrowd)
{
    // With the clock frozen, the age of a waiting connection grows just by the Advance calls
    // below, however long the 40 connects really take.
    BCClock::Freeze(1700000000, 1000000);
    std::string dst = Fresh("kiv_lo_dst");
    BCFileTransferWindow receiver;
    ASSERT_TRUE(receiver.CreateHidden());
    receiver.SetSettings(Settings(2002, "Bob"));
    receiver.SetReceiveDirectory(dst.c_str());
    receiver.ExpectPeer(1001, kLoopback, kLoopback);
    int port = receiver.Listen(0);
    ASSERT_GT(port, 0);

    // No greeting, or a greeting from someone else: refused, still listening.
    struct {
        const char* name;
        std::vector<uint8_t> first;
    } refused[] = {
        {"introduction without a greeting", Bytes().u8(0).u32(0).u32(1).u32(1).u32(100).str("Eve")},
        {"greeting from another UIN", Greeting(6666)},
        {"26 bytes without the marker", std::vector<uint8_t>(26, 0)},
    };
    // Each attempt uses a new connection to the same port, so a listener that closed after a
    // refusal would also fail the next round.
    for (auto& r : refused) {
        RawClient client;
        ASSERT_TRUE(client.Connect(uint16_t(port))) << r.name;
        client.SendFrame(r.first);
        EXPECT_TRUE(PumpUntil([&] { return client.Closed(); })) << r.name;
        EXPECT_TRUE(receiver.IsListening()) << r.name;
    }
    // Lets the refused connections leave the waiting count, so that the crowd below starts from
    // zero.
    PumpUntil([&] { return receiver.GetWaitingCount() == 0; });

    // Silent connections: at most 32 wait, and none longer than 30 s.
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.emplace_back(new RawClient());
        ASSERT_TRUE(crowd.back()->Connect(uint16_t(port)));
    }
    EXPECT_TRUE(PumpUntil([&] {
        int closed = 0;
        for (auto& c : crowd)
            closed += c->Closed() ? 1 : 0;
        // Of 40 connections 32 may wait, so exactly 40 - 32 = 8 must have been closed. Closed()
        // can be polled repeatedly, since recv on a closed connection keeps returning at once.
        return receiver.GetWaitingCount() == BC_LISTENER_MAX_ACCEPTED && closed == 8;
    }));
    BCClock::Advance(BC_LISTENER_FIRST_FRAME_MS);
    // The condition never holds, so all 20 steps run and a connection dropped too early would
    // show. At exactly the limit all 32 must still wait; one more millisecond drops them together,
    // as they were accepted at the same frozen time.
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(receiver.GetWaitingCount(), BC_LISTENER_MAX_ACCEPTED);
    BCClock::Advance(1);
    EXPECT_TRUE(PumpUntil([&] { return receiver.GetWaitingCount() == 0; }));
    crowd.clear();

    // From an address that is not the requester's: refused, unless the
    // requester sits behind a SOCKS proxy (then the source is the proxy's).
    receiver.ExpectPeer(1001, 0x0200007F, 0x0300007F);
    {
        RawClient elsewhere;
        ASSERT_TRUE(elsewhere.Connect(uint16_t(port)));
        elsewhere.SendFrame(Greeting(1001));
        EXPECT_TRUE(PumpUntil([&] { return elsewhere.Closed(); }));
        EXPECT_TRUE(receiver.IsListening());
    }
    // Both addresses stay wrong and just the connection type changes, so the acceptance below
    // shows that this type lifts the address check.
    receiver.ExpectPeer(1001, 0x0200007F, 0x0300007F, BC_CONN_SOCKS);

    // The requester is taken and the listener closes.
    RawClient good;
    ASSERT_TRUE(good.Connect(uint16_t(port)));
    good.SendFrame(Greeting(1001));
    EXPECT_TRUE(PumpUntil([&] { return receiver.GetSocket() != nullptr; }));
    EXPECT_FALSE(receiver.IsListening());
    // The three frames are sent without reading the replies; TCP keeps their order. The
    // introduction announces one entry of 3 bytes, the header names it, and the data completes it,
    // which ends the transfer.
    good.SendFrame(Bytes().u8(0).u32(0).u32(1).u32(3).u32(100).str("Ann"));
    good.SendFrame(Bytes().u8(2).u8(0).str("hello.txt").str("").u32(3).u32(0).u32(100));
    good.SendFrame(Bytes().u8(6).raw({'a', 'b', 'c'}));
    EXPECT_TRUE(PumpUntil([&] { return receiver.IsEnded(); }));
    EXPECT_EQ(ReadFileBytes(dst + "\\hello.txt"), "abc");
    // Later tests in this process need the real clock again.
    BCClock::Release();
    RemoveTree(dst);
}
