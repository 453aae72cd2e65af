// The user sheet on a real database worker (SQLite): how each opener sets
// it up, the New cycle with and without the notice, an existing user's
// save and notice, the actions on a user, and the pages' display rules,
// empty numbers and checks, with a screenshot of every page.
#include "AdminGuiKit.h"
#include "AdminMessages.h"
#include "AdminTestApp.h"
#include "BCAccountPage.h"
#include "BCAccountSheet.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "BCWinsock.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "PasswordDigest.h"
#include "SmtpResponder.h"
#include "WorkerRig.h"
#include <gtest/gtest.h>
#include <functional>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::PumpUntil;
using guidriver::RunLater;

namespace {

// Drives a real modal user sheet from inside its own message loop and checks three places: the
// controls, the table rows and the mail caught by a local SMTP responder. The fixture prepares a
// database with user 2001, marks 1001 and 2001 as used and has the sockets library loaded. Run
// queues a test's steps, enters DoModal and hands back the dialog result with the sheet's final
// record, which the test then deletes. Steps that start database or mail work pump messages until
// a button or a message box shows the outcome, and only then read the results.
constexpr const char* kAdmin = "admin@kiv.example";
constexpr const char* kSentBox = "The e-mail message was sent successfully.";
// The values are page indexes for GetPage, SelectPage and GetAccountPage, so their order must
// match the order of the sheet's tabs. Helpers that take a page accept -1 for the sheet window
// itself.
enum { MAIN, BUSINESS, HOME, ABOUT };

// SQL_SUCCEEDED also accepts success with a warning, so false means that the statement could not
// be made or the database refused the text.
bool Exec(const OdbcConnection& sql, const std::string& text)
{
    OdbcStatement stmt(sql);
    return stmt.IsValid() && SQL_SUCCEEDED(SQLExecDirect(stmt, OdbcText(text.c_str()), SQL_NTS));
}

class AccountSheet : public testing::Test {
protected:
    // The user must be added before the update and the disable text that refer to 2001. The
    // settings are filled only after ResetAdminState, which would empty them again.
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        KIV_REQUIRE_DATABASE(m_rig.Database());
        // Notes whether this test is the one that loads the library, so that TearDown never
        // unloads one that was there before.
        m_loaded = !IsWinsockLoaded();
        if (m_loaded) {
            ASSERT_EQ(LoadWinsockWithoutEventSelection("wsock32.dll"), 1);
        }
        SetSettingText(&Admin().adminSettings.adminEmail, kAdmin);
        SetSettingText(&Admin().adminSettings.smtpServer, "127.0.0.1");
        std::string problem;
        ASSERT_TRUE(m_rig.Prepare(&problem)) << problem;
        ASSERT_EQ(AddKivUser(m_rig.sql, 2001, "secret1", &problem), KIV_USER_ADDED) << problem;
        // The values differ from a blank record so that a fetch can be told apart from an empty
        // sheet: country 1, zip 12345 and the disabled switch are looked for again in the
        // properties case.
        ASSERT_TRUE(Exec(m_rig.sql, "update kivusers_tb set nickname='kim',firstname='Kim',lastname='Park',"
                                    "email='kim@kiv.example',disabled=1,business_country=1,home_zip=12345 "
                                    "where uin=2001"));
        ASSERT_TRUE(Exec(m_rig.sql, "insert into kivdisable_tb (uin,message) values (2001,'Gone fishing')"));
        UsedUins().Clear();
        // With 1001 taken, the first number a new user is offered is 1002, which many checks below
        // rely on. 2001 matches the stored row and makes that number a duplicate for a new user.
        UsedUins().Add(1001);
        UsedUins().Add(2001);
    }
    // The used numbers and departments are program-wide state, so anything left here would change
    // the numbers and lists the next test sees.
    void TearDown() override
    {
        UsedUins().Clear();
        Admin().serverSettings.departments.Clear();
        ResetAdminState();
        if (m_loaded)
            UnloadWinsock();
    }

