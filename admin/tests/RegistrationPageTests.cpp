// The User Registration page inside the running main dialog: requests
// merged at start and while it runs, their cells and Date order, the
// request view, deleting, and the refuse setting that Apply writes.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminTestApp.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "BCRegistrationPage.h"
#include "BCRegistrationWatcher.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"
#include "ZCFileStream.h"
#include <gtest/gtest.h>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::PumpUntil;
using guidriver::RunLater;

namespace {

// Drives the registration page inside a live BCAdminDialog, with real files and registry values
// underneath. SetUp points the two file settings at a private folder, so it has to run before Run
// builds the dialog. A test queues entries with AppendRequest, then hands Run a lambda that works
// the controls and checks the list, the caption and the boxes that TestApp recorded. Checks on
// what outlives the dialog, such as the files and the service key, come after Run has returned.
constexpr uint32_t kDay = 86400;
// This is 19681 whole days of 86400 seconds after 1970-01-01, so adding a few hours stays on the
// Monday in UTC and adding kDay lands on the Tuesday.
constexpr uint32_t kMonday = 1700438400; // a Monday, 00:00 UTC

// Appends an entry as the server writes it: the request's fields and its date.
void AppendRequest(const std::string& file, const char* nickname, const char* email, const char* reason, uint32_t time)
{
    BCUserRecord r;
    BCUserRecord::SetText(&r.nickname, nickname);
    BCUserRecord::SetText(&r.email, email);
    BCUserRecord::SetText(&r.reason, reason);
    r.request_date.SetTime(time);
    ZCFileStream stream;
    // Opening for append keeps the entries already queued, so two calls leave two requests in call
    // order. ZC_MODE_WRIT below gives Serialize its direction and is separate from how the file
    // was opened.
    stream.Open(file.c_str(), ZC_MODE_APPN);
    r.Serialize(stream, ZC_MODE_WRIT);
    // The handle is given up before the function returns, because a running page may pick the file
    // up and remove it at any moment after that.
    stream.Close();
}

class RegistrationPage : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // The process id keeps two test programs running at the same time out of each other's
        // files.
        m_folder = std::string(temp) + "kiv-regpage-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_file = m_folder + "\\NewRegisterReq.dat";
        m_store = m_folder + "\\RegisterReq";
        const std::string files = std::string(GetServiceKeyPath()) + "Files";
        // The size passed for a REG_SZ value has to count the closing null, hence the + 1 here and
        // for the store path.
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, files.c_str(), "RegisterNewFile", REG_SZ, m_file.c_str(),
                        DWORD(m_file.size() + 1));
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, files.c_str(), "RegisterFile", REG_SZ, m_store.c_str(),
                        DWORD(m_store.size() + 1));
    }
    void TearDown() override
    {
        // Shutting down comes first because Windows won't delete a file that is still held open
        // without delete sharing. The folder goes last, since RemoveDirectoryA fails on one that
        // isn't empty.
        ShutdownAdmin();
        ResetAdminState();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(GetServiceKeyPath()) + "Files").c_str());
        DeleteFileA(m_file.c_str());
        DeleteRecordFilePair(m_store.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }
    void Run(std::function<void(BCAdminDialog&, BCRegistrationPage&)> steps)
    {
        BCAdminDialog dialog;
        // The steps are queued before DoModal and run from its message loop. Capturing by
        // reference works because this frame stays alive until DoModal returns.
        RunLater([&] {
            dialog.SelectPage(BCAdminDialog::PAGE_REGISTRATION);
            PumpPending();
            steps(dialog, *static_cast<BCRegistrationPage*>(dialog.GetPage(BCAdminDialog::PAGE_REGISTRATION)));
            // A failed ASSERT in the steps returns from their lambda alone, so control still gets
            // here and the dialog closes instead of holding the test in DoModal. The two checks
            // cover steps that have already ended the dialog themselves.
            if (dialog.IsWindow() && dialog.IsModalLoopRunning())
                dialog.EndDialog(IDABORT);
        });
        dialog.DoModal();
    }
    static std::string Cell(BCRegistrationPage& p, int row, int column)
    {
        // The item data is the pointer GetCellText takes for a row, so the text belongs to
        // whichever record the current sort has put there.
        return std::string(p.GetList().GetCellText(reinterpret_cast<void*>(p.GetList().GetItemData(row)), column));
    }
    static std::string Caption(BCRegistrationPage& p) { return GetText(FindControl(p.m_hWnd, IDC_REG_GROUP)); }
    static void Select(BCRegistrationPage& p, int row)
    {
        // The same bits serve as state and mask, so both are switched on and other item states
        // stay as they were. Pumping afterwards lets the buttons catch up before the test looks at
        // them.
        p.GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PumpPending();
    }

    ScopedServiceKey m_key;
    std::string m_folder, m_file, m_store;
};

} // namespace

