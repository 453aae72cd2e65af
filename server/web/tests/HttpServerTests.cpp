// The web thread end to end, served on the test's own thread beside a
// stand-in for the main server thread: files, refusals, large files in
// blocks, Basic authorisation on generated pages, page requests, malformed
// requests on raw sockets, idle time-outs through an injected clock, and
// the wait set's limit.
#include "BCHttpServerThread.h"
#include "BCSettings.h"
#include "BCWebGateway.h"
#include "BCWinsock.h"
#include "HttpTestSupport.h"
#include "PasswordDigest.h"
#include "ServerClock.h"
#include "ServerTestKit.h"
#include "SocketTestSupport.h"
#include "StringUtil.h"
#include "ServerMessages.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace {

// The frozen base clock, set and moved on by the tests.
struct FakeClock {
    FrozenSeconds now;
};

// What the main server thread does with page requests: hands them to the
// gateway's page writer.
class MainThreadStandIn : public BCWorkerThread {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == BC_MSG_PAGE && gateway)
            gateway->WritePageFile(wParam, lParam);
        return 1;
    }
    BCWebGateway* gateway = nullptr;
};

// Writes a small page file for every request, or holds the request.
class TestPageWriter : public BCPageWriter {
public:
    explicit TestPageWriter(const WebRoot& root) : m_root(root) {}

    void StartPage(BCPageOrder* connection) override
    {
        const BCHttpRequest* r = connection->GetRequest();
        urls.push_back(r->url);
        queries.push_back(r->query.value_or("(none)"));
        bodies.push_back(r->body.value_or("(none)"));
        if (hold)
            held.push_back(connection);
        else
            Finish(connection);
    }
    void OnPageMessage(WPARAM code, LPARAM) override
    {
        if (code == BC_WEB_CONNECTION_ENDED)
            ended++;
    }
    void OnGatewayStopped() override { held.clear(); }

    void Finish(BCPageOrder* connection)
    {
        lastPage = "_tmp_0" + std::to_string(pages++ % 10) + ".html";
        m_root.Write(lastPage, "<html>page for " + connection->GetRequest()->url + "</HTML>");
        connection->SetPageFile((m_root.Path() + "/" + lastPage).c_str());
        if (needsAuthorization)
            connection->SetNeedsAuthorization();
        connection->SetRequestUrl(lastPage.c_str());
        BCWebGateway::ReturnPage(connection, 1);
    }

    bool hold = false;
    bool needsAuthorization = false;
    int pages = 0;
    int ended = 0;
    std::string lastPage;
    std::vector<std::string> urls, queries, bodies;
    std::vector<BCPageOrder*> held;

private:
    const WebRoot& m_root;
};

std::vector<int> g_blocks;

// Records the length of every block a connection queues.
class RecordingConnection : public BCHttpConnection {
public:
    using BCHttpConnection::BCHttpConnection;
    int QueuePacket(int lengthPrefix, uintptr_t cookie) override
    {
        g_blocks.push_back(m_send.GetPosition() - m_queuedEnd);
        return BCHttpConnection::QueuePacket(lengthPrefix, cookie);
    }
};

class TestHttpThread : public BCHttpServerThread {
public:
    using BCHttpServerThread::BCHttpServerThread;
    BCHttpConnection* CreateConnection() override { return new RecordingConnection(this); }
};

void SetSetting(char* BCSettings::*field, const char* value)
{
    BCSettings& settings = GetServerSettings();
    settings.Lock();
    delete[](settings.*field);
    settings.*field = DuplicateString(value);
    settings.Unlock();
}

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('A' + (i * 7) % 26);
    return s;
}

class HttpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char digest[PASSWORD_DIGEST_SIZE];
        ASSERT_EQ(MakePasswordDigest("secret", digest, sizeof digest), 1);
        SetSetting(&BCSettings::company, "Acme");
        SetSetting(&BCSettings::password, digest);
    }

    void SetUp() override
    {
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        BCClock::Freeze(1000000, 1000000);
        g_blocks.clear();
        root.Write("index.html", "<html>home</html>");
        root.Write("a.txt", "plain text");
        root.MakeFolder("sub");
        root.Write("sub/b.html", "<p>b</p>");
        root.Write("data.bin", "\x01\x02");
        root.Write("README", "no extension");
        root.MakeFolder("images");
        root.Write("big.bin", Pattern(50000));
        root.Write("_tmp_50.html", "a page of someone else");

        ASSERT_EQ(main.Init(), 1);
        main.gateway = &gateway;
        gateway.SetPageWriter(&writer);
        BCHttpConfig config;
        config.webRoot = root.Path();
        config.port = 0;
        config.listenAddress = "127.0.0.1";
        config.idleSeconds = 60;
        web = std::make_unique<TestHttpThread>(&main, config);
        ASSERT_EQ(web->Init(), 1);
        ASSERT_EQ(SendThreadMessage(web.get(), BC_MSG_THREAD_CONTROL, BC_THREAD_START, 0), 1);
        port = web->GetListenPort();
        ASSERT_NE(port, 0);
    }

    void TearDown() override
    {
        web.reset();
        BCClock::Release();
        UnloadWinsock();
    }

    // One turn of both threads.
    void ServeOnce()
    {
        web->RunOnce(5);
        main.RunOnce(0);
    }
    bool ServeUntil(const std::function<bool()>& done)
    {
        return RunUntil([this] { ServeOnce(); }, done);
    }

    CurlResult Curl(std::vector<std::string> args)
    {
        for (std::string& a : args)
            if (a.size() && a[0] == '/')
                a = "http://127.0.0.1:" + std::to_string(port) + a;
        return RunCurl(args, [this] { ServeOnce(); });
    }
    HttpResponse Get(const std::string& path, std::vector<std::string> more = {})
    {
        more.insert(more.begin(), {"-i", path});
        CurlResult r = Curl(more);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return ParseResponse(r.output);
    }

    RawSocket Open()
    {
        RawSocket client;
        EXPECT_TRUE(client.Connect(port));
        return client;
    }
    // Reads until the gateway closes the connection.
    std::string ReadAll(RawSocket& client)
    {
        return ReceiveWhile(client, [this] { ServeOnce(); });
    }
    std::string Exchange(const std::string& request)
    {
        RawSocket client = Open();
        client.SendAll(request);
        return ReadAll(client);
    }
    bool IsClosedByServer(RawSocket& client)
    {
        std::string ignored;
        bool closed = false;
        ServeUntil([&] {
            if (client.IsReadable(0))
                closed = client.ReceiveSome(&ignored, 0) != 1;
            return closed;
        });
        return closed;
    }

    BCHttpConnection* ConnectionAt(int i) { return static_cast<BCHttpConnection*>(web->GetConnection(i)); }
    // Serves until the gateway has read this many bytes on some connection.
    bool ServeUntilReceived(int bytes)
    {
        return ServeUntil([&] {
            for (int i = 0; i < web->GetConnectionCount(); ++i)
                if (ConnectionAt(i)->GetReceiveStream().GetPosition() == bytes)
                    return true;
            return false;
        });
    }

    FakeClock clock;
    WebRoot root;
    MainThreadStandIn main;
    BCWebGateway gateway;
    TestPageWriter writer{root};
    std::unique_ptr<TestHttpThread> web;
    uint16_t port = 0;
};

const char kRealmLine[] = "WWW-Authenticate: Basic realm=\"Authentication Required\"";

std::string ErrorBody(int status, const char* text)
{
    return "<body><h1>Error " + std::to_string(status) + ": " + text + "</h1><body>\r\n";
}

} // namespace

TEST_F(HttpServerTest, ServesFilesWithTypeAndLength)
{
    struct Case {
        const char* path;
        const char* type; // "" for no content type line
        std::string body;
    } cases[] = {
        {"/", "text/html", "<html>home</html>"},
        {"/a.txt", "text/plain", "plain text"},
        {"/sub/b.html", "text/html", "<p>b</p>"},
        {"/sub\\b.html", "text/html", "<p>b</p>"},
        {"/data.bin", "application/octet-stream", "\x01\x02"},
        {"/README", "", "no extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse r = Get(c.path);
        EXPECT_EQ(r.statusLine, "HTTP/1.0 200 OK");
        EXPECT_EQ(r.headers.at(0), kRealmLine);
        EXPECT_EQ(r.Header("Content-type"), c.type);
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(r.body, c.body);
    }
    EXPECT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == 0; }));
}

