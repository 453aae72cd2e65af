// File transfers over the routes of the socket layer, each transfer thread
// reporting to a dialog stand-in on this thread: a sender through a SOCKS4
// or SOCKS5 proxy (dante, CONNECT and BIND) to a raw receiver, a sender whose peer takes no
// connections asking it to connect back (and the request that is never
// answered), a receiver connecting back to a raw sender, and a peer that
// cannot be reached.
#include "BCClock.h"
#include "BCFileTransferControl.h"
#include "BCFileTransferSession.h"
#include "BCListenerWnd.h"
#include "BCTransferFrames.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "LoopbackSettings.h"
#include "PeerTestSupport.h"
#include "SocketTestSupport.h"
#include "TransferDialog.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kAnn = 1001;
constexpr uint32_t kBob = 2002;
// Addresses as the server sees the two sides: never the same as the
// other's, so no route takes the shortcut of "same address, same side".
constexpr uint32_t kAnnOutside = 0x0100000A; // 10.0.0.1
constexpr uint32_t kBobOutside = 0x0200000A; // 10.0.0.2

std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The caller must know that s holds at least at + 4 bytes. memcpy avoids an unaligned read, and
// the value comes out right because the host is little-endian like the frames.
uint32_t Le32(const std::string& s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

// A raw end of a transfer connection: reads whole frames while this
// thread serves the dialog stand-in's messages.
struct RawEnd {
    RawSocket socket;
    // Bytes received but not yet returned: part of a frame or several frames. They carry over from
    // one NextFrame call to the next.
    std::string buffer;
    // Not owned; it must outlive this object, since NextFrame drains it while waiting.
    TransferDialog* dialog;

    RawEnd(RawSocket s, TransferDialog* d) : socket(std::move(s)), dialog(d) {}
    // The next frame's body, or "" when none came in time.
    std::string NextFrame()
    {
        std::string frame;
        RunUntil([&] { dialog->Take(); },
                 [&] {
                     // Takes whatever has arrived without blocking, so that the wait can go back
                     // to serving the dialog's messages.
                     while (socket.IsReadable(0) && socket.ReceiveSome(&buffer, 0) == 1) {
                     }
                     if (buffer.size() < 2)
                         return false;
                     // The length is little-endian and excludes its own two bytes: 1A 00 means 26,
                     // so the frame is whole once 28 bytes are buffered. The uint8_t casts keep
                     // bytes from 0x80 up from turning negative.
                     size_t length = uint8_t(buffer[0]) | (size_t(uint8_t(buffer[1])) << 8);
                     if (buffer.size() < 2 + length)
                         return false;
                     frame = buffer.substr(2, length);
                     buffer.erase(0, 2 + length);
                     return true;
                 });
        return frame;
    }
    void Send(const Bytes& body) { socket.SendAll(Frame(Str(body.get()))); }
};

bool WaitFor(TransferDialog& dialog, int code)
{
    // Events stay in the dialog once taken, so a code that arrived during an earlier wait
    // satisfies this at once.
    return PumpMessagesUntil([&] {
        dialog.Take();
        return dialog.Saw(code);
    });
}

// The one record of this owner message the window posted, or null.
BCProtocolPacket* Posted(TransferDialog& dialog, WPARAM code)
{
    // The result of the wait is not used: after a time-out the search below finds nothing and the
    // function returns null.
    PumpMessagesUntil([&] {
        dialog.Take();
        for (const PostedMessage& m : dialog.events)
            if (m.message == B_MSG_SOCKETS_EVENT && m.wParam == code)
                return true;
        return false;
    });
    for (PostedMessage& m : dialog.events)
        if (m.message == B_MSG_SOCKETS_EVENT && m.wParam == code) {
            // Clearing the code keeps a second call from returning the same packet. The caller now
            // owns it and must delete it, because Take frees just nicknames and questions.
            m.wParam = 0; // taken
            return reinterpret_cast<BCProtocolPacket*>(m.lParam);
        }
    return nullptr;
}

// The address, port and type steer the route. Peers that take no connections are given port 1,
// which nothing here listens on, so a sender that dialled them anyway would not get through.
BCPeerAddress Peer(uint32_t uin, uint32_t ip, uint16_t port, uint8_t type)
{
    BCPeerAddress p;
    p.m_uin = uin;
    p.m_ip = ip;
    p.m_realIp = kLoopback;
    p.m_port = port;
    p.m_connectionType = type;
    p.m_version = 2;
    return p;
}

// An unset variable becomes an empty string, so callers can use strchr or look at the first
// character without a null check.
const char* Env(const char* name) { return getenv(name) ? getenv(name) : ""; }

uint16_t DantePort()
{
    const char* colon = strchr(Env("KIV_TEST_SOCKS5"), ':');
    return colon ? uint16_t(atoi(colon + 1)) : 0;
}

class TransferRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        folder = ScratchDir("kiv_routes");
        WriteFileBytes(folder + "\\note.txt", "abc");
    }
    void TearDown() override
    {
        // One test freezes the clock midway. Releasing it here also covers a test that a failed
        // ASSERT left early.
        BCClock::Release();
        RemoveTree(folder);
        UnloadWinsock();
    }
    // Makes a new list for each transfer, because SendFiles is handed the list and the tests do
    // not free it.
    BCFileList* OneFile()
    {
        auto* list = new BCFileList();
        EXPECT_EQ(list->AddPath((folder + "\\note.txt").c_str()), 1);
        return list;
    }
    // Plays the receiver of note.txt on a connection whose sender's
    // introduction is the next frame.
    void Receive(RawEnd& raw, TransferDialog& senderDialog)
    {
        // A failed ASSERT in this helper returns from the helper alone, so the calling test still
        // goes on to stop its transfer thread.
        std::string init = raw.NextFrame();
        // 17 is the type byte plus four 32-bit fields. The name adds 6: two length bytes and "Ann"
        // with its terminating zero, so its text starts at 19.
        ASSERT_EQ(init.size(), 17u + 6);
        EXPECT_EQ(uint8_t(init[0]), B_FT_INIT);
        EXPECT_EQ(Le32(init, 5), 1u) << "one entry";
        EXPECT_EQ(Le32(init, 9), 3u) << "three bytes";
        EXPECT_EQ(init.substr(19), std::string("Ann", 4));
        raw.Send(Bytes().u8(B_FT_INIT_REPLY).u32(100).str("Bob"));
        std::string header = raw.NextFrame();
        ASSERT_FALSE(header.empty());
        EXPECT_EQ(uint8_t(header[0]), B_FT_FILE_HEADER);
        // The fields are the offset to start from, 0 for "send it" (1 would skip the file), and
        // the speed.
        raw.Send(Bytes().u8(B_FT_HEADER_REPLY).u32(0).u32(0).u32(100));
        // The literal is split because a, b and c are hex digits: written in one piece, the escape
        // would swallow them.
        EXPECT_EQ(raw.NextFrame(), std::string("\x06"
                                               "abc"));
        EXPECT_TRUE(WaitFor(senderDialog, BC_FT_EV_COMPLETE));
        EXPECT_FALSE(senderDialog.Saw(BC_FT_EV_PEER_CLOSED));
    }
    std::string folder;
};

