// The command window: notifications handed to the core on the
// user-interface thread, per-user queries, and commands that act on the
// user last handed over, looked up anew for each command.
#include "SpineTestSupport.h"

#include <map>
#include <thread>

#include "BCCommandWnd.h"
#include "ClientMessages.h"
#include "CoreHandlers.h"
#include "MenuTable.h"
#include "PendingRequests.h"

namespace {

// Ends the per-user menu once it shows (or after two seconds without one).
bool g_menuSeen = false;
// Counts the timer's calls. At 50 ms a call, the test for more than 40 gives up on the 41st, after
// about two seconds.
int g_menuTicks = 0;
void CALLBACK CloseMenuWhenShown(HWND, UINT, UINT_PTR id, DWORD)
{
    // "#32768" is the system's window class for popup menus; the search covers the whole desktop,
    // not just this program's windows.
    bool shown = ::FindWindowA("#32768", nullptr) != nullptr;
    g_menuSeen = g_menuSeen || shown;
    // The timer stops at the same moment the menu is ended, so a late tick cannot end a menu that
    // another test opens. Its id comes from the call, because a timer without a window gets its id
    // from the system.
    if (shown || ++g_menuTicks > 40) {
        ::KillTimer(nullptr, id);
        ::EndMenu();
    }
}

// The transient-user record as windows hand it over: UIN first.
struct UserRecord {
    // AcquireTransientUser reads this field through a cast of the record pointer, so it must match
    // what the command window is sent.
    uint32_t uin;
    uint32_t ip;
    uint32_t realIp;
};

// Stands in for the core and turns its calls into lines of text, so one comparison of the log
// checks which calls came, in what order and with which arguments. The two plain lookups,
// FindOwnerByUin and FindTransientUser, leave no line.
class CRecordingCore : public BCCoreHandlers {
public:
    std::vector<std::string> log;
    // The contacts belong to the fixture. Erasing an entry makes that user unknown to both
    // transient-user lookups without destroying the contact.
    std::map<uint32_t, BCContact*> users;
    BCOwner* owner = nullptr;
    // What a release reports: with 1 the command window drops the user if it is the current one,
    // with 0 it keeps it.
    int releaseAnswer = 1;
    // Filled in by the session event, to show that a notification posted by another thread is
    // handled on the interface thread.
    DWORD sessionThread = 0;
    CWnd* sessionWindow = nullptr;