TEST_F(HttpServerTest, RefusesPathsOutsideTheRootFoldersMissingFilesAndPageFiles)
{
    struct Case {
        const char* path;
        int status;
        const char* text;
    } cases[] = {
        {"/a/../b", 403, "Forbidden"},    {"/sub/../a.txt", 403, "Forbidden"}, {"/..%5Ca.txt", 403, "Forbidden"},
        {"/images/", 403, "Forbidden"},   {"/_tmp_50.html", 403, "Forbidden"}, {"/%5FTMP_50.HTML", 403, "Forbidden"},
        {"/nul", 403, "Forbidden"},       {"/missing.txt", 404, "Not Found"},  {"/images", 404, "Not Found"},
        {"/get_users", 404, "Not Found"}, {"/a%zz", 400, "Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse r = Get(c.path, {"--path-as-is"});
        EXPECT_EQ(r.statusLine, "HTTP/1.0 " + std::to_string(c.status) + " " + c.text);
        EXPECT_EQ(r.headers.at(0), kRealmLine);
        EXPECT_EQ(r.Header("Content-type"), "text/html");
        EXPECT_EQ(r.body, ErrorBody(c.status, c.text));
    }
    EXPECT_TRUE(writer.urls.empty());
}

TEST_F(HttpServerTest, LargeFileGoesOutInBlocksOf20480)
{
    HttpResponse r = Get("/big.bin");
    EXPECT_EQ(r.Header("Content-Length"), "50000");
    EXPECT_TRUE(r.body == Pattern(50000));
    const int head =
        int(std::string("HTTP/1.0 200 OK\r\n").size() + sizeof kRealmLine - 1 + 2
            + std::string("Content-type: application/octet-stream\r\nContent-Length: 50000\r\n\r\n").size());
    EXPECT_EQ(g_blocks, (std::vector<int>{head + 20480, 20480, 9040}));

    root.Write("huge.txt", Pattern(1 << 20));
    HttpResponse huge = Get("/huge.txt");
    EXPECT_EQ(huge.body.size(), size_t(1 << 20));
    EXPECT_TRUE(huge.body == Pattern(1 << 20));
}

TEST_F(HttpServerTest, PostWithoutBodyGetsTheBareStatusLine)
{
    EXPECT_EQ(Exchange("POST /send_msg HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK");
    EXPECT_EQ(Exchange("POST /send_msg HTTP/1.0\r\nContent-Length: 0\r\n\r\n"), "HTTP/1.0 200 OK");
    // curl sees a status line that never ends, which it calls an empty reply.
    CurlResult r = Curl({"-i", "-X", "POST", "/send_msg"});
    EXPECT_EQ(r.exitCode, 52) << r.output;
    EXPECT_TRUE(writer.urls.empty());
}

TEST_F(HttpServerTest, GeneratedPageNeedsTheRightCompanyAndPassword)
{
    writer.needsAuthorization = true;
    struct Case {
        const char* credentials; // null: no Authorization header
        int status;
    } cases[] = {
        {nullptr, 401},        {"Acme:wrong", 401}, {"acme:secret", 401},
        {"Other:secret", 401}, {"Acme:", 401},      {"Acme:secret", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credentials ? c.credentials : "(none)");
        std::vector<std::string> more;
        if (c.credentials)
            more = {"-u", c.credentials};
        HttpResponse r = Get("/get_online?", more);
        if (c.status == 200) {
            EXPECT_EQ(r.statusLine, "HTTP/1.0 200 OK");
            EXPECT_EQ(r.body, "<html>page for get_online</HTML>");
            EXPECT_EQ(r.Header("Content-type"), "text/html");
        } else {
            EXPECT_EQ(r.statusLine, "HTTP/1.0 401 Unauthorized");
            EXPECT_EQ(r.body, ErrorBody(401, "Unauthorized"));
        }
        // The page file goes once the answer is decided.
        EXPECT_TRUE(ServeUntil([&] { return !root.Exists(writer.lastPage); }));
    }
    // Another scheme is not Basic.
    RawSocket client = Open();
    client.SendAll("GET /get_online? HTTP/1.0\r\nAuthorization: Digest QWNtZTpzZWNyZXQ=\r\n\r\n");
    EXPECT_EQ(ParseResponse(ReadAll(client)).statusLine, "HTTP/1.0 401 Unauthorized");
    // The right password followed by a NUL and more is not the password.
    RawSocket cut = Open();
    cut.SendAll("GET /get_online? HTTP/1.0\r\nAuthorization: Basic QWNtZTpzZWNyZXQAeA==\r\n\r\n");
    EXPECT_EQ(ParseResponse(ReadAll(cut)).statusLine, "HTTP/1.0 401 Unauthorized");
}

TEST_F(HttpServerTest, APeerGuessingThePasswordIsAnsweredBusyForAWhile)
{
    writer.needsAuthorization = true;
    for (uint32_t i = 0; i <= BC_GUESS_BURST; ++i)
        EXPECT_EQ(Get("/get_online?", {"-u", "Acme:wrong"}).statusLine, "HTTP/1.0 401 Unauthorized") << i;
    // Held back: even the right password is not checked, and a request
    // without credentials is still only asked for them.
    HttpResponse held = Get("/get_online?", {"-u", "Acme:secret"});
    EXPECT_EQ(held.statusLine, "HTTP/1.0 503 Service Unavailable");
    EXPECT_EQ(held.body, ErrorBody(503, "Service Unavailable"));
    EXPECT_EQ(Get("/get_online?").statusLine, "HTTP/1.0 401 Unauthorized");
    BCClock::Advance(BC_GUESS_FIRST_HOLD_MS);
    EXPECT_EQ(Get("/get_online?", {"-u", "Acme:secret"}).statusLine, "HTTP/1.0 200 OK");
    // The right password cleared the count.
    EXPECT_EQ(Get("/get_online?", {"-u", "Acme:wrong"}).statusLine, "HTTP/1.0 401 Unauthorized");
    EXPECT_EQ(web->GetGuessLimit().MayCheck(0x0100007F), 1);
}

TEST_F(HttpServerTest, PageRequestsReachThePageWriter)
{
    EXPECT_EQ(Get("/get_users?").body, "<html>page for get_users</HTML>");
    EXPECT_EQ(Get("/get_info?kiv=1234").body, "<html>page for get_info</HTML>");
    EXPECT_EQ(Get("/1234").body, "<html>page for scripts/search.dll</HTML>");
    CurlResult post = Curl({"-d", "kiv=5&msg=Hello%21", "/send_msg"});
    EXPECT_EQ(post.output, "<html>page for send_msg</HTML>");
    EXPECT_EQ(writer.urls, (std::vector<std::string>{"get_users", "get_info", "scripts/search.dll", "send_msg"}));
    EXPECT_EQ(writer.queries, (std::vector<std::string>{"", "kiv=1234", "qzv=1234", "(none)"}));
    EXPECT_EQ(writer.bodies.back(), "kiv=5&msg=Hello%21");
    EXPECT_FALSE(root.Exists(writer.lastPage));
}

TEST_F(HttpServerTest, PageRequestWithoutAPageWriterIsUnavailable)
{
    gateway.SetPageWriter(nullptr);
    HttpResponse r = Get("/get_users?");
    EXPECT_EQ(r.statusLine, "HTTP/1.0 503 Service Unavailable");
    EXPECT_EQ(r.body, ErrorBody(503, "Service Unavailable"));
    EXPECT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == 0; }));
}

