// "Enable Httpd" starts and stops a real web thread, at the server's start-up
// and later; page requests cross to a main thread and back; the orderly stop
// ends the gateway.
#include "BCServerThread.h"
#include "PartialServerThread.h"
#include "BCSettings.h"
#include "BCWebGateway.h"
#include "BCWinsock.h"
#include "HttpTestSupport.h"
#include "SocketTestSupport.h"
#include "ServerMessages.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Runs the gateway with a real web thread while the test's own thread plays the server's main
// thread. The web thread serves plain files itself, but a page request arrives as BC_MSG_PAGE in
// the main thread's queue and is passed to WritePageFile, so a test has to keep running that queue
// while it waits for an answer. The later tests place the gateway in a partial server and check
// that start-up and shutdown carry it along, together with the sockets library.
class MainThread : public BCWorkerThread {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == BC_MSG_PAGE)
            gateway->WritePageFile(wParam, lParam);
        return 1;
    }
    // Not owned. SetUp fills it in before any test starts the web thread, because OnMessage uses
    // it without a check.
    BCWebGateway* gateway = nullptr;
};

class WebGatewayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        ASSERT_EQ(main.Init(), 1);
        main.gateway = &gateway;
        gateway.SetMainThread(&main);
        gateway.GetConfig().webRoot = root.Path();
        // Port 0 lets the system pick a free port, so tests must ask the running thread for the
        // real one.
        gateway.GetConfig().port = 0;
        gateway.GetConfig().listenAddress = "127.0.0.1";
        root.Write("a.txt", "served by the web thread");
    }
    void TearDown() override
    {
        // The web thread has to end before the sockets library is unloaded. This also cleans up
        // after a test that stopped halfway with the gateway running.
        GetServerSettings().enableHttpd = 0;
        gateway.ApplyHttpdSetting();
        UnloadWinsock();
    }

    // Sends the request and reads the answer while this thread plays the
    // main thread.
    std::string Exchange(uint16_t port, const std::string& request)
    {
        RawSocket client;
        EXPECT_TRUE(client.Connect(port));
        client.SendAll(request);
        // Without these turns a page request would wait in the queue of a thread that is itself
        // waiting for the answer.
        return ReceiveWhile(client, [this] { main.RunOnce(20); });
    }

    WebRoot root;
    // Declared before the gateway so that it is destroyed after it, as the gateway keeps a pointer
    // to it.
    MainThread main;
    BCWebGateway gateway;
};

} // namespace

TEST_F(WebGatewayTest, EnableHttpdStartsAndStopsTheWebThread)
{
    // The settings are shared by the whole process, so the test sets its starting value instead of
    // relying on what ran before.
    GetServerSettings().enableHttpd = 0;
    EXPECT_EQ(gateway.ApplyHttpdSetting(), 1);
    EXPECT_EQ(gateway.GetHttpd(), nullptr);

    GetServerSettings().enableHttpd = 1;
    ASSERT_EQ(gateway.ApplyHttpdSetting(), 1);
    ASSERT_NE(gateway.GetHttpd(), nullptr);
    BCHttpd* running = gateway.GetHttpd();
    const uint16_t port = running->GetThread()->GetListenPort();
    ASSERT_NE(port, 0);

    EXPECT_EQ(ParseResponse(Exchange(port, "GET /a.txt HTTP/1.0\r\n\r\n")).body, "served by the web thread");
    // No page writer yet: the main thread hands the request straight back.
    EXPECT_EQ(ParseResponse(Exchange(port, "GET /get_users? HTTP/1.0\r\n\r\n")).statusLine,
              "HTTP/1.0 503 Service Unavailable");

    // Applying an unchanged setting must leave the running web thread alone, which the same
    // pointer shows.
    EXPECT_EQ(gateway.ApplyHttpdSetting(), 1);
    EXPECT_EQ(gateway.GetHttpd(), running);

    GetServerSettings().enableHttpd = 0;
    EXPECT_EQ(gateway.ApplyHttpdSetting(), 1);
    EXPECT_EQ(gateway.GetHttpd(), nullptr);
    // A null pointer alone would not prove that the listening socket is closed; a refused
    // connection does.
    RawSocket refused;
    EXPECT_FALSE(refused.Connect(port));
}

