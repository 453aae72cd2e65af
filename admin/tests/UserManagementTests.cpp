// The User Management page in the running main dialog on SQLite and
// PostgreSQL: every user listed, sorted and deleted; a search by criteria
// typed into the criteria dialog, with its rows growing and refusing; and
// the user sheet opened as New, Copy and Properties ask, from the buttons
// and from the right-click menu.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminTestApp.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "BCDatabaseClient.h"
#include "BCSearchCriteriaDialog.h"
#include "BCUsedUinList.h"
#include "BCUserManagementPage.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <gtest/gtest.h>
#include <functional>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::PumpUntil;

namespace {

// Drives the real main dialog from inside its own message loop: a test adds users to a fresh
// database, opens the dialog through Run, and clicks, types and sends notifications as a user
// would. Searches and deletions are answered later, so the steps pump messages until a reply or a
// row count shows the end. Dialogs that block are handled by a callback set up before the click
// that opens them. The message boxes and their queued answers, the admin state and the registry
// key are shared between tests and are reset in the fixture.
struct User {
    long uin;
    const char* nickname; // null: NULL in the table
    const char* email;
};

class UserManagement : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        // A fatal failure in any of these steps keeps the test body from running. The connect
        // string is stored last, when the tables it leads to exist.
        KIV_REQUIRE_DATABASE(m_db);
        TestApp().Reset();
        ResetAdminState();
        ASSERT_TRUE(m_sql.Connect(m_db.ConnectString().c_str()));
        ASSERT_EQ(CreateKivSchema(m_sql, [](const std::string&) {}), 1);
        m_key.Text("Connect String", m_db.ConnectString().c_str());
    }
    void TearDown() override
    {
        // The program under test is shut down before its state is reset and before the fixture's
        // own connection goes.
        ShutdownAdmin();
        ResetAdminState();
        m_sql.Disconnect();
    }
    // Each user is created first and given its texts by an update, as AddKivUser takes only the
    // number and the password here. A failed assertion leaves this method only, not the test that
    // called it.
    void AddUsers(std::initializer_list<User> users)
    {
        for (const User& u : users) {
            std::string problem;
            ASSERT_EQ(AddKivUser(m_sql, u.uin, "secret1", &problem), KIV_USER_ADDED) << problem;
            // Makes an SQL literal: a null pointer becomes NULL without quotes, and a quote inside
            // is doubled, so Rock'n Roll becomes 'Rock''n Roll'.
            auto quoted = [](const char* t) {
                if (!t)
                    return std::string("NULL");
                std::string q = "'";
                for (const char* c = t; *c; ++c)
                    q += *c == '\'' ? std::string("''") : std::string(1, *c);
                return q + "'";
            };
            ASSERT_EQ(ExecuteDirect(m_sql, "update kivusers_tb set nickname=" + quoted(u.nickname)
                                               + ",email=" + quoted(u.email) + " where uin=" + std::to_string(u.uin)),
                      1);
        }
    }
    // DoModal does not return until the dialog ends, so the steps are queued before it and run
    // inside its loop. The references they capture stay valid for that time.
    void Run(std::function<void(BCAdminDialog&, BCUserManagementPage&)> steps)
    {
        BCAdminDialog dialog;
        guidriver::RunLater([&] {
            dialog.SelectPage(BCAdminDialog::PAGE_USERS);
            PumpPending();
            steps(dialog, *static_cast<BCUserManagementPage*>(dialog.GetPage(BCAdminDialog::PAGE_USERS)));
            // Reached after a failed assertion in the steps as well, since that returns from the
            // steps alone; without it the dialog would stay open and the test would hang. The
            // conditions cover steps that have already closed it.
            if (dialog.IsWindow() && dialog.IsModalLoopRunning())
                dialog.EndDialog(IDABORT);
        });
        dialog.DoModal();
    }
    // Start Search, then the rows once the search has ended.
    static void Search(BCUserManagementPage& p)
    {
        // A running search has a sequence number, and 0 means that none is awaited. The number
        // must change at the click, or the wait for 0 below would succeed at once without any
        // search.
        const uint32_t before = Admin().replySequence;
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_START)));
        ASSERT_NE(Admin().replySequence, before);
        ASSERT_TRUE(PumpUntil([] { return Admin().replySequence == 0; }, 20000));
        // Handles what is still queued, so that the rows and the count are on screen when the
        // caller looks.
        PumpPending();
    }
    static std::string Column(BCUserManagementPage& p, int column)
    {
        std::string all;
        for (int row = 0; row < p.GetList().GetItemCount(); ++row)
            all +=
                (row ? "," : "")
                + std::string(p.GetList().GetCellText(reinterpret_cast<void*>(p.GetList().GetItemData(row)), column));
        return all;
    }
    // Sends the page the notification that a click on a column header causes. There is no row in
    // such a click, hence the -1.
    static void SortBy(BCUserManagementPage& p, int column)
    {
        NMLISTVIEW click = {};
        click.hdr.hwndFrom = p.GetList().m_hWnd;
        click.hdr.idFrom = IDC_USERS_LIST;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = column;
        p.SendMessage(WM_NOTIFY, IDC_USERS_LIST, LPARAM(&click));
    }
    static void Select(BCUserManagementPage& p, int row)
    {
        // The second pair is the mask of the bits to change, so selection and focus are set and
        // other state is kept.
        p.GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PumpPending();
    }

    // Declared first and so destroyed last, after the connection that uses it.
    TestDatabase m_db{GetParam()};
    OdbcConnection m_sql;
    ScopedServiceKey m_key;
};

