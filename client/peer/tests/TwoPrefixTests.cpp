// One side each of a request between two programs in two Wine prefixes,
// run by two_prefix.py: the answering side listens and replies, the asking
// side sends a request to the port it is given and waits for the answer.
// The same for a file request: accepted with the port of a receiving
// transfer thread, to which the asker's transfer thread sends a tree.
#include "BCFileTransferControl.h"
#include "BCFileTransferSession.h"
#include "BCPeerBody.h"
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "LoopbackSettings.h"
#include "PeerCodes.h"
#include "PeerTestSupport.h"
#include "SocketTestSupport.h"
#include "TransferDialog.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each process plays one of these two numbers, and each checks that packets carry the other's.
constexpr uint32_t kAsker = 1001;
constexpr uint32_t kAnswerer = 2002;

// Null when the variable is not set, which makes the fixture skip its tests in an ordinary run.
const char* Role() { return getenv("KIV_TWO_PREFIX_ROLE"); }

// The answering side as the asker knows it: on loopback, at its port.
BCPeerAddress Answerer(const char* port)
{
    BCPeerAddress contact;
    contact.m_uin = kAnswerer;
    contact.m_ip = kLoopback;
    contact.m_realIp = kLoopback;
    contact.m_port = atoi(port);
    contact.m_version = 2;
    return contact;
}

// The tree both sides know: an empty directory, an empty file, and files
// of one and of many data frames.
struct TreeFile {
    // Starts with a backslash, so it can be appended directly to the source or target directory.
    const char* path;
    size_t size;
};
// An entry's index is also its seed for Content(), so both processes must use the same order. The
// empty directory is not listed here; the tests create and check it separately.
const TreeFile kTree[] = {{"\\pick\\zero", 0}, {"\\pick\\one.txt", 700}, {"\\pick\\deep\\big.bin", 300001}};

// Lets the receiving process compute the expected bytes by itself. The first term repeats every
// 256 bytes, and i >> 9 changes it every 512: with seed 2, byte 0 is 34 and byte 512 is 35. The
// seed keeps files from being mistaken for each other.
std::string Content(size_t size, size_t seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 131 + seed * 17) ^ (i >> 9));
    return s;
}

// Also stops waiting when the peer closes, so a broken transfer fails at once instead of using up
// the limit. The result depends on the wanted code alone.
bool WaitForTransfer(TransferDialog& dialog, int code)
{
    return PumpMessagesUntil(
               [&] {
                   dialog.Take();
                   return dialog.Saw(code) || dialog.Saw(BC_FT_EV_PEER_CLOSED);
               },
               60000)
           && dialog.Saw(code);
}

class TwoPrefix : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Role())
            GTEST_SKIP() << "run by two_prefix.py";
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    }
    // Runs after a skipped SetUp() too, so StopThread() must accept a proxy that was never
    // started. The thread is stopped before the packets collected in seen are deleted. Tests must
    // therefore not delete a packet they got through Wait(); it stays valid until here.
    void TearDown() override
    {
        proxy.StopThread();
        for (const PostedMessage& m : seen)
            if (m.message == B_MSG_SOCKETS && m.wParam != BC_SOCK_LOST)
                delete reinterpret_cast<BCProtocolPacket*>(m.lParam);
            else if (m.message == B_MSG_SOCKETS_EVENT && m.wParam == 11)
                delete reinterpret_cast<BCProtocolPacket*>(m.lParam);
    }
    // Starts the thread and listens; the port.
    int32_t Start(uint32_t uin)
    {
        auto* settings = new BCNetSettings(LoopbackSettings(uin, "Side"));
        settings->m_connectionType = BC_CONN_NOT_LISTENING;
        proxy.StartThread(core.Handle(), settings);
        proxy.Self().uin = uin;
        proxy.Self().ip = kLoopback;
        proxy.Self().realIp = kLoopback;
        proxy.SendSettings(uin, kLoopback, kLoopback, 0, BC_CONN_INCOMING, -1, -1, -1, 0, 0, 5, 0, "", "");
        const PostedMessage* answer = Wait(BC_SOCK_CONNECTED);
        if (!answer)
            return 0;
        auto* packet = reinterpret_cast<BCProtocolPacket*>(answer->lParam);
        packet->Seek(0);
        packet->ReadShort();
        proxy.SetListening(true);
        return packet->ReadLong();
    }
    // Keeps every drained message in seen, so one that arrived during an earlier wait is still
    // found, and a second wait for the same code returns at once. With several matches the last
    // one wins. The result points into the vector: use it before the next Wait(), which may move
    // the elements. Null when the limit passes.
    const PostedMessage* Wait(WPARAM code, DWORD limit = 30000)
    {
        const PostedMessage* found = nullptr;
        PumpMessagesUntil(
            [&] {
                for (const PostedMessage& m : core.Drain())
                    seen.push_back(m);
                for (const PostedMessage& m : seen)
                    if (m.message == B_MSG_SOCKETS && m.wParam == code)
                        found = &m;
                return found != nullptr;
            },
            limit);
        return found;
    }

    // The answering side: listens, tells two_prefix.py its port, and
    // returns the first request that arrives (null when none came).
    BCProtocolPacket* AwaitRequest()
    {
        const int32_t port = Start(kAnswerer);
        if (port <= 0)
            return nullptr;
        printf("PORT %d\n", int(port));
        // Output to a pipe is buffered, so without the flush the script might not see the port
        // while this side waits for the request.
        fflush(stdout);
        const PostedMessage* request = Wait(BC_SOCK_PACKET);
        return request ? reinterpret_cast<BCProtocolPacket*>(request->lParam) : nullptr;
    }

    // Declared before proxy and so destroyed after it; the proxy's thread posts to this window.
    CollectorWindow core;
    BCSocketsProxy proxy;
    std::vector<PostedMessage> seen;
};

} // namespace