// The routes through the run's SOCKS server (dante).
class TransferRoutesThroughSocks : public TransferRoutes {
protected:
    void SetUp() override
    {
        TransferRoutes::SetUp();
        dante = DantePort();
        // Without a server the tests are skipped on a developer's machine but fail under CI, so a
        // broken proxy setup cannot pass there unnoticed. TearDown runs in both cases and removes
        // the folder.
        if (!dante) {
            if (getenv("CI"))
                FAIL() << "no SOCKS server: " << Env("KIV_TEST_SOCKS_ERROR");
            GTEST_SKIP() << "no SOCKS server (scripts/test starts one)";
        }
    }
    // Ann's settings behind the proxy, as the server sees her from outside.
    BCNetSettings AnnBehindSocks(uint8_t version) const
    {
        BCNetSettings ann = LoopbackSettings(kAnn, "Ann");
        ann.m_ip = kAnnOutside;
        ann.m_connectionType = BC_CONN_SOCKS;
        ann.m_socksIp = kLoopback;
        ann.m_socksPort = dante;
        ann.m_socksVersion = version;
        return ann;
    }
    uint16_t dante = 0;
};

} // namespace

TEST_F(TransferRoutesThroughSocks, SenderReachesTheReceiverThroughSocks)
{
    struct {
        const char* name;
        uint8_t version;
        const char* user;
        const char* password;
        bool login;
    } cases[] = {
        {"SOCKS4 CONNECT", 4, "", "", false},
        {"SOCKS5 CONNECT", 5, "", "", false},
        {"SOCKS5 CONNECT with a login", 5, Env("KIV_TEST_SOCKS_USER"), Env("KIV_TEST_SOCKS_PASSWORD"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.login && !c.user[0])
            continue; // no login account (scripts/socks.sh makes one only as root)
        BCNetSettings ann = AnnBehindSocks(c.version);
        ann.m_socksAuth = c.login ? 1 : 0;
        ann.SetSocksUserName(c.user);
        ann.SetSocksPassword(c.password);
        RawListener receiver;
        TransferDialog dialog;
        // Declared after the dialog, so it is destroyed first and the window it reports to still
        // exists until then.
        BCFileTransferControl sender;
        ASSERT_NE(sender.StartThread(dialog.window.Handle(), ann), 0);
        // The peer's address is loopback here, not kBobOutside, because the proxy really has to
        // connect to the raw listener.
        ASSERT_NE(sender.SendFiles(Peer(kBob, kLoopback, receiver.Port(), BC_CONN_INCOMING), OneFile()), 0);
        RawEnd raw(receiver.Accept(), &dialog);
        std::string greeting = raw.NextFrame();
        ASSERT_EQ(greeting.size(), 26u) << "the greeting comes through the proxy first";
        EXPECT_EQ(uint8_t(greeting[0]), 0xFF);
        // The sender's UIN sits at 9: one marker byte, two 16-bit fields and one 32-bit field come
        // before it.
        EXPECT_EQ(Le32(greeting, 9), kAnn);
        Receive(raw, dialog);
        // The final Take comes after Stop, so nicknames posted up to the end of the transfer are
        // freed as well.
        sender.Stop();
        dialog.Take();
    }
}

TEST_F(TransferRoutesThroughSocks, SenderBehindSocksHasTheProxyBindForAPeerWithoutIncomingConnections)
{
    for (uint8_t version : {uint8_t(4), uint8_t(5)}) {
        SCOPED_TRACE(version == 4 ? "SOCKS4 BIND" : "SOCKS5 BIND");
        BCNetSettings ann = AnnBehindSocks(version);
        TransferDialog dialog;
        BCFileTransferControl sender;
        ASSERT_NE(sender.StartThread(dialog.window.Handle(), ann), 0);
        ASSERT_NE(sender.SendFiles(Peer(kBob, kLoopback, 1, BC_CONN_NO_INCOMING), OneFile()), 0);
        // The peer is asked to connect to the port the proxy bound.
        BCProtocolPacket* ask = Posted(dialog, BC_LISTENER_ASK_PEER);
        ASSERT_NE(ask, nullptr);
        // Rewinds the packet, so that its fields are read from the start in the order UIN,
        // address, port.
        ask->Seek(0);
        EXPECT_EQ(uint32_t(ask->ReadLong()), kBob);
        EXPECT_EQ(uint32_t(ask->ReadLong()), kLoopback) << "the proxy's address";
        const int32_t bound = ask->ReadLong();
        delete ask;
        // Checked while still 32 bits wide; the cast to uint16_t below would hide a negative or
        // zero result.
        ASSERT_GT(bound, 0);
        RawSocket in;
        ASSERT_TRUE(in.Connect(uint16_t(bound)));
        RawEnd raw(std::move(in), &dialog);
        std::string greeting = raw.NextFrame();
        ASSERT_EQ(greeting.size(), 26u);
        EXPECT_EQ(Le32(greeting, 9), kAnn);
        // Bob greets too, since he is the one who connected to the bound port. The fields add up
        // to 26 bytes: 1 + 2 + 2 + 4 + 4 + 4 + 4 + 1 + 4.
        raw.Send(Bytes().u8(0xFF).u16(2).u16(0).u32(0).u32(kBob).u32(kBobOutside).u32(kLoopback).u8(1).u32(0));
        Receive(raw, dialog);
        sender.Stop();
        dialog.Take();
    }
}

TEST_F(TransferRoutes, SenderAsksAPeerWithoutIncomingConnectionsToConnectBack)
{
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the peer connects back" : "the peer never answers");
        // Just the time-out case needs a frozen clock; the answered case runs in real time.
        if (!answered)
            BCClock::Freeze(1700000000, 5000000);
        TransferDialog dialog;
        BCFileTransferControl sender;
        BCNetSettings ann = LoopbackSettings(kAnn, "Ann");
        ann.m_ip = kAnnOutside;
        const int port = sender.StartThread(dialog.window.Handle(), ann);
        ASSERT_GT(port, 0);
        ASSERT_NE(sender.SendFiles(Peer(kBob, kBobOutside, 1, BC_CONN_NO_INCOMING), OneFile()), 0);
        // The window asks the core to have the peer connect to our port.
        BCProtocolPacket* ask = Posted(dialog, BC_LISTENER_ASK_PEER);
        ASSERT_NE(ask, nullptr);
        ask->Seek(0);
        EXPECT_EQ(uint32_t(ask->ReadLong()), kBob);
        // Without a proxy the peer is given Ann's own outside address and the port StartThread
        // returned, not an address and port bound by a proxy.
        EXPECT_EQ(uint32_t(ask->ReadLong()), kAnnOutside);
        EXPECT_EQ(ask->ReadLong(), port);
        delete ask;
        if (answered) {
            RawSocket back;
            ASSERT_TRUE(back.Connect(uint16_t(port)));
            RawEnd raw(std::move(back), &dialog);
            // The side that connects sends the greeting. Ann's side accepted this connection, so
            // the next frame from her is already the introduction that Receive expects.
            raw.Send(Bytes().u8(0xFF).u16(2).u16(0).u32(0).u32(kBob).u32(kBobOutside).u32(kLoopback).u8(1).u32(0));
            Receive(raw, dialog);
        } else {
            // The limit is exclusive: a request exactly this old is still waiting, and one
            // millisecond more ends it. The ticks are posted by hand so that the check runs at
            // these two moments.
            BCClock::Advance(BC_CONNECT_BACK_TIMEOUT_MS);
            ::PostMessageA(sender.GetWindow(), B_MSG_LISTENER_COMMAND, BC_LISTENER_TICK, 0);
            PumpMessagesUntil(
                [&] {
                    // The condition stays false, so the pump uses its whole span and an early
                    // close event would be collected.
                    dialog.Take();
                    return false;
                },
                300);
            EXPECT_FALSE(dialog.Saw(BC_FT_EV_PEER_CLOSED)) << "not before the time-out";
            BCClock::Advance(1);
            ::PostMessageA(sender.GetWindow(), B_MSG_LISTENER_COMMAND, BC_LISTENER_TICK, 0);
            EXPECT_TRUE(WaitFor(dialog, BC_FT_EV_PEER_CLOSED)) << "the transfer ends at the time-out";
            EXPECT_FALSE(dialog.Saw(BC_FT_EV_CONNECTED));
        }
        sender.Stop();
        dialog.Take();
    }
}