    // Runs the sheet as the opener does, with the steps inside its modal loop.
    INT_PTR Run(BCSheetOpener opener, BCUserRecord*& record, const std::function<void(BCAccountSheet&)>& steps,
                uint32_t fetchUin = 0, CWnd* owner = nullptr)
    {
        const BCSheetSetup setup = SheetSetupOf(opener);
        // The number to fetch is the explicit one if given, else the record's own, and 0 for
        // openers that do not fetch. Copying passes 2001 beside an empty record, while properties
        // relies on record->uin.
        BCAccountSheet sheet(record, setup, setup.fetch ? (fetchUin ? fetchUin : record->uin) : 0, owner);
        sheet.SetSmtpPort(m_smtp.Port());
        // Queued before DoModal because that call returns only when the sheet closes. Capturing by
        // reference works since the sheet, the setup and the steps all outlive the modal loop.
        RunLater([&] {
            // The wait that follows also accepts a read-only sheet, whose broadcast button stays
            // disabled; without that condition each view would use up the full ten seconds.
            PumpPending();
            // A fetching sheet is ready once its controls are back.
            PumpUntil(
                [&] { return IsWindowEnabled(FindControl(sheet.m_hWnd, IDC_SHEET_BROADCAST)) || !setup.editable; },
                10000);
            steps(sheet);
            // A failed ASSERT leaves only the steps, so the sheet must still be closed here or
            // DoModal would never return. IDABORT tells the test that the sheet was open to the
            // end, as opposed to IDOK from a save or IDCANCEL from the button.
            if (sheet.IsWindow() && sheet.IsModalLoopRunning())
                sheet.EndDialog(IDABORT);
        });
        const INT_PTR result = sheet.DoModal();
        // The caller's pointer is set to the record the sheet holds at the end, and that is the
        // one the caller deletes.
        record = sheet.GetRecord();
        return result;
    }
    static HWND Control(BCAccountSheet& sheet, int page, int id)
    {
        return FindControl(page < 0 ? sheet.m_hWnd : sheet.GetPage(page)->m_hWnd, id);
    }
    static std::string Field(BCAccountSheet& s, int page, int id) { return GetText(Control(s, page, id)); }
    static void SetField(BCAccountSheet& s, int page, int id, const std::string& text)
    {
        SetWindowTextA(Control(s, page, id), text.c_str());
    }
    static bool Enabled(BCAccountSheet& s, int id) { return IsWindowEnabled(Control(s, -1, id)) != FALSE; }
    static bool Checked(BCAccountSheet& s, int id) { return IsDlgButtonChecked(s.m_hWnd, id) == BST_CHECKED; }
    // Gives the code kept with the selected row, not the row's position, and -1 when nothing is
    // selected. A department can therefore be followed by its code even when the list is sorted
    // anew.
    static int ComboCode(BCAccountSheet& s, int page, int id)
    {
        HWND combo = Control(s, page, id);
        const LRESULT row = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        return row < 0 ? -1 : int(SendMessageA(combo, CB_GETITEMDATA, WPARAM(row), 0));
    }
    // Clicks OK and waits for the save's outcome (the Cancel button reads "Done").
    static bool Save(BCAccountSheet& s)
    {
        return Click(Control(s, -1, IDOK))
               && PumpUntil([&] { return !s.IsModalLoopRunning() || GetText(Control(s, -1, IDCANCEL)) == "Done"; },
                            20000);
    }
    // Reads the table rather than the sheet's record, so a value that was only copied into the
    // record does not pass for a saved one. The column name goes into the SQL as it stands.
    std::string Stored(const char* column, uint32_t uin)
    {
        return QueryText(m_rig.sql,
                         std::string("select ") + column + " from kivusers_tb where uin=" + std::to_string(uin));
    }
    static std::string LastBox() { return TestApp().boxes.empty() ? "" : TestApp().boxes.back().text; }

    WorkerRig m_rig{TestDbKind::SQLite};
    // GoogleTest builds a new fixture for each test, so the mail and connection counts belong to
    // one test alone.
    SmtpResponder m_smtp;
    // True only while this fixture has a load to undo. It starts false because GoogleTest calls
    // TearDown even when SetUp stopped early.
    bool m_loaded = false;
};

// Builds the record of a registration request, with no UIN or password given. Both times are set
// to zero, which the view shows as "N\A". The caller owns the result.
BCUserRecord* Request(const char* nickname, const char* email)
{
    auto* r = new BCUserRecord();
    BCUserRecord::SetText(&r->nickname, nickname);
    BCUserRecord::SetText(&r->email, email);
    r->lastlogin.SetTime(0);
    r->notes_update.SetTime(0);
    return r;
}

// In the department list: Add, the name typed into its entry, then Close.
void AddDepartmentAndClose(HWND dialog, const char* name)
{
    // The step for the entry dialog is queued before Add is clicked, because the click does not
    // come back until that dialog has closed. Only then is OK of the list itself clicked.
    WhenDialogShows(IDC_DEPT_NAME, [name](HWND entry) {
        SetWindowTextA(FindControl(entry, IDC_DEPT_NAME), name);
        Click(FindControl(entry, IDOK));
    });
    Click(FindControl(dialog, IDC_DEPT_ADD));
    Click(FindControl(dialog, IDOK));
}

} // namespace