// Picks a combo box entry of a criteria row as a click would.
void Choose(HWND row, int comboId, int entry)
{
    HWND combo = GetDlgItem(row, comboId);
    // Setting the selection by message raises no notification, so CBN_SELCHANGE is sent by hand;
    // without it the row would not adapt its other controls.
    SendMessageA(combo, CB_SETCURSEL, WPARAM(entry), 0);
    SendMessageA(row, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), LPARAM(combo));
}

// The rows of the criteria dialog, top to bottom.
std::vector<HWND> Rows(HWND dialog)
{
    // A child counts as a row if it holds the field combo box, which passes over the dialog's
    // buttons. The result is a snapshot: after More, Less or Clear All it has to be fetched again.
    std::vector<HWND> rows;
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetDlgItem(w, IDC_ROW_FIELD))
            rows.push_back(w);
    return rows;
}

// A control anywhere under the window (the sheet's fields lie on its pages).
HWND FindDeep(HWND parent, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    // Visits nested children as well, where GetDlgItem would see the direct ones only. The
    // callback captures nothing, so the id and the result travel through the LPARAM. FALSE ends
    // the walk at the first match, and null is returned if there is none.
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (GetDlgCtrlID(w) != s->id)
                return TRUE;
            s->found = w;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

int Top(HWND w)
{
    // Screen coordinates, so values are comparable across parents as long as the dialog is not
    // moved in between.
    RECT r;
    GetWindowRect(w, &r);
    return r.top;
}

} // namespace

TEST(UserList, NullTextsShowNaAndSortLast)
{
    BCAdminUserList list;
    BCUserRecord a(1001), b(1002), same(1001);
    BCUserRecord::SetText(&b.nickname, "Bob");
    EXPECT_EQ(std::string(list.GetCellText(&a, 1)), "N\\A");
    EXPECT_EQ(std::string(list.GetCellText(&b, 1)), "Bob");
    EXPECT_EQ(std::string(list.GetCellText(&a, 0)), "1001");
    // Checked both ways round, because a comparison that disagrees with itself would upset the
    // sort. A null nickname comes after "Bob".
    EXPECT_GT(BCAdminUserList::CompareUsers(&a, &b, 1), 0);
    EXPECT_LT(BCAdminUserList::CompareUsers(&b, &a, 1), 0);
    // Both texts are null here, which makes them equal.
    EXPECT_EQ(BCAdminUserList::CompareUsers(&a, &a, 2), 0);
    // The UIN column never calls two rows equal.
    EXPECT_NE(BCAdminUserList::CompareUsers(&a, &same, 0), 0);
    EXPECT_LT(BCAdminUserList::CompareUsers(&a, &b, 0), 0);
}

