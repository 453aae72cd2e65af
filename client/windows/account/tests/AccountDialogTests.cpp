// The account dialogs on the X display, against the core's real request
// wrappers: the change-password dialog's refusals, checks and change; the
// sign-in and connect pickers; the remove-user wizard's pages and both of
// its paths; the request-account dialog's steps and the server's answers.
#include "AccountDialogIds.h"
#include "BCChangePasswordDialog.h"
#include "BCClock.h"
#include "BCConnectDialog.h"
#include "BCPaneDialog.h"
#include "BCRemoveUserWizard.h"
#include "BCRequestAccountDialog.h"
#include "BCSignInDialog.h"
#include "ServerList.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "MainWindowIds.h"
#include "OwnerEventFiles.h"
#include "Owners.h"
#include "BCRecordDatabase.h"
#include "RecordCipher.h"
#include "RecordKeys.h"
#include <cstdio>
#include <cstring>
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "RequestRig.h"
#include "TestApp.h"
#include <commctrl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

// Off line at the start, the owner with a password, and the core's error
// boxes shown as the test application's boxes.
class AccountDialogs : public RequestRigTest {
protected:
    // The tests below type "secret" as the owner's right password and expect his UIN to be 1000.
    AccountDialogs() : RequestRigTest({false, "secret", false}) {}
};

} // namespace

// Walks one dialog through the local refusals, the server's check and the change itself. The steps
// build on each other, because the dialog counts wrong old passwords across presses.
TEST_F(AccountDialogs, ChangePasswordRefusalsServerCheckAndChange)
{
    struct Step {
        const char* name;
        const char* old;
        const char* fresh;
        const char* confirm;
        const char* box;                // null: no box
        std::vector<uint16_t> commands; // what goes to the server
    };
    // Rows two to four carry the right old password, so their boxes concern the new one. " secret"
    // shows that a leading blank in the old password is ignored, and "  " that blanks alone count
    // as no new password.
    const Step steps[] = {
        {"wrong old password", "wrong", "abc", "abc", "Incorrect password", {}},
        {"no new password", " secret", "  ", "", "You must supply a password", {}},
        {"a quote", "secret", "a'b", "a'b", "The field 'Password' can't contain the char \"'\" ", {}},
        {"confirmation differs", "secret", "abc", "abd", "Confirm password does not match", {}},
        {"four more wrong", "wrong", "abc", "abc", "Incorrect password", {}},
    };
    // Modeless here, so that the test drives it directly.
    auto* dialog = new BCChangePasswordDialog(nullptr);
    ASSERT_TRUE(dialog->CreateModeless(IDD_CHANGE_PASSWORD));
    dialog->ShowWindow(SW_SHOWNORMAL);
    PumpUntilQuiet(200);
    // Failed checks are gathered with the name of their step and reported after the window is
    // destroyed.
    std::vector<std::string> failures;
    {
        HWND h = dialog->GetSafeHwnd();
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok)
                failures.push_back(what);
        };
        expect(GetText(::GetDlgItem(h, IDC_PASSWORD_UIN)) == "1000", "the UIN shown");
        expect(::SendDlgItemMessageA(h, IDC_PASSWORD_NEW, EM_GETLIMITTEXT, 0, 0) == 8, "8 characters");
        auto press = [&](const Step& s) {
            // Cleared before each press, so the count below covers this press alone.
            App().boxes.clear();
            ::SetDlgItemTextA(h, IDC_PASSWORD_OLD, s.old);
            ::SetDlgItemTextA(h, IDC_PASSWORD_NEW, s.fresh);
            ::SetDlgItemTextA(h, IDC_PASSWORD_CONFIRM, s.confirm);
            ::SendMessageA(h, WM_COMMAND, IDOK, 0);
            expect(App().boxes.size() == (s.box ? 1u : 0u), std::string(s.name) + ": box count");
            if (s.box && !App().boxes.empty())
                expect(App().boxes[0].text == s.box, std::string(s.name) + ": " + App().boxes[0].text);
            // The rows expect an empty list: a local refusal must not send a command to the
            // server.
            expect(SentCommands() == s.commands, std::string(s.name) + ": commands");
        };
        for (const Step& s : steps)
            press(s);
        for (int i = 0; i < 3; ++i)
            press(steps[4]);
        // The first row is one wrong old password, the last row a second, and its three repeats
        // make five. The rows between, with the right old password, neither add to the count nor
        // reset it.
        expect(dialog->GetAttempts() == 5, "five local failures");
        // The sixth goes to the server, which says wrong.
        App().boxes.clear();
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        // The check goes out before the login's state, straight to the
        // session; here it shows as the request the dialog waits for.
        expect(g_pendingRequests.GetCount() == 1, "the server checks the sixth");
        // The test sends the reply itself, so the waiting entry is dropped by hand.
        g_pendingRequests.ForgetAll();
        // OK stays off between the check and its reply, so a second press cannot start another
        // request.
        expect(!IsEnabled(::GetDlgItem(h, IDOK)), "waiting for the check");
        ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 1);
        // Code 114 with value 1 is a refused password; the user reads the same text as after a
        // local failure.
        expect(App().boxes.size() == 1 && App().boxes[0].text == "Incorrect password", "the server's refusal");
        expect(IsEnabled(::GetDlgItem(h, IDOK)), "inputs back");
        CaptureScreenshot(h, "account_1603");
        // The right one, then the change.
        ::SetDlgItemTextA(h, IDC_PASSWORD_OLD, "secret");
        ::SetDlgItemTextA(h, IDC_PASSWORD_NEW, "newpass");
        ::SetDlgItemTextA(h, IDC_PASSWORD_CONFIRM, "newpass");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        // The list holds the change request alone; the server check of the sixth try left no
        // command in it.
        expect(SentCommands() == std::vector<uint16_t>{1180}, "the change request");
        ::SendMessageA(h, BC_MSG_PASSWORD_REPLY, 114, 0);
        ::DestroyWindow(h);
    }
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    // The reply with 114 and 0 has put the new password into the owner's record, which outlives
    // the destroyed dialog.
    EXPECT_STREQ(g_owner->m_password, "newpass");
}