TEST_F(TwoPrefix, Answers)
{
    BCProtocolPacket* packet = AwaitRequest();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->m_uin, kAsker);
    EXPECT_EQ(packet->m_command, B_PEER_REQUEST);
    // The sequence number is in the packet's last four bytes. It goes back in the reply, where the
    // asker compares it with its own.
    packet->Seek(packet->GetCapacity() - 4);
    const int16_t sequence = int16_t(packet->ReadLong());
    proxy.SendReply(kAsker, B_PEER_TYPE_MESSAGE, "from the other prefix", B_PEER_ANSWER_ACCEPTED, sequence);
    EXPECT_NE(Wait(BC_SOCK_QUEUED), nullptr);
    // Waiting for the close keeps this side's thread running until the asker has its answer.
    EXPECT_NE(Wait(BC_SOCK_LOST), nullptr) << "the asker closes once answered";
}

TEST_F(TwoPrefix, Asks)
{
    const char* peerPort = getenv("KIV_PEER_PORT");
    ASSERT_NE(peerPort, nullptr);
    ASSERT_GT(Start(kAsker), 0);
    const BCPeerAddress contact = Answerer(peerPort);
    const int sequence = proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "across", B_PEER_FLAG_NORMAL);
    ASSERT_NE(Wait(BC_SOCK_QUEUED), nullptr);
    const PostedMessage* answer = Wait(BC_SOCK_PACKET);
    ASSERT_NE(answer, nullptr);
    auto* packet = reinterpret_cast<BCProtocolPacket*>(answer->lParam);
    EXPECT_EQ(packet->m_uin, kAnswerer);
    EXPECT_EQ(packet->m_command, B_PEER_ACK);
    packet->Seek(packet->GetCapacity() - 4);
    // Both sides are cut to 16 bits, because SendText() returns a wider int than the reply is
    // given.
    EXPECT_EQ(int16_t(packet->ReadLong()), int16_t(sequence));
    // This close is what the answering side waits for before it ends.
    proxy.CloseContactConnections(kAnswerer);
}

