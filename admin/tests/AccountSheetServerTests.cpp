// The user sheet against the real Hubrin.exe: a request that a client
// sent is added as a user through the User Registration page, the notice
// reaches the test mail server, and the new user signs in with the mailed
// password; refusing requests takes effect with Apply; and the sheet's
// on-line message reaches a signed-in client.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminTestApp.h"
#include "BCAccountSheet.h"
#include "BCAdminDialog.h"
#include "BCRecordDatabase.h"
#include "BCRegistrationPage.h"
#include "BCUserRecord.h"
#include "HubrinRig.h"
#include "KestrimIds.h"
#include "MailSink.h"
#include "SmtpResponder.h"
#include "WorkerRig.h"
#include <gtest/gtest.h>
#include <algorithm>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::PumpUntil;
using guidriver::RunLater;

namespace {

constexpr const char* kAdmin = "admin@kiv.example";

// Shows the registration page and selects its one request once it is
// listed; null when none came.
BCRegistrationPage* SelectTheOneRequest(BCAdminDialog& dialog)
{
    dialog.SelectPage(BCAdminDialog::PAGE_REGISTRATION);
    PumpPending();
    auto& page = *static_cast<BCRegistrationPage*>(dialog.GetPage(BCAdminDialog::PAGE_REGISTRATION));
    // Waits up to 10 seconds for exactly one row, so a list that stays empty and one with a second
    // request both end in null.
    if (!PumpUntil([&] { return page.GetList().GetItemCount() == 1; }, 10000))
        return nullptr;
    // The third argument names the state bits to change and the second gives their values, so the
    // row becomes both selected and focused, as a user's click would leave it.
    page.GetList().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PumpPending();
    return &page;
}

// Gives each test its own database, its own folder for the request files, a running server and one
// open client. The admin state is shared by the whole process, so it is reset both before and
// after a test.
class SheetWithServer : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        KIV_REQUIRE_DATABASE(m_rig.Database());
        std::string problem;
        ASSERT_TRUE(m_rig.PrepareDatabase(&problem)) << problem;
        // The settings are written before Start, so the server finds them when it comes up. Both
        // request files lie in the test's temporary folder.
        m_rig.Key().String("RegisterNewFile", (m_files.Path() + "\\NewRegisterReq.dat").c_str(), "Files");
        m_rig.Key().String("RegisterFile", (m_files.Path() + "\\RegisterReq").c_str(), "Files");
        m_rig.Key().String("Get Register Request", "Yes");
        m_rig.Key().String("Outgoing SMTP", "127.0.0.1");
        m_rig.Key().String("Admin Email", kAdmin);
        ASSERT_TRUE(m_rig.Start());
        ASSERT_TRUE(m_client.Open());
    }
    void TearDown() override
    {
        // Shut down before the reset and before the store is deleted, so the admin side is no
        // longer at work when its state and files go. TempFolder's own cleanup comes later, when
        // the fixture is destroyed.
        ShutdownAdmin();
        ResetAdminState();
        DeleteRecordFilePair((m_files.Path() + "\\RegisterReq").c_str());
    }

    HubrinRig m_rig{TestDbKind::SQLite};
    TempFolder m_files{"sheet"};
    BCTestClient m_client;
};

// The value after the label on its own line of the mail, or "".
std::string MailLine(const std::string& mail, const std::string& label)
{
    // The line break is part of the search, so the label counts only at the start of a line and
    // not inside other text.
    const size_t at = mail.find("\r\n" + label);
    if (at == std::string::npos)
        return "";
    // Skips the two characters of the line break and the label. With a 22-character label the
    // value starts at at + 24, and "1001" ends at the next line break. If none follows, substr
    // takes the rest of the mail.
    const size_t from = at + 2 + label.size();
    return mail.substr(from, mail.find("\r\n", from) - from);
}

} // namespace

