// One side each of a request between two programs in two Wine prefixes,
// run by two_prefix.py: the answering side listens and replies, the asking
// side sends a request to the port it is given and waits for the answer.
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "LoopbackSettings.h"
#include "PeerCodes.h"
#include "PeerTestSupport.h"
#include "SocketTestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kAsker = 1001;
constexpr uint32_t kAnswerer = 2002;

const char* Role() { return getenv("KIV_TWO_PREFIX_ROLE"); }

class TwoPrefix : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Role())
            GTEST_SKIP() << "run by two_prefix.py";
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    }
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

    CollectorWindow core;
    BCSocketsProxy proxy;
    std::vector<PostedMessage> seen;
};

} // namespace

TEST_F(TwoPrefix, Answers)
{
    const int32_t port = Start(kAnswerer);
    ASSERT_GT(port, 0);
    printf("PORT %d\n", int(port));
    fflush(stdout);
    const PostedMessage* request = Wait(BC_SOCK_PACKET);
    ASSERT_NE(request, nullptr);
    auto* packet = reinterpret_cast<BCProtocolPacket*>(request->lParam);
    EXPECT_EQ(packet->m_uin, kAsker);
    EXPECT_EQ(packet->m_command, B_PEER_REQUEST);
    packet->Seek(packet->GetCapacity() - 4);
    const int16_t sequence = int16_t(packet->ReadLong());
    proxy.SendReply(kAsker, B_PEER_TYPE_MESSAGE, "from the other prefix", B_PEER_ANSWER_ACCEPTED, sequence);
    EXPECT_NE(Wait(BC_SOCK_QUEUED), nullptr);
    EXPECT_NE(Wait(BC_SOCK_LOST), nullptr) << "the asker closes once answered";
}

TEST_F(TwoPrefix, Asks)
{
    const char* peerPort = getenv("KIV_PEER_PORT");
    ASSERT_NE(peerPort, nullptr);
    ASSERT_GT(Start(kAsker), 0);
    BCPeerAddress contact;
    contact.m_uin = kAnswerer;
    contact.m_ip = kLoopback;
    contact.m_realIp = kLoopback;
    contact.m_port = atoi(peerPort);
    contact.m_version = 2;
    const int sequence = proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "across", B_PEER_FLAG_NORMAL);
    ASSERT_NE(Wait(BC_SOCK_QUEUED), nullptr);
    const PostedMessage* answer = Wait(BC_SOCK_PACKET);
    ASSERT_NE(answer, nullptr);
    auto* packet = reinterpret_cast<BCProtocolPacket*>(answer->lParam);
    EXPECT_EQ(packet->m_uin, kAnswerer);
    EXPECT_EQ(packet->m_command, B_PEER_ACK);
    packet->Seek(packet->GetCapacity() - 4);
    EXPECT_EQ(int16_t(packet->ReadLong()), int16_t(sequence));
    proxy.CloseContactConnections(kAnswerer);
}
