// Fixtures of the server core tests: a protocol part that records what
// reaches it, and a core on a real UDP port with a test client on
// 127.0.0.1.
#pragma once
#include "BCServerCore.h"
#include "BCTestClient.h"
#include "BCWinsock.h"
#include "ServerLog.h"
#include "ServerTestKit.h"
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Records what the core hands to the protocol part.
class RecordingProtocol : public BCProtocolPart {
public:
    BCCommandLookup LookUpCommand(uint16_t command, uint32_t) override
    {
        auto it = intakes.find(command);
        return {it == intakes.end() ? BC_INTAKE_ACK : it->second, nullptr};
    }
    void HandleRequest(BCServerCore&, const BCCommandLookup&, BCOnlineUser* user, BCServerPacket* packet) override
    {
        Handled h{user, packet->GetCommand(), packet->GetSequence(), CountChain(packet), {}};
        for (BCServerPacket* p = packet; p; p = p->chain)
            h.partIndexes.push_back(p->GetPartIndex());
        handled.push_back(h);
        FreePacketChain(packet);
    }
    void CheckKeepAlives(BCServerCore&) override { calls.push_back("keepalive"); }
    void SendBroadcastQueue(BCServerCore&) override { calls.push_back("broadcast"); }
    void StoreUndeliveredMessage(BCServerCore&, BCOnlineUser*, BCServerPacket* entry) override
    {
        calls.push_back("store " + std::to_string(entry->GetSequence()));
    }
    void ReleaseContacts(BCServerCore&, BCOnlineUser*) override { calls.push_back("contacts"); }
    void AnnounceOffline(BCServerCore&, BCOnlineUser*) override { calls.push_back("offline"); }

    struct Handled {
        BCOnlineUser* user;
        uint16_t command;
        uint16_t sequence;
        int chainLength;
        std::vector<int> partIndexes;
    };
    std::map<uint16_t, uint32_t> intakes;
    std::vector<Handled> handled;
    std::vector<std::string> calls;
};

// A running core on a free UDP port (no main thread: the test pumps the
// socket's event itself) and a client that talks to it.
class CoreRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves one datagram that has arrived (waits for its event).
    // Serves one datagram.
    bool Pump(DWORD timeoutMs = 2000);
    // A user signed in from the test client's address, on line.
    BCOnlineUser* SignIn(uint32_t uin, BCTestClient& from);
    BCServerPacket* MakePacket(uint16_t command, uint16_t sequence = 0);
    // Datagrams that reach the client, collected until 100 ms pass quietly.
    std::vector<BCTestDatagram> Received(BCTestClient& at);

    ScopedClock m_clock;
    ServiceKey m_key;
    TempFolder m_logs{"core"};
    BCServerCore m_core;
    RecordingProtocol m_protocol;
    BCTestClient m_client;
};
