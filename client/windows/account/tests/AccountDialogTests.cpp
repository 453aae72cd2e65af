// The change-password and password dialogs on the X display, against the
// core's real request wrappers: each refusal and its text, the server's
// check after the local failures, and the change that ends the dialog.
#include "AccountDialogIds.h"
#include "BCChangePasswordDialog.h"
#include "BCClock.h"
#include "BCConnectDialog.h"
#include "BCSignInDialog.h"
#include "ServerList.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "MainWindowIds.h"
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "SessionCodes.h"
#include "TestApp.h"
#include <commctrl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

// The commands the session proxy was asked for (it has no session here).
std::vector<uint16_t> TakeSessionCommands()
{
    std::vector<uint16_t> commands;
    MSG msg;
    while (::PeekMessageA(&msg, (HWND)-1, B_MSG_SESSION, B_MSG_SESSION, PM_REMOVE)) {
        // Only the proxy's "not connected" hand-backs carry a packet.
        if (msg.wParam != B_SESS_NOT_CONNECTED || !msg.lParam)
            continue;
        std::unique_ptr<BCProtocolPacket> packet(reinterpret_cast<BCProtocolPacket*>(msg.lParam));
        commands.push_back(packet->m_command);
    }
    return commands;
}

class AccountDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_ANIMATE_CLASS};
        ::InitCommonControlsEx(&controls);
        App().Reset();
        BCClock::Freeze(1000000000, 5000000);
        ClearCoreState();
        g_pendingRequests.ForgetAll();
        g_sessionProxy = new BCSessionProxy;
        g_socketsProxy = new BCSocketsProxy;
        g_owner = new BCOwner(1000);
        g_owner->SetNick("Owner");
        g_owner->UpdateDisplayName();
        g_owner->SetPassword("secret");
        g_owners.Add(g_owner);
    }
    void TearDown() override
    {
        TakeSessionCommands();
        g_pendingRequests.ForgetAll();
        ClearCoreState();
        delete g_sessionProxy;
        delete g_socketsProxy;
        g_sessionProxy = nullptr;
        g_socketsProxy = nullptr;
        BCClock::Release();
    }
};

} // namespace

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
            App().boxes.clear();
            ::SetDlgItemTextA(h, IDC_PASSWORD_OLD, s.old);
            ::SetDlgItemTextA(h, IDC_PASSWORD_NEW, s.fresh);
            ::SetDlgItemTextA(h, IDC_PASSWORD_CONFIRM, s.confirm);
            ::SendMessageA(h, WM_COMMAND, IDOK, 0);
            expect(App().boxes.size() == (s.box ? 1u : 0u), std::string(s.name) + ": box count");
            if (s.box && !App().boxes.empty())
                expect(App().boxes[0].text == s.box, std::string(s.name) + ": " + App().boxes[0].text);
            expect(TakeSessionCommands() == s.commands, std::string(s.name) + ": commands");
        };
        for (const Step& s : steps)
            press(s);
        for (int i = 0; i < 3; ++i)
            press(steps[4]);
        expect(dialog->GetAttempts() == 5, "five local failures");
        // The sixth goes to the server, which says wrong.
        App().boxes.clear();
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        // The check goes out before the login's state, straight to the
        // session; here it shows as the request the dialog waits for.
        expect(g_pendingRequests.GetCount() == 1, "the server checks the sixth");
        g_pendingRequests.ForgetAll();
        expect(!IsEnabled(::GetDlgItem(h, IDOK)), "waiting for the check");
        ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 1);
        expect(App().boxes.size() == 1 && App().boxes[0].text == "Incorrect password", "the server's refusal");
        expect(IsEnabled(::GetDlgItem(h, IDOK)), "inputs back");
        CaptureScreenshot(h, "account_1603");
        // The right one, then the change.
        ::SetDlgItemTextA(h, IDC_PASSWORD_OLD, "secret");
        ::SetDlgItemTextA(h, IDC_PASSWORD_NEW, "newpass");
        ::SetDlgItemTextA(h, IDC_PASSWORD_CONFIRM, "newpass");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        expect(TakeSessionCommands() == std::vector<uint16_t>{1180}, "the change request");
        ::SendMessageA(h, BC_MSG_PASSWORD_REPLY, 114, 0);
        ::DestroyWindow(h);
    }
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    EXPECT_STREQ(g_owner->m_password, "newpass");
}