TEST_F(HttpServerTest, MalformedRequestsGetAClearAnswer)
{
    struct Case {
        std::string request;
        std::string statusLine;
    } cases[] = {
        {"FOO / HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden"},
        {"HEAD / HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden"},
        {"get / HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden"},
        {"POST /x HTTP/1.0\r\nContent-Length: -5\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"POST /x HTTP/1.0\r\nContent-Length: ten\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"POST /x HTTP/1.0\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.0 413 Request Entity Too Large"},
        {"GET /%00 HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"GET /" + std::string(3000, 'a') + " HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"GET / HTTP/1.0\r\nX-Long: " + std::string(3000, 'b') + "\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        // A simple request ends at its line feed and has no headers.
        {"GET /a.txt\n", "HTTP/1.0 200 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 40));
        EXPECT_EQ(ParseResponse(Exchange(c.request)).statusLine, c.statusLine);
    }
    EXPECT_TRUE(writer.urls.empty());
}

TEST_F(HttpServerTest, RequestsArrivingInPiecesAreCompleted)
{
    RawSocket client = Open();
    std::string sent;
    for (const char* piece : {"GET /a.t", "xt HTTP/1.0\r\n", "Host: x\r\n"}) {
        client.SendAll(piece);
        sent += piece;
        ASSERT_TRUE(ServeUntilReceived(int(sent.size()))) << piece;
    }
    EXPECT_FALSE(client.IsReadable(0));
    client.SendAll("\r\n"); // the empty line on its own
    EXPECT_EQ(ParseResponse(ReadAll(client)).body, "plain text");

    // A POST whose body comes after its head.
    RawSocket post = Open();
    const std::string head = "POST /send_msg HTTP/1.0\r\nContent-Length: 11\r\n\r\n";
    post.SendAll(head);
    ASSERT_TRUE(ServeUntilReceived(int(head.size())));
    EXPECT_TRUE(writer.bodies.empty());
    post.SendAll("kiv=1&msg=x");
    EXPECT_EQ(ParseResponse(ReadAll(post)).body, "<html>page for send_msg</HTML>");
    EXPECT_EQ(writer.bodies, std::vector<std::string>{"kiv=1&msg=x"});
}

TEST_F(HttpServerTest, ClientThatStopsSendingStillGetsTheWholeAnswer)
{
    RawSocket client = Open();
    client.SendAll("GET /big.bin HTTP/1.0\r\n\r\n");
    client.ShutdownSend();
    EXPECT_TRUE(ParseResponse(ReadAll(client)).body == Pattern(50000));

    // The same while the page is being written.
    writer.hold = true;
    RawSocket paged = Open();
    paged.SendAll("GET /get_users? HTTP/1.0\r\n\r\n");
    paged.ShutdownSend();
    ASSERT_TRUE(ServeUntil([&] { return writer.held.size() == 1; }));
    writer.Finish(writer.held[0]);
    EXPECT_EQ(ParseResponse(ReadAll(paged)).body, "<html>page for get_users</HTML>");
}

TEST_F(HttpServerTest, IdleConnectionsTimeOut)
{
    // Heads in, bodies slow: the idle time counts from the last byte.
    const std::string head = "POST /a.txt HTTP/1.0\r\nContent-Length: 4\r\n\r\n";
    const int headBytes = int(head.size());
    RawSocket quiet = Open();
    quiet.SendAll(head + "ab");
    ASSERT_TRUE(ServeUntilReceived(headBytes + 2));
    RawSocket busy = Open();
    busy.SendAll(head + "ab");
    ASSERT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == 2; }));
    ASSERT_TRUE(ServeUntil([&] { return ConnectionAt(1)->GetReceiveStream().GetPosition() == headBytes + 2; }));

    clock.now += 30;
    busy.SendAll("c");
    ASSERT_TRUE(ServeUntilReceived(headBytes + 3));
    clock.now += 31;
    web->OnTimer();
    EXPECT_TRUE(IsClosedByServer(quiet));
    EXPECT_FALSE(busy.IsReadable(0));
    busy.SendAll("d");
    EXPECT_EQ(ParseResponse(ReadAll(busy)).body, "<html>page for a.txt</HTML>");
    EXPECT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == 0; }));
}