TEST_F(AccountSheet, EachOpenerSetsTheSheetUp)
{
    struct Case {
        BCSheetOpener opener;
        BCSheetSetup setup;
        const char* caption;
        const char* uin;       // the UIN field
        const char* firstname; // after any fetch
        bool userActions, uinEditable, notice, editable;
    };
    // Copying shows the difference between fetched and fresh data: the first name "Kim" comes from
    // user 2001, but the UIN is 1002, the next free one. The view row expects the notice box
    // ticked although nothing on that sheet can be edited.
    const Case cases[] = {
        {SHEET_NEW_USER, {false, true, false, true}, "New Users", "1002", "", false, true, true, true},
        {SHEET_COPY_USER, {false, true, true, true}, "New Users", "1002", "Kim", false, true, true, true},
        {SHEET_USER_PROPERTIES,
         {true, false, true, true},
         "User Info For: kim",
         "2001",
         "Kim",
         true,
         false,
         false,
         true},
        {SHEET_ONLINE_USER, {true, false, true, true}, "User Info For: kim", "2001", "Kim", true, false, false, true},
        {SHEET_ADD_REQUEST, {false, false, false, true}, "New Users", "1002", "", false, true, true, true},
        {SHEET_VIEW_REQUEST, {false, false, false, false}, "New Users", "", "N\\A", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + std::string(" opener ") + std::to_string(c.opener));
        const BCSheetSetup s = SheetSetupOf(c.opener);
        EXPECT_EQ(s.existing, c.setup.existing);
        EXPECT_EQ(s.keepOpen, c.setup.keepOpen);
        EXPECT_EQ(s.fetch, c.setup.fetch);
        EXPECT_EQ(s.editable, c.setup.editable);

        BCUserRecord* record;
        uint32_t fetch = 0;
        // Each opener gets the kind of record it works on: an empty one for new and copy, one that
        // carries 2001 for an existing user, and a filled request for the last two. Only copy
        // needs a separate number to fetch.
        if (c.opener == SHEET_COPY_USER) {
            record = new BCUserRecord();
            fetch = 2001;
        } else if (s.existing) {
            record = new BCUserRecord(2001);
            BCUserRecord::SetText(&record->nickname, "kim");
        } else if (c.opener == SHEET_NEW_USER) {
            record = new BCUserRecord();
        } else {
            record = Request("rq", "rq@kiv.example");
        }
        Run(
            c.opener, record,
            [&](BCAccountSheet& sheet) {
                PumpPending();
                EXPECT_EQ(GetText(sheet.m_hWnd), c.caption);
                EXPECT_EQ(Field(sheet, MAIN, IDC_MAIN_UIN), c.uin);
                EXPECT_EQ(Field(sheet, MAIN, IDC_MAIN_FIRSTNAME), c.firstname);
                EXPECT_EQ(Enabled(sheet, IDC_SHEET_SERVER_MESSAGE), c.userActions);
                EXPECT_EQ(Enabled(sheet, IDC_SHEET_OFFLINE_MESSAGE), c.userActions);
                EXPECT_EQ(Enabled(sheet, IDC_SHEET_DELETE_MESSAGES), c.userActions);
                // The field is asked directly because IsWindowEnabled reports a window's own
                // state; a disabled page does not make its child controls report disabled.
                EXPECT_EQ(IsWindowEnabled(Control(sheet, MAIN, IDC_MAIN_UIN)) != FALSE, c.uinEditable && c.editable);
                EXPECT_EQ(Checked(sheet, IDC_SHEET_SEND_NOTICE), c.notice);
                EXPECT_EQ(Enabled(sheet, IDOK), c.editable);
                for (int p = 0; p < 4; ++p)
                    EXPECT_EQ(IsWindowEnabled(sheet.GetPage(p)->m_hWnd) != FALSE, c.editable) << p;
                EXPECT_EQ(GetText(Control(sheet, -1, IDCANCEL)), c.editable ? "Cancel" : "Done");
                // A new user gets a password of its own; nobody sees an existing one.
                const std::string password = Field(sheet, MAIN, IDC_MAIN_PASSWORD);
                // The lengths stand for three cases: 0 for an existing user, 8 for a generated
                // password, and 3 for the "N\A" a view shows in place of a missing text.
                EXPECT_EQ(password.size(), s.existing ? 0u : (c.editable ? 8u : 3u)) << password;
                if (c.opener == SHEET_USER_PROPERTIES) {
                    // The fetch brought the disable switch, the country and the zip.
                    EXPECT_TRUE(Checked(sheet, IDC_SHEET_DISABLED));
                    EXPECT_TRUE(Enabled(sheet, IDC_SHEET_CHANGE_MESSAGE));
                    EXPECT_EQ(ComboCode(sheet, BUSINESS, IDC_BUS_COUNTRY), 1);
                    EXPECT_EQ(Field(sheet, HOME, IDC_HOME_ZIP), "12345");
                    EXPECT_STREQ(sheet.GetRecord()->disable_message, "Gone fishing");
                }
            },
            fetch);
        delete record;
    }
}