// The fourth password is the right one and still gets no local verdict: the three failures before
// it, not its text, send it to the server.
TEST_F(AccountDialogs, ConnectPickerAsksTheServerAfterThreeWrongPasswords)
{
    // The same two resource numbers as in VerifyOwnerPassword, but without a name and with a 1
    // where that function passes its last 0.
    auto* dialog = new BCConnectDialog(nullptr, nullptr, 0, 61506, 61507, 0, 1, nullptr);
    ASSERT_TRUE(dialog->CreateModeless(IDD_CONNECT));
    dialog->ShowWindow(SW_SHOWNORMAL);
    PumpUntilQuiet(200);
    HWND h = dialog->GetSafeHwnd();
    EXPECT_EQ(GetText(h), "Password Verification");
    EXPECT_EQ(::SendDlgItemMessageA(h, IDC_CONNECT_PASSWORD, EM_GETLIMITTEXT, 0, 0), 8);
    EXPECT_FALSE(IsVisible(::GetDlgItem(h, IDC_CONNECT_SAVE)));
    CaptureScreenshot(h, "account_171");
    auto press = [&](const char* password) {
        App().boxes.clear();
        ::SetDlgItemTextA(h, IDC_CONNECT_PASSWORD, password);
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    };
    for (int i = 0; i < 3; ++i) {
        press("wrong");
        // An assertion that ends the test, because the next lines read the first box and would run
        // past an empty list.
        ASSERT_EQ(App().boxes.size(), 1u) << i;
        EXPECT_EQ(App().boxes[0].text, "Incorrect password");
        EXPECT_EQ(App().boxes[0].type, UINT(MB_ICONHAND));
        EXPECT_EQ(dialog->GetChosenUin(), 1000u);
    }
    // The fourth goes to the server: no local verdict, inputs off. Without
    // a session proxy the connect itself does nothing here.
    BCSessionProxy* session = g_sessionProxy;
    // Taken away only for the press and put back at once, since the steps below and later tests
    // use the same global.
    g_sessionProxy = nullptr;
    press("secret");
    g_sessionProxy = session;
    EXPECT_TRUE(App().boxes.empty());
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDOK)));
    // The connection is up: the check goes out under the dialog.
    ::SendMessageA(h, B_MSG_SOCKETS, 0, 0);
    // The dialog itself is registered as the waiting window, so the reply is sent to it below.
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), dialog);
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 1);
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "Incorrect password");
    // The server's refusal gives the inputs back, so the user can try again.
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDOK)));
    ::DestroyWindow(h);
}

namespace {

// A dialog of a new owner record, modeless so that the test drives it;
// without a session proxy a connect does nothing here.
template <class Dialog, UINT TemplateId>
class NewOwnerDialogs : public AccountDialogs {
protected:
    // The rig comes up before the record, and the record before the dialog that works on it. If
    // the dialog cannot be created, the assertion leaves h null, which TearDown copes with.
    void SetUp() override
    {
        AccountDialogs::SetUp();
        // A record with UIN 0 has no number yet; the sign-in test expects it to return to 0 after
        // each failure.
        m_record = new BCOwner(0);
        // The sign-in test reads this address and port back from the dialog's fields.
        m_record->m_preferences.m_servers.Add(new BCServerEntry("127.0.0.1", 4000, -1));
        m_dialog = new Dialog(m_record, nullptr);
        ASSERT_TRUE(m_dialog->CreateModeless(TemplateId));
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        PumpUntilQuiet(200);
        h = m_dialog->GetSafeHwnd();
    }
    // The window goes first, because the dialog was given the record's address; pumping lets its
    // closing finish. Only then is the record deleted, and the rig is taken down last.
    void TearDown() override
    {
        if (::IsWindow(h))
            ::DestroyWindow(h);
        PumpUntilQuiet(100);
        // The login test makes this record the current owner. If an assertion ends that test
        // early, the global would otherwise keep pointing at a deleted record.
        if (g_owner == m_record)
            g_owner = nullptr;
        delete m_record;
        AccountDialogs::TearDown();
    }

