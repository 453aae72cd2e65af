// A server without its main thread: the core on a real UDP port, the command
// dispatcher, the four database threads on a test database, and a stand-in
// main thread whose queue the test serves, so each step runs when the test
// says.
#pragma once
#include "BCCommandDispatcher.h"
#include "BCTestClient.h"
#include "DbServerRig.h"

class BCMainStandIn : public BCWorkerThread {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BCDatabasePool* pool = nullptr;
};

class SignInRig : public DbServerRig {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends one datagram and serves it on the core.
    void Deliver(BCTestClient& from, uint16_t command, uint16_t sequence, uint32_t uin,
                 const BCTestBody& body = BCTestBody());
    // Serves what the database threads answered, one reply each.
    void ServeReplies(int count = 1);
    // Datagrams that reached the client, until it has been quiet a while.
    std::vector<BCTestDatagram> Received(BCTestClient& at) { return at.Collect(150); }
    static std::vector<uint16_t> Commands(const std::vector<BCTestDatagram>& got);
    static BCTestBody HelloBody(const std::string& password, uint16_t version = 122, uint32_t status = 0x11);
    // A sign-in with its reply served; what reached the client.
    std::vector<BCTestDatagram> SignIn(BCTestClient& from, uint32_t uin, const std::string& password,
                                       uint16_t version = 122);

    BCServerCore m_core;
    BCCommandDispatcher m_dispatcher;
    BCMainStandIn m_main;
    BCDatabasePool* m_pool = nullptr;
    BCTestClient m_client;
    uint16_t m_sequence = 100;
};