TEST_F(AccountSheet, NewUsersCycleWithAndWithoutTheNotice)
{
    BCUserRecord* record = new BCUserRecord();
    // Declared outside the steps because the mailed password is compared with the mail and the
    // stored digest after the sheet has closed.
    std::string first, mailed;
    const INT_PTR result = Run(SHEET_NEW_USER, record, [&](BCAccountSheet& s) {
        ASSERT_EQ(Field(s, MAIN, IDC_MAIN_UIN), "1002");
        for (int page = 0; page < 4; ++page) {
            s.SelectPage(page);
            PumpPending();
            static const char* const names[] = {"main", "business", "home", "about"};
            guidriver::CaptureScreenshot(s.m_hWnd, (std::string("admin_user_sheet_") + names[page]).c_str());
        }
        s.SelectPage(MAIN);

        // Without the notice: stored, and the next UIN with the names kept.
        SetField(s, MAIN, IDC_MAIN_FIRSTNAME, "Ann");
        SetField(s, MAIN, IDC_MAIN_EMAIL, "ann@kiv.example");
        first = Field(s, MAIN, IDC_MAIN_PASSWORD);
        // The box starts ticked for a new user, so this click clears it; the same click later in
        // the test ticks it again.
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_SEND_NOTICE)));
        EXPECT_FALSE(Enabled(s, IDC_SHEET_CHANGE_NOTICE));
        ASSERT_TRUE(Save(s)) << TestApp().BoxTexts();
        EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();
        EXPECT_EQ(Stored("firstname", 1002), "Ann");
        // The table holds a digest, not the password, so the two cannot be compared as texts and
        // the check goes through the verifier.
        EXPECT_EQ(VerifyPasswordDigest(first.c_str(), Stored("password", 1002).c_str()), 1);
        // The number has to enter the used list as part of the save, or the next user could be
        // offered 1002 again instead of 1003.
        EXPECT_TRUE(UsedUins().Contains(1002));
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_UIN), "1003");
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_FIRSTNAME), "Ann");
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_PASSWORD).size(), 8u);
        EXPECT_NE(Field(s, MAIN, IDC_MAIN_PASSWORD), first);
        EXPECT_TRUE(Enabled(s, IDOK));
        EXPECT_FALSE(Enabled(s, IDC_SHEET_DELETE_MESSAGES));

        // With the notice: mailed, then the names emptied for the next one.
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_SEND_NOTICE)));
        SetField(s, MAIN, IDC_MAIN_EMAIL, "bob@kiv.example");
        // Read before OK is clicked, because a successful save puts another password in the field
        // for the next user.
        mailed = Field(s, MAIN, IDC_MAIN_PASSWORD);
        ASSERT_TRUE(Click(Control(s, -1, IDOK)));
        // Waits for the box instead of calling Save, as the button already reads "Done" from the
        // first user. No box was up before, so the first one to appear is the outcome of this
        // mail.
        ASSERT_TRUE(PumpUntil([&] { return !TestApp().boxes.empty(); }, 20000));
        EXPECT_EQ(LastBox(), kSentBox);
        EXPECT_EQ(TestApp().boxes.back().caption, "E-mail Sent");
        EXPECT_EQ(TestApp().boxes.back().type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_UIN), "1004");
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_EMAIL), "");
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_FIRSTNAME), "");
        EXPECT_EQ(GetText(Control(s, -1, IDCANCEL)), "Done");
        EXPECT_NE(Field(s, MAIN, IDC_MAIN_PASSWORD), mailed);
        ASSERT_TRUE(Click(Control(s, -1, IDCANCEL)));
    });
    EXPECT_EQ(result, IDCANCEL);
    delete record;
    ASSERT_EQ(m_smtp.Messages().size(), 1u);
    EXPECT_NE(m_smtp.Messages()[0].find("To: <bob@kiv.example>\r\nSubject: Kiv Registration\r\n"), std::string::npos);
    // The mail must name 1003, the user just saved, although the sheet has moved on to 1004 by the
    // time the box is seen.
    EXPECT_NE(m_smtp.Messages()[0].find("\r\nYour Kiv Number is:   1003\r\nYour Kiv Password is: " + mailed),
              std::string::npos)
        << m_smtp.Messages()[0];
    EXPECT_EQ(VerifyPasswordDigest(mailed.c_str(), Stored("password", 1003).c_str()), 1);
    EXPECT_EQ(Stored("mustchangepass", 1003), "1");
}