    void Note(const std::string& what, BCContact* user) { log.push_back(what + " " + std::to_string(user->GetUin())); }
    void DispatchSessionEvent(CWnd* window, WPARAM code, LPARAM object) override
    {
        sessionThread = ::GetCurrentThreadId();
        sessionWindow = window;
        log.push_back("session " + std::to_string(code) + " " + std::to_string(object));
    }
    void DispatchSocketsEvent(WPARAM code, LPARAM object) override
    {
        log.push_back("sockets " + std::to_string(code) + " " + std::to_string(object));
    }
    void OnMailResult(WPARAM code, LPARAM value) override
    {
        log.push_back("mail " + std::to_string(code) + " " + std::to_string(value));
    }
    void OnSocketsEvent(WPARAM code, LPARAM listener) override
    {
        log.push_back("listener " + std::to_string(code) + " " + std::to_string(listener));
    }
    BCOwner* FindOwnerByUin(uint32_t uin) override { return owner && owner->GetUin() == uin ? owner : nullptr; }
    BCContact* AcquireTransientUser(const BCPeerAddress* record) override
    {
        const uint32_t uin = reinterpret_cast<const UserRecord*>(record)->uin;
        log.push_back("acquire " + std::to_string(uin));
        auto it = users.find(uin);
        return it == users.end() ? nullptr : it->second;
    }
    BCContact* FindTransientUser(uint32_t uin) override
    {
        auto it = users.find(uin);
        return it == users.end() ? nullptr : it->second;
    }
    int ReleaseTransientUser(const uint32_t* uin) override
    {
        log.push_back("release " + std::to_string(*uin));
        return releaseAnswer;
    }
    void InviteUserToChat(int port, uint32_t uin) override
    {
        log.push_back("invite " + std::to_string(port) + " " + std::to_string(uin));
    }
    void OpenSendMessageWindow(BCContact* u) override { Note("message", u); }
    void OpenUrlSendDialog(BCContact* u) override { Note("url", u); }
    void OpenSendFilesDialog(BCContact* u) override { Note("file", u); }
    void OpenChatSendDialog(BCContact* u) override { Note("chat", u); }
    void OpenUserInfo(BCContact* u) override { Note("info", u); }
    void OpenUserMail(BCContact* u) override { Note("mail program", u); }
    void OpenUserHomePage(BCContact* u) override { Note("home page", u); }
    void StartMessageToUser(BCContact* u) override { Note("add", u); }
    void OpenSendDialogByCommand(BCContact* u, UINT id) override { Note("external " + std::to_string(id), u); }
};

// Installs the recording core before either window is created, so whatever the windows report from
// then on reaches the log. Tests talk to the command window by sending messages, and the handler
// has finished by the time Send or Command returns.
class CommandWindow : public SpineTest {
protected:
    void SetUp() override
    {
        SpineTest::SetUp();
        SetCoreHandlers(&core);
        ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
        ASSERT_TRUE(command.Create(&main));
        core.users = {{1001, &alice}, {1002, &bob}};
        core.owner = &owner;
    }
    void TearDown() override
    {
        // Destroying the main window takes its child, the command window, with it. The core is
        // uninstalled afterwards, so calls made during destruction still find it.
        main.DestroyWindow();
        SetCoreHandlers(nullptr);
        SpineTest::TearDown();
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return command.SendMessage(message, wParam, lParam); }
    void Command(UINT id) { command.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    CRecordingCore core;
    CWnd main;
    BCCommandWnd command;
    BCContact alice{1, 1001}, bob{1, 1002};
};

TEST_F(CommandWindow, IsAnInvisibleChildOfTheMainWindow)
{
    EXPECT_EQ(::GetDlgCtrlID(command.m_hWnd), 10);
    EXPECT_EQ(::GetParent(command.m_hWnd), main.m_hWnd);
    EXPECT_FALSE(command.IsWindowVisible());
}

TEST_F(CommandWindow, ThreadNotificationsReachTheCoreOnTheInterfaceThread)
{
    // The worker thread gets only the window handle. MFC keeps its window objects per thread, so
    // the CWnd itself should not be used there.
    const HWND target = command.m_hWnd;
    std::thread session([target] {
        ::PostMessageA(target, B_MSG_SESSION, 114, 0);
        ::PostMessageA(target, B_MSG_SOCKETS, 103, 7);
        ::PostMessageA(target, B_MSG_MAIL, 144, 3);
        ::PostMessageA(target, B_MSG_SOCKETS_EVENT, 4, 9);
    });
    // After the join all four messages are in this thread's queue, in the order they were posted,
    // and nothing has been dispatched yet. That makes the order of the log predictable.
    session.join();
    EXPECT_TRUE(guidriver::PumpUntil([&] { return core.log.size() >= 4; }));
    EXPECT_EQ(core.log, (std::vector<std::string>{"session 114 0", "sockets 103 7", "mail 144 3", "listener 4 9"}));
    EXPECT_EQ(core.sessionThread, ::GetCurrentThreadId());
    EXPECT_EQ(core.sessionWindow, &command);
    // Both quiet messages are answered with 1, yet the log keeps its four lines.
    EXPECT_EQ(Send(BC_MSG_COMMAND_QUIET_A, 1, 2), 1);
    EXPECT_EQ(Send(BC_MSG_COMMAND_QUIET_B, 1, 2), 1);
    EXPECT_EQ(core.log.size(), 4u) << "1037 and 1038 are ignored";
}

TEST_F(CommandWindow, CommandsBeforeAnyUserDoNothing)
{
    // With no user handed over there is nobody to act on, so none of these commands may reach the
    // core.
    for (UINT id : {61204u, 61205u, 61208u, 61214u, 61210u, 61206u, 61207u, 61215u, 33078u})
        Command(id);
    EXPECT_TRUE(core.log.empty());
}

TEST_F(CommandWindow, SendCodesOpenTheirDialogsAndOtherCodesOnlySetTheUser)
{
    UserRecord record{1001, 0x0100007F, 0x0100007F};
    // Code 7 stands for the codes without a dialog: the user is still acquired and becomes
    // current, but nothing opens.
    struct {
        WPARAM code;
        const char* opened;
    } cases[] = {{1, "message 1001"}, {3, "file 1001"}, {4, "url 1001"}, {7, nullptr}};
    for (const auto& c : cases) {
        core.log.clear();
        EXPECT_EQ(Send(BC_MSG_USER_SEND, c.code, (LPARAM)&record), 1);
        // Acquiring comes first in every case, and the dialog's line follows only where the case
        // names one. Code 3 gives "acquire 1001", then "file 1001".
        std::vector<std::string> expected{"acquire 1001"};
        if (c.opened)
            expected.push_back(c.opened);
        EXPECT_EQ(core.log, expected) << c.code;
        EXPECT_EQ(command.GetCurrentUin(), 1001u);
    }

    // Every command acts on the current user.
    core.log.clear();
    // Ten ids go in and nine lines come out. 33080 is passed on together with its id, while 33279
    // leaves no line.
    for (UINT id : {61204u, 61205u, 61208u, 61214u, 61210u, 61206u, 61207u, 61215u, 33080u, 33279u})
        Command(id);
    EXPECT_EQ(core.log,
              (std::vector<std::string>{"message 1001", "url 1001", "file 1001", "chat 1001", "info 1001",
                                        "mail program 1001", "home page 1001", "add 1001", "external 33080 1001"}));

    // A user the core no longer knows is not used.
    core.users.erase(1001);
    // The window still has UIN 1001 from before, but the lookup in the core now returns null, so
    // the command ends without a call.
    core.log.clear();
    Command(61204);
    EXPECT_TRUE(core.log.empty());
}

// Covers the three query codes: 17 finds an owner by UIN and answers with its pointer or 0, 18
// forgets the pending requests of a window, and 19 releases a user through a pointer to the UIN.
TEST_F(CommandWindow, UserQueries)
{
    EXPECT_EQ(Send(BC_MSG_USER_QUERY, 17, TEST_OWNER_UIN), (LRESULT)&owner) << "pointer-wide";
    EXPECT_EQ(Send(BC_MSG_USER_QUERY, 17, 5555), 0);

    CWnd waiting;
    ASSERT_TRUE(waiting.CreateEx(0, nullptr, "Waiting", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Two requests belong to the waiting window and one to the main window. Forgetting the waiting
    // window therefore has to leave a count of 1.
    g_pendingRequests.Add(&waiting, 0, 12);
    g_pendingRequests.Add(&waiting, 1001, -4);
    g_pendingRequests.Add(&main, 0, 13);
    EXPECT_EQ(Send(BC_MSG_USER_QUERY, 18, (LPARAM)&waiting), 1);
    EXPECT_EQ(g_pendingRequests.GetCount(), 1);
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, waiting.m_hWnd, B_MSG_CLOSE_WINDOW, B_MSG_CLOSE_WINDOW, PM_NOREMOVE))
        << "forgotten, not closed";
    waiting.DestroyWindow();

    // Releasing: another user's release leaves the current user alone.
    UserRecord bobRecord{1002, 0, 0};
    // Code 0 makes 1002 the current user without opening a dialog, which sets the stage for the
    // releases below.
    Send(BC_MSG_USER_SEND, 0, (LPARAM)&bobRecord);
    uint32_t other = 1001, current = 1002;
    EXPECT_EQ(Send(BC_MSG_USER_QUERY, 19, (LPARAM)&other), 1);
    EXPECT_EQ(command.GetCurrentUin(), 1002u);
    // The core answers 0, so the current user stays although its own UIN was released. The same
    // call with the answer 1 then clears it to 0.
    core.releaseAnswer = 0;
    Send(BC_MSG_USER_QUERY, 19, (LPARAM)&current);
    EXPECT_EQ(command.GetCurrentUin(), 1002u) << "still referenced elsewhere";
    core.releaseAnswer = 1;
    Send(BC_MSG_USER_QUERY, 19, (LPARAM)&current);
    EXPECT_EQ(command.GetCurrentUin(), 0u) << "released for good";
    core.log.clear();
    Command(61204);
    EXPECT_TRUE(core.log.empty());
}

TEST_F(CommandWindow, MenuAndChatInvitation)
{
    UserRecord record{1002, 0, 0};
    POINT at{300, 200};
    // The menus must be built before the menu message is sent, and they are destroyed again once
    // it has returned.
    BuildMenus();
    // Both values are global and outlive a test, so they start afresh here.
    g_menuSeen = false;
    g_menuTicks = 0;
    ::SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    // This call blocks while the menu is open. The timer set just before is served by the menu's
    // own message loop, which is how the callback gets to end it.
    EXPECT_EQ(Send(BC_MSG_USER_MENU, (WPARAM)&at, (LPARAM)&record), 1);
    DestroyMenus();
    EXPECT_TRUE(g_menuSeen) << "the per-user menu opened at the point";
    EXPECT_EQ(command.GetCurrentUin(), 1002u);
    // The port travels in the first parameter and the UIN in the second. The invitation names 1001
    // although 1002 is the current user, so it does not depend on the current one.
    EXPECT_EQ(Send(BC_MSG_CHAT_INVITE, 2345, 1001), 1);
    EXPECT_EQ(core.log, (std::vector<std::string>{"acquire 1002", "invite 2345 1001"}));
}

} // namespace

namespace {
TEST_F(CommandWindow, HelpAsTheMainWindowGivesIt)
{
    // Both requests carry context 123, but only the window request uses it. For menu item 61204
    // the command's own context, 33, is taken instead.
    HELPINFO fromWindow{sizeof(HELPINFO), HELPINFO_WINDOW, 0, nullptr, 123, {}};
    HELPINFO fromMenu{sizeof(HELPINFO), HELPINFO_MENUITEM, 61204, nullptr, 123, {}};
    EXPECT_EQ(Send(WM_HELP, 0, (LPARAM)&fromWindow), TRUE);
    EXPECT_EQ(Send(WM_HELP, 0, (LPARAM)&fromMenu), TRUE);
    ASSERT_EQ(TestApp().helpCalls.size(), 2u);
    EXPECT_EQ(TestApp().helpCalls[0].first, 123u) << "the context the request carries";
    EXPECT_EQ(TestApp().helpCalls[1].first, 33u) << "a menu command's own context";
}
} // namespace