TEST_F(AccountDialogs, ConnectPickerAsksTheServerAfterThreeWrongPasswords)
{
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
        ASSERT_EQ(App().boxes.size(), 1u) << i;
        EXPECT_EQ(App().boxes[0].text, "Incorrect password");
        EXPECT_EQ(App().boxes[0].type, UINT(MB_ICONHAND));
        EXPECT_EQ(dialog->GetChosenUin(), 1000u);
    }
    // The fourth goes to the server: no local verdict, inputs off. Without
    // a session proxy the connect itself does nothing here.
    BCSessionProxy* session = g_sessionProxy;
    g_sessionProxy = nullptr;
    press("secret");
    g_sessionProxy = session;
    EXPECT_TRUE(App().boxes.empty());
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDOK)));
    // The connection is up: the check goes out under the dialog.
    ::SendMessageA(h, B_MSG_SOCKETS, 0, 0);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), dialog);
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 1);
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "Incorrect password");
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDOK)));
    ::DestroyWindow(h);
}

namespace {

// The sign-in dialog of a new owner record, modeless so that the test
// drives it; without a session proxy a connect does nothing here.
class SignInDialogs : public AccountDialogs {
protected:
    void SetUp() override
    {
        AccountDialogs::SetUp();
        m_record = new BCOwner(0);
        m_record->m_preferences.m_servers.Add(new BCServerEntry("127.0.0.1", 4000, -1));
        m_dialog = new BCSignInDialog(m_record, nullptr);
        ASSERT_TRUE(m_dialog->CreateModeless(IDD_SIGN_IN));
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        PumpUntilQuiet(200);
        h = m_dialog->GetSafeHwnd();
    }
    void TearDown() override
    {
        if (::IsWindow(h))
            ::DestroyWindow(h);
        PumpUntilQuiet(100);
        if (g_owner == m_record)
            g_owner = nullptr;
        delete m_record;
        AccountDialogs::TearDown();
    }
    // Types the fields (a null number picks the listed owner) and presses
    // Login; the boxes it showed.
    std::vector<std::string> Login(const char* number, const char* password, const char* port = "4000")
    {
        App().boxes.clear();
        if (number)
            ::SetDlgItemTextA(h, IDC_SIGNIN_NUMBER, number);
        else
            ::SendDlgItemMessageA(h, IDC_SIGNIN_NUMBER, CB_SETCURSEL, 0, 0);
        ::SetDlgItemTextA(h, IDC_SIGNIN_PASSWORD, password);
        ::SetDlgItemTextA(h, IDC_SIGNIN_PORT, port);
        BCSessionProxy* session = g_sessionProxy;
        g_sessionProxy = nullptr;
        ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SIGNIN_LOGIN, BN_CLICKED), 0);
        g_sessionProxy = session;
        std::vector<std::string> texts;
        for (const auto& box : App().boxes)
            texts.push_back(box.text);
        return texts;
    }
    bool Waiting() { return !IsEnabled(::GetDlgItem(h, IDC_SIGNIN_LOGIN)); }
    void Reenable() { ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 110, 0); }

    BCOwner* m_record = nullptr;
    BCSignInDialog* m_dialog = nullptr;
    HWND h = nullptr;
};

BCProtocolPacket* Reply(std::function<void(BCProtocolPacket&)> write)
{
    auto* packet = new BCProtocolPacket();
    write(*packet);
    return packet;
}

} // namespace

