// The database page in the main dialog on SQLite and PostgreSQL: a typed
// connect string, the tables made (twice, and on a database the set-up
// tool made), the worker connected after, and the captions of the button.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminState.h"
#include "AdminTestApp.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "BCDatabaseClient.h"
#include "BCDatabasePage.h"
#include "GuiDriver.h"
#include "HubrinRig.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// Opens the real main dialog with no connect string stored, which is the state in which an
// administrator first meets the database page.
class DatabasePage : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_db);
        TestApp().Reset();
        ResetAdminState();
        // Only the port is written. The connect string stays missing on purpose: the first test
        // expects the dialog to open on this page and the button to say "None".
        m_key.Number("UDP Listen Port", 4000);
        // The library name is a global that a password test changes to one that doesn't exist, so
        // it is set again for each test.
        g_socketsLibraryName = "wsock32.dll";
    }
    void TearDown() override
    {
        ShutdownAdmin();
        ResetAdminState();
    }
    // Queues the steps, then blocks in DoModal while they run in the dialog's loop. The steps are
    // a function of their own, so a failed ASSERT in them returns just from there, and the dialog
    // is still ended below.
    void Run(std::function<void(BCAdminDialog&, BCDatabasePage&)> steps)
    {
        BCAdminDialog dialog;
        guidriver::RunLater([&] {
            auto* page = static_cast<BCDatabasePage*>(dialog.GetPage(BCAdminDialog::PAGE_ODBC));
            steps(dialog, *page);
            // The steps may have closed the dialog themselves; ending it is needed only while its
            // loop still runs.
            if (dialog.IsWindow() && dialog.IsModalLoopRunning())
                dialog.EndDialog(IDABORT);
        });
        dialog.DoModal();
    }
    // Reads the page's history list into one text with a line for each entry, so that tests can
    // search it.
    static std::string History(BCDatabasePage& page)
    {
        std::string all;
        HWND list = ::GetDlgItem(page.m_hWnd, IDC_ODBC_HISTORY);
        const int count = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[512] = {};
            ::SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
            // Relies on the two spaces that part the time from the message: "<time>  Tables
            // Created" becomes "Tables Created".
            const std::string text(line);
            all += text.substr(text.find("  ") + 2) + "\n"; // without the date and time
        }
        return all;
    }
    // Each search resumes one character after the last hit, so overlapping hits would count too:
    // "aa" is found twice in "aaa". The phrases searched for here can't overlap themselves.
    static int Occurrences(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    TestDatabase m_db{GetParam()};
    // Its constructor empties the settings before SetUp writes the port, and its destructor
    // empties them again after TearDown has shut the program down.
    ScopedServiceKey m_key;
};

} // namespace

// The name ends at the semicolon. A string without a DSN part gives "Unknown", while an empty or
// null one gives "None". The function is static, so no dialog or database is needed.
TEST(DatabasePageCaption, DataSourceNames)
{
    struct Case {
        const char* connect;
        const char* name;
    };
    const Case cases[] = {{"DSN=kiv;UID=admin", "kiv"},
                          {"DSN=other", "other"},
                          {"DRIVER=SQLite3;Database=x", "Unknown"},
                          {"", "None"},
                          {nullptr, "None"}};
    for (const Case& c : cases)
        EXPECT_STREQ(BCDatabasePage::DataSourceName(c.connect), c.name) << (c.connect ? c.connect : "null");
}