    BCOwner* m_record = nullptr;
    Dialog* m_dialog = nullptr;
    HWND h = nullptr;
};

// Drives the sign-in dialog without a network: Login presses the button, the test sends the
// replies as messages, and the state of the Login button tells whether the dialog still waits.
class SignInDialogs : public NewOwnerDialogs<BCSignInDialog, IDD_SIGN_IN> {
protected:
    // Types the fields (a null number picks the listed owner) and presses
    // Login; the boxes it showed.
    std::vector<std::string> Login(const char* number, const char* password, const char* port = "4000")
    {
        // Boxes left from an earlier press would otherwise appear in this call's result.
        App().boxes.clear();
        if (number)
            ::SetDlgItemTextA(h, IDC_SIGNIN_NUMBER, number);
        else
            ::SendDlgItemMessageA(h, IDC_SIGNIN_NUMBER, CB_SETCURSEL, 0, 0);
        ::SetDlgItemTextA(h, IDC_SIGNIN_PASSWORD, password);
        ::SetDlgItemTextA(h, IDC_SIGNIN_PORT, port);
        // With the proxy away the connect does nothing, so a number that passes the local checks
        // leaves the dialog waiting until the test sends a reply.
        BCSessionProxy* session = g_sessionProxy;
        g_sessionProxy = nullptr;
        ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SIGNIN_LOGIN, BN_CLICKED), 0);
        g_sessionProxy = session;
        std::vector<std::string> texts;
        for (const auto& box : App().boxes)
            texts.push_back(box.text);
        return texts;
    }
    // The Login button is off exactly while the dialog waits, so its state stands for the wait.
    bool Waiting() { return !IsEnabled(::GetDlgItem(h, IDC_SIGNIN_LOGIN)); }
    // Ends a wait the way a failed check does, with code 110 instead of 114, so that Login can be
    // pressed again.
    void Reenable() { ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 110, 0); }
};

// Builds a reply body for a message's LPARAM. The values must be written in the order and width in
// which the dialog reads them. The packet is made on the heap, and the test does not delete it
// after sending.
BCProtocolPacket* Reply(std::function<void(BCProtocolPacket&)> write)
{
    auto* packet = new BCProtocolPacket();
    write(*packet);
    return packet;
}

} // namespace

// Each case ends in one of two ways: a box and live inputs, or no box and a dialog that waits for
// the server.
TEST_F(SignInDialogs, LocalChecksOfNumberPortAndPassword)
{
    EXPECT_EQ(GetText(h), "Talvo Client - Sign In");
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_SERVER)), "127.0.0.1");
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_PORT)), "4000");
    EXPECT_TRUE(::IsDlgButtonChecked(h, IDC_SIGNIN_REMEMBER));
    CaptureScreenshot(h, "account_1601");
    // The cases sit on the edges. 1000 is the rig's own owner, whose password is not "pw", while
    // 1001 is new here. 2147483646 is taken and 2147483647 refused; port 0 is taken and 32768
    // refused.
    struct Case {
        const char* number;
        const char* password;
        const char* port;
        bool connects; // a new number goes to the server
    } cases[] = {
        {"1000", "pw", "4000", false},       {"1001", "pw", "4000", true},   {"2147483646", "pw", "4000", true},
        {"2147483647", "pw", "4000", false}, {"5000", "pw", "32768", false}, {"5000", "pw", "0", true},
        {"5000", "   ", "4000", false},      {"5000", "a'b", "4000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.password + " " + c.port);
        std::vector<std::string> boxes = Login(c.number, c.password, c.port);
        EXPECT_EQ(Waiting(), c.connects);
        // Together with the line above: a case that connects shows no box, and a case that does
        // not connect shows at least one.
        EXPECT_EQ(boxes.empty(), c.connects);
        if (std::string(c.password) == "   ") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "You must supply a password");
        }
        EXPECT_TRUE(g_pendingRequests.GetCount() == 0) << "nothing is sent before the connection";
        if (c.connects) {
            // The port went into the owner's current server entry.
            BCServerEntry* server = m_record->m_preferences.GetCurrentServer();
            // The port is read through this pointer next, so a null must end the test here.
            ASSERT_NE(server, nullptr);
            EXPECT_EQ(server->m_port, atoi(c.port));
        }
        // Runs after the refused cases too, so every case starts with live inputs.
        Reenable();
    }
}

// Uses an owner the client already knows, whose password it can judge itself. Five wrong ones are
// refused locally, the sixth goes to the server, and the local count starts again from 0.
TEST_F(SignInDialogs, AfterFiveLocalFailuresTheServerChecks)
{
    // The list holds one owner and none is selected at the start; Login with a null number picks
    // this entry.
    ASSERT_EQ(::SendDlgItemMessageA(h, IDC_SIGNIN_NUMBER, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_NUMBER)), "");
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> boxes = Login(nullptr, "wrong");
        ASSERT_EQ(boxes.size(), 1u) << i;
        EXPECT_EQ(boxes[0], "Incorrect password");
        EXPECT_FALSE(Waiting());
    }
    EXPECT_EQ(m_dialog->GetAttempts(), 5);
    // The listed owner was picked, so this is not the path of a new number.
    EXPECT_FALSE(m_dialog->IsNewAccountPath());
    EXPECT_TRUE(Login(nullptr, "wrong").empty()) << "the sixth is the server's";
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(m_dialog->GetAttempts(), 0);
    // The server says wrong: the status line, not a box.
    ::SendMessageA(h, B_MSG_SOCKETS, 0, 0);
    ::SendMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
    // After the connection message and a search reply of 114 the dialog has its password check
    // under way.
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the password check waits";
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 1);
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_STATUS)), "Incorrect password");
    EXPECT_FALSE(Waiting());
}

