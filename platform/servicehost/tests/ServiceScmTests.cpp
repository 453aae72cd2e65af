// The whole service through the service manager: HubrinService.exe installed
// as "Hubrin", running the real Hubrin.exe on a SQLite database, with a test
// client signed in over UDP.
#include "BCTestClient.h"
#include "HostTestKit.h"
#include "KivSchemaSetup.h"
#include "ServerTestKit.h"
#include "ServiceControl.h"
#include "ServiceNames.h"
#include "StartedValue.h"
#include "TestDatabase.h"
#include "BCServiceHost.h"
#include <gtest/gtest.h>
#include <ctime>

namespace {

constexpr uint32_t kUin = 2001;
// Real milliseconds, given to WaitWhilePending as its limit; there is no frozen clock here.
constexpr DWORD kStateWaitMs = 60000;

// Gives each test its own database, log folder and UDP port and a newly installed service.
// Settings and the program's folder are in the registry before any test starts the service,
// because the server is a separate process and can get them only from there.
class HubrinService : public testing::Test {
protected:
    void SetUp() override
    {
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(m_manager, nullptr);
        // Must come before the install: an old entry under the same name would make the first
        // install an update, and the check for "created" would fail.
        RemoveService(); // left over from a run that died
        ServiceKey::Remove();

        ASSERT_TRUE(m_db.Ready()) << m_db.Problem();
        OdbcConnection sql;
        std::string error;
        ASSERT_TRUE(sql.Connect(m_db.ConnectString().c_str(), &error)) << error;
        ASSERT_EQ(CreateKivSchema(sql, [](const std::string&) {}), 1);
        ASSERT_EQ(AddKivUser(sql, kUin, "secret1", &error), KIV_USER_ADDED) << error;

        m_key.Minimal(m_logs.Path().c_str(), m_port);
        m_key.String("Connect String", m_db.ConnectString().c_str());
        // Leads the host to the Hubrin.exe of the build, which need not lie in the folder of
        // HubrinService.exe.
        SetRegistryString(HKEY_LOCAL_MACHINE, BC_SERVER_APP_PATHS_KEY, "", "",
                          FolderOf(WindowsPath(HUBRIN_EXE)).c_str());

        std::string message;
        ASSERT_EQ(InstallHostService(WindowsPath(HUBRINSERVICE_EXE), &message), 1) << message;
        EXPECT_NE(message.find("created"), std::string::npos) << message;
        // The second install finds the service in place and must update it instead of failing on
        // the name.
        ASSERT_EQ(InstallHostService(WindowsPath(HUBRINSERVICE_EXE), &message), 1) << message;
        EXPECT_NE(message.find("updated"), std::string::npos) << message;
        m_service = OpenServiceA(m_manager, BC_SERVICE_NAME, SERVICE_ALL_ACCESS);
        ASSERT_NE(m_service, nullptr);
        ASSERT_TRUE(m_client.Open());
        m_client.SetServerPort(m_port);
        m_client.SetAutoAck(true);
    }

    void TearDown() override
    {
        // This handle has to be closed first: Windows removes a deleted service only once its last
        // handle is closed. It is still null when SetUp gave up early, as TearDown runs in that
        // case too.
        if (m_service)
            CloseServiceHandle(m_service);
        RemoveService();
        if (m_manager)
            CloseServiceHandle(m_manager);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, BC_SERVER_APP_PATHS_KEY);
    }

    void RemoveService()
    {
        SC_HANDLE old = OpenServiceA(m_manager, BC_SERVICE_NAME, SERVICE_ALL_ACCESS);
        if (!old)
            return;
        SERVICE_STATUS status = {};
        // DeleteService only marks the entry and does not stop a running service, so the service
        // is stopped and waited for beforehand.
        if (QueryServiceStatus(old, &status) && status.dwCurrentState != SERVICE_STOPPED) {
            ControlService(old, SERVICE_CONTROL_STOP, &status);
            WaitWhilePending(old, SERVICE_STOP_PENDING, kStateWaitMs, &status);
        }
        DeleteService(old);
        CloseServiceHandle(old);
    }

    // Returns the state that followed the pending one, whichever it is; the caller has to check
    // that it is the one it wanted.
    SERVICE_STATUS Settle(DWORD pending)
    {
        SERVICE_STATUS status = {};
        EXPECT_TRUE(WaitWhilePending(m_service, pending, kStateWaitMs, &status));
        return status;
    }

    // The status filled in by ControlService is dropped, and the caller gets the settled one. A
    // test that needs the pending status calls ControlService itself.
    SERVICE_STATUS Control(DWORD control, DWORD pending)
    {
        SERVICE_STATUS status = {};
        EXPECT_TRUE(ControlService(m_service, control, &status)) << GetLastError();
        return Settle(pending);
    }