TEST_F(AccountSheet, ExistingUsersNoticeNeedsATypedPassword)
{
    BCUserRecord* record = new BCUserRecord(2001);
    const INT_PTR result = Run(SHEET_USER_PROPERTIES, record, [&](BCAccountSheet& s) {
        // 2001 is in the used list, yet the sheet of that very user must accept it. The same
        // number typed for a new user is refused in PagesCheckWhatWasTyped.
        EXPECT_EQ(s.GetAccountPage(MAIN)->Validate(), 1) << "its own UIN is in use";
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_SEND_NOTICE)));
        // The notice quotes the password, and the table has only its digest, so there is nothing
        // to mail until one is typed. The refusal must come before any connection and leave OK
        // enabled for another try.
        ASSERT_TRUE(Click(Control(s, -1, IDOK)));
        PumpPending();
        EXPECT_NE(LastBox().find("Type a new password"), std::string::npos) << LastBox();
        EXPECT_TRUE(Enabled(s, IDOK));
        EXPECT_EQ(m_smtp.Connections(), 0);

        // Clears the refusal's box; otherwise the wait below would end at once on the old one.
        TestApp().Reset();
        SetField(s, MAIN, IDC_MAIN_PASSWORD, "newpass1");
        SetField(s, MAIN, IDC_MAIN_CONFIRM, "newpass1");
        ASSERT_TRUE(Click(Control(s, -1, IDOK)));
        ASSERT_TRUE(PumpUntil([&] { return !TestApp().boxes.empty(); }, 20000));
        EXPECT_EQ(LastBox(), kSentBox);
        // Mailed to an existing user: open, disabled, "Done".
        EXPECT_TRUE(s.IsModalLoopRunning());
        EXPECT_FALSE(Enabled(s, IDOK));
        EXPECT_EQ(GetText(Control(s, -1, IDCANCEL)), "Done");
    });
    // The sheet did not close itself after the mail; Run ended it once the steps were over.
    EXPECT_EQ(result, IDABORT);
    EXPECT_EQ(VerifyPasswordDigest("newpass1", Stored("password", 2001).c_str()), 1);
    ASSERT_EQ(m_smtp.Messages().size(), 1u);
    EXPECT_NE(m_smtp.Messages()[0].find("Your Kiv Number is:   2001\r\nYour Kiv Password is: newpass1"),
              std::string::npos);

    // Without the notice, a save closes the sheet and keeps the digest.
    const INT_PTR second = Run(SHEET_USER_PROPERTIES, record, [&](BCAccountSheet& s) {
        // The field starts empty although a password was just saved. Saving it empty means no
        // change, which is why "newpass1" still verifies at the end.
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_PASSWORD), "");
        SetField(s, MAIN, IDC_MAIN_NICKNAME, "kimmy");
        ASSERT_TRUE(Save(s)) << TestApp().BoxTexts();
    });
    EXPECT_EQ(second, IDOK);
    EXPECT_STREQ(record->nickname, "kimmy");
    EXPECT_EQ(Stored("nickname", 2001), "kimmy");
    EXPECT_EQ(VerifyPasswordDigest("newpass1", Stored("password", 2001).c_str()), 1);
    delete record;
}

TEST_F(AccountSheet, ActionsOnTheUser)
{
    // Puts one message in place for 2001, so that the count of 0 after the deletion proves
    // something.
    ASSERT_TRUE(Exec(m_rig.sql, "insert into kivmsgs_tb (touin,fromuin,message_date,message_size,message_part,"
                                "message_type,message_body) values (2001,2002,100,1,0,1,'hi')"));
    BCUserRecord* record = new BCUserRecord(2001);
    Run(SHEET_USER_PROPERTIES, record, [&](BCAccountSheet& s) {
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_DELETE_MESSAGES)));
        // An enabled OK button marks the end of the database work; the table is read only after
        // it.
        ASSERT_TRUE(PumpUntil([&] { return Enabled(s, IDOK); }, 20000));
        EXPECT_EQ(QueryText(m_rig.sql, "select count(*) from kivmsgs_tb where touin=2001"), "0");

        // The offline message starts with the user's disable text.
        std::string prompt, initial;
        WhenDialogShows(IDC_TEXT_PROMPT, [&](HWND box) {
            prompt = GetText(FindControl(box, IDC_TEXT_PROMPT));
            initial = GetText(FindControl(box, IDC_TEXT_EDIT));
            SetWindowTextA(FindControl(box, IDC_TEXT_EDIT), "Please call the desk");
            Click(FindControl(box, IDOK));
        });
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_OFFLINE_MESSAGE)));
        ASSERT_TRUE(PumpUntil([&] { return Enabled(s, IDOK); }, 20000));
        EXPECT_EQ(prompt, "Enter the message you want to send to the user.");
        EXPECT_EQ(initial, "Gone fishing");
        // The typed text is expected directly after a 0xFE byte, so a message stored without that
        // separator fails even if the words are right.
        const std::string stored =
            QueryText(m_rig.sql, "select message_body from kivmsgs_tb where touin=2001 and message_type=9");
        EXPECT_NE(stored.find("\xFE"
                              "Please call the desk"),
                  std::string::npos)
            << stored;
        EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();

        // The disable text's own editor.
        WhenDialogShows(IDC_TEXT_PROMPT, [&](HWND box) {
            prompt = GetText(FindControl(box, IDC_TEXT_PROMPT));
            SetWindowTextA(FindControl(box, IDC_TEXT_EDIT), "Back in May");
            Click(FindControl(box, IDOK));
        });
        // No wait is needed here: the click returns after the editor has closed, and the new text
        // is looked up in the sheet's record, not in the table.
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_CHANGE_MESSAGE)));
        EXPECT_EQ(prompt, "Edit the disable message that user will see while attempting connection.\n");
        EXPECT_STREQ(s.GetRecord()->disable_message, "Back in May");

        // No server runs: the on-line message says so.
        WhenDialogShows(IDC_TEXT_PROMPT, [&](HWND box) { Click(FindControl(box, IDOK)); });
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_SERVER_MESSAGE)));
        PumpPending();
        EXPECT_EQ(LastBox(), "Can't send online messages. Server not active.");
        EXPECT_EQ(TestApp().boxes.back().caption, "No Server");

        // The notice's own editor changes this sheet's subject only.
        WhenDialogShows(IDC_TEXT_SUBJECT, [&](HWND box) {
            prompt = GetText(FindControl(box, IDC_TEXT_PROMPT));
            SetWindowTextA(FindControl(box, IDC_TEXT_SUBJECT), "Your account");
            Click(FindControl(box, IDOK));
        });
        // An existing user's sheet opens with the notice off, and the button that edits the notice
        // is disabled while it is off, so the box is ticked first.
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_SEND_NOTICE)));
        ASSERT_TRUE(Click(Control(s, -1, IDC_SHEET_CHANGE_NOTICE)));
        EXPECT_EQ(prompt, "Edit e-mail notice the user will receive");
        EXPECT_EQ(std::string(s.NoticeSubject()), "Your account");
    });
    delete record;
}