TEST_F(TwoPrefix, ReceivesFiles)
{
    BCProtocolPacket* packet = AwaitRequest();
    ASSERT_NE(packet, nullptr);
    BCPeerBody body;
    ASSERT_TRUE(ReadPeerBody(packet->GetBuffer(), packet->GetCapacity(), packet->m_command, body));
    EXPECT_EQ(packet->m_command, B_PEER_REQUEST);
    ASSERT_EQ(body.type, B_PEER_TYPE_FILE);
    EXPECT_EQ(body.name, "pick");

    // Accepted: a receiving transfer thread, its port in the answer.
    std::string target = ScratchDir("kiv_two_in");
    TransferDialog dialog;
    BCFileTransferControl receiver;
    const int transferPort = receiver.StartThread(dialog.window.Handle(), LoopbackSettings(kAnswerer, "Bob"));
    ASSERT_GT(transferPort, 0);
    // Directory and expected peer are set before the reply goes out, since the asker may connect
    // as soon as it knows the port.
    receiver.SetReceiveDirectory(target.c_str());
    receiver.ExpectPeer(kAsker, kLoopback, kLoopback);
    proxy.SendFileReply(kAsker, "", B_PEER_ANSWER_ACCEPTED, body.sequence, uint32_t(transferPort));
    // Not an ASSERT, so that the thread is still stopped and the directory removed after a failed
    // transfer.
    EXPECT_TRUE(WaitForTransfer(dialog, BC_FT_EV_COMPLETE));
    EXPECT_TRUE(dialog.Saw(BC_FT_EV_FILE_BYTES)) << "progress";
    receiver.Stop();
    dialog.Take();
    for (size_t i = 0; i < sizeof kTree / sizeof kTree[0]; ++i)
        EXPECT_EQ(ReadFileBytes(target + kTree[i].path), Content(kTree[i].size, i)) << kTree[i].path;
    EXPECT_TRUE(FileExists(target + "\\pick\\empty"));
    RemoveTree(target);
}

TEST_F(TwoPrefix, SendsFiles)
{
    const char* peerPort = getenv("KIV_PEER_PORT");
    ASSERT_NE(peerPort, nullptr);
    ASSERT_GT(Start(kAsker), 0);
    std::string source = ScratchDir("kiv_two_out");
    // CreateDirectoryA makes one level only, so pick comes before its subdirectories, and deep
    // must exist before big.bin is written.
    CreateDirectoryA((source + "\\pick").c_str(), nullptr);
    CreateDirectoryA((source + "\\pick\\empty").c_str(), nullptr);
    CreateDirectoryA((source + "\\pick\\deep").c_str(), nullptr);
    for (size_t i = 0; i < sizeof kTree / sizeof kTree[0]; ++i)
        WriteFileBytes(source + kTree[i].path, Content(kTree[i].size, i));
    auto* list = new BCFileList();
    // The count is 1 for the one path added, however much the directory holds.
    ASSERT_EQ(list->AddPath((source + "\\pick").c_str()), 1);

    const BCPeerAddress contact = Answerer(peerPort);
    // The total is read while the list is still the test's own, before SendFiles() gets it; the
    // files hold 0 + 700 + 300001 = 300701 bytes.
    const int sequence = proxy.SendFileRequest(contact, "a tree", "pick", list->GetTotalBytes(), B_PEER_FLAG_NORMAL);
    const PostedMessage* answer = Wait(BC_SOCK_PACKET);
    ASSERT_NE(answer, nullptr);
    auto* packet = reinterpret_cast<BCProtocolPacket*>(answer->lParam);
    BCPeerBody body;
    ASSERT_TRUE(ReadPeerBody(packet->GetBuffer(), packet->GetCapacity(), packet->m_command, body));
    EXPECT_EQ(packet->m_command, B_PEER_ACK);
    EXPECT_EQ(body.sequence, int16_t(sequence));
    // In an answer, the flags field carries the accept code.
    EXPECT_EQ(body.flags, B_PEER_ANSWER_ACCEPTED);
    ASSERT_GT(body.tailPort, 0u);

    // The answer's port is where the transfer goes.
    TransferDialog dialog;
    BCFileTransferControl sender;
    ASSERT_GT(sender.StartThread(dialog.window.Handle(), LoopbackSettings(kAsker, "Ann")), 0);
    // A copy with only the port changed: contact keeps the port for messages, while the files go
    // to the receiving transfer thread.
    BCPeerAddress peer = contact;
    peer.m_port = int32_t(body.tailPort);
    ASSERT_NE(sender.SendFiles(peer, list), 0);
    EXPECT_TRUE(WaitForTransfer(dialog, BC_FT_EV_COMPLETE));
    EXPECT_TRUE(dialog.Saw(BC_FT_EV_CONNECTED));
    sender.Stop();
    dialog.Take();
    proxy.CloseContactConnections(kAnswerer);
    RemoveTree(source);
}