// Runs the failures first and the successful login last on the same dialog, which shows that a
// failure leaves nothing behind that blocks a later success.
TEST_F(SignInDialogs, ANewNumberLogsInAndFetchesItsDetails)
{
    // The new record acts as the current owner for the steps of the login and is taken out again
    // before the last reply.
    g_owner = m_record;
    ASSERT_TRUE(Login("5000", "pw5000").empty());
    ASSERT_TRUE(Waiting());
    // Status codes of the steps, each a way back to the inputs.
    struct Failure {
        UINT message;
        WPARAM code;
        LPARAM value;
        const char* status;
    } failures[] = {
        {BC_MSG_SEARCH_REPLY, 102, 0, "Can't establish connection. Check Connection."},
        {BC_MSG_PASSWORD_CHECK_REPLY, 114, 1, "Incorrect password"},
        {BC_MSG_LOGIN_REPLY, 125, 0, "Can't connect to Kiv Database !"},
        {BC_MSG_LOGIN_REPLY, 114, 1, "Password Error"},
        {BC_MSG_LOGIN_REPLY, 114, 2, "Already Exists"},
        {B_MSG_REQUEST_ABORTED, 104, 0, "You are not connected to the Kiv network."},
        {B_MSG_REQUEST_ABORTED, 105, 0, ""},
        {BC_MSG_PASSWORD_CHECK_REPLY, 112, 0, ""},
    };
    // The failures follow one another without a new press of Login. Each must set its own status
    // text, so the empty text after "You are not connected to the Kiv network." shows that the
    // line is cleared, not merely left alone.
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.status);
        ::SendMessageA(h, f.message, f.code, f.value);
        EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_STATUS)), f.status);
        EXPECT_FALSE(Waiting());
        // A failure may not leave the typed 5000 in the record.
        EXPECT_EQ(m_record->GetUin(), 0u) << "the record is reset";
    }
    // The whole road: check, login, details.
    ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 0);
    // Login was not pressed again: the accepted check alone gives the record its number, taken
    // from the earlier entry, and starts the login.
    EXPECT_EQ(m_record->GetUin(), 5000u);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the login waits";
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_LOGIN_REPLY, 114, 0);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the details are asked for";
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_USER_DETAILS_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) {
                       // The first two texts are equal, so the nickname check below cannot tell
                       // whether they were swapped.
                       p.WriteString("Nora");
                       p.WriteString("Nora");
                       p.WriteString("North");
                       p.WriteString("n@x");
                       p.WriteByte(1);
                   })));
    ::SendMessageA(h, BC_MSG_HOME_INFO_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) {
                       for (const char* t : {"Main St 1", "Haifa", "HA"})
                           p.WriteString(t);
                       p.WriteShort(972);
                       for (const char* t : {"555", "556", "557"})
                           p.WriteString(t);
                       p.WriteLong(31000);
                       p.WriteByte(2);
                       p.WriteShort(33);
                       p.WriteByte(9);
                       p.WriteByte(4);
                       // The last value of this body. Reading 1990 as the birth year below also
                       // shows that the fields before it were read in the right order and width.
                       p.WriteShort(1990);
                   })));
    ::SendMessageA(h, BC_MSG_HOME_PAGE_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) { p.WriteString("home"); })));
    ::SendMessageA(h, BC_MSG_WORK_INFO_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) {
                       for (const char* t : {"Road 2", "Acre", "AC"})
                           p.WriteString(t);
                       p.WriteShort(972);
                       p.WriteString("Orvelline");
                       p.WriteString("Dev");
                       // Checked below as department code 7; the three texts before it and the
                       // short must be read correctly to reach it.
                       p.WriteLong(7);
                       for (const char* t : {"600", "601", "602"})
                           p.WriteString(t);
                       p.WriteLong(24000);
                   })));
    // Closing hands the set-up owner to the core; not here.
    g_owner = nullptr;
    App().boxes.clear();
    ::SendMessageA(h, BC_MSG_WORK_PAGE_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) { p.WriteString("work"); })));
    // This was the last of five replies: user details, home details, home page, business details
    // and business page. The status and the box are checked only after it.
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_STATUS)), "Login Done");
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "First time login succeeded");
    EXPECT_EQ(App().boxes[0].caption, "Success Login");
    EXPECT_EQ(m_record->m_registrationState, 3);
    EXPECT_STREQ(m_record->m_nick, "Nora");
    EXPECT_STREQ(m_record->m_homeCity, "Haifa");
    EXPECT_EQ(m_record->m_details.m_birthYear, 1990);
    EXPECT_EQ(m_record->m_details.m_departmentCode, 7);
    EXPECT_STREQ(m_record->m_details.m_businessWebPage, "work");
    // The password typed at Login is kept in the record.
    EXPECT_STREQ(m_record->m_password, "pw5000");
    // The remember box is checked when the dialog opens and the test leaves it so.
    EXPECT_EQ(m_record->m_savePassword, 1);
    // The window goes away only as its messages are handled, so they are pumped before the check.
    PumpUntilQuiet(200);
    EXPECT_FALSE(::IsWindow(h)) << "it closes itself";
}

