// The registration notice through the real mail server (aiosmtpd) on port
// 25, the port the mail client always uses: the test runs in a network
// namespace of its own, where 127.0.0.1:25 is this test's alone.
#include "AdminGuiKit.h"
#include "AdminTestApp.h"
#include "BCAccountSheet.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "BCWinsock.h"
#include "KestrimIds.h"
#include "MailSink.h"
#include "PasswordDigest.h"
#include "WorkerRig.h"
#include <gtest/gtest.h>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::GetText;
using guidriver::PumpPending;
using guidriver::PumpUntil;
using guidriver::RunLater;

// Creates a user through the real account sheet and follows the result to both places it reaches:
// the mail the server wrote to its folder and the password stored in the database. Settings,
// Winsock and the used numbers are prepared before the sheet opens. The steps on its controls then
// run inside the modal loop, and the mail and database are checked after it has closed. The
// password read from the page ties the three together.
TEST(NamespaceMail, NewUsersNoticeArrivesOnceOnPort25)
{
    const char* port = getenv("KIV_TEST_SMTP_PORT");
    const char* folder = getenv("KIV_TEST_MAIL_DIR");
    // A missing or different port fails the test, where the similar mail test skips, since this
    // one has no meaning outside its own network.
    ASSERT_TRUE(port && folder && std::string(port) == "25") << "run by scripts/netns-run";
    WorkerRig rig(TestDbKind::SQLite);
    KIV_REQUIRE_DATABASE(rig.Database());
    std::string problem;
    ASSERT_TRUE(rig.Prepare(&problem)) << problem;
    ASSERT_EQ(LoadWinsockWithoutEventSelection("wsock32.dll"), 1);
    SetSettingText(&Admin().adminSettings.adminEmail, "admin@kiv.example");
    SetSettingText(&Admin().adminSettings.smtpServer, "127.0.0.1");
    SetSettingText(&Admin().adminSettings.emailNotice, "Welcome to Kiv.");
    // With 1001 as the only number in use the new user gets 1002, which the notice and the query
    // below rely on.
    UsedUins().Clear();
    UsedUins().Add(1001);

    BCUserRecord* record = new BCUserRecord();
    BCAccountSheet sheet(record, SheetSetupOf(SHEET_NEW_USER), 0, nullptr);
    std::string password;
    // DoModal does not return until the sheet closes, so the steps are queued first and run from
    // within its loop.
    RunLater([&] {
        PumpPending();
        HWND main = sheet.GetPage(0)->m_hWnd;
        SetWindowTextA(FindControl(main, IDC_MAIN_FIRSTNAME), "Eve");
        SetWindowTextA(FindControl(main, IDC_MAIN_EMAIL), "eve@kiv.example");
        // Read before OK is clicked; later only its digest can be found in the database.
        password = GetText(FindControl(main, IDC_MAIN_PASSWORD));
        ASSERT_TRUE(Click(FindControl(sheet.m_hWnd, IDOK)));
        // Waits for any box, so a failure box ends the wait as well and the comparison below shows
        // its text.
        ASSERT_TRUE(PumpUntil([] { return !TestApp().boxes.empty(); }, 20000));
        EXPECT_EQ(TestApp().BoxTexts(), "The e-mail message was sent successfully.");
        sheet.EndDialog(IDCANCEL);
    });
    sheet.DoModal();
    // Freed only after the modal loop has ended, since the open sheet works on the record.
    delete sheet.GetRecord();
    UnloadWinsock();

    const std::vector<std::string> mails = MailsTo(folder, "eve@kiv.example");
    ASSERT_EQ(mails.size(), 1u);
    const std::string& mail = mails[0];
    EXPECT_EQ(mail.rfind("X-Envelope-From: admin@kiv.example\r\nX-Envelope-To: eve@kiv.example\r\n", 0), 0u) << mail;
    // The second search starts one character after the first hit, so npos means that the header
    // occurs once.
    EXPECT_EQ(mail.find("X-Envelope-To:", mail.find("X-Envelope-To:") + 1), std::string::npos) << "one recipient";
    for (const std::string& line :
         {std::string("\r\nFrom: Hubrin <admin@kiv.example>\r\n"), std::string("\r\nTo: <eve@kiv.example>\r\n"),
          std::string("\r\nSubject: Kiv Registration\r\n\r\n"),
          "\r\nWelcome to Kiv.\r\nYour Kiv Number is:   1002\r\nYour Kiv Password is: " + password + "\r\n"})
        EXPECT_NE(mail.find(line), std::string::npos) << line << "\nin\n" << mail;
    EXPECT_EQ(password.size(), 8u);
    // The stored value is a digest and cannot be compared as text; it is verified against the
    // password from the page.
    EXPECT_EQ(VerifyPasswordDigest(password.c_str(),
                                   QueryText(rig.sql, "select password from kivusers_tb where uin=1002").c_str()),
              1);
    // The list is global, so its numbers would otherwise carry over into later tests.
    UsedUins().Clear();
}