TEST_F(AccountSheet, PagesCheckWhatWasTyped)
{
    struct Case {
        int page, id;
        std::string text;
        const char* box; // "" when accepted
    };
    // Several rows sit just past a limit: 1000 below 1001, 21 characters against 20, 256 against
    // 255, month 13. Year 1970 is refused because the field takes two digits. The e-mail literal
    // is split after the escape since "b" is a hex digit and would otherwise be read as part of
    // it.
    const Case cases[] = {
        {MAIN, IDC_MAIN_CONFIRM, "", ""},
        {MAIN, IDC_MAIN_CONFIRM, "abcdefgX", "Confirm password does not match"},
        {MAIN, IDC_MAIN_UIN, "1000", "The field UIN is out of range (1001-2147483646)"},
        {MAIN, IDC_MAIN_UIN, "2001", "UIN Already exists! Choose another one."},
        {MAIN, IDC_MAIN_NICKNAME, "o'hara", "The field 'Nick Name' can't contain the char \"'\" "},
        {MAIN, IDC_MAIN_EMAIL,
         "a\xFE"
         "b",
         "The field 'Email' can't contain escape chars"},
        {MAIN, IDC_MAIN_FIRSTNAME, std::string(21, 'f'), "The field 'First Name' can't be longer than 20 characters"},
        {MAIN, IDC_MAIN_FIRSTNAME, "   Ann", ""},
        {BUSINESS, IDC_BUS_ZIP, "0", "The field Zip is out of range (1-99999)"},
        {BUSINESS, IDC_BUS_STATE, "ABCDEF", "The field 'Business State' can't be longer than 5 characters"},
        {BUSINESS, IDC_BUS_WEB, std::string(256, 'w'), "The field 'Business Web' can't be longer than 255 characters"},
        {HOME, IDC_HOME_YEAR, "1970", "The field Birth Year is out of range (0-99)"},
        {HOME, IDC_HOME_MONTH, "13", "The field Birth Month is out of range (1-12)"},
        {HOME, IDC_HOME_AGE, "", ""},
    };
    BCUserRecord* record = new BCUserRecord();
    Run(SHEET_NEW_USER, record, [&](BCAccountSheet& s) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            TestApp().Reset();
            // Gives the main page a free number and a matching password pair before each case, so
            // that only the field under test can be refused.
            SetField(s, MAIN, IDC_MAIN_UIN, "1002");
            SetField(s, MAIN, IDC_MAIN_PASSWORD, "abcdefgh");
            SetField(s, MAIN, IDC_MAIN_CONFIRM, "abcdefgh");
            SetField(s, c.page, c.id, c.text);
            const int accepted = s.GetAccountPage(c.page)->Validate();
            EXPECT_EQ(accepted != 0, *c.box == 0);
            EXPECT_EQ(TestApp().BoxTexts(), c.box);
            // Emptied again because the sheet is shared by all cases: a leftover "o'hara" would
            // make the e-mail case fail on the nickname.
            SetField(s, c.page, c.id, "");
        }
        // Boxes are cleared at the start of each case, so this covers the last one, an empty age,
        // which is accepted.
        EXPECT_EQ(TestApp().boxes.size(), 0u);
        SetField(s, MAIN, IDC_MAIN_FIRSTNAME, "   Ann");
        s.GetAccountPage(MAIN)->Validate();
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_FIRSTNAME), "Ann") << "left as trimmed";

        // Empty numbers are stored as all bits set and shown empty again.
        SetField(s, BUSINESS, IDC_BUS_ZIP, "");
        SetField(s, HOME, IDC_HOME_YEAR, "70");
        SetField(s, HOME, IDC_HOME_AGE, "");
        // Copies all four pages into the record without a save, so the stored form can be examined
        // directly.
        for (int p = 0; p < 4; ++p)
            s.GetAccountPage(p)->SaveUser();
        BCUserRecord* r = s.GetRecord();
        // All bits set depends on the width of the field: 0xFFFFFFFF for the zip, 65535 for the
        // age and 255 for the day, which was never typed. A real 0 therefore stays distinct from
        // an empty field.
        EXPECT_EQ(r->business_zip, 0xFFFFFFFFu);
        EXPECT_EQ(r->birth_year, 70);
        EXPECT_EQ(r->age, 65535);
        EXPECT_EQ(r->birth_day, 255);
        EXPECT_STREQ(r->business_fax, "") << "an empty field is an empty text";
        // Loading the same record back completes the round trip: the markers must turn into empty
        // fields again, while 70 returns as typed.
        s.GetAccountPage(BUSINESS)->LoadUser(r, TRUE);
        s.GetAccountPage(HOME)->LoadUser(r, TRUE);
        EXPECT_EQ(Field(s, BUSINESS, IDC_BUS_ZIP), "");
        EXPECT_EQ(Field(s, HOME, IDC_HOME_YEAR), "70");
        EXPECT_EQ(Field(s, HOME, IDC_HOME_AGE), "");

        // GO opens web pages only.
        s.SelectPage(BUSINESS);
        SetField(s, BUSINESS, IDC_BUS_WEB, "file:///etc/passwd");
        TestApp().Reset();
        ASSERT_TRUE(Click(Control(s, BUSINESS, IDC_BUS_GO)));
        EXPECT_EQ(TestApp().BoxTexts(), "Can't launch browser");
        ASSERT_EQ(TestApp().boxes.size(), 1u);
        EXPECT_EQ(TestApp().boxes[0].caption, "Browser Error");
    });
    delete record;
}