TEST_P(UserManagement, AllUsersAreListedSortedAndDeleted)
{
    // Added out of order, with one missing nickname and one missing email, so that sorting and the
    // handling of NULL both show.
    AddUsers({{1003, "carol", "c@kiv.example"}, {1001, nullptr, "a@kiv.example"}, {1002, "Bob", nullptr}});
    Run([&](BCAdminDialog&, BCUserManagementPage& p) {
        // All Users is the initial choice, and there are no criteria to edit for it.
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_USERS_EDIT_CRITERIA)));
        Search(p);
        ASSERT_EQ(p.GetList().GetItemCount(), 3);
        EXPECT_EQ(GetText(FindControl(p.m_hWnd, IDC_USERS_GROUP)), "3 Users Found");
        SortBy(p, 0);
        EXPECT_EQ(Column(p, 0), "1001,1002,1003");
        // A second click on the same column keeps the ascending order and does not turn it round.
        SortBy(p, 0);
        EXPECT_EQ(Column(p, 0), "1001,1002,1003");
        // The worker reads NULL as empty.
        EXPECT_EQ(Column(p, 4), "a@kiv.example,,c@kiv.example");
        // Byte order, case-sensitive.
        SortBy(p, 1);
        // The empty nickname of 1001 comes first. "B" is 0x42 and "c" is 0x63, so Bob precedes
        // carol by byte value.
        EXPECT_EQ(Column(p, 1), ",Bob,carol");
        guidriver::CaptureScreenshot(p.GetParent()->m_hWnd,
                                     ("admin_users_page_" + std::string(TestDbKindName(GetParam()))).c_str());

        // A second search replaces the rows and counts again.
        Search(p);
        EXPECT_EQ(p.GetList().GetItemCount(), 3);
        EXPECT_EQ(p.FoundCount(), 3);

        // Delete asks, the worker deletes, the row and the used UIN go.
        SortBy(p, 0);
        // The search has replaced the rows and nothing is selected, so there is no user to delete.
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_USERS_DELETE)));
        // Sorted by UIN, row 1 is 1002.
        Select(p, 1);
        for (int id : {IDC_USERS_PROPERTIES, IDC_USERS_COPY, IDC_USERS_DELETE})
            EXPECT_TRUE(guidriver::IsEnabled(FindControl(p.m_hWnd, id))) << id;
        // The list of used UINs fills in the background. Deleting before 1002 is in it would make
        // the later check that it has gone prove nothing.
        ASSERT_TRUE(PumpUntil([] { return UsedUins().Contains(1002); }, 20000)); // listed at the connect
        // A single answer is queued: the first click meets No and keeps three rows, the second is
        // not refused and the user goes.
        TestApp().answers = {IDNO};
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_DELETE)));
        PumpPending();
        EXPECT_EQ(p.GetList().GetItemCount(), 3);
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_DELETE)));
        ASSERT_TRUE(PumpUntil([&] { return p.GetList().GetItemCount() == 2; }, 20000));
        // Both clicks must have asked, including the one that was answered with No.
        ASSERT_EQ(TestApp().boxes.size(), 2u);
        EXPECT_EQ(TestApp().boxes[1].text,
                  "Are you sure you want to delete that user? You will not be able to restore that user entry.");
        EXPECT_EQ(TestApp().boxes[1].caption, "Delete User?");
        EXPECT_EQ(Column(p, 0), "1001,1003");
        EXPECT_FALSE(UsedUins().Contains(1002));
        // 1001 and 1003 are still used, so the number just released is the lowest one free.
        EXPECT_EQ(FindNextFreeUin(), 1002u);
    });
    // Asked over the test's own connection once the dialog has closed, so it shows the table and
    // not what the page believes.
    EXPECT_EQ(QueryNumber(m_sql, "select count(*) from kivusers_tb where uin=1002"), 0);
}

