// The main dialog as the administrator meets it: every tab drawn, Apply and
// OK over the pages, help, Escape, the version box and the password prompt.
#include "AdminServiceControl.h"
#include "AdminStartup.h"
#include "AdminState.h"
#include "AdminTestApp.h"
#include "AdminGuiKit.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "BCControlPage.h"
#include "BCStartupBox.h"
#include "AdminMessages.h"
#include "ScriptedPipe.h"
#include "GuiDriver.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "PasswordDigest.h"
#include "TestDatabase.h"
#include <gtest/gtest.h>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::RunLater;

namespace {

// Prepares a complete installation: an SQLite database with the tables, its connect string and a
// port in the registry. The dialog then starts with its tabs open, and tests that want another
// start change the settings before they open it.
class Frame : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        // The database worker connects at start-up: a database with the tables.
        ASSERT_TRUE(m_db.Ready()) << m_db.Problem();
        {
            OdbcConnection sql;
            ASSERT_TRUE(sql.Connect(m_db.ConnectString().c_str()));
            ASSERT_EQ(CreateKivSchema(sql, [](const std::string&) {}), 1);
        }
        // Without this string the dialog would open on the database page with the tabs locked.
        m_key.Text("Connect String", m_db.ConnectString().c_str());
        m_key.Number("UDP Listen Port", 4000);
        // Set for each test because the name is a global, and the password test below leaves one
        // there that can't be loaded.
        g_socketsLibraryName = "wsock32.dll";
    }
    void TearDown() override
    {
        ShutdownAdmin();
        ResetAdminState();
    }
    // Runs the main dialog with the steps inside its loop; the dialog ends as the last step says.
    INT_PTR Run(std::function<void(BCAdminDialog&)> steps)
    {
        BCAdminDialog dialog;
        RunLater([&] {
            steps(dialog);
            // Escape or OK may have closed the dialog already. Otherwise, and also when an ASSERT
            // cut the steps short, it is ended here so that DoModal returns. IDABORT tells this
            // ending apart from one by OK or Cancel.
            if (dialog.IsWindow() && dialog.IsModalLoopRunning())
                dialog.EndDialog(IDABORT);
        });
        return dialog.DoModal();
    }
    // Setting the text of a single-line edit notifies its parent as typing does, so the page marks
    // itself changed.
    static void SetText(BCAdminPage* page, int id, const char* text) { ::SetDlgItemTextA(page->m_hWnd, id, text); }
    ScopedServiceKey m_key;
    TestDatabase m_db{TestDbKind::SQLite};
};

} // namespace

TEST_F(Frame, EveryTabIsDrawnAndHelpNamesItsPosition)
{
    // The names follow the page numbers, since names[i] labels the picture of page i. A tab that
    // is added or moved has to be added or moved here too.
    const char* names[] = {"control",         "registration",   "users",    "communication", "logging",
                           "server_messages", "admin_settings", "security", "odbc",          "firewall"};
    Run([&](BCAdminDialog& d) {
        ASSERT_EQ(d.GetPageCount(), BCAdminDialog::PAGE_COUNT);
        EXPECT_EQ(guidriver::GetText(d.m_hWnd), "Hubrin");
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_TABS)));
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_APPLY)));
        for (int i = 0; i < d.GetPageCount(); ++i) {
            d.SelectPage(i);
            guidriver::PumpPending();
            EXPECT_TRUE(d.GetPage(i)->IsWindowVisible()) << i;
            ASSERT_TRUE(Click(FindControl(d.m_hWnd, IDC_ADMIN_HELP)));
            guidriver::PumpPending();
            ASSERT_FALSE(TestApp().helpContexts.empty());
            // Help contexts count from one: page 0 asks for 1, and the last of the ten pages for
            // 10.
            EXPECT_EQ(TestApp().helpContexts.back(), DWORD_PTR(i + 1));
            auto shot = guidriver::CaptureScreenshot(d.m_hWnd, (std::string("admin_") + names[i]).c_str());
            EXPECT_TRUE(shot.ok) << names[i];
        }
        // Page 8 is the database page, "odbc" in the list above. Its state shows that the worker
        // connected at start-up without a click.
        EXPECT_EQ(guidriver::GetText(FindControl(d.GetPage(8)->m_hWnd, IDC_ODBC_STATE)), "Connected To Database");
        // Opening the Admin Settings page marked nothing changed.
        EXPECT_FALSE(d.AdminChanged() || d.ServerChanged());
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_APPLY)));
    });
}