TEST_F(WebGatewayTest, OrderlyStopEndsTheGatewayBeforeTheSocketsLibrary)
{
    BCServerParts parts;
    parts.web = &gateway;
    BCPartialServerThread server(parts);
    ASSERT_EQ(server.Init(), 1);
    GetServerSettings().enableHttpd = 1;
    ASSERT_EQ(gateway.ApplyHttpdSetting(), 1);
    const uint16_t port = gateway.GetHttpd()->GetThread()->GetListenPort();

    server.ShutdownServer();
    EXPECT_EQ(gateway.GetHttpd(), nullptr);
    EXPECT_EQ(IsWinsockLoaded(), 0);
    // The shutdown unloaded the library, but the probe below and the unload in TearDown both need
    // it loaded.
    ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    RawSocket refused;
    EXPECT_FALSE(refused.Connect(port));
}

namespace {

const char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\Hubrin\\Parameters";

// The service key's values that let the server start, and "Enable Httpd".
class ServiceKey {
public:
    // The old key is deleted first so that no earlier value leaks into this case. A null
    // enableHttpd leaves the value out, which tests the default. String sizes include the ending
    // zero, so "Yes" is stored as 4 bytes.
    ServiceKey(DWORD udpPort, const char* enableHttpd)
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kParameters);
        HKEY key;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "UDP Listen Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&udpPort), sizeof udpPort);
        const char connect[] = "DRIVER=SQLite3;Database=unused";
        RegSetValueExA(key, "Connect String", 0, REG_SZ, reinterpret_cast<const BYTE*>(connect), sizeof connect);
        if (enableHttpd)
            RegSetValueExA(key, "Enable Httpd", 0, REG_SZ, reinterpret_cast<const BYTE*>(enableHttpd),
                           DWORD(strlen(enableHttpd) + 1));
        RegCloseKey(key);
    }
    ~ServiceKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kParameters); }
};

// A UDP port that nothing uses right now.
DWORD FreeUdpPort()
{
    StartTestWinsock();
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    // The address is zeroed, so the port is 0 and the system chooses one; getsockname then reads
    // it back in network byte order.
    bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
    int length = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
    closesocket(s);
    return ntohs(local.sin_port);
}

} // namespace

TEST_F(WebGatewayTest, ServerStartUpStartsTheGatewayAsEnableHttpdSays)
{
    struct Case {
        const char* enableHttpd;
        bool portTaken;
        int started;
        bool running;
    } cases[] = {
        {"Yes", false, 1, true},
        {nullptr, false, 1, false},
        {"No", false, 1, false},
        // A gateway that cannot listen stops the start-up.
        {"Yes", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enableHttpd ? c.enableHttpd : "(missing)");
        ServiceKey key(FreeUdpPort(), c.enableHttpd);
        // Listens during every case, but only the portTaken case points the gateway at it, so that
        // its own attempt to listen fails.
        RawListener taken;
        gateway.GetConfig().port = c.portTaken ? taken.Port() : 0;
        BCServerParts parts;
        parts.web = &gateway;
        BCPartialServerThread server(parts);
        ASSERT_EQ(server.Init(), 1);
        EXPECT_EQ(server.InitServer(), c.started);
        EXPECT_EQ(gateway.GetHttpd() != nullptr, c.running);
        if (c.running) {
            const uint16_t port = gateway.GetHttpd()->GetThread()->GetListenPort();
            EXPECT_EQ(ParseResponse(Exchange(port, "GET /a.txt HTTP/1.0\r\n\r\n")).body, "served by the web thread");
        }
        server.ShutdownServer();
        EXPECT_EQ(gateway.GetHttpd(), nullptr);
        // Each shutdown unloads the library, so it is loaded again for the next case and for
        // TearDown.
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    }
}