TEST_F(SignInDialogs, LocalChecksOfNumberPortAndPassword)
{
    EXPECT_EQ(GetText(h), "Talvo Client - Sign In");
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_SERVER)), "127.0.0.1");
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_PORT)), "4000");
    EXPECT_TRUE(::IsDlgButtonChecked(h, IDC_SIGNIN_REMEMBER));
    CaptureScreenshot(h, "account_1601");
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
        EXPECT_EQ(boxes.empty(), c.connects);
        if (std::string(c.password) == "   ") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "You must supply a password");
        }
        EXPECT_TRUE(g_pendingRequests.GetCount() == 0) << "nothing is sent before the connection";
        if (c.connects) {
            // The port went into the owner's current server entry.
            BCServerEntry* server = m_record->m_preferences.GetCurrentServer();
            ASSERT_NE(server, nullptr);
            EXPECT_EQ(server->m_port, atoi(c.port));
        }
        Reenable();
    }
}

TEST_F(SignInDialogs, AfterFiveLocalFailuresTheServerChecks)
{
    ASSERT_EQ(::SendDlgItemMessageA(h, IDC_SIGNIN_NUMBER, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_NUMBER)), "");
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> boxes = Login(nullptr, "wrong");
        ASSERT_EQ(boxes.size(), 1u) << i;
        EXPECT_EQ(boxes[0], "Incorrect password");
        EXPECT_FALSE(Waiting());
    }
    EXPECT_EQ(m_dialog->GetAttempts(), 5);
    EXPECT_FALSE(m_dialog->IsNewAccountPath());
    EXPECT_TRUE(Login(nullptr, "wrong").empty()) << "the sixth is the server's";
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(m_dialog->GetAttempts(), 0);
    // The server says wrong: the status line, not a box.
    ::SendMessageA(h, B_MSG_SOCKETS, 0, 0);
    ::SendMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the password check waits";
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 1);
    EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_STATUS)), "Incorrect password");
    EXPECT_FALSE(Waiting());
}

TEST_F(SignInDialogs, ANewNumberLogsInAndFetchesItsDetails)
{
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
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.status);
        ::SendMessageA(h, f.message, f.code, f.value);
        EXPECT_EQ(GetText(::GetDlgItem(h, IDC_SIGNIN_STATUS)), f.status);
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(m_record->GetUin(), 0u) << "the record is reset";
    }
    // The whole road: check, login, details.
    ::SendMessageA(h, BC_MSG_PASSWORD_CHECK_REPLY, 114, 0);
    EXPECT_EQ(m_record->GetUin(), 5000u);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the login waits";
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_LOGIN_REPLY, 114, 0);
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(0), m_dialog) << "the details are asked for";
    g_pendingRequests.ForgetAll();
    ::SendMessageA(h, BC_MSG_USER_DETAILS_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) {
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
                       p.WriteShort(1990);
                   })));
    ::SendMessageA(h, BC_MSG_HOME_PAGE_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) { p.WriteString("home"); })));
    ::SendMessageA(h, BC_MSG_WORK_INFO_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) {
                       for (const char* t : {"Road 2", "Acre", "AC"})
                           p.WriteString(t);
                       p.WriteShort(972);
                       p.WriteString("Orvelline");
                       p.WriteString("Dev");
                       p.WriteLong(7);
                       for (const char* t : {"600", "601", "602"})
                           p.WriteString(t);
                       p.WriteLong(24000);
                   })));
    // Closing hands the set-up owner to the core; not here.
    g_owner = nullptr;
    App().boxes.clear();
    ::SendMessageA(h, BC_MSG_WORK_PAGE_REPLY, 114, LPARAM(Reply([](BCProtocolPacket& p) { p.WriteString("work"); })));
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
    EXPECT_STREQ(m_record->m_password, "pw5000");
    EXPECT_EQ(m_record->m_savePassword, 1);
    PumpUntilQuiet(200);
    EXPECT_FALSE(::IsWindow(h)) << "it closes itself";
}