TEST_P(UserManagement, CriteriaTypedIntoTheDialogSearch)
{
    // The names hold apostrophes, so the search text has to pass through the quoting of the SQL
    // statement.
    AddUsers({{1001, "Rock'n Roll", "x"}, {1002, "jazz", nullptr}, {1003, "rock'n roller", "y@kiv.example"}});
    Run([&](BCAdminDialog&, BCUserManagementPage& p) {
        // Cancel switches back to All Users and keeps no typed value.
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_BY_CRITERIA)));
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(p.m_hWnd, IDC_USERS_EDIT_CRITERIA)));
        // Set up before the click, because the click opens a modal dialog and comes back only
        // after it has closed.
        WhenDialogShows(IDC_CRIT_MORE, [](HWND d) {
            SetWindowTextA(GetDlgItem(Rows(d)[0], IDC_ROW_VALUE), "1001");
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_EDIT_CRITERIA)));
        PumpPending();
        EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, IDC_USERS_ALL), BST_CHECKED);
        EXPECT_NE(IsDlgButtonChecked(p.m_hWnd, IDC_USERS_BY_CRITERIA), BST_CHECKED);
        EXPECT_FALSE(p.Criteria()[0].hasText);

        // The rows: More to ten, Less, Clear All; each row lies h + 3 below
        // the one before it and the buttons move with the last.
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_BY_CRITERIA)));
        std::string refused;
        WhenDialogShows(IDC_CRIT_MORE, [&](HWND d) {
            HWND more = GetDlgItem(d, IDC_CRIT_MORE), less = GetDlgItem(d, IDC_CRIT_LESS);
            EXPECT_FALSE(IsWindowEnabled(less));
            // Taken while there is one row, as the base for how far the buttons move and for their
            // return after Clear All.
            const int okTop = Top(GetDlgItem(d, IDOK));
            // One row is there from the start, so nine clicks reach the limit of ten, where More
            // goes grey.
            for (int i = 0; i < 9; ++i)
                Click(more);
            PumpPending();
            std::vector<HWND> rows = Rows(d);
            ASSERT_EQ(rows.size(), 10u);
            EXPECT_FALSE(IsWindowEnabled(more));
            // The distance of the first two rows is measured, then required for all: the tenth row
            // and the OK button must both have moved by 9 steps.
            const int step = Top(rows[1]) - Top(rows[0]);
            RECT r;
            GetWindowRect(rows[0], &r);
            EXPECT_EQ(step, r.bottom - r.top + 3);
            EXPECT_EQ(Top(rows[9]) - Top(rows[0]), 9 * step);
            EXPECT_EQ(Top(GetDlgItem(d, IDOK)) - okTop, 9 * step);
            // The first row has nothing before it to be joined to, so it shows a label where later
            // rows show the joiner.
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(rows[0], IDC_ROW_LABEL)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(rows[0], IDC_ROW_JOINER)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(rows[1], IDC_ROW_JOINER)));
            Click(less);
            PumpPending();
            EXPECT_EQ(Rows(d).size(), 9u);
            EXPECT_TRUE(IsWindowEnabled(more));
            Click(GetDlgItem(d, IDC_CRIT_CLEAR));
            PumpPending();
            rows = Rows(d);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_FALSE(IsWindowEnabled(less));
            EXPECT_EQ(Top(GetDlgItem(d, IDOK)), okTop);

            // A country field shows its list, a text field six operators.
            Choose(rows[0], IDC_ROW_FIELD, 8);
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(rows[0], IDC_ROW_CHOICE)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(rows[0], IDC_ROW_VALUE)));
            EXPECT_EQ(SendDlgItemMessageA(rows[0], IDC_ROW_OPERATOR, CB_GETCOUNT, 0, 0), 1);
            Choose(rows[0], IDC_ROW_FIELD, 5); // Age
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(rows[0], IDC_ROW_VALUE)));

            // Values refused keep the dialog open, in the order of the rows.
            for (const char* age : {"", "0", "1000"}) {
                SetWindowTextA(GetDlgItem(rows[0], IDC_ROW_VALUE), age);
                SendMessageA(d, WM_COMMAND, IDOK, 0);
                EXPECT_TRUE(IsWindow(d)) << age;
            }
            // Nick Name Contains "rock'n", or Email Isn't x.
            Choose(rows[0], IDC_ROW_FIELD, 1);
            EXPECT_EQ(SendDlgItemMessageA(rows[0], IDC_ROW_OPERATOR, CB_GETCOUNT, 0, 0), 6);
            SetWindowTextA(GetDlgItem(rows[0], IDC_ROW_VALUE), "rock'n");
            Click(more);
            PumpPending();
            // More has added a window, so the handles are collected again before row 1 is used.
            rows = Rows(d);
            Choose(rows[1], IDC_ROW_JOINER, 1); // And
            Choose(rows[1], IDC_ROW_FIELD, 4);
            Choose(rows[1], IDC_ROW_OPERATOR, 3);
            SetWindowTextA(GetDlgItem(rows[1], IDC_ROW_VALUE), "x");
            SendMessageA(d, WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_EDIT_CRITERIA)));
        PumpPending();
        // Fatal, because the next lines index the first three boxes.
        ASSERT_GE(TestApp().boxes.size(), 3u);
        EXPECT_EQ(TestApp().boxes[0].text, "The Search field is empty. Please enter requested search details.");
        EXPECT_EQ(TestApp().boxes[0].caption, "Invalid Search");
        EXPECT_EQ(TestApp().boxes[1].text, "The field Age is out of range (1-999)");
        EXPECT_EQ(TestApp().boxes[2].text, "The field Age is out of range (1-999)");
        // The page receives the criteria with OK, as the indexes chosen in the combo boxes: joiner
        // 1 and operator 3 are the entries picked above.
        ASSERT_EQ(p.Criteria().size(), 2u);
        EXPECT_EQ(p.Criteria()[0].text, "rock'n");
        EXPECT_EQ(p.Criteria()[1].joiner, 1);
        EXPECT_EQ(p.Criteria()[1].op, 3);
        // OK leaves the choice on the criteria, where Cancel put it back to All Users.
        EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, IDC_USERS_BY_CRITERIA), BST_CHECKED);

        Search(p);
        // 1001's email is x; 1002 has no "rock'n"; 1003 matches both.
        EXPECT_EQ(Column(p, 0), "1003");
        EXPECT_EQ(GetText(FindControl(p.m_hWnd, IDC_USERS_GROUP)), "1 Users Found");
    });
}

