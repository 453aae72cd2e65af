// The fixture of the pipe tests: a main server thread (not started: the
// test serves its wait set step by step) with the pipe under its real
// name, stand-ins for message delivery and the web gateway that record
// what reaches them, a settable millisecond clock and on-line users made
// directly in the core.
#pragma once
#include "BCPipeServer.h"
#include "BCServerThread.h"
#include "PipeTestClient.h"
#include "ServerTestKit.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class RecordingMessaging : public BCMessagingPart {
public:
    struct Call {
        std::string what;
        uint32_t from;
        std::vector<uint32_t> numbers; // the fixed fields as read
        std::vector<uint8_t> text;
    };
    int DeliverMessage(BCServerPacketBuffer& source, uint32_t from) override;
    int BroadcastPipeMessage(BCServerPacketBuffer& source, uint32_t from) override;
    void AnnounceServerMessage(uint32_t date, uint16_t type, uint32_t category) override;

    std::vector<Call> calls;
    int deliverResult = 1;
    int broadcastResult = 3;
};

class RecordingGateway : public BCWebGatewayPart {
public:
    int ApplyHttpdSetting() override;
    void WritePageFile(WPARAM, LPARAM) override {}
    // "Enable Httpd" as each call found it.
    std::vector<int> applied;
};

extern FrozenMilliseconds g_pipeTicks;

class PipeRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Whether the server has message delivery.
    virtual bool WithMessaging() { return true; }

    // One call of the pipe, served until it has ended.
    PipeReply Call(const std::vector<uint8_t>& request, DWORD replyRoom = 3200);
    // Serves the main thread's wait set until the caller is done.
    void Serve(PipeCaller& caller);
    // Serves until the condition holds; false when it never did.
    template <typename Condition>
    bool ServeUntil(Condition condition)
    {
        for (int i = 0; i < 2000; ++i) {
            if (condition())
                return true;
            m_thread->RunOnce(10);
        }
        return condition();
    }
    // An entry of the on-line table with a session in the keep-alive list.
    BCOnlineUser* AddUser(uint32_t uin, uint32_t state);

    ServiceKey m_key;
    TempFolder m_logs{"pipe"};
    RecordingMessaging m_messaging;
    RecordingGateway m_gateway;
    BCPipeServer m_pipe;
    std::unique_ptr<BCServerThread> m_thread;
};

// The reply's bytes behind its head.
std::vector<uint8_t> ReplyBody(const PipeReply& reply);
std::vector<uint8_t> Bytes(const std::string& text);
