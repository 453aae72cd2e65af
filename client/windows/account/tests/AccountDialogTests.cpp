// The change-password and password dialogs on the X display, against the
// core's real request wrappers: each refusal and its text, the server's
// check after the local failures, and the change that ends the dialog.
#include "AccountDialogIds.h"
#include "BCChangePasswordDialog.h"
#include "BCClock.h"
#include "BCConnectDialog.h"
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
