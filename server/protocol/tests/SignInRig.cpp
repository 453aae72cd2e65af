// The server stand-in of the dispatcher tests.
#include "SignInRig.h"
#include "BCWinsock.h"

LRESULT BCMainStandIn::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (pool && (message == BC_MSG_REQUEST || message == BC_MSG_DB_RELEASE))
        pool->HandleReply(message, wParam, lParam);
    return 1;
}

void SignInRig::SetUp()
{
    DbServerRig::SetUp();
    // A skip or fatal assertion in the base SetUp returns only from that function, so it is
    // checked again here.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    ASSERT_EQ(m_core.GetUserTable().Init(BC_USER_BUCKETS), 1);
    ASSERT_EQ(m_core.GetUdpPort().OpenUdpPort(nullptr, 0), 1);
    m_core.SetProtocol(&m_dispatcher);
    m_core.SetServerRunning(1);
    ASSERT_EQ(m_main.Init(), 1);
    m_pool = new BCDatabasePool(&m_main, &m_dispatcher, BCCommandDispatcher::FindExecutor);
    m_main.pool = m_pool;
    m_dispatcher.Attach(&m_core, m_pool);
    ASSERT_EQ(m_pool->Create(), 1);
    ASSERT_EQ(m_pool->Start(), 1) << Log();
    ASSERT_TRUE(m_client.Open());
    m_client.SetServerPort(m_core.GetUdpPort().GetLocalPort());
}

void SignInRig::TearDown()
{
    m_core.DisconnectAllUsers();
    // Still null when SetUp returned early, since TearDown runs even then.
    if (m_pool) {
        m_pool->Stop();
        // Replies still queued for the stand-in go with it.
        m_main.pool = nullptr;
        delete m_pool;
    }
    m_core.GetUdpPort().CloseUdpPort();
    UnloadWinsock();
    DbServerRig::TearDown();
}

void SignInRig::Deliver(BCTestClient& from, uint16_t command, uint16_t sequence, uint32_t uin, const BCTestBody& body)
{
    // Tests also open clients of their own, which SetUp never gave the port.
    from.SetServerPort(m_core.GetUdpPort().GetLocalPort());
    ASSERT_TRUE(from.Send(command, sequence, uin, 0, body.Get()));
    ASSERT_EQ(WaitForSingleObject(m_core.GetUdpPort().GetEvent(), 5000), WAIT_OBJECT_0);
    m_core.OnUdpEvent();
}

void SignInRig::ServeReplies(int count)
{
    for (int i = 0; i < count; ++i)
        m_main.RunOnce(10000);
}

std::vector<uint16_t> SignInRig::Commands(const std::vector<BCTestDatagram>& got)
{
    std::vector<uint16_t> commands;
    for (const BCTestDatagram& d : got)
        commands.push_back(d.command);
    return commands;
}

BCTestBody SignInRig::HelloBody(const std::string& password, uint16_t version, uint32_t status)
{
    BCTestBody b;
    b.U32(4100).String(password).U16(version).U16(1).U32(0x0A00000A).U8(4).U32(status).U16(2).U16(0).U32(0);
    // High word 122, low word 0 (0x007A0000), whatever version was passed.
    b.U32(122u << 16);
    return b;
}

std::vector<BCTestDatagram> SignInRig::SignIn(BCTestClient& from, uint32_t uin, const std::string& password,
                                              uint16_t version)
{
    Deliver(from, 1000, ++m_sequence, uin, HelloBody(password, version));
    // Expects one database reply; a sign-in refused earlier, such as version 120, has none, so
    // tests use Deliver for it.
    ServeReplies();
    return Received(from);
}