TEST_F(Frame, WithoutAConnectStringOnlyTheDatabaseTabIsOpen)
{
    // Takes away what SetUp stored before the dialog is built, so that it starts without a connect
    // string.
    ScopedServiceKey::Remove();
    Run([&](BCAdminDialog& d) {
        EXPECT_EQ(d.GetCurrent(), int(BCAdminDialog::PAGE_ODBC));
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_TABS)));
        // Sent with 1, this message unlocks the tabs, so the test needs no real connection.
        d.SendMessage(WM_USER + 64, 1);
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_TABS)));
    });
}

TEST_F(Frame, NothingChangedAppliesNothingAndARefusingPageStopsOk)
{
    Run([&](BCAdminDialog& d) {
        // With no change to save, the call still counts as a success (1), but it writes nothing:
        // the mail value stays missing from the registry.
        EXPECT_EQ(d.ApplyChanges(FALSE), 1);
        EXPECT_TRUE(TestApp().boxes.empty());
        EXPECT_EQ(m_key.Read("Outgoing SMTP"), "<missing>");

        BCAdminPage* comm = d.GetPage(BCAdminDialog::PAGE_COMMUNICATION);
        SetText(comm, IDC_COMM_SMTP, "mail.example");
        // 40000 lies above the limit of 32767, so this page has to refuse, while the mail value
        // typed beside it is acceptable.
        SetText(comm, IDC_COMM_PORT, "40000");
        EXPECT_TRUE(d.AdminChanged());
        EXPECT_TRUE(d.ServerChanged());
        EXPECT_TRUE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_APPLY)));
        ASSERT_TRUE(Click(FindControl(d.m_hWnd, IDC_ADMIN_OK)));
        guidriver::PumpPending();
        // A refused OK leaves the dialog open, so the administrator can correct the field.
        EXPECT_TRUE(d.IsWindow());
        EXPECT_EQ(TestApp().BoxTexts(), "The field UDP Listen Port is out of range (0-32767)");
        // No page applied: the mail value typed in the same round is not written either.
        EXPECT_EQ(m_key.Read("Outgoing SMTP"), "<missing>");
        EXPECT_EQ(m_key.Read("UDP Listen Port"), "#4000");
    });
}

TEST_F(Frame, EscapeInAPageClosesThroughShutdown)
{
    INT_PTR result = Run([&](BCAdminDialog& d) {
        HWND edit = FindControl(d.GetPage(BCAdminDialog::PAGE_COMMUNICATION)->m_hWnd, IDC_COMM_SMTP);
        d.SelectPage(BCAdminDialog::PAGE_COMMUNICATION);
        ::SetFocus(edit);
        guidriver::PressKey(edit, VK_ESCAPE);
        // Closing may take more than one posted message, so the queue is pumped up to 20 times or
        // until the loop has ended.
        for (int i = 0; i < 20 && d.IsModalLoopRunning(); ++i)
            guidriver::PumpPending();
    });
    // Had Escape done nothing, Run would have ended the dialog with IDABORT, so IDCANCEL proves
    // that the key closed it.
    EXPECT_EQ(result, IDCANCEL);
    // Checked before TearDown calls ShutdownAdmin, so the handles must have been given up by the
    // closing dialog itself.
    EXPECT_EQ(Admin().service, nullptr);
    EXPECT_EQ(Admin().serviceManager, nullptr);
}