namespace {

// The remove-user wizard with a second owner to remove.
class RemoveUserWizards : public AccountDialogs {
protected:
    // Gives the wizard two owners, 1000 from the rig and 1001 made here, and writes the second to
    // a record file in a temporary folder. The global database folder is changed for that, so
    // TearDown has to restore it.
    void SetUp() override
    {
        AccountDialogs::SetUp();
        m_second = new BCOwner(1001);
        m_second->SetNick("Second");
        m_second->UpdateDisplayName();
        m_second->SetPassword("pw1001");
        // Once in this list, the owner can be found by its UIN; the tests use that to see whether
        // it was removed.
        g_owners.Add(m_second);
        // The second owner's record file, where its password is checked.
        std::strcpy(m_savedDir, g_databaseDir);
        char temp[MAX_PATH] = "";
        ::GetTempPathA(sizeof temp, temp);
        // GetTempPathA returns a path that ends in a backslash, so the folder name follows without
        // a separator.
        std::snprintf(g_databaseDir, sizeof g_databaseDir, "%skiv_remove_user", temp);
        ::CreateDirectoryA(g_databaseDir, nullptr);
        char base[300];
        std::snprintf(base, sizeof base, "%s\\1001", g_databaseDir);
        // Installed before the record is stored; TearDown takes the provider out again.
        InstallOwnerRecordKeys();
        BCRecordDatabase database;
        database.Setup(base, 1001, 1, 5);
        ASSERT_TRUE(database.Open());
        ASSERT_NE(database.StoreObject(1, 1001, m_second), nullptr);
        // Closed here, so the fixture does not hold the file open while the wizard works with it.
        database.Close();
    }
    // The file name is built from the temporary folder, so the files are deleted before the saved
    // folder name is put back. They also go before the folder, because RemoveDirectoryA removes
    // only an empty one.
    void TearDown() override
    {
        if (::IsWindow(h))
            ::DestroyWindow(h);
        PumpUntilQuiet(100);
        char base[300];
        std::snprintf(base, sizeof base, "%s\\1001", g_databaseDir);
        BCRecordDatabase::DeleteRecordFilePair(base);
        ::RemoveDirectoryA(g_databaseDir);
        std::strcpy(g_databaseDir, m_savedDir);
        SetRecordKeyProvider(nullptr);
        AccountDialogs::TearDown();
    }
    // The UIN decides the kind of wizard: 1001 opens the removal of that given owner, and 0 opens
    // the unregistering, where the user chooses the account.
    void Open(uint32_t uin)
    {
        m_wizard = new BCRemoveUserWizard(g_owner, uin, nullptr);
        ASSERT_TRUE(m_wizard->CreateModeless(IDD_REMOVE_USER));
        m_wizard->ShowWindow(SW_SHOWNORMAL);
        PumpUntilQuiet(200);
        h = m_wizard->GetSafeHwnd();
    }
    // Pages are looked up by their dialog template id, the same value that GetCurrentKey returns
    // for the shown page.
    HWND Page(int key) { return m_wizard->GetPageByKey(key)->GetSafeHwnd(); }
    void Next() { ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_NEXT, BN_CLICKED), 0); }
    void Back() { ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BACK, BN_CLICKED), 0); }
    // From the login page to the progress page with "Yes" chosen.
    void Confirm(const char* password)
    {
        ::SetDlgItemTextA(Page(IDD_REMOVE_LOGIN), IDC_REMOVE_PASSWORD, password);
        Next();
        ::CheckRadioButton(Page(IDD_REMOVE_CONFIRM), IDC_REMOVE_YES, IDC_REMOVE_NO, IDC_REMOVE_YES);
        // With "No", which is selected at the start, this press would lead back to the login page.
        Next();
    }
    std::string Status() { return GetText(::GetDlgItem(Page(IDD_REMOVE_PROGRESS), IDC_REMOVE_STATUS)); }
    bool BackEnabled() { return IsEnabled(::GetDlgItem(h, IDC_WIZARD_BACK)); }
    // "Retry" sits on the progress page, while "< Back" belongs to the wizard's own window.
    bool RetryEnabled() { return IsEnabled(::GetDlgItem(Page(IDD_REMOVE_PROGRESS), IDC_REMOVE_RETRY)); }

    // As large as the global it saves, so the plain string copies in both directions fit.
    char m_savedDir[sizeof g_databaseDir] = "";
    BCOwner* m_second = nullptr;
    BCRemoveUserWizard* m_wizard = nullptr;
    HWND h = nullptr;
};

} // namespace