// Makes the tables twice in the same database. The first round has to create everything, the
// second has to find everything in place, and both must end with the worker connected.
TEST_P(DatabasePage, TablesMadeTwiceAndTheWorkerConnects)
{
    Run([&](BCAdminDialog& d, BCDatabasePage& page) {
        EXPECT_EQ(d.GetCurrent(), int(BCAdminDialog::PAGE_ODBC)); // no connect string yet
        EXPECT_EQ(guidriver::GetText(guidriver::FindControl(page.m_hWnd, IDC_ODBC_SELECT)),
                  "Create / Select ODBC System DSN (None)");
        EXPECT_FALSE(guidriver::IsEnabled(guidriver::FindControl(page.m_hWnd, IDC_ODBC_CREATE)));
        // Tried while no string is set, so a failed string that was kept by mistake would show up
        // as a non-null pointer.
        EXPECT_EQ(page.SelectDataSource("DRIVER={No Such Driver}"), 0);
        EXPECT_NE(History(page).find("Fail To Connect/Create"), std::string::npos);
        EXPECT_EQ(Admin().serverSettings.connectString, nullptr); // the old string stays

        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(page.SelectDataSource(m_db.ConnectString().c_str()), 1);
            EXPECT_STREQ(Admin().serverSettings.connectString, m_db.ConnectString().c_str());
            EXPECT_TRUE(guidriver::IsEnabled(guidriver::FindControl(page.m_hWnd, IDC_ODBC_CREATE)));
            page.CreateTables();
            guidriver::PumpPending();
            const std::string history = History(page);
            EXPECT_NE(history.find("Tables Created Succesfully"), std::string::npos) << history;
            EXPECT_NE(history.find("Creating kivservermsg_tb index on message_cat"), std::string::npos);
            EXPECT_NE(history.find("Connected To Database OK"), std::string::npos) << history;
            // The first round meets no existing table or index; the second reports 4 tables and 8
            // indexes. A schema with more of either needs new numbers here and in the next test.
            EXPECT_EQ(Occurrences(history, "Table Already Exists"), round ? 4 : 0) << history;
            EXPECT_EQ(Occurrences(history, "Index Already Exists"), round ? 8 : 0) << history;
            EXPECT_TRUE(DatabaseClient().Running());
            EXPECT_EQ(guidriver::GetText(guidriver::FindControl(page.m_hWnd, IDC_ODBC_STATE)), "Connected To Database");
            EXPECT_TRUE(guidriver::IsEnabled(guidriver::FindControl(d.m_hWnd, IDC_ADMIN_TABS)));
            // One picture per database is enough, and the kind in its name keeps the SQLite and
            // PostgreSQL runs from overwriting each other.
            if (round == 0)
                EXPECT_TRUE(guidriver::CaptureScreenshot(
                                d.m_hWnd, (std::string("admin_odbc_created_") + TestDbKindName(GetParam())).c_str())
                                .ok);
        }
        // The check asks the worker for every UIN.
        page.CheckDatabase();
        // Waits at most 100 times 50 ms, about five seconds, and less when messages keep arriving.
        // Pumping is part of the wait because the worker's answers come in as messages. The loop
        // stops at "Done" with either outcome; the check after it asks for "Done Ok".
        for (int i = 0; i < 100 && History(page).find("Check Database Done") == std::string::npos; ++i)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), guidriver::PumpPending();
        EXPECT_NE(History(page).find("Check Database Done Ok"), std::string::npos) << History(page);
    });
    // What the page made is the one schema.
    OdbcConnection sql;
    // Looks at the result through a connection of its own after the dialog has closed, so it
    // doesn't rely on what the page reported.
    ASSERT_TRUE(sql.Connect(m_db.ConnectString().c_str()));
    for (const KivTable& table : g_kivTables)
        EXPECT_TRUE(KivTableExists(sql, table.name)) << table.name;
    for (const KivIndex& index : g_kivIndexes)
        EXPECT_TRUE(KivIndexExists(sql, index.table, index.name)) << index.name;
}

// Here CreateKivSchema makes the tables in place of the page. The page has to recognise all of
// them by name and still connect the worker.
TEST_P(DatabasePage, OnTheSetUpToolsDatabaseEverythingStands)
{
    {
        // The connection lives in its own block, so it is gone before the page opens the same
        // database.
        OdbcConnection sql;
        ASSERT_TRUE(sql.Connect(m_db.ConnectString().c_str()));
        ASSERT_EQ(CreateKivSchema(sql, [](const std::string&) {}), 1);
        std::string problem;
        ASSERT_EQ(AddKivUser(sql, 2001, "secret1", &problem), KIV_USER_ADDED) << problem;
    }
    Run([&](BCAdminDialog&, BCDatabasePage& page) {
        ASSERT_EQ(page.SelectDataSource(m_db.ConnectString().c_str()), 1);
        page.CreateTables();
        const std::string history = History(page);
        EXPECT_EQ(Occurrences(history, "Table Already Exists"), 4) << history;
        EXPECT_EQ(Occurrences(history, "Index Already Exists"), 8) << history;
        EXPECT_NE(history.find("Connected To Database OK"), std::string::npos) << history;
    });
}

// The server signs in a user whom Kestrim added to the tables Kestrim made.
TEST_P(DatabasePage, HubrinRunsOnKestrimsTables)
{
    // The rig brings its own database, and the page is pointed at that one, so m_db plays no part
    // in the steps.
    HubrinRig hubrin(GetParam());
    KIV_REQUIRE_DATABASE(hubrin.Database());
    std::string problem;
    ASSERT_TRUE(hubrin.PrepareKey(&problem)) << problem;
    const std::string connect = hubrin.Database().ConnectString();
    Run([&](BCAdminDialog&, BCDatabasePage& page) {
        ASSERT_EQ(page.SelectDataSource(connect.c_str()), 1);
        page.CreateTables();
        guidriver::PumpPending();
        EXPECT_NE(History(page).find("Tables Created Succesfully"), std::string::npos) << History(page);
        ASSERT_TRUE(DatabaseClient().Running());
        auto* user = new BCUserRecord(3001);
        BCUserRecord::SetText(&user->nickname, "kes");
        BCUserRecord::SetText(&user->password, "secret1");
        // A number other than 0 means just that the request was taken; the worker inserts the row
        // later.
        ASSERT_NE(RequestInsertUser(user, nullptr), 0u);
        OdbcConnection sql;
        ASSERT_TRUE(sql.Connect(connect.c_str()));
        // Pumps messages while it waits. The count is read over a second connection, so a 1 shows
        // that the worker's insert has been committed.
        EXPECT_TRUE(guidriver::PumpUntil(
            [&] { return QueryNumber(sql, "select count(*) from kivusers_tb where uin=3001") == 1; }, 20000));
    });
    ASSERT_TRUE(hubrin.Start());
    // User 3002 was never added. Its refusal shows that the sign-in of 3001 really depends on the
    // row Kestrim wrote.
    EXPECT_NE(hubrin.SignIn(3001), nullptr);
    EXPECT_EQ(hubrin.SignIn(3002), nullptr);
}

// Runs the TEST_P cases once for each kind of database; the caption test is a plain TEST and runs
// once.
INSTANTIATE_TEST_SUITE_P(BothDatabases, DatabasePage, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