TEST_F(HttpServerTest, SlowHeadsCannotShutTheGatewayOff)
{
    // A head that trickles in ends 10 s after its connection came, however
    // lively it is.
    RawSocket slow = Open();
    slow.SendAll("GET /a");
    ASSERT_TRUE(ServeUntilReceived(6));
    clock.now += BC_HTTP_HEAD_SECONDS - 1;
    slow.SendAll(".t");
    ASSERT_TRUE(ServeUntilReceived(8));
    web->OnTimer();
    EXPECT_FALSE(slow.IsReadable(0));
    clock.now += 1;
    web->OnTimer();
    EXPECT_TRUE(IsClosedByServer(slow));
    ASSERT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == 0; }));

    // One address holds at most eight; others still get in.
    std::vector<RawSocket> same;
    for (int i = 0; i < BC_HTTP_PER_ADDRESS; ++i) {
        same.push_back(Open());
        ASSERT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == i + 1; })) << i;
    }
    RawSocket ninth = Open();
    EXPECT_TRUE(IsClosedByServer(ninth));
    RawSocket elsewhere;
    ASSERT_TRUE(elsewhere.Connect(port, 0x7F000002));
    elsewhere.SendAll("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ParseResponse(ReadAll(elsewhere)).body, "plain text");
    same.clear();
    ASSERT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == 0; }));

    // Every place taken by heads that do not come: a newcomer takes the
    // place of the oldest.
    std::vector<RawSocket> flood;
    for (int i = 0; i < BC_HTTP_MAX_CONNECTIONS; ++i) {
        flood.emplace_back();
        ASSERT_TRUE(flood.back().Connect(port, 0x7F000010 + uint32_t(i / BC_HTTP_PER_ADDRESS))) << i;
        ASSERT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == i + 1; })) << i;
    }
    RawSocket late;
    ASSERT_TRUE(late.Connect(port, 0x7F000002));
    late.SendAll("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ParseResponse(ReadAll(late)).body, "plain text");
    EXPECT_TRUE(IsClosedByServer(flood[0]));
    EXPECT_FALSE(flood[1].IsReadable(0));
}