// For a given owner the password is checked against the local record, and neither the failure nor
// the success asks the server. Only the client's own copy of the account is removed.
TEST_F(RemoveUserWizards, AGivenOwnerIsRemovedLocallyAfterItsPassword)
{
    Open(1001);
    EXPECT_EQ(GetText(h), "Remove User");
    HWND login = Page(IDD_REMOVE_LOGIN);
    EXPECT_EQ(GetText(::GetDlgItem(login, IDC_REMOVE_LABEL)), "Enter Password:");
    EXPECT_EQ(GetText(::GetDlgItem(login, IDC_REMOVE_NAME)), "Second");
    // A given owner appears as fixed text and the list for choosing one stays hidden.
    EXPECT_TRUE(IsVisible(::GetDlgItem(login, IDC_REMOVE_NAME)));
    EXPECT_FALSE(IsVisible(::GetDlgItem(login, IDC_REMOVE_OWNERS)));
    EXPECT_EQ(::SendDlgItemMessageA(login, IDC_REMOVE_PASSWORD, EM_GETLIMITTEXT, 0, 0), 8);
    EXPECT_FALSE(BackEnabled());
    CaptureScreenshot(h, "account_257");

    // "No" (selected at start) leads back to the login page.
    Next();
    EXPECT_EQ(m_wizard->GetCurrentKey(), IDD_REMOVE_CONFIRM);
    HWND confirm = Page(IDD_REMOVE_CONFIRM);
    EXPECT_EQ(GetText(::GetDlgItem(confirm, IDC_REMOVE_EXPLANATION)),
              "You've asked to delete an existing user.  The user may be  re-registered at any time.");
    EXPECT_TRUE(::IsDlgButtonChecked(confirm, IDC_REMOVE_NO));
    CaptureScreenshot(h, "account_1573");
    Next();
    EXPECT_EQ(m_wizard->GetCurrentKey(), IDD_REMOVE_LOGIN);

    // A wrong password: never the server, "< Back" and "Retry" enabled.
    Confirm("wrong");
    EXPECT_EQ(m_wizard->GetCurrentKey(), IDD_REMOVE_PROGRESS);
    EXPECT_EQ(Status(), "Password Error");
    EXPECT_TRUE(BackEnabled());
    EXPECT_TRUE(RetryEnabled());
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_WIZARD_NEXT)));
    // Neither a waiting request nor a sent command: the wrong password was judged locally, and the
    // owner is still in the list.
    EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_NE(FindOwnerByUin(1001), nullptr);

    // Two steps back, from progress over the confirmation to the login page, where Confirm has to
    // start.
    Back();
    EXPECT_EQ(m_wizard->GetCurrentKey(), IDD_REMOVE_CONFIRM);
    Back();
    // Leading blanks are cut before the password is compared, so this one matches "pw1001".
    Confirm("  pw1001");
    EXPECT_EQ(Status(), "Success");
    EXPECT_FALSE(BackEnabled()) << "only after a failure";
    EXPECT_EQ(GetText(::GetDlgItem(h, IDCANCEL)), "Done");
    EXPECT_EQ(FindOwnerByUin(1001), nullptr);
    EXPECT_EQ(g_owner->GetUin(), 1000u) << "the current owner stays";
    EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    CaptureScreenshot(h, "account_1574");
}

