// A whole server for the page tests, on the test's thread: the main
// server thread's start-up run for real on a test database with the web
// gateway on a free loopback port and the page writer, the dispatcher for
// sign-ins over UDP, and a stand-in for message delivery. The test serves
// the main thread; the web thread runs on its own.
#pragma once
#include "BCCommandDispatcher.h"
#include "BCServerThread.h"
#include "BCTestClient.h"
#include "BCWebPageWriter.h"
#include "DbServerRig.h"
#include "HttpTestSupport.h"
#include <memory>

class RecordingDelivery : public BCMessagingPart {
public:
    struct Message {
        uint32_t from, to;
        uint16_t type;
        std::string text; // as many bytes as its length says
    };
    int DeliverMessage(BCServerPacketBuffer& source, uint32_t from) override;
    int BroadcastPipeMessage(BCServerPacketBuffer&, uint32_t) override { return -1; }
    void AnnounceServerMessage(uint32_t, uint16_t, uint32_t) override {}
    std::vector<Message> messages;
    int result = 1;
};

class WebPageRig : public DbServerRig {
protected:
    void SetUp() override;
    void TearDown() override;

    // One turn of the main thread.
    void Serve() { m_thread->RunOnce(5); }
    bool ServeUntil(const std::function<bool()>& done);
    // curl with paths made into the gateway's URLs.
    CurlResult Curl(std::vector<std::string> args);
    // The whole answer to a GET for the path, head and body.
    HttpResponse Get(const std::string& path, std::vector<std::string> more = {});
    // A raw request and its whole answer.
    HttpResponse Exchange(const std::string& request);
    // Signs the user in over UDP, then puts him on line with an empty
    // contact list; his sign-in gives the status.
    BCOnlineUser* SignInOnline(uint32_t uin, const char* password, uint32_t status);
    // The page files left in the web root.
    std::vector<std::string> PageFiles() const;

    static BCDatabasePoolPart* MakePool(BCServerThread& thread);
    // What sends the page's messages: the stand-in unless a test wants
    // the dispatcher's own delivery.
    virtual BCMessagingPart* Messaging() { return &m_delivery; }

    WebRoot m_root;
    BCCommandDispatcher m_dispatcher;
    RecordingDelivery m_delivery;
    BCWebGateway m_gateway;
    std::unique_ptr<BCServerThread> m_thread;
    std::unique_ptr<BCWebPageWriter> m_writer;
    uint16_t m_port = 0;
    std::vector<std::unique_ptr<BCTestClient>> m_clients;
    uint16_t m_sequence = 1;
};