TEST_F(HttpServerTest, ConnectionWhosePageIsOutIsKeptUntilThePageComesBack)
{
    writer.hold = true;
    RawSocket first = Open(), second = Open();
    first.SendAll("GET /get_users? HTTP/1.0\r\n\r\n");
    second.SendAll("GET /get_online? HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(ServeUntil([&] { return writer.held.size() == 2; }));

    // Both time out while their pages are being written: the sockets close,
    // the objects wait for their pages.
    clock.now += 61;
    web->OnTimer();
    EXPECT_TRUE(IsClosedByServer(first));
    EXPECT_TRUE(IsClosedByServer(second));
    ASSERT_TRUE(ServeUntil([&] { return web->GetOrphanCount() == 2; }));
    EXPECT_EQ(web->GetConnectionCount(), 0);
    EXPECT_TRUE(ServeUntil([&] { return writer.ended == 2; }));

    for (BCPageOrder* c : writer.held) {
        writer.Finish(c);
        const std::string page = writer.lastPage;
        EXPECT_TRUE(ServeUntil([&] { return !root.Exists(page); }));
    }
    EXPECT_EQ(web->GetOrphanCount(), 0);
}

TEST_F(HttpServerTest, ConnectionsBeyondTheWaitSetAreRefusedAndTheGatewayGoesOn)
{
    // The queue, the timer and the listener leave 61 places. Connections
    // whose heads are in (their bodies still coming) are not pushed out.
    const int room = MAXIMUM_WAIT_OBJECTS - 3;
    const std::string head = "POST /a.txt HTTP/1.0\r\nContent-Length: 1\r\n\r\n";
    std::vector<RawSocket> clients;
    for (int i = 0; i < room; ++i) {
        clients.emplace_back();
        ASSERT_TRUE(clients.back().Connect(port, 0x7F000010 + uint32_t(i / BC_HTTP_PER_ADDRESS))) << i;
        clients.back().SendAll(head);
        ASSERT_TRUE(ServeUntil([&] { return web->GetConnectionCount() == i + 1 && ConnectionAt(i)->HasHead(); })) << i;
    }
    for (int i = 0; i < 3; ++i) {
        RawSocket extra;
        ASSERT_TRUE(extra.Connect(port, 0x7F000002));
        EXPECT_TRUE(IsClosedByServer(extra)) << i;
        EXPECT_EQ(web->GetConnectionCount(), room);
    }
    clients[0].SendAll("x");
    EXPECT_EQ(ParseResponse(ReadAll(clients[0])).body, "<html>page for a.txt</HTML>");
    EXPECT_EQ(Get("/a.txt").body, "plain text");
}
