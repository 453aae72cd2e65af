// The Server Messages page in the running main dialog on SQLite and
// PostgreSQL: an online broadcast through the pipe, the offline route when
// the server is down, the department check, Copy, the history kept across
// runs, and Delete with and without the database.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminTestApp.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "BCClock.h"
#include "BCServerMessage.h"
#include "BCServerMessagesPage.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "ScriptedPipe.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include "BCRecordDatabase.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::PumpUntil;

namespace {

// Works the Server Messages page through three runs of the dialog that share one database, one
// history file and one frozen clock. SetUp creates the schema over the test's own connection and
// writes the settings before any dialog is built. Run queues the steps so that they execute inside
// the modal loop, and the test then compares list rows, recorded boxes, pipe requests and database
// rows. The first run has no pipe until a ScriptedPipe is created halfway through, which is what
// separates the offline route from the online one.
class ServerMessagesPage : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_db);
        TestApp().Reset();
        ResetAdminState();
        ASSERT_TRUE(m_sql.Connect(m_db.ConnectString().c_str()));
        ASSERT_EQ(CreateKivSchema(m_sql, [](const std::string&) {}), 1);
        m_key.Text("Connect String", m_db.ConnectString().c_str());
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + "kiv-smpage-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_store = m_folder + "\\ServerMsg";
        // Each value name doubles as a file name, so RegisterFile points to a file called
        // RegisterFile in the folder. ServerMsgFile is the exception and points to m_store.
        for (const char* name : {"ServerMsgFile", "RegisterFile", "RegisterNewFile"}) {
            const std::string path = m_folder + "\\" + name;
            // One side of the comparison is a std::string because comparing two char pointers
            // would compare addresses and not text.
            m_key.Text(name, name == std::string("ServerMsgFile") ? m_store.c_str() : path.c_str(), "Files");
        }
    }
    void TearDown() override
    {
        // The clock is let go first, so shutting down no longer runs on frozen time.
        BCClock::Release();
        ShutdownAdmin();
        ResetAdminState();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(GetServiceKeyPath()) + "Files").c_str());
        DeleteRecordFilePair(m_store.c_str());
        DeleteRecordFilePair((m_folder + "\\RegisterFile").c_str());
        RemoveDirectoryA(m_folder.c_str());
        m_sql.Disconnect();
    }
    void Run(std::function<void(BCServerMessagesPage&)> steps)
    {
        BCAdminDialog dialog;
        guidriver::RunLater([&] {
            dialog.SelectPage(BCAdminDialog::PAGE_SERVER_MESSAGES);
            PumpPending();
            steps(*static_cast<BCServerMessagesPage*>(dialog.GetPage(BCAdminDialog::PAGE_SERVER_MESSAGES)));
            // The dialog is ended here even when an ASSERT cut the steps short, unless they have
            // closed it already.
            if (dialog.IsWindow() && dialog.IsModalLoopRunning())
                dialog.EndDialog(IDABORT);
        });
        dialog.DoModal();
    }
    static std::string Cell(BCServerMessagesPage& p, int row, int column)
    {
        return std::string(p.GetList().GetCellText(reinterpret_cast<void*>(p.GetList().GetItemData(row)), column));
    }
    static void Select(BCServerMessagesPage& p, int row)
    {
        p.GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PumpPending();
    }
    static void Compose(BCServerMessagesPage& p, const char* subject, const char* body, const char* link,
                        const char* buttonText)
    {
        // SetWindowTextA also works on disabled controls, so the URL fields can be filled or
        // emptied whatever the check box says.
        SetWindowTextA(FindControl(p.m_hWnd, IDC_SM_SUBJECT), subject);
        SetWindowTextA(FindControl(p.m_hWnd, IDC_SM_BODY), body);
        SetWindowTextA(FindControl(p.m_hWnd, IDC_SM_URL_LINK), link);
        SetWindowTextA(FindControl(p.m_hWnd, IDC_SM_URL_TEXT), buttonText);
    }
    // Counting over the test's own connection shows what really reached the database, independent
    // of the page's list.
    long StoredRows() { return QueryNumber(m_sql, "select count(*) from kivservermsg_tb where fromuin=1"); }

    // Members are destroyed in reverse order, so the connection goes before the database it was
    // opened on.
    TestDatabase m_db{GetParam()};
    OdbcConnection m_sql;
    ScopedServiceKey m_key;
    std::string m_folder, m_store;
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

} // namespace

