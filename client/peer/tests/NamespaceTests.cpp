// The sockets and transfer threads in a network namespace of their own
// (scripts/netns-run): the mail check counts the mail of the POP3 server on
// port 110, the port it always uses, found by address or by name (and by
// the kept address when the name repeats); and a
// peer address that no route leads to fails the request and the transfer.
#include "BCFileTransferControl.h"
#include "BCFileTransferSession.h"
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "LoopbackSettings.h"
#include "PeerCodes.h"
#include "PeerTestSupport.h"
#include "SocketTestSupport.h"
#include "TransferDialog.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kOwn = 1001;
constexpr uint32_t kNowhere = 0x0708090A; // 10.9.8.7: no route in the namespace
constexpr int kMailRead = 144;

// Results that carry a packet (105 carries a UIN).
bool HoldsPacket(const PostedMessage& m)
{
    return (m.message == B_MSG_SOCKETS && m.wParam != BC_SOCK_LOST) || m.message == B_MSG_MAIL;
}

std::string Env(const char* name) { return getenv(name) ? getenv(name) : ""; }

void WriteMessage(const std::string& maildir, int n)
{
    const std::string text = "From: s" + std::to_string(n) + "@kiv.test\nSubject: Note " + std::to_string(n)
                             + "\nX-UIDL: kiv-ns-" + std::to_string(n) + "\n\nBody\n";
    WriteFileBytes(maildir + "\\new\\20000000" + std::to_string(n) + ".M1P1.kivtest", text);
}

class Namespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Env("KIV_TEST_SMTP_PORT") != "25")
            GTEST_SKIP() << "run by scripts/netns-run";
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        auto* settings = new BCNetSettings(LoopbackSettings(kOwn, "Own"));
        settings->m_connectionType = BC_CONN_NOT_LISTENING;
        ASSERT_EQ(proxy.StartThread(core.Handle(), settings), -1);
        proxy.Self().uin = kOwn;
        proxy.Self().ip = kLoopback;
        proxy.Self().realIp = kLoopback;
        proxy.SendSettings(kOwn, kLoopback, kLoopback, 0, BC_CONN_INCOMING, -1, -1, -1, 0, 0, 5, 0, "", "");
        ASSERT_TRUE(Next(B_MSG_SOCKETS, BC_SOCK_CONNECTED));
        proxy.SetListening(true);
    }
    void TearDown() override
    {
        proxy.StopThread();
        delete last;
        for (const PostedMessage& m : arrived)
            if (HoldsPacket(m))
                delete reinterpret_cast<BCProtocolPacket*>(m.lParam);
        UnloadWinsock();
    }
    // Waits for the next result of this message and code; its packet
    // (deleted with the fixture's next call) or null.
    BCProtocolPacket* Next(UINT message, WPARAM code, DWORD limitMs = kTestWaitMs)
    {
        delete last;
        last = nullptr;
        PumpMessagesUntil(
            [&] {
                for (const PostedMessage& m : core.Drain())
                    arrived.push_back(m); // several may come in one batch
                while (!arrived.empty() && !last) {
                    const PostedMessage m = arrived.front();
                    arrived.erase(arrived.begin());
                    if (m.message == message && m.wParam == code)
                        last = reinterpret_cast<BCProtocolPacket*>(m.lParam);
                    else if (HoldsPacket(m))
                        delete reinterpret_cast<BCProtocolPacket*>(m.lParam);
                }
                return last != nullptr;
            },
            limitMs);
        return last;
    }

    CollectorWindow core;
    BCSocketsProxy proxy;
    BCProtocolPacket* last = nullptr;
    std::vector<PostedMessage> arrived;
};

} // namespace

TEST_F(Namespace, MailCheckCountsTheMailOnPort110ByAddressOrName)
{
    const std::string maildir = Env("KIV_TEST_POP3_MAILDIR");
    if (Env("KIV_TEST_POP3") != "127.0.0.1:110") {
        if (getenv("CI"))
            FAIL() << "no POP3 server in the namespace: " << Env("KIV_TEST_POP3_ERROR");
        GTEST_SKIP() << "no POP3 server (scripts/test starts one)";
    }
    struct {
        const char* host;
        int added; // new messages before the check
    } cases[] = {{"127.0.0.1", 2}, {"localhost", 1}, {"localhost", 0}};
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        for (int i = 0; i < c.added; ++i)
            WriteMessage(maildir, ++written);
        const int sequence = proxy.StartMailCheck(c.host, "kivtest", "kivpass");
        int32_t code = 0, value = -1;
        while (code != kMailRead) {
            BCProtocolPacket* result = Next(B_MSG_MAIL, 0);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(int16_t(result->m_requestSequence), int16_t(sequence));
            result->Seek(0);
            code = result->ReadLong();
            value = result->ReadLong();
            ASSERT_TRUE(code == kMailRead || code == 147) << "code " << code << " value " << value;
        }
        // With new mail the count is the mailbox's, else 0.
        EXPECT_EQ(value, c.added ? written : 0);
    }
}

TEST_F(Namespace, APeerAddressWithoutARouteFailsTheRequestAndTheTransfer)
{
    BCPeerAddress peer;
    peer.m_uin = 2002;
    peer.m_ip = kNowhere;
    peer.m_realIp = kNowhere;
    peer.m_port = 4000;
    peer.m_connectionType = BC_CONN_INCOMING;
    peer.m_version = 2;
    proxy.SendText(peer, B_PEER_TYPE_MESSAGE, "anyone?", B_PEER_FLAG_NORMAL);
    EXPECT_NE(Next(B_MSG_SOCKETS, BC_SOCK_FAILED), nullptr) << "the request comes back for the server route";

    std::string folder = ScratchDir("kiv_ns_src");
    WriteFileBytes(folder + "\\a.txt", "a");
    TransferDialog dialog;
    BCFileTransferControl sender;
    ASSERT_GT(sender.StartThread(dialog.window.Handle(), LoopbackSettings(kOwn, "Own")), 0);
    auto* list = new BCFileList();
    ASSERT_EQ(list->AddPath((folder + "\\a.txt").c_str()), 1);
    if (sender.SendFiles(peer, list) != 0) // refused at once, or reported as ended
        EXPECT_TRUE(PumpMessagesUntil([&] {
            dialog.Take();
            return dialog.Saw(BC_FT_EV_PEER_CLOSED);
        }));
    EXPECT_FALSE(dialog.Saw(BC_FT_EV_CONNECTED));
    sender.Stop();
    dialog.Take();
    RemoveTree(folder);
}