TEST_F(AccountSheet, NicknameProposalAndDepartmentRefill)
{
    BCDepartmentList& departments = Admin().serverSettings.departments;
    departments.Add(5, "Sales");
    departments.Add(7, "Support");
    BCUserRecord* record = new BCUserRecord();
    // Set before the sheet opens, so the combo has to find the row by its code when it is first
    // filled.
    record->business_department = 7;
    Run(SHEET_NEW_USER, record, [&](BCAccountSheet& s) {
        // The first name is proposed when the empty nickname is entered.
        SetField(s, MAIN, IDC_MAIN_FIRSTNAME, "Ann");
        ::SetFocus(Control(s, MAIN, IDC_MAIN_NICKNAME));
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_NICKNAME), "Ann");

        // The department stays selected wherever the refill puts it.
        EXPECT_EQ(ComboCode(s, BUSINESS, IDC_BUS_DEPARTMENT), 7);
        // A new department sorts before the user's.
        WhenDialogShows(IDC_DEPT_LIST, [](HWND dialog) { AddDepartmentAndClose(dialog, "Accounts"); });
        s.SelectPage(BUSINESS);
        ASSERT_TRUE(Click(Control(s, BUSINESS, IDC_BUS_EDIT_DEPARTMENTS)));
        EXPECT_EQ(ComboCode(s, BUSINESS, IDC_BUS_DEPARTMENT), 7);
        // The rows are now Accounts 0, Sales 1 and Support 2. Keeping the old row position instead
        // of the code would have moved the user from Support to Sales.
        EXPECT_EQ(SendMessageA(Control(s, BUSINESS, IDC_BUS_DEPARTMENT), CB_GETCURSEL, 0, 0), 2);
        EXPECT_NE(departments.Get(0)->GetCode(), 0) << "new departments get codes";
    });
    delete record;

    // Typing an e-mail first disarms the proposal.
    record = new BCUserRecord();
    // A second sheet with an empty record is used because the first one already has a nickname,
    // and only an empty nickname gets a proposal.
    Run(SHEET_NEW_USER, record, [&](BCAccountSheet& s) {
        SetField(s, MAIN, IDC_MAIN_FIRSTNAME, "Ann");
        SetField(s, MAIN, IDC_MAIN_EMAIL, "ann@kiv.example");
        ::SetFocus(Control(s, MAIN, IDC_MAIN_NICKNAME));
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_NICKNAME), "");
    });
    delete record;
}