TEST_F(RegistrationPage, RequestsShowMergeWhileRunningAndSortByDay)
{
    // zed is dated Tuesday 01:00 UTC and amy Monday 02:00, yet zed is expected in row 0 at first:
    // the rows start in file order and not by date.
    AppendRequest(m_file, "zed", "zed@kiv.example", "Second day\r\nmore lines", kMonday + kDay + 3600);
    AppendRequest(m_file, "amy", nullptr, "First day", kMonday + 7200);
    Run([&](BCAdminDialog&, BCRegistrationPage& p) {
        ASSERT_EQ(p.GetList().GetItemCount(), 2);
        EXPECT_EQ(Caption(p), "Incoming Registartion Requests - 2 Request(s) Waiting");
        EXPECT_EQ(Cell(p, 0, 0), "zed");
        // The cell stops at the first line break of the reason, and the null email of amy shows as
        // N\A in the check below.
        EXPECT_EQ(Cell(p, 0, 3), "Second day");
        EXPECT_EQ(Cell(p, 1, 1), "N\\A");
        // The button states follow the selection.
        EXPECT_FALSE(IsWindowEnabled(FindControl(p.m_hWnd, IDC_REG_READ)));
        Select(p, 0);
        for (int id : {IDC_REG_ADD, IDC_REG_READ, IDC_REG_DELETE, IDC_REG_MAIL})
            EXPECT_TRUE(IsWindowEnabled(FindControl(p.m_hWnd, id))) << id;

        // The server writes while the program runs: the watcher wakes the page.
        AppendRequest(m_file, "bob", "bob@kiv.example", "Later", kMonday + 5 * 3600);
        // The wait pumps messages for up to ten seconds, because the new entry is noticed in the
        // background and not by a call from the test.
        ASSERT_TRUE(PumpUntil([&] { return p.GetList().GetItemCount() == 3; }, 10000));
        EXPECT_EQ(Cell(p, 2, 0), "bob");
        EXPECT_EQ(Caption(p), "Incoming Registartion Requests - 3 Request(s) Waiting");

        // By Date: the Monday requests first, in no order between them.
        NMLISTVIEW click = {};
        // A header click is imitated by building the notification the list would send to its
        // parent. iItem is -1 as in a real column click, and iSubItem 2 selects the Date column.
        click.hdr.hwndFrom = p.GetList().m_hWnd;
        click.hdr.idFrom = IDC_REG_LIST;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = 2;
        p.SendMessage(WM_NOTIFY, IDC_REG_LIST, LPARAM(&click));
        // amy at 02:00 and bob at 05:00 fall on the same day, so only zed, the one Tuesday
        // request, has a position that can be checked.
        EXPECT_EQ(Cell(p, 2, 0), "zed");
        guidriver::CaptureScreenshot(p.GetParent()->m_hWnd, "admin_registration_page");
    });
    // Merging takes the hand-over file away, so after the run it must no longer exist.
    EXPECT_EQ(GetFileAttributesA(m_file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RegistrationPage, ReadShowsTheWholeReasonAndDeleteEmptiesTheList)
{
    AppendRequest(m_file, "amy", "", "Line one\r\nLine two", kMonday);
    Run([&](BCAdminDialog&, BCRegistrationPage& p) {
        ASSERT_EQ(p.GetList().GetItemCount(), 1);
        Select(p, 0);
        std::string nickname, email, reason;
        // Set up ahead of the click that opens the view, this handler copies the three texts while
        // the view exists and then closes it. The checks further down work on those copies.
        WhenDialogShows(IDC_REQVIEW_REASON, [&](HWND view) {
            nickname = GetText(FindControl(view, IDC_REQVIEW_NICKNAME));
            email = GetText(FindControl(view, IDC_REQVIEW_EMAIL));
            reason = GetText(FindControl(view, IDC_REQVIEW_REASON));
            Click(FindControl(view, IDOK));
        });
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_REG_READ)));
        PumpPending();
        EXPECT_EQ(nickname, "amy");
        // An email stored as an empty string reads "Not Entered" in the view.
        EXPECT_EQ(email, "Not Entered");
        EXPECT_EQ(reason, "Line one\r\nLine two");

        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_REG_DELETE)));
        PumpPending();
        // The count is asserted before boxes[0] is read, since indexing an empty vector would be
        // undefined.
        ASSERT_EQ(TestApp().boxes.size(), 1u);
        EXPECT_EQ(TestApp().boxes[0].text, "Are you sure you want to delete the user registration request?");
        EXPECT_EQ(TestApp().boxes[0].caption, "Delete user registration request?\"");
        EXPECT_EQ(p.GetList().GetItemCount(), 0);
        EXPECT_EQ(Caption(p), "Incoming Registartion Requests - 0 Request(s) Waiting");
        // The row could vanish while the record stayed behind, so the shared registration list is
        // checked as well.
        EXPECT_EQ(Registrations().GetCount(), 0);
    });
    // Gone from the store too.
    BCRegistrationWatcher next;
    // A second watcher on the same two paths knows nothing of the closed dialog and has to rely on
    // the files, which makes it a fair check of what was saved.
    next.SetFiles(10, m_store.c_str(), m_file.c_str());
    EXPECT_EQ(next.LoadRequests(), 0);
}

TEST_F(RegistrationPage, RefusingRequestsIsWrittenByApply)
{
    // The check box is the inverse of this value: "Yes" must show it unchecked, and checking it
    // must write "No".
    m_key.Text("Get Register Request", "Yes");
    m_key.Text("Connect String", "DRIVER=SQLite3;Database=/tmp/kestrim-regpage.db");
    Run([&](BCAdminDialog& d, BCRegistrationPage& p) {
        EXPECT_NE(IsDlgButtonChecked(p.m_hWnd, IDC_REG_REFUSE), BST_CHECKED);
        ASSERT_TRUE(Click(FindControl(p.m_hWnd, IDC_REG_REFUSE)));
        SetWindowTextA(FindControl(p.m_hWnd, IDC_REG_NOTICE), "We answer within a day.");
        PumpPending();
        // Apply belongs to the dialog, so it is looked up from d, while the fields above are found
        // in the page's window.
        ASSERT_TRUE(Click(FindControl(d.m_hWnd, IDC_ADMIN_APPLY)));
        PumpPending();
    });
    EXPECT_EQ(m_key.Read("Get Register Request"), "No");
    EXPECT_EQ(m_key.Read("Register Notice"), "We answer within a day.");
}