TEST_P(UserManagement, TheSheetOpensAsEachButtonAsks)
{
    AddUsers({{1005, "eve", "e@kiv.example"}});
    Run([&](BCAdminDialog&, BCUserManagementPage& p) {
        Search(p);
        ASSERT_EQ(p.GetList().GetItemCount(), 1);
        // Copy takes the next free UIN from this list, so the list must know 1005 before the
        // number offered can be relied on.
        ASSERT_TRUE(PumpUntil([] { return UsedUins().Contains(1005); }, 20000));
        // The sheet's fields once its fetch of the user has come back.
        auto fetched = [](HWND sheet, const char* nickname) {
            return PumpUntil([&] { return GetText(FindDeep(sheet, IDC_MAIN_NICKNAME)) == nickname; }, 20000);
        };
        // Starting texts that no sheet would show. An untouched one means the callback never ran,
        // which an empty string could not tell from the blank nickname of a new user.
        std::string newNickname = "<no sheet>", copyUin = "<no sheet>";
        WhenDialogShows(IDC_SHEET_MUST_CHANGE, [&](HWND sheet) {
            newNickname = GetText(FindDeep(sheet, IDC_MAIN_NICKNAME));
            SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        });
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_NEW)));
        PumpPending();
        EXPECT_EQ(newNickname, "");

        // Copy: every field of the stored user but the UIN, which is the next free one.
        Select(p, 0);
        WhenDialogShows(IDC_SHEET_MUST_CHANGE, [&](HWND sheet) {
            // The sheet opens before its data has arrived, so the UIN is read only after the
            // nickname is there.
            EXPECT_TRUE(fetched(sheet, "eve"));
            copyUin = GetText(FindDeep(sheet, IDC_MAIN_UIN));
            SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        });
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_USERS_COPY)));
        PumpPending();
        // With 1005 as the only user, numbering offers 1001.
        EXPECT_EQ(copyUin, "1001");
        // The copy was cancelled, so the list still has its one row.
        EXPECT_EQ(Column(p, 1), "eve");

        // Properties (a double-click): the sheet on the stored user; cancelled, the row stays.
        std::string shown = "<no sheet>";
        WhenDialogShows(IDC_SHEET_MUST_CHANGE, [&](HWND sheet) {
            EXPECT_TRUE(fetched(sheet, "eve"));
            shown = GetText(FindDeep(sheet, IDC_MAIN_UIN));
            SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        });
        // The double-click is sent as the list's notification, with the row in iItem.
        NMITEMACTIVATE activate = {};
        activate.hdr.hwndFrom = p.GetList().m_hWnd;
        activate.hdr.idFrom = IDC_USERS_LIST;
        activate.hdr.code = NM_DBLCLK;
        activate.iItem = 0;
        p.SendMessage(WM_NOTIFY, IDC_USERS_LIST, LPARAM(&activate));
        PumpPending();
        EXPECT_EQ(shown, "1005");
        EXPECT_EQ(Column(p, 1), "eve");

        // What a sheet saved with OK hands back takes the row's place.
        auto* saved = new BCUserRecord(1005);
        BCUserRecord::SetText(&saved->nickname, "eve2");
        p.GetList().ReplaceRecord(saved);
        EXPECT_EQ(Column(p, 1), "eve2");
        EXPECT_EQ(p.GetList().GetItemCount(), 1);
        p.GetList().ReplaceRecord(new BCUserRecord(4242)); // no row: deleted, not shown
        EXPECT_EQ(p.GetList().GetItemCount(), 1);
    });
}