TEST_F(TransferRoutes, ReceiverConnectsBackToTheSender)
{
    std::string target = ScratchDir("kiv_routes_in");
    TransferDialog dialog;
    BCFileTransferControl receiver;
    const int own = receiver.StartThread(dialog.window.Handle(), LoopbackSettings(kBob, "Bob"));
    ASSERT_GT(own, 0);
    receiver.SetReceiveDirectory(target.c_str());
    receiver.ExpectPeer(kAnn, kAnnOutside, kLoopback);

    // The core relays the sender's request to connect back.
    RawListener sender;
    // The fields are positional, so their order matters. The message carries the bare pointer, and
    // the test does not delete the record after posting it.
    auto* record = new BCProtocolPacket;
    record->WriteLong(int32_t(kAnn));
    record->WriteLong(int32_t(kLoopback));
    record->WriteLong(sender.Port());
    record->WriteByte(BC_CONN_INCOMING);
    record->WriteLong(own);
    record->WriteLong(0);
    record->WriteShort(2);
    ::PostMessageA(receiver.GetWindow(), B_MSG_LISTENER_COMMAND, BC_LISTENER_CONNECT_BACK, LPARAM(record));

    RawEnd raw(sender.Accept(), &dialog);
    std::string greeting = raw.NextFrame();
    // The receiver dialled out, so it greets first. The raw sender answers with its introduction
    // straight away, without a greeting of its own.
    ASSERT_EQ(greeting.size(), 26u);
    EXPECT_EQ(Le32(greeting, 9), kBob);
    raw.Send(Bytes().u8(B_FT_INIT).u32(0).u32(1).u32(3).u32(100).str("Ann"));
    std::string reply = raw.NextFrame();
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(uint8_t(reply[0]), B_FT_INIT_REPLY);
    // After the type come the directory flag, the name, an empty subdirectory, the size of 3
    // bytes, a zero field and the speed.
    raw.Send(Bytes().u8(B_FT_FILE_HEADER).u8(0).str("in.txt").str("").u32(3).u32(0).u32(100));
    std::string answer = raw.NextFrame();
    // 13 bytes are the type, the offset, the skip flag and the speed: 1 + 4 + 4 + 4. The flag is
    // therefore at 5.
    ASSERT_EQ(answer.size(), 13u);
    EXPECT_EQ(Le32(answer, 5), 0u) << "send it";
    raw.Send(Bytes().u8(B_FT_DATA).raw({'x', 'y', 'z'}));
    EXPECT_TRUE(WaitFor(dialog, BC_FT_EV_COMPLETE));
    receiver.Stop();
    dialog.Take();
    EXPECT_EQ(ReadFileBytes(target + "\\in.txt"), "xyz");
    RemoveTree(target);
}

TEST_F(TransferRoutes, APeerThatCannotBeReachedEndsTheTransfer)
{
    uint16_t closed;
    {
        // The listener obtains a port of its own and gives it up at the end of the block, so a
        // connect to that port finds nobody listening.
        RawListener gone;
        closed = gone.Port();
    }
    TransferDialog dialog;
    BCFileTransferControl sender;
    ASSERT_GT(sender.StartThread(dialog.window.Handle(), LoopbackSettings(kAnn, "Ann")), 0);
    ASSERT_NE(sender.SendFiles(Peer(kBob, kLoopback, closed, BC_CONN_INCOMING), OneFile()), 0);
    EXPECT_TRUE(WaitFor(dialog, BC_FT_EV_PEER_CLOSED));
    EXPECT_FALSE(dialog.Saw(BC_FT_EV_CONNECTED));
    sender.Stop();
    dialog.Take();
}