TEST_F(Frame, VersionBoxClosesOnItsTimer)
{
    BCStartupBox box(nullptr);
    RunLater([&] {
        EXPECT_EQ(guidriver::GetText(FindControl(box.m_hWnd, IDC_STARTUP_VERSION)), "Version 1.12 Beta");
        guidriver::CaptureScreenshot(box.m_hWnd, "admin_startup_box");
        // The timer message is what ends the box here, with IDCANCEL as its result; no button is
        // pressed.
        box.SendMessage(WM_TIMER, BCStartupBox::TIMER_ID);
    });
    EXPECT_EQ(box.DoModal(), IDCANCEL);
}

namespace {

// Answers the password prompt with the given entries in turn.
void AnswerPrompt(std::vector<std::string> entries, std::string* hint, size_t* boxesAtPrompt = nullptr)
{
    // Copies its captures, since the prompt appears after this function has returned. The two
    // pointers are copied as pointers, so the caller's variables have to live until the prompt has
    // been answered.
    WhenDialogShows(IDC_PASSWORD_EDIT, [=](HWND prompt) {
        // Notes how many boxes came before the prompt, so a test can check their order.
        if (boxesAtPrompt)
            *boxesAtPrompt = TestApp().boxes.size();
        *hint = guidriver::GetText(FindControl(prompt, IDC_PASSWORD_HINT));
        HWND edit = FindControl(prompt, IDC_PASSWORD_EDIT);
        for (const std::string& entry : entries) {
            ::SetWindowTextA(edit, entry.c_str());
            ::SendMessageA(prompt, WM_COMMAND, IDOK, 0);
            guidriver::PumpPending();
            // The prompt is gone after the right password or the third wrong one, and so is its
            // edit field; entries that are left are not used.
            if (!::IsWindow(prompt))
                return;
        }
    });
}

} // namespace

TEST_F(Frame, PasswordIsAskedBeforeTheSocketsBoxAndChecksTheDigest)
{
    char digest[PASSWORD_DIGEST_SIZE];
    ASSERT_TRUE(MakePasswordDigest("letmein", digest, sizeof digest));
    m_key.Text("Password", digest);
    m_key.Text("Password Hint", "the usual");
    // A library that can't be found forces the sockets box, which makes its place after the prompt
    // visible.
    g_socketsLibraryName = "no-such-sockets.dll";
    std::string hint;
    // Starts at 99 because 0 is the expected answer; a prompt that never came would leave the 99
    // and fail the check.
    size_t boxesAtPrompt = 99;
    BCAdminDialog dialog;
    // Spaces before the password are ignored, but one after it counts. "wrong" and "letmein "
    // therefore bring a box each, and "   letmein" is accepted on the third and last try.
    AnswerPrompt({"wrong", "letmein ", "   letmein"}, &hint, &boxesAtPrompt);
    // Ends the dialog from within the box itself, as no steps are queued in this test that could
    // do it.
    TestApp().onBox = [&](const AdminTestApp::Box& box) {
        if (box.text == "Can't initialize Windows sockets library.")
            dialog.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxesAtPrompt, 0u);
    EXPECT_EQ(hint, "the usual");
    EXPECT_EQ(TestApp().BoxTexts(),
              "Incorrect Password | Incorrect Password | Can't initialize Windows sockets library.");
    EXPECT_EQ(TestApp().boxes[2].caption, "Sockets Error");
}