// Picks the n-th entry of the first pop-up menu it sees with the keyboard,
// as a user would: a timer, since the menu's own loop runs it.
int g_menuEntry = 0;
// Lets the test tell a menu that never opened from an entry that did nothing.
bool g_menuSeen = false;
void CALLBACK ChooseMenuEntry(HWND, UINT, UINT_PTR id, DWORD)
{
    // "#32768" is the window class of menus. Until one is up, the callback returns and the timer
    // tries again; once found, the timer is stopped before any key is sent, so the keys go out
    // once.
    HWND popup = guidriver::FindTopWindow("#32768", nullptr);
    if (!popup)
        return;
    g_menuSeen = true;
    ::KillTimer(nullptr, id);
    // No entry is marked when the menu opens, so entry 0 takes one Down and entry 2 takes three.
    for (int i = 0; i <= g_menuEntry; ++i)
        guidriver::PressKey(popup, VK_DOWN);
    guidriver::PressKey(popup, VK_RETURN);
}

TEST_P(UserManagement, TheRightClickMenuActsAsTheButtons)
{
    AddUsers({{1005, "eve", "e@kiv.example"}});
    Run([&](BCAdminDialog&, BCUserManagementPage& p) {
        Search(p);
        ASSERT_EQ(p.GetList().GetItemCount(), 1);
        Select(p, 0);
        // Right click on the row, then the entry; what the entry did once the menu is gone.
        auto rightClick = [&](int entry, const std::function<void()>& then) {
            g_menuEntry = entry;
            g_menuSeen = false;
            ::SetTimer(nullptr, 0, 10, ChooseMenuEntry);
            NMITEMACTIVATE click = {};
            click.hdr.hwndFrom = p.GetList().m_hWnd;
            click.hdr.idFrom = IDC_USERS_LIST;
            click.hdr.code = NM_RCLICK;
            click.iItem = 0;
            p.SendMessage(WM_NOTIFY, IDC_USERS_LIST, LPARAM(&click));
            EXPECT_TRUE(g_menuSeen) << "entry " << entry;
            // Runs before the pumping, so that a callback for the sheet is in place when the
            // chosen command is carried out.
            then();
            PumpPending();
        };
        std::string shown = "<no sheet>";
        rightClick(0, [&] {
            WhenDialogShows(IDC_SHEET_MUST_CHANGE, [&](HWND sheet) {
                shown = GetText(FindDeep(sheet, IDC_MAIN_UIN));
                SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
            });
        });
        EXPECT_EQ(shown, "1005") << "Properties";
        shown = "<no sheet>";
        rightClick(1, [&] {
            WhenDialogShows(IDC_SHEET_MUST_CHANGE, [&](HWND sheet) {
                shown = GetText(FindDeep(sheet, IDC_MAIN_UIN));
                SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
            });
        });
        // The list of used UINs is not awaited in this test, so the check asks only for another
        // number than 1005 and not for a certain one.
        EXPECT_NE(shown, "1005") << "Copy gives the sheet another UIN";
        EXPECT_NE(shown, "<no sheet>");
        TestApp().answers = {IDNO};
        // Counted first, so that the one box that follows can be put down to the Delete entry.
        const size_t boxes = TestApp().boxes.size();
        rightClick(2, [] {});
        ASSERT_EQ(TestApp().boxes.size(), boxes + 1);
        EXPECT_EQ(TestApp().boxes.back().caption, "Delete User?");
        EXPECT_EQ(p.GetList().GetItemCount(), 1) << "No keeps the user";
    });
}

// Runs each test of the fixture once on SQLite and once on PostgreSQL, with GetParam choosing the
// database the fixture creates.
INSTANTIATE_TEST_SUITE_P(BothDatabases, UserManagement, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