TEST_P(ServerMessagesPage, BroadcastsStoreAndTheHistoryOutlivesTheProgram)
{
    // Time stands still from here, so an announcement falls due only when the test moves the
    // clock.
    BCClock::Freeze(1700000000, 5000);
    Run([&](BCServerMessagesPage& p) {
        EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, IDC_SM_BOTH), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, IDC_SM_ALL), BST_CHECKED);
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_SM_URL_TEXT)));

        // The server is down: the online message is offered offline and stored.
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_ONLINE)));
        Compose(p, "Down", "Server went away", "", "");
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_BROADCAST)));
        // The row appears once the message has been stored in the background, so the test pumps
        // for up to 20 seconds instead of looking at once.
        ASSERT_TRUE(PumpUntil([&] { return p.GetList().GetItemCount() == 1; }, 20000));
        // Two boxes in this order: the question whether to broadcast, then the offer to send
        // offline after the pipe call failed.
        ASSERT_EQ(TestApp().boxes.size(), 2u);
        EXPECT_EQ(TestApp().boxes[0].text, "Are you sure you want to broadcast this message?");
        EXPECT_EQ(TestApp().boxes[0].caption, "Broadcast?");
        EXPECT_EQ(TestApp().boxes[1].text, "Can't Send online message, do you want to send it as offline?");
        EXPECT_EQ(TestApp().boxes[1].caption, "Send offline?");
        EXPECT_EQ(Cell(p, 0, 0), "Offline");
        EXPECT_EQ(Cell(p, 0, 3), "All");
        EXPECT_EQ(Cell(p, 0, 4), "Down");
        EXPECT_GE(StoredRows(), 1);
        // Announced only once its wait is over (and not at all while the service is not running).
        EXPECT_EQ(p.PendingAnnouncements(), 1u);
        // One millisecond short of the delay the announcement must stay queued. The single
        // millisecond added next makes it due, which pins the limit exactly.
        BCClock::Advance(BCServerMessagesPage::kAnnounceDelayMs - 1);
        p.SendDueAnnouncements();
        EXPECT_EQ(p.PendingAnnouncements(), 1u);
        BCClock::Advance(1);
        p.SendDueAnnouncements();
        EXPECT_EQ(p.PendingAnnouncements(), 0u);

        // To one department with none in the list: refused, nothing sent.
        ScriptedPipe pipe({{1, 0, 60, 0, 1}});
        TestApp().Reset();
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_ONE)));
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_SM_DEPARTMENTS)));
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_BROADCAST)));
        // The confirmation is asked before the department is checked, so the refusal is the second
        // box.
        ASSERT_EQ(TestApp().boxes.size(), 2u);
        EXPECT_EQ(TestApp().boxes[1].text,
                  "You must designate a specific department when sending messages to select departments.");
        EXPECT_EQ(TestApp().boxes[1].caption, "No Department was selected");
        EXPECT_TRUE(pipe.Requests().empty());

        // On line to all, with a URL button: pipe command 60 and a row on top.
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_ALL)));
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_SM_DEPARTMENTS)));
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_HAS_URL)));
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_SM_URL_LINK)));
        Compose(p, "Hi", "All well", "http://kiv.example/", "Open");
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_BROADCAST)));
        // The request has arrived by the time the click returns, so no pumping is needed before
        // counting it.
        ASSERT_EQ(pipe.Requests().size(), 1u);
        // FE separates the fields, and four in a row enclose three empty ones. The literals are
        // split because a hex escape takes in every hex digit after it: written as one, "\xFEAll"
        // would swallow the A.
        const std::string text = std::string("Kiv Admin\xFE\xFE\xFE\xFE\x03\xFE") + "Hi\xFE" + "All well\xFE"
                                 + "http://kiv.example/\xFE" + "Open" + std::string(1, '\0');
        // The length byte counts the text with its closing null, here 52. The cast to one byte,
        // with 0 after it, holds for texts shorter than 256 bytes.
        std::vector<uint8_t> expected = {1, 0, 60, 0, 20, 0, 0, 0, 0, 0, uint8_t(text.size()), 0};
        const std::vector<uint8_t> tail = Bytes(text);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(pipe.Requests()[0], expected);
        ASSERT_EQ(p.GetList().GetItemCount(), 2);
        EXPECT_EQ(Cell(p, 0, 0), "Online");
        EXPECT_EQ(Cell(p, 0, 4), "Hi");

        // Copy fills the fields; the check box follows the URL fields.
        Compose(p, "", "", "", "");
        Select(p, 0);
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_SM_COPY)));
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_COPY)));
        EXPECT_EQ(GetText(FindControl(p.m_hWnd, IDC_SM_URL_LINK)), "http://kiv.example/");
        EXPECT_EQ(GetText(FindControl(p.m_hWnd, IDC_SM_BODY)), "All well");
        // Row 1 is now the older message, which has no URL. Copying it has to clear the check box
        // and disable the link field that the first copy had filled.
        Select(p, 1);
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_COPY)));
        EXPECT_EQ(GetText(FindControl(p.m_hWnd, IDC_SM_SUBJECT)), "Down");
        EXPECT_NE(IsDlgButtonChecked(p.m_hWnd, IDC_SM_HAS_URL), BST_CHECKED);
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_SM_URL_LINK)));
        guidriver::CaptureScreenshot(p.GetParent()->m_hWnd,
                                     ("admin_server_messages_" + std::string(TestDbKindName(GetParam()))).c_str());
    });

    // The next run shows both again; Delete asks only for the stored one.
    Run([&](BCServerMessagesPage& p) {
        // Both rows come back from the history file, newest on top, in a dialog built from
        // scratch.
        ASSERT_EQ(p.GetList().GetItemCount(), 2);
        EXPECT_EQ(Cell(p, 0, 4), "Hi");
        TestApp().Reset();
        Select(p, 0);
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_DELETE)));
        // The online message has no row in the database, so it is removed without a question and
        // the stored rows stay untouched.
        EXPECT_TRUE(TestApp().boxes.empty());
        ASSERT_EQ(p.GetList().GetItemCount(), 1);
        EXPECT_GE(StoredRows(), 1);
        Select(p, 0);
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_SM_DELETE)));
        // The stored message does ask first, and the count is asserted before boxes[0] is read.
        ASSERT_EQ(TestApp().boxes.size(), 1u);
        EXPECT_EQ(TestApp().boxes[0].text, "Are you sure you want to delete the server message from the history?");
        EXPECT_EQ(TestApp().boxes[0].caption, "Delete Server Message?");
        EXPECT_EQ(p.GetList().GetItemCount(), 0);
        // The list row is gone at once, but the database row is deleted in the background, so this
        // check has to wait for it.
        EXPECT_TRUE(PumpUntil([&] { return StoredRows() == 0; }, 20000));
    });
    // A third run proves that the deletions were saved to the history file and not just applied to
    // the open list.
    Run([&](BCServerMessagesPage& p) { EXPECT_EQ(p.GetList().GetItemCount(), 0); });
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, ServerMessagesPage, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