TEST_F(Frame, ThreeWrongPasswordsOrAPlainStoredValueEndTheProgram)
{
    // Runs the same refusal twice: with a proper digest and wrong entries, then with the password
    // stored as plain text.
    for (const char* stored : {"digest", "letmein"}) {
        // Empties the recorded boxes, so each round counts its own three.
        TestApp().Reset();
        if (std::string(stored) == "digest") {
            char digest[PASSWORD_DIGEST_SIZE];
            ASSERT_TRUE(MakePasswordDigest("letmein", digest, sizeof digest));
            m_key.Text("Password", digest);
        } else {
            m_key.Text("Password", "letmein"); // a plain text is never a password
        }
        std::string hint;
        BCAdminDialog dialog;
        const bool plain = std::string(stored) != "digest";
        // In the plain round "letmein" is typed exactly as stored and still refused, because the
        // stored text isn't a digest. The third entry fails in both rounds, and the third failure
        // closes the program with IDCANCEL.
        AnswerPrompt({plain ? "letmein" : "a", plain ? "letmein" : "b", "letmein "}, &hint);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << stored;
        EXPECT_EQ(TestApp().BoxTexts(), "Incorrect Password | Incorrect Password | Incorrect Password") << stored;
        // Shuts down after each round, so the second dialog goes through a full start-up again.
        ShutdownAdmin();
    }
}

namespace {

// A pipe that lists the given UINs for command 30 and has nobody on line otherwise.
ScriptedPipe::Answer ListingPipe(std::vector<uint32_t> uins)
{
    // Keeps its own copy of the list, because the answer function is called long after ListingPipe
    // has returned.
    return [uins](const std::vector<uint8_t>& request) {
        std::vector<uint8_t> reply(request.begin(), request.begin() + 4);
        // Appends a number as four bytes, the lowest first: 2001, which is 0x7D1, becomes D1 07 00
        // 00.
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                reply.push_back(uint8_t(v >> (8 * i)));
        };
        // The listing reply is the request's first four bytes, then the count, then the UINs.
        // Other requests get a count of 0.
        if (request.size() >= 4 && request[2] == 30) {
            put(uint32_t(uins.size()));
            for (uint32_t u : uins)
                put(u);
        } else {
            put(0);
        }
        return reply;
    };
}

} // namespace

// Checks how the dialog passes on database replies: the number sent with a reply must match the
// latest request, or the reply doesn't reach the page.
TEST_F(Frame, OnlyTheLatestDatabaseReplyReachesThePageThatAsked)
{
    ScriptedPipe pipe(ListingPipe({2001, 2002, 2003}));
    Run([&](BCAdminDialog& d) {
        auto* page = static_cast<BCControlPage*>(d.GetPage(BCAdminDialog::PAGE_CONTROL));
        ASSERT_TRUE(Click(FindControl(page->m_hWnd, IDC_CONTROL_REFRESH)));
        guidriver::PumpPending();
        ASSERT_EQ(page->Users().GetItemCount(), 3);
        EXPECT_EQ(guidriver::GetText(FindControl(page->m_hWnd, IDC_CONTROL_COUNT)), "3");
        // Plays the part of a page that has just sent request 5, so no real request to the worker
        // is needed.
        Admin().replyWindow = page->m_hWnd;
        Admin().replySequence = 5;
        auto nickname = [&](int row) {
            return std::string(page->Users().GetCellText(reinterpret_cast<void*>(page->Users().GetItemData(row)), 1));
        };
        // Created with new and not deleted here: the record goes to the dialog along with the
        // message.
        auto* stale = new BCUserRecord(2002);
        BCUserRecord::SetText(&stale->nickname, "Old");
        d.SendMessage(WM_DB_GET_USER_SHORT_FOUND, 4, LPARAM(stale)); // freed, not delivered
        EXPECT_EQ(nickname(1), "");
        auto* fresh = new BCUserRecord(2002);
        BCUserRecord::SetText(&fresh->nickname, "Kim");
        // Carries the expected number 5, so the nickname lands in the row of UIN 2002, row 1, and
        // row 0 stays empty.
        d.SendMessage(WM_DB_GET_USER_SHORT_FOUND, 5, LPARAM(fresh));
        EXPECT_EQ(nickname(1), "Kim");
        EXPECT_EQ(nickname(0), "");
        // Withdraws the page as the receiver before the dialog closes and its window is destroyed.
        Admin().replyWindow = nullptr;
        Admin().replySequence = 0;
    });
}