// Follows one request through the whole chain: sent by a client, listed on the page, stored by the
// sheet, mailed, and used to sign in. Refusal is tested last, because the request above it has to
// be accepted first.
TEST_F(SheetWithServer, AddedUserSignsInWithTheMailedPasswordAndRefusingTakesEffect)
{
    const char* port = getenv("KIV_TEST_SMTP_PORT");
    const char* folder = getenv("KIV_TEST_MAIL_DIR");
    if (!port || !folder)
        GTEST_SKIP() << "scripts/test starts the test mail server";
    // The process id keeps the address different from run to run, so mails of earlier runs in the
    // same folder don't upset the count of exactly one below.
    const std::string nickname = "carol" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(SendRegistration(m_client, m_rig.Port(), 7, RegistrationRequestBody(nickname, "New in sales")),
              "Registration OK");

    BCAdminDialog dialog;
    // DoModal doesn't return until the dialog ends, so the steps are queued first and run inside
    // its message loop.
    RunLater([&] {
        BCRegistrationPage* found = SelectTheOneRequest(dialog);
        ASSERT_NE(found, nullptr) << "the request reached the registration page";
        BCRegistrationPage& page = *found;
        // Arranged before Add is clicked: the click opens the sheet as a modal dialog and returns
        // only when that has closed, so the sheet must be worked from here.
        WhenDialogShows(IDC_SHEET_BROADCAST, [&](HWND window) {
            auto* sheet = dynamic_cast<BCAccountSheet*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(sheet, nullptr);
            sheet->SetSmtpPort(uint16_t(atoi(port)));
            PumpPending();
            // The database is new and has no users, so the first free UIN is expected to be 1001;
            // the mail and the sign-in below rely on the same number.
            EXPECT_EQ(GetText(FindControl(sheet->GetPage(0)->m_hWnd, IDC_MAIN_UIN)), "1001");
            EXPECT_STREQ(sheet->GetRecord()->authorize == 1 ? "yes" : "no", "yes");
            Click(FindControl(window, IDOK));
            // A failed mail leaves the sheet open: end it rather than wait.
            if (!PumpUntil([&] { return !sheet->IsModalLoopRunning(); }, 20000))
                sheet->EndDialog(IDABORT);
        });
        ASSERT_TRUE(Click(FindControl(page.m_hWnd, IDC_REG_ADD)));
        PumpPending();
        EXPECT_EQ(TestApp().BoxTexts(), "The e-mail message was sent successfully.");
        // Once the user is added the request must be gone, both from the list and from the count
        // in the group's title.
        EXPECT_EQ(page.GetList().GetItemCount(), 0);
        EXPECT_EQ(GetText(FindControl(page.m_hWnd, IDC_REG_GROUP)),
                  "Incoming Registartion Requests - 0 Request(s) Waiting");

        // Refusing requests reaches the running server with Apply.
        ASSERT_TRUE(Click(FindControl(page.m_hWnd, IDC_REG_REFUSE)));
        PumpPending();
        ASSERT_TRUE(Click(FindControl(dialog.m_hWnd, IDC_ADMIN_APPLY)));
        PumpPending();
        // Ends the dialog only if it is still running, so DoModal returns whether or not Apply has
        // already closed it.
        if (dialog.IsWindow() && dialog.IsModalLoopRunning())
            dialog.EndDialog(IDABORT);
    });
    dialog.DoModal();

    const std::vector<std::string> mails = MailsTo(folder, nickname + "@kiv.example");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(MailLine(mails[0], "Your Kiv Number is:   "), "1001");
    // The password is known only from the mail, so the sign-in below shows that what was mailed
    // matches what was stored.
    const std::string password = MailLine(mails[0], "Your Kiv Password is: ");
    ASSERT_EQ(password.size(), 8u) << mails[0];
    EXPECT_NE(m_rig.SignIn(1001, password.c_str()), nullptr) << "the mailed password signs in";
    // The counter-check: another password is refused for the same UIN, so the sign-in above did
    // depend on the mailed one.
    EXPECT_EQ(m_rig.SignIn(1001, "secret1"), nullptr);

    // A new client asks after Apply, and the server, not restarted since, must now deny what it
    // accepted at the start of the test.
    BCTestClient late;
    ASSERT_TRUE(late.Open());
    EXPECT_EQ(SendRegistration(late, m_rig.Port(), 8, RegistrationRequestBody("dave", "")), "Registration Denied");
}