    // Signs the test user in; true once the server has accepted (90).
    bool SignIn()
    {
        BCTestBody hello;
        hello.U32(m_client.GetLocalPort()).String("secret1").U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0);
        hello.U32(122u << 16);
        // The sequence number goes up before each attempt, so a repeated sign-in is not sent under
        // the number of an earlier one.
        m_client.Send(1000, ++m_sequence, kUin, 0, hello.Get());
        // Silence and any other answers both give false, which lets the pause test use this to
        // show that no server accepts.
        for (const BCTestDatagram& d : m_client.Collect(1000))
            if (d.command == 90)
                return true;
        return false;
    }

    // Whether the forced log-off (40) reached the client.
    bool GotForcedLogOff()
    {
        for (const BCTestDatagram& d : m_client.Collect(500))
            if (d.command == 40)
                return true;
        return false;
    }

    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
    ServiceKey m_key;
    TempFolder m_logs{"service"};
    TestDatabase m_db{TestDbKind::SQLite};
    // Free at the moment it is picked; the server learns it from its settings and the client
    // through SetServerPort, so both must get this same value.
    uint16_t m_port = FreeUdpPort();
    BCTestClient m_client;
    uint16_t m_sequence = 0;
};

} // namespace

TEST_F(HubrinService, StartsSignsAUserInAndStopsWithTheForcedLogOff)
{
    const uint32_t before = uint32_t(time(nullptr));
    ASSERT_TRUE(StartServiceA(m_service, 0, nullptr)) << GetLastError();
    SERVICE_STATUS running = Settle(SERVICE_START_PENDING);
    ASSERT_EQ(running.dwCurrentState, DWORD(SERVICE_RUNNING));
    const uint32_t started = ReadStartedValue();
    EXPECT_GE(started, before);
    // Together with the check above this brackets the value between two readings of the same
    // clock. Equality is allowed because a start can fall within a single second.
    EXPECT_LE(started, uint32_t(time(nullptr)));
    ASSERT_TRUE(SignIn());

    SERVICE_STATUS stopping = {};
    ASSERT_TRUE(ControlService(m_service, SERVICE_CONTROL_STOP, &stopping));
    // This status came back with the control itself, so the pending state must be reported before
    // the handler answers and not only once the server has begun to stop.
    EXPECT_EQ(stopping.dwCurrentState, DWORD(SERVICE_STOP_PENDING));
    EXPECT_GT(stopping.dwWaitHint, 0u);
    SERVICE_STATUS stopped = Settle(SERVICE_STOP_PENDING);
    EXPECT_EQ(stopped.dwCurrentState, DWORD(SERVICE_STOPPED));
    EXPECT_EQ(stopped.dwWin32ExitCode, DWORD(NO_ERROR));
    EXPECT_TRUE(GotForcedLogOff());
    EXPECT_EQ(ReadStartedValue(), 0u);
    // The server has let its port go.
    BCTestClient after;
    // Binding the same port works only when the server's socket is closed, so this shows that the
    // process has really let go.
    EXPECT_TRUE(after.OpenOn(m_port));
}

TEST_F(HubrinService, PauseTakesTheServerDownAndContinueBringsItBack)
{
    std::string message;
    ASSERT_EQ(StartHostService(&message), 1) << message;
    ASSERT_TRUE(SignIn());

    SERVICE_STATUS paused = Control(SERVICE_CONTROL_PAUSE, SERVICE_PAUSE_PENDING);
    EXPECT_EQ(paused.dwCurrentState, DWORD(SERVICE_PAUSED));
    EXPECT_TRUE(GotForcedLogOff());
    EXPECT_EQ(ReadStartedValue(), 0u);
    EXPECT_FALSE(SignIn()); // nobody listens while paused

    // Started again, the server takes sign-ins anew.
    ASSERT_EQ(StartHostService(&message), 1) << message;
    // The service was paused, not stopped, so this start is a continue and the state to wait out
    // is SERVICE_CONTINUE_PENDING.
    EXPECT_EQ(Settle(SERVICE_CONTINUE_PENDING).dwCurrentState, DWORD(SERVICE_RUNNING));
    EXPECT_NE(ReadStartedValue(), 0u);
    EXPECT_TRUE(SignIn());

    ASSERT_EQ(StopHostService(&message), 1) << message;
    EXPECT_EQ(message, "service Hubrin stopped");
    EXPECT_TRUE(GotForcedLogOff());
    EXPECT_EQ(ReadStartedValue(), 0u);
}

TEST_F(HubrinService, ServerThatCannotStartStopsTheServiceWithItsReason)
{
    // The service is installed but not started yet, so the server meets the missing setting in its
    // very first start-up.
    m_key.Delete("Connect String");
    std::string message;
    EXPECT_EQ(StartHostService(&message), 0);
    EXPECT_NE(message.find("ended during its start-up"), std::string::npos) << message;
    SERVICE_STATUS status = {};
    // Asks the service manager directly, so the exit codes are checked as it keeps them and not
    // only as the message words them.
    ASSERT_TRUE(QueryServiceStatus(m_service, &status));
    EXPECT_EQ(status.dwCurrentState, DWORD(SERVICE_STOPPED));
    EXPECT_EQ(status.dwWin32ExitCode, DWORD(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(status.dwServiceSpecificExitCode, BC_HOST_ENDED_IN_START_UP);
    EXPECT_EQ(ReadStartedValue(), 0u);
    EXPECT_TRUE(m_logs.Files().empty());
}
