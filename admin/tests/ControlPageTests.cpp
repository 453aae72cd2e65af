// The Control page against the real service: HubrinService.exe installed as
// "Hubrin" running Hubrin.exe, started, listed, messaged, suspended,
// continued and stopped from the page's buttons.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminTestApp.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "BCControlPage.h"
#include "HubrinRig.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "ServiceControl.h"
#include <gtest/gtest.h>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::RunLater;

namespace {

// Gives each test a freshly installed "Hubrin" service, a database with the schema and user 2001,
// and a UDP port of its own. SetUp fills the database and the settings before it installs the
// service. The test then drives the service through the page's buttons, and a test client on the
// same port sees what users on line would receive.
class ControlPage : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        KIV_REQUIRE_DATABASE(m_db);
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(m_manager, nullptr);
        // Clears away a service that an earlier, broken-off run may have left behind, since the
        // test has to begin with a stopped one. It uses m_manager, so it has to come after the
        // manager is opened.
        RemoveService();
        OdbcConnection sql;
        std::string error;
        ASSERT_TRUE(sql.Connect(m_db.ConnectString().c_str(), &error)) << error;
        ASSERT_EQ(CreateKivSchema(sql, [](const std::string&) {}), 1);
        ASSERT_EQ(AddKivUser(sql, 2001, "secret1", &error), KIV_USER_ADDED) << error;
        // The service is configured with the same m_port that the test later passes to
        // SignInTestClient.
        m_key.Minimal(m_logs.Path().c_str(), m_port);
        m_key.String("Connect String", m_db.ConnectString().c_str());
        // This entry is machine-wide and lies outside the service's own key, so TearDown deletes
        // it explicitly.
        SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe", "",
                          "", FolderOf(WinePath(HUBRIN_EXE)).c_str());
        std::string message;
        ASSERT_EQ(InstallHostService(WinePath(HUBRINSERVICE_EXE), &message), 1) << message;
    }
    void TearDown() override
    {
        ShutdownAdmin();
        ResetAdminState();
        // Google Test calls TearDown even when SetUp stopped at a failed assertion, so the manager
        // may still be null here.
        if (m_manager) {
            RemoveService();
            CloseServiceHandle(m_manager);
        }
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe");
    }
    void RemoveService()
    {
        SC_HANDLE old = OpenServiceA(m_manager, "Hubrin", SERVICE_ALL_ACCESS);
        if (!old)
            return;
        SERVICE_STATUS status = {};
        // Windows only marks a service for deletion while it runs or has open handles. It is
        // therefore stopped first, or the next installation under this name could fail.
        if (QueryServiceStatus(old, &status) && status.dwCurrentState != SERVICE_STOPPED) {
            ControlService(old, SERVICE_CONTROL_STOP, &status);
            // Polls up to 600 times with 100 ms between, so about a minute at most. The wait also
            // ends when the status can't be read, and the deletion follows in each case.
            for (int i = 0; i < 600 && QueryServiceStatus(old, &status) && status.dwCurrentState != SERVICE_STOPPED;
                 ++i)
                Sleep(100);
        }
        DeleteService(old);
        CloseServiceHandle(old);
    }
    // Cuts at the last backslash: "C:\\a\\b.exe" gives "C:\\a". A path without a backslash comes
    // back whole.
    static std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }
    // Collects up to ten batches and returns at the first datagram with the wanted command. That
    // datagram and those before it go into seen; what follows it in the same batch is dropped.
    static bool GotCommand(BCTestClient& client, uint16_t command, std::vector<BCTestDatagram>* seen = nullptr)
    {
        for (int i = 0; i < 10; ++i)
            for (const BCTestDatagram& d : client.Collect(300)) {
                if (seen)
                    seen->push_back(d);
                if (d.command == command)
                    return true;
            }
        return false;
    }

    TestDatabase m_db{GetParam()};
    ServiceKey m_key;
    TempFolder m_logs{"admin_control"};
    uint16_t m_port = FreeUdpPort();
    // Both sign-ins of the test get the address of this one counter.
    uint16_t m_sequence = 0;
    SC_HANDLE m_manager = nullptr;
};

} // namespace