// Stands in for the main dialog: counts the "server values changed" messages it is sent.
LRESULT CALLBACK CountingOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The count lives in the window's own user data, which Windows sets to zero on creation, so no
    // global is needed and the test can read it through the handle.
    if (message == WM_SERVER_PARAMS_CHANGED)
        SetWindowLongPtrA(window, GWLP_USERDATA, GetWindowLongPtrA(window, GWLP_USERDATA) + 1);
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(AccountSheet, AnEditedDepartmentListTellsTheSheetsOwner)
{
    WNDCLASSA type{};
    type.lpfnWndProc = CountingOwnerProc;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "KivCountingOwner";
    RegisterClassA(&type);
    // A real window must own the sheet, since the message goes to a window handle. It is destroyed
    // only after Run has returned and the sheet is gone.
    HWND owner = CreateWindowA("KivCountingOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               type.hInstance, nullptr);
    ASSERT_TRUE(owner);
    auto told = [&] { return GetWindowLongPtrA(owner, GWLP_USERDATA); };
    Admin().serverSettings.departments.Add(5, "Sales");

    BCUserRecord* record = new BCUserRecord();
    Run(
        SHEET_NEW_USER, record,
        [&](BCAccountSheet& s) {
            s.SelectPage(BUSINESS);
            // Closed unchanged, the list leaves the server values as they were.
            WhenDialogShows(IDC_DEPT_LIST, [&](HWND dialog) { Click(FindControl(dialog, IDOK)); });
            ASSERT_TRUE(Click(Control(s, BUSINESS, IDC_BUS_EDIT_DEPARTMENTS)));
            // Read straight after the click, so a message sent merely for opening and closing the
            // list would be counted here.
            EXPECT_EQ(told(), 0);
            WhenDialogShows(IDC_DEPT_LIST, [](HWND dialog) { AddDepartmentAndClose(dialog, "Accounts"); });
            ASSERT_TRUE(Click(Control(s, BUSINESS, IDC_BUS_EDIT_DEPARTMENTS)));
            EXPECT_EQ(told(), 1);
        },
        0, CWnd::FromHandle(owner));
    delete record;
    DestroyWindow(owner);
}

TEST_F(AccountSheet, ReadOnlyViewShowsNoneAndEmpty)
{
    // An empty nickname and a missing e-mail are two different cases: the empty text is shown as
    // "Not Entered", the null one as "N\A". The city set next shows that a real text passes
    // through unchanged.
    BCUserRecord* record = Request("", nullptr);
    BCUserRecord::SetText(&record->business_city, "Springfield");
    Run(SHEET_VIEW_REQUEST, record, [&](BCAccountSheet& s) {
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_EMAIL), "N\\A");
        EXPECT_EQ(Field(s, MAIN, IDC_MAIN_NICKNAME), "Not Entered");
        EXPECT_EQ(Field(s, BUSINESS, IDC_BUS_CITY), "Springfield");
        EXPECT_EQ(Field(s, ABOUT, IDC_ABOUT_LAST_LOGIN), "N\\A");
        EXPECT_EQ(Field(s, ABOUT, IDC_ABOUT_UPDATED), "N\\A");
        for (int id : {IDC_SHEET_BROADCAST, IDC_SHEET_SEND_NOTICE, IDC_SHEET_CHANGE_NOTICE, IDC_SHEET_DISABLED})
            EXPECT_FALSE(Enabled(s, id)) << id;
        ASSERT_TRUE(Click(Control(s, -1, IDCANCEL)));
    });
    // The New opener generates a password for an empty record; a view must leave the request's
    // record as it was.
    EXPECT_EQ(record->password, nullptr) << "a view gives no password";
    delete record;
}

TEST_F(AccountSheet, WithoutSocketsNoNoticeIsOffered)
{
    // If the library had been loaded before SetUp, the unload below would not undo this fixture's
    // own load and the test would prove nothing, so it stops here.
    ASSERT_TRUE(m_loaded) << "the sockets library was bound before the test";
    UnloadWinsock();
    // Tells TearDown that the load is already undone; without it the library would be unloaded a
    // second time.
    m_loaded = false;
    BCUserRecord* record = new BCUserRecord();
    Run(SHEET_NEW_USER, record, [&](BCAccountSheet& s) {
        EXPECT_FALSE(Checked(s, IDC_SHEET_SEND_NOTICE));
        EXPECT_FALSE(Enabled(s, IDC_SHEET_SEND_NOTICE));
        EXPECT_FALSE(Enabled(s, IDC_SHEET_CHANGE_NOTICE));
        SetField(s, MAIN, IDC_MAIN_EMAIL, "ann@kiv.example");
        // The save itself does not depend on sockets: the user is stored as usual, and the
        // responder must have seen no connection by the end.
        ASSERT_TRUE(Save(s)) << TestApp().BoxTexts();
        EXPECT_EQ(Stored("email", 1002), "ann@kiv.example");
        EXPECT_FALSE(Enabled(s, IDC_SHEET_SEND_NOTICE)) << "still off after the save";
    });
    delete record;
    EXPECT_EQ(m_smtp.Connections(), 0);
}