// Storing the user and mailing the notice are separate steps: when the mail can't go out, the user
// must still be stored and the request must still leave the list.
TEST_F(SheetWithServer, RequestAddedAsAUserGoesEvenWhenItsMailFails)
{
    ASSERT_EQ(SendRegistration(m_client, m_rig.Port(), 7, RegistrationRequestBody("frank", "")), "Registration OK");
    uint16_t closed;
    {
        SmtpResponder gone; // its port refuses connections once it has gone
        closed = gone.Port();
    }
    BCAdminDialog dialog;
    RunLater([&] {
        BCRegistrationPage* found = SelectTheOneRequest(dialog);
        ASSERT_NE(found, nullptr) << "the request reached the registration page";
        BCRegistrationPage& page = *found;
        WhenDialogShows(IDC_SHEET_BROADCAST, [&](HWND window) {
            auto* sheet = dynamic_cast<BCAccountSheet*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(sheet, nullptr);
            sheet->SetSmtpPort(closed);
            PumpPending(); // the Main page's next free UIN
            Click(FindControl(window, IDOK));
            // The failed mail leaves the sheet open with "Done".
            EXPECT_TRUE(PumpUntil([&] { return !TestApp().boxes.empty(); }, 20000));
            EXPECT_EQ(GetText(FindControl(window, IDCANCEL)), "Done");
            // Closing the sheet is what lets the click on Add below return.
            Click(FindControl(window, IDCANCEL));
        });
        ASSERT_TRUE(Click(FindControl(page.m_hWnd, IDC_REG_ADD)));
        PumpPending();
        EXPECT_EQ(TestApp().BoxTexts(), "Can't connect to the SMTP Server indicated. Please check your SMTP settings.");
        EXPECT_EQ(page.GetList().GetItemCount(), 0) << "a stored user is no longer a request";
        dialog.EndDialog(IDABORT);
    });
    dialog.DoModal();
    // Reads the table over a connection of its own, so the check rests on what the database holds
    // and not on what the page shows.
    OdbcConnection sql;
    std::string error;
    ASSERT_TRUE(sql.Connect(m_rig.Database().ConnectString().c_str(), &error)) << error;
    EXPECT_EQ(QueryText(sql, "select nickname from kivusers_tb where uin=1001"), "frank") << "the user was stored";
}

TEST_F(SheetWithServer, ServerMessageReachesASignedInUser)
{
    std::unique_ptr<BCTestClient> kim = m_rig.SignIn(2001);
    ASSERT_NE(kim, nullptr);
    BCUserRecord* record = new BCUserRecord(2001);
    BCAccountSheet sheet(record, SheetSetupOf(SHEET_ONLINE_USER), 0, nullptr);
    RunLater([&] {
        PumpPending();
        // Set up before the click below, since the prompt for the text is modal and the click
        // returns only after it has closed.
        WhenDialogShows(IDC_TEXT_PROMPT, [&](HWND box) {
            SetWindowTextA(FindControl(box, IDC_TEXT_EDIT), "Hello from the desk");
            Click(FindControl(box, IDOK));
        });
        ASSERT_TRUE(Click(FindControl(sheet.m_hWnd, IDC_SHEET_SERVER_MESSAGE)));
        PumpPending();
        sheet.EndDialog(IDCANCEL);
    });
    sheet.DoModal();
    // Deletes through GetRecord and not through record, so it frees the one that the sheet holds
    // at its end. It waits for DoModal, as the sheet uses the record until then.
    delete sheet.GetRecord();
    EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();
    const std::string text = "Hello from the desk";
    bool arrived = false;
    // Collects up to ten times and stops once the text is found. The text is looked for anywhere
    // in a datagram's body, so neither other datagrams nor the bytes around it matter.
    for (int i = 0; i < 10 && !arrived; ++i)
        for (const BCTestDatagram& d : kim->Collect(300))
            arrived = arrived || std::search(d.body.begin(), d.body.end(), text.begin(), text.end()) != d.body.end();
    EXPECT_TRUE(arrived);
}