// With UIN 0 the server decides. Each failure must leave the owner in place and allow a retry;
// only the reply 114 removes it.
TEST_F(RemoveUserWizards, TheServerDeletesAChosenAccountAndFailuresRetry)
{
    Open(0);
    EXPECT_EQ(GetText(h), "Unregister Existing User");
    HWND login = Page(IDD_REMOVE_LOGIN);
    HWND owners = ::GetDlgItem(login, IDC_REMOVE_OWNERS);
    // The rig's owner 1000 and the second owner 1001.
    EXPECT_EQ(::SendMessageA(owners, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageA(owners, CB_GETITEMDATA, ::SendMessageA(owners, CB_GETCURSEL, 0, 0), 0), 1000)
        << "the current owner is selected";
    EXPECT_EQ(GetText(::GetDlgItem(Page(IDD_REMOVE_CONFIRM), IDC_REMOVE_EXPLANATION)),
              "You've asked to delete the user from the Kiv network.  The deletion is PERMANENT.  ");

    // A typed number must be a UIN.
    ::SendMessageA(owners, CB_SETCURSEL, WPARAM(-1), 0);
    // With the selection cleared above, the typed text counts. "1000x" is not a number, 2147483647
    // is one above the largest number that the sign-in test gets accepted, and 999 is refused as
    // well.
    for (const char* typed : {"1000x", "2147483647", "999"}) {
        SCOPED_TRACE(typed);
        App().boxes.clear();
        ::SetWindowTextA(owners, typed);
        Next();
        EXPECT_EQ(m_wizard->GetCurrentKey(), IDD_REMOVE_LOGIN);
        EXPECT_EQ(App().boxes.size(), 1u);
    }
    ::SetWindowTextA(owners, "1001");
    Confirm("pw1001");
    EXPECT_EQ(Status(), "Negotiating Kiv Server");
    // The progress page, not the wizard, waits for the answer, so the replies below go to that
    // page's window. The cast makes both sides of the comparison the same pointer type.
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), static_cast<CWnd*>(m_wizard->GetPageByKey(IDD_REMOVE_PROGRESS)));
    EXPECT_FALSE(BackEnabled());

    struct Failure {
        UINT message;
        WPARAM code;
        const char* status;
    } failures[] = {
        {BC_MSG_DELETE_USER_REPLY, 112, "Password Error"},
        {BC_MSG_DELETE_USER_REPLY, 104, "You are not connected to the Kiv network."},
        {BC_MSG_DELETE_USER_REPLY, 106, "An error has occurred (Error #101).  Please try again later."},
        {BC_MSG_DELETE_USER_REPLY, 110, "Connection to Kiv Server lost !  Try to Reconnect"},
        {BC_MSG_DELETE_USER_REPLY, 125, "Can't connect to Kiv Database ! Try again in a short while"},
        {B_MSG_REQUEST_ABORTED, 126, "You are not connected to the Kiv network."},
    };
    HWND progress = Page(IDD_REMOVE_PROGRESS);
    // Each round ends with a retry, so the next failure again meets a page that is waiting for an
    // answer.
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.status);
        ::SendMessageA(progress, f.message, f.code, 0);
        PumpUntilQuiet(50);
        EXPECT_EQ(Status(), f.status);
        EXPECT_TRUE(BackEnabled());
        EXPECT_TRUE(RetryEnabled());
        // A failure at the server may not remove the owner locally.
        EXPECT_NE(FindOwnerByUin(1001), nullptr);
        // "Retry" asks again without going back.
        g_pendingRequests.ForgetAll();
        ::SendMessageA(progress, WM_COMMAND, MAKEWPARAM(IDC_REMOVE_RETRY, BN_CLICKED), 0);
        EXPECT_EQ(Status(), "Negotiating Kiv Server");
        EXPECT_FALSE(RetryEnabled());
        // The old entries were forgotten just before the press, so this one request comes from the
        // retry.
        EXPECT_EQ(g_pendingRequests.GetCount(), 1);
    }
    ::SendMessageA(progress, BC_MSG_DELETE_USER_REPLY, 114, 0);
    EXPECT_EQ(Status(), "Success");
    EXPECT_EQ(GetText(::GetDlgItem(h, IDCANCEL)), "Done");
    // The server's success also removes the account from the client.
    EXPECT_EQ(FindOwnerByUin(1001), nullptr);
    // A late second answer removes nothing more.
    ::SendMessageA(progress, BC_MSG_DELETE_USER_REPLY, 112, 0);
    EXPECT_EQ(Status(), "Success");
}

namespace {

// The request-account dialog; the test posts the server's replies.
class RequestAccountDialogs : public NewOwnerDialogs<BCRequestAccountDialog, IDD_REQUEST_ACCOUNT> {
protected:
    // Presses a button with the session proxy taken away, so the connect does nothing and the
    // dialog stays busy until the test sends the search reply. The boxes are cleared first and
    // then hold only what this press showed.
    void Press(int id)
    {
        App().boxes.clear();
        BCSessionProxy* session = g_sessionProxy;
        g_sessionProxy = nullptr;
        ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        g_sessionProxy = session;
    }
    // Which of notes, details, reason and send are enabled.
    std::string Buttons()
    {
        // One mark for each button, in the order of the list below: "1000" means that only the
        // notes button is on, "1110" that all but send are.
        std::string marks;
        for (int id : {IDC_REQUEST_NOTES, IDC_REQUEST_DETAILS, IDC_REQUEST_REASON, IDC_REQUEST_SEND})
            marks += IsEnabled(::GetDlgItem(h, id)) ? '1' : '0';
        return marks;
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        // A box without a caption comes out as ": " followed by its text, which explains the
        // leading colons in the expected lists.
        for (const auto& box : App().boxes)
            texts.push_back(box.caption + ": " + box.text);
        return texts;
    }
    // Builds a complete notes reply; the argument changes only the byte that says whether
    // registration is open. The administrator's note comes first and the company's details last,
    // in the order in which they are read.
    static BCProtocolPacket* Notes(bool open)
    {
        auto* p = new BCProtocolPacket();
        p->WriteString("Ask Dana first");
        p->WriteByte(open ? 1 : 0);
        p->WriteString("PIN please");
        p->WriteLong(0);
        for (const char* t : {"Road 2", "Acre", "AC", "Orvelline"})
            p->WriteString(t);
        p->WriteLong(24000);
        p->WriteShort(972);
        p->WriteString("www.orvelline.example");
        return p;
    }
};

} // namespace

