// Fixtures of the server core tests.
#include "ServerTestSupport.h"

// Builds a working core in the order its parts need: Winsock, settings and log first, then the
// user table and a UDP port chosen by the system, and last a client told that port. No main thread
// runs, so the tests call the core directly and serve arriving datagrams through Pump().
void CoreRig::SetUp()
{
    ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    m_key.Minimal(m_logs.Path().c_str(), 4000);
    ReloadGlobalSettings();
    OpenLog();
    ASSERT_EQ(m_core.GetUserTable().Init(BC_USER_BUCKETS), 1);
    ASSERT_EQ(m_core.GetUdpPort().OpenUdpPort(nullptr, 0), 1);
    m_core.SetProtocol(&m_protocol);
    m_core.SetServerRunning(1);
    ASSERT_TRUE(m_client.Open());
    m_client.SetServerPort(m_core.GetUdpPort().GetLocalPort());
}

void CoreRig::TearDown()
{
    // Users are disconnected while the port and Winsock are still up.
    m_core.DisconnectAllUsers();
    m_core.GetUdpPort().CloseUdpPort();
    UnloadWinsock();
}

bool CoreRig::Pump(DWORD timeoutMs)
{
    if (WaitForSingleObject(m_core.GetUdpPort().GetEvent(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    m_core.OnUdpEvent(1);
    return true;
}

BCOnlineUser* CoreRig::SignIn(uint32_t uin, BCTestClient& from)
{
    BCOnlineUser* user = m_core.GetUserTable().FindOrCreate(uin);
    BCSession* session = m_core.CreateSession(user);
    session->SetAddress(from.GetAddress());
    // Sets up by hand what a signed-in user has: session, keep-alive entry, state and online
    // count.
    m_core.GetKeepAliveList().Append(session);
    user->state = BC_USER_ONLINE;
    m_core.SetOnlineCount(m_core.GetOnlineCount() + 1);
    return user;
}

BCServerPacket* CoreRig::MakePacket(uint16_t command, uint16_t sequence)
{
    BCServerPacket* p = AllocPacket();
    p->SetCommand(command);
    p->SetSequence(sequence);
    return p;
}

std::vector<BCTestDatagram> CoreRig::Received(BCTestClient& at) { return at.Collect(100); }