// Walks one service through its whole life in a single test. Each step relies on the state the
// last one left, so the steps can't be reordered: the client needs a running server, Send needs a
// listed and selected user, and Continue needs a suspended service.
TEST_P(ControlPage, StartListMessageSuspendContinueAndStop)
{
    BCAdminDialog dialog;
    // DoModal returns only when the dialog has ended, so the steps are queued beforehand and run
    // inside its message loop.
    RunLater([&] {
        auto* page = static_cast<BCControlPage*>(dialog.GetPage(BCAdminDialog::PAGE_CONTROL));
        HWND p = page->m_hWnd;
        auto text = [&](int id) { return GetText(FindControl(p, id)); };
        EXPECT_EQ(text(IDC_CONTROL_RUNNING), "Stopped");
        EXPECT_EQ(text(IDC_CONTROL_VERSION), "Version 1.12 Beta");
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p, IDC_CONTROL_START)));
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(p, IDC_CONTROL_STOP)));

        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_START)));
        PumpPending();
        // A result of 0 from rfind with start 0 means the text begins with this prefix; the time
        // after it differs from run to run.
        EXPECT_EQ(text(IDC_CONTROL_RUNNING).rfind("Running Since ", 0), 0u) << text(IDC_CONTROL_RUNNING);
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p, IDC_CONTROL_SUSPEND)));
        // Sends the timer message by hand instead of waiting for the timer. SendMessage returns
        // after the page has handled it, so the status and the count can be read at once.
        page->SendMessage(WM_TIMER, BCControlPage::STATUS_TIMER);
        EXPECT_EQ(text(IDC_CONTROL_STATUS), "active");
        EXPECT_EQ(text(IDC_CONTROL_COUNT), "0");

        auto client = SignInTestClient(m_port, 2001, &m_sequence);
        ASSERT_TRUE(client);
        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_REFRESH)));
        PumpPending();
        EXPECT_EQ(text(IDC_CONTROL_COUNT), "1");
        ASSERT_EQ(page->Users().GetItemCount(), 1);
        // The cell text is looked up through the row's item data, as the list itself keeps its
        // entries there; column 0 holds the UIN.
        EXPECT_EQ(std::string(page->Users().GetCellText(reinterpret_cast<void*>(page->Users().GetItemData(0)), 0)),
                  "2001");
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p, IDC_CONTROL_ADD_INFO)));
        page->Users().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PumpPending();
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p, IDC_CONTROL_SEND)));
        guidriver::CaptureScreenshot(dialog.m_hWnd, "admin_control_running");

        // Set up before the click, because the text box appears as a result of the click and needs
        // someone to fill it in and press OK.
        WhenDialogShows(IDC_TEXT_EDIT, [](HWND box) {
            ::SetWindowTextA(FindControl(box, IDC_TEXT_EDIT), "Fire drill at ten");
            ::SendMessageA(box, WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_SEND)));
        PumpPending();
        std::vector<BCTestDatagram> seen;
        ASSERT_TRUE(GotCommand(*client, 260, &seen));
        for (const BCTestDatagram& d : seen)
            if (d.command == 260) {
                // The text is searched for in the raw body, so the check doesn't depend on its
                // offset, while the leading value has to be 1.
                EXPECT_EQ(DatagramBody(d).Take(4), 1u);
                std::string bytes(d.body.begin(), d.body.end());
                EXPECT_NE(bytes.find("Fire drill at ten"), std::string::npos);
            }

        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_SUSPEND)));
        PumpPending();
        EXPECT_EQ(text(IDC_CONTROL_RUNNING), "Suspended");
        // One button serves for both actions: its caption turns to "Continue" while suspended and
        // back to "Start" after a stop.
        EXPECT_EQ(text(IDC_CONTROL_START), "Continue");
        EXPECT_TRUE(GotCommand(*client, 40));
        page->SendMessage(WM_TIMER, BCControlPage::STATUS_TIMER);
        EXPECT_EQ(text(IDC_CONTROL_STATUS), "inactive");
        // The escaped backslash makes this N\A on the screen: a suspended server gives no count,
        // which differs from a count of 0.
        EXPECT_EQ(text(IDC_CONTROL_COUNT), "N\\A");

        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_START)));
        PumpPending();
        EXPECT_EQ(text(IDC_CONTROL_RUNNING).rfind("Running Since ", 0), 0u) << text(IDC_CONTROL_RUNNING);
        // A new client replaces the old one, so the command 40 expected after Stop can't be a
        // leftover from Suspend.
        client = SignInTestClient(m_port, 2001, &m_sequence);
        ASSERT_TRUE(client);

        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_STOP)));
        PumpPending();
        EXPECT_EQ(text(IDC_CONTROL_RUNNING), "Stopped");
        EXPECT_EQ(text(IDC_CONTROL_START), "Start");
        EXPECT_TRUE(GotCommand(*client, 40));
        // Checked before the last refresh, so the box text compared below can come from that
        // refresh alone.
        EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();

        // With the server down the list cannot be had.
        ASSERT_TRUE(Click(FindControl(p, IDC_CONTROL_REFRESH)));
        PumpPending();
        EXPECT_EQ(TestApp().BoxTexts(), "Can't access online user list. Server not active.");
        dialog.EndDialog(IDOK);
    });
    dialog.DoModal();
}

INSTANTIATE_TEST_SUITE_P(Databases, ControlPage, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