// The buttons open up step by step, "1000", "1100", "1110" and "1111", as each step gives the next
// one what it needs. Between the steps the test plays the server's failures.
TEST_F(RequestAccountDialogs, NotesDetailsReasonAndRequest)
{
    EXPECT_EQ(Buttons(), "1000");
    CaptureScreenshot(h, "account_1602");

    // A failed connection test: a box, offline, the buttons stay off.
    Press(IDC_REQUEST_NOTES);
    EXPECT_TRUE(m_dialog->IsBusy());
    EXPECT_EQ(Buttons(), "0000");
    ::SendMessageA(h, BC_MSG_SEARCH_REPLY, 102, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{": Can't establish connection. Check Connection."});
    // The error box alone does not bring the buttons back; the dialog counts as busy until Cancel
    // is pressed.
    EXPECT_EQ(Buttons(), "0000");
    // Cancel while busy only stops the wait.
    ::SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    PumpUntilQuiet(50);
    ASSERT_TRUE(::IsWindow(h));
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_EQ(Buttons(), "1000");

    // Registration closed, then open; a reply cut short is a failure.
    struct Reply {
        const char* name;
        BCProtocolPacket* packet;
        std::vector<std::string> boxes;
        const char* buttons;
    } replies[] = {
        {"closed",
         Notes(false),
         {"Administrator's Note: Ask Dana first", "Registration Disabled: Registration has been disabled."},
         "1000"},
        {"cut short", new BCProtocolPacket(), {": An error has occurred (Error #101)."}, "1000"},
        {"open", Notes(true), {"Administrator's Note: Ask Dana first"}, "1100"},
    };
    // The packets are built with the table and each is sent once. The open reply comes last,
    // because the steps after the loop need the "1100" it leaves.
    for (Reply& r : replies) {
        SCOPED_TRACE(r.name);
        Press(IDC_REQUEST_NOTES);
        // Empties the list before the connection succeeds, so that the window found below can only
        // be waiting with the notes query.
        g_pendingRequests.ForgetAll();
        ::SendMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
        EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the notes query waits";
        App().boxes.clear();
        ::SendMessageA(h, BC_MSG_REGISTRATION_NOTES, 114, LPARAM(r.packet));
        // The administrator's note is shown even when registration is closed, followed by the
        // refusal; the reply cut short shows only the error.
        EXPECT_EQ(Boxes(), r.boxes);
        EXPECT_EQ(Buttons(), r.buttons);
        EXPECT_FALSE(m_dialog->IsBusy());
        EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    }
    // These three values come from the notes reply, which fills the new owner's record as well as
    // showing the note.
    EXPECT_STREQ(m_record->m_preferences.m_departmentInfo.m_pinHeader, "PIN please");
    EXPECT_STREQ(m_record->m_details.m_company, "Orvelline");
    EXPECT_EQ(m_record->m_details.m_businessZip, 24000);

    Press(IDC_REQUEST_DETAILS);
    EXPECT_EQ(Buttons(), "1110");
    // The reason, typed into the text entry the button runs.
    int tries = 0;
    std::string caption;
    // Fills in the text entry while the press below is still waiting for it. It runs from the
    // message loop, looks for the window and queues itself again if it is not there yet. It may
    // use the local variables by reference, because the press does not return before the entry is
    // closed.
    std::function<void()> type = [&] {
        HWND entry = FindTopWindow("#32770", "Registration Request");
        if (!entry) {
            // The count ends the search after 500 looks: the first 499 misses queue another one,
            // the 500th does not.
            if (++tries < 500)
                RunLater(type);
            return;
        }
        // Read before OK is pressed, while the window still exists. OK is posted instead of sent,
        // so it is handled after this function has returned.
        caption = GetText(entry);
        ::SetWindowTextA(FindChildByClass(entry, "Edit"), "  I joined sales  ");
        ::PostMessageA(entry, WM_COMMAND, IDOK, 0);
    };
    // Queued before the press, since the test gets no further until the entry is closed.
    RunLater(type);
    Press(IDC_REQUEST_REASON);
    EXPECT_EQ(caption, "Registration Request");
    // The blanks are cut at both ends of the typed text.
    EXPECT_EQ(std::string(m_dialog->GetReason()), "I joined sales");
    EXPECT_EQ(Buttons(), "1111");

    // A failed request reply gives every button back; then it is stored.
    Press(IDC_REQUEST_SEND);
    ::SendMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the request waits";
    App().boxes.clear();
    ::SendMessageA(h, BC_MSG_REGISTRATION_REPLY, 125, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{": Can't connect to Kiv Database !"});
    // Unlike a failed connection, a failed answer to the request itself ends the wait without
    // Cancel.
    EXPECT_EQ(Buttons(), "1111");
    Press(IDC_REQUEST_SEND);
    ::SendMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
    App().boxes.clear();
    auto* answer = new BCProtocolPacket();
    answer->WriteString("Your request was received");
    ::SendMessageA(h, BC_MSG_REGISTRATION_REPLY, 114, LPARAM(answer));
    EXPECT_EQ(Boxes(), std::vector<std::string>{": Your request was received"});
    EXPECT_EQ(GetText(::GetDlgItem(h, IDCANCEL)), "Done");
    // A stored request ends the wait but does not close the dialog; the close button now reads
    // "Done".
    EXPECT_FALSE(m_dialog->IsBusy());
    // Aborted requests leave the buttons off until Cancel.
    Press(IDC_REQUEST_NOTES);
    App().boxes.clear();
    ::SendMessageA(h, B_MSG_REQUEST_ABORTED, 104, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{": You are not connected to the Kiv network."});
    EXPECT_EQ(Buttons(), "0000");
    ::SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    // The first Cancel only ends the wait and brings all four buttons back, so the earlier steps
    // are not lost. The second finds the dialog idle and closes it.
    EXPECT_EQ(Buttons(), "1111");
    ::SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    PumpUntilQuiet(100);
    EXPECT_FALSE(::IsWindow(h)) << "Cancel when idle closes";
}
