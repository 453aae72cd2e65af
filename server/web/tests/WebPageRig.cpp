// The page tests' server.
#include "WebPageRig.h"
#include "PartialServerThread.h"
#include "BCDatabasePool.h"
#include "PasswordDigest.h"
#include "SocketTestSupport.h"

namespace {

// Builds a running server around the test's own thread and talks to it as browsers and chat
// clients would. SetUp stores the settings, joins dispatcher, database pool, gateway and page
// writer, and starts the server; the helpers then send a request and keep serving the main thread
// until the answer is in. The pool is made through a plain function that has no fixture to work
// on, so it finds the rig through this pointer, which allows one rig at a time.
WebPageRig* g_rig = nullptr;

} // namespace

int RecordingDelivery::DeliverMessage(BCServerPacketBuffer& source, uint32_t from)
{
    Message m{from, 0, 0, {}};
    // The reads must follow the order of the packet: receiver, type, length, text. If fewer bytes
    // remain than the length promises, the message is still recorded, with "(short)" as its text.
    m.to = source.GetU32();
    m.type = source.GetU16();
    const uint16_t n = source.GetU16();
    m.text.resize(n);
    if (n && !source.GetBytes(&m.text[0], n))
        m.text = "(short)";
    messages.push_back(m);
    // A test can change this value to see how the page deals with a delivery that fails.
    return result;
}

BCDatabasePoolPart* WebPageRig::MakePool(BCServerThread& thread)
{
    auto* pool = new BCDatabasePool(&thread, &g_rig->m_dispatcher, BCCommandDispatcher::FindExecutor);
    g_rig->m_dispatcher.Attach(&thread.GetCore(), pool);
    return pool;
}

void WebPageRig::SetUp()
{
    DbServerRig::SetUp();
    // A failed assertion in the base SetUp returns only from there, so it has to be checked here.
    // m_thread then stays null, which TearDown allows for.
    if (IsSkipped() || HasFatalFailure())
        return;
    g_rig = this;
    char digest[PASSWORD_DIGEST_SIZE];
    ASSERT_EQ(MakePasswordDigest("secret", digest, sizeof digest), 1);
    m_key.String("Company", "Orvelline");
    m_key.String("Password", digest);
    m_key.String("Enable Httpd", "Yes");
    m_key.Dword("UDP Listen Port", FreeUdpPort());

    BCServerParts parts;
    parts.protocol = &m_dispatcher;
    parts.makeDatabasePool = MakePool;
    parts.web = &m_gateway;
    // Being called here and not in a constructor, this reaches a derived fixture's override.
    parts.messaging = Messaging();
    m_gateway.GetConfig().webRoot = m_root.Path();
    m_gateway.GetConfig().port = 0;
    m_gateway.GetConfig().listenAddress = "127.0.0.1";
    m_thread = std::make_unique<BCPartialServerThread>(parts);
    // The gateway and the writer need the thread object to exist, and all of them must be joined
    // before InitServer, which starts the web thread because "Enable Httpd" is "Yes".
    m_gateway.SetMainThread(m_thread.get());
    m_writer = std::make_unique<BCWebPageWriter>(m_gateway, *m_thread);
    m_gateway.SetPageWriter(m_writer.get());
    ASSERT_EQ(m_thread->Init(), 1);
    ASSERT_EQ(m_thread->InitServer(), 1) << Log();
    m_thread->GetCore().SetServerRunning(1);
    ASSERT_NE(m_gateway.GetHttpd(), nullptr);
    m_port = m_gateway.GetHttpd()->GetThread()->GetListenPort();
}

void WebPageRig::TearDown()
{
    if (m_thread) {
        m_thread->Stop();
        // The writer and the thread are destroyed before the gateway, which points to both, so its
        // web thread must have ended by then.
        m_gateway.Stop();
    }
    m_clients.clear();
    g_rig = nullptr;
    DbServerRig::TearDown();
}

bool WebPageRig::ServeUntil(const std::function<bool()>& done)
{
    return RunUntil([this] { Serve(); }, done, 30000);
}

CurlResult WebPageRig::Curl(std::vector<std::string> args)
{
    for (std::string& a : args)
        if (a.size() && a[0] == '/')
            a = "http://127.0.0.1:" + std::to_string(m_port) + a;
    return RunCurl(args, [this] { Serve(); });
}

HttpResponse WebPageRig::Get(const std::string& path, std::vector<std::string> more)
{
    // The -i option makes curl print the head too, without which ParseResponse would take the body
    // for headers.
    more.insert(more.begin(), {"-i", path});
    CurlResult r = Curl(more);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ParseResponse(r.output);
}

HttpResponse WebPageRig::Exchange(const std::string& request)
{
    RawSocket client;
    EXPECT_TRUE(client.Connect(m_port));
    client.SendAll(request);
    return ParseResponse(ReceiveWhile(client, [this] { Serve(); }));
}

BCOnlineUser* WebPageRig::SignInOnline(uint32_t uin, const char* password, uint32_t status)
{
    auto client = std::make_unique<BCTestClient>();
    EXPECT_TRUE(client->Open());
    client->SetServerPort(m_thread->GetCore().GetUdpPort().GetLocalPort());
    client->SetAutoAck(true);
    BCTestBody hello;
    // The fields have no names in the packet, so their order and widths must stay as they are.
    hello.U32(4100).String(password).U16(122).U16(1).U32(0x0A00000A).U8(4).U32(status).U16(2).U16(0).U32(0);
    EXPECT_TRUE(client->Send(1000, ++m_sequence, uin, 0, hello.Get()));
    bool accepted = false;
    EXPECT_TRUE(ServeUntil([&] {
        BCTestDatagram d;
        // Each turn empties the socket, and the flag keeps its value once set, so other packets
        // before or after the awaited reply do no harm.
        while (client->Receive(&d, 0))
            accepted = accepted || d.command == 90;
        return accepted;
    })) << "no sign-in reply for "
        << uin;
    // Sent only after the sign-in was answered. The single zero byte is the empty contact list.
    EXPECT_TRUE(client->Send(1030, ++m_sequence, uin, 0, BCTestBody().U8(0).Get()));
    bool listed = false;
    EXPECT_TRUE(ServeUntil([&] {
        BCTestDatagram d;
        while (client->Receive(&d, 0))
            listed = listed || d.command == 540;
        return listed;
    })) << "no contact list answer for "
        << uin;
    BCOnlineUser* user = m_thread->GetCore().GetUserTable().Find(uin);
    EXPECT_TRUE(user && user->session && user->state == BC_USER_ONLINE);
    // Keeps the client's socket open until TearDown. The returned user belongs to the server's
    // table and can be null, since the checks above do not end the function.
    m_clients.push_back(std::move(client));
    return user;
}

std::vector<std::string> WebPageRig::PageFiles() const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((m_root.Path() + "/_tmp_*").c_str(), &data);
    // No match is reported as an invalid handle, which means an empty list here and must not reach
    // FindClose.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}
