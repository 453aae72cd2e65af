// The main window under the X display: its lists following the contacts'
// states, the status display, sizes, the main menu's place, the tray, the
// application bar's load, borders and auto-hide, the group bar, and the
// floating windows; timers are driven by posted ticks, never by waiting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BCAppBarDialog.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCFlatStatusButton.h"
#include "BCFloatingWnd.h"
#include "BCMainContactListBox.h"
#include "BCMainWnd.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "ListItems.h"
#include "MenuFacts.h"
#include "MenuTable.h"
#include "Openers.h"
#include "PeriodicWork.h"
#include "RandomUser.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include <windowsx.h>

// Runs a real main window, feeds it messages, timer ticks and simulated input, and compares the
// visible outcome with tables of cases. The fixture builds the shared drawing resources and menus
// once and a fresh owner and window for each test, with an emptied registry key. Much of the state
// is global: owner, contacts, pending events, links and makers. Tests put local objects into it,
// so they have to take them out before returning. The setter here stands outside the unnamed
// namespace, so other sources can link to it.
void SetTestOwner(BCOwner* owner) { g_owner = owner; }

namespace {

constexpr uint32_t OWNER_UIN = 4242;

class CUser : public BCContact {
public:
    CUser(int32_t state, uint32_t uin, const char* nick) : BCContact(state, uin)
    {
        // The nick is set before the display name is worked out from the record.
        SetNick(nick);
        UpdateDisplayName();
    }
};

// One word per row: "[heading]", a user's name, "<button>".
std::string Rows(const BCContactListBox* list)
{
    // An empty list gives an empty string, which the tables use for an online list without anyone
    // in it.
    std::string out;
    for (int row = 0; row < list->GetCount(); ++row) {
        BCListItem* item = list->EntryAt(row)->record;
        if (!out.empty())
            out += ' ';
        if (item->GetKind() == LIST_KIND_SEPARATOR)
            out += std::string("[") + item->GetName() + "]";
        else if (item->GetKind() == LIST_KIND_BUTTON)
            out += std::string("<") + item->GetName() + ">";
        else
            out += item->GetName();
    }
    return out;
}

void Shoot(HWND window, const char* name)
{
    // Painting is left to finish first, or the picture could show a half-drawn window.
    guidriver::PumpUntilQuiet(300);
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(window, name);
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    // A blank window would have one or two colours, so more than two is taken as a sign that
    // something was drawn.
    EXPECT_GT(shot.DistinctColours(), 2u) << name;
}

// Moves the pointer by real input and waits until the window system reports
// it there (under Wine the pointer follows SendInput a little later).
void MovePointer(POINT to)
{
    guidriver::SendMouseMove(to);
    EXPECT_TRUE(guidriver::PumpUntil([to] {
        POINT at = {};
        ::GetCursorPos(&at);
        return at.x == to.x && at.y == to.y;
    })) << to.x
        << "," << to.y;
    // The pointer being in place does not mean that its messages have been handled; this gives the
    // windows time to take them in.
    guidriver::PumpUntilQuiet(200);
}

// Ends the first pop-up menu it sees, after a screenshot of it; notes how
// wide it was.
const char* g_menuShot = nullptr;
bool g_menuSeen = false;
int g_menuWidth = 0;
// Runs as a timer callback because a pop-up menu holds its caller in a loop of its own, which
// still delivers timer messages. Tests set the flag, width and picture name beforehand.
void CALLBACK CloseMenuWhenShown(HWND, UINT, UINT_PTR id, DWORD)
{
    // "#32768" is the system's window class for menus. While none is up the timer keeps running
    // and the next tick looks again.
    HWND menu = guidriver::FindTopWindow("#32768", nullptr);
    if (!menu)
        return;
    g_menuSeen = true;
    RECT rect = {};
    ::GetWindowRect(menu, &rect);
    g_menuWidth = rect.right - rect.left;
    ::KillTimer(nullptr, id);
    // The picture has to be taken before EndMenu, while the menu's window still exists.
    if (g_menuShot) {
        guidriver::Screenshot shot = guidriver::CaptureScreenshot(menu, g_menuShot);
        EXPECT_TRUE(shot.ok);
    }
    ::EndMenu();
}

// Holds the owner and the main window of one test. The expensive resources are made once for the
// suite and taken down in reverse order, after the last window is gone.
class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        CreateSharedGdiResources();
        BuildMenus();
    }
    static void TearDownTestSuite()
    {
        DestroyMenus();
        DestroySharedGdiResources();
    }
    void SetUp() override
    {
        TestApp().Reset();
        SetOwnerKey(OWNER_UIN);
        // Clearing the key before the window is made keeps a placement saved by an earlier,
        // perhaps broken off, run from deciding where this one starts.
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        // Both globals are set before CreateMainWindow, so code that runs during creation already
        // finds the owner and the dialog.
        g_owner = &owner;
        main = new BCMainWnd;
        g_mainDialog = main;
        ASSERT_TRUE(main->CreateMainWindow());
    }
    void TearDown() override
    {
        // Floating windows go first, while the main window and the owner are still there.
        g_floatingWindows.DestroyAll();
        if (main->m_hWnd)
            main->DestroyWindow();
        delete main;
        // Messages left over from the destroyed windows are worked off before the owner is taken
        // away.
        guidriver::PumpPending();
        g_owner = nullptr;
        g_pendingEvents.RemoveAll();
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    }
    void Tick(int times = 1)
    {
        // The timer message is sent, not waited for, so the tick has been handled on return and no
        // real time passes. The auto-hide test counts one tick as half a second.
        for (int i = 0; i < times; ++i)
            ::SendMessageA(main->m_hWnd, WM_TIMER, MAIN_TIMER_ID, 0);
    }
    BCOwner owner{OWNER_UIN};
    BCMainWnd* main = nullptr;
};

TEST_F(MainWindow, ListsFollowTheContactsStates)
{
    struct Step {
        const char* name;
        int32_t from, to;
        const char* all;
        const char* online;
    };
    // A target of -1 means that the contact is just added and not moved. An empty online text
    // means that not even the heading is left.
    const Step steps[] = {
        {"online goes to both lists", 0, -1, "[Online] Ann <Add Users>", "[Online] Ann"},
        {"not in list goes to both lists", 1, -1, "[Not In List] Ann <Add Users>", "[Not In List] Ann"},
        {"offline only to all", 2, -1, "[Offline] Ann <Add Users>", ""},
        {"off to on line joins the online list", 2, 0, "[Online] Ann <Add Users>", "[Online] Ann"},
        {"on to off line leaves it", 0, 2, "[Offline] Ann <Add Users>", ""},
        {"0 to 1 leaves the online list", 0, 1, "[Not In List] Ann <Add Users>", ""},
        {"same state changes nothing", 0, 0, "[Online] Ann <Add Users>", "[Online] Ann"},
        {"waiting to future user", 3, 4, "[Future Users Watch] Ann <Add Users>", ""},
    };
    for (const Step& s : steps) {
        main->RebuildLists();
        CUser ann(s.from, 1001, "Ann");
        main->AddContact(&ann);
        if (s.to >= 0) {
            // The move is announced while the contact still carries his old state, and the state
            // changes afterwards. The lists thus get the old state from the contact and the new
            // one from the argument.
            main->MoveContact(&ann, s.to);
            ann.SetState(s.to);
        }
        EXPECT_EQ(Rows(main->GetAllList()), s.all) << s.name;
        EXPECT_EQ(Rows(main->GetOnlineList()), s.online) << s.name;
        main->RemoveContact(&ann);
        // The heading has to go with its last contact, leaving the button row alone.
        EXPECT_EQ(Rows(main->GetAllList()), "<Add Users>") << s.name;
    }
    main->AddContact(&owner);
    EXPECT_EQ(main->GetOwnerList()->GetCount(), 1) << "the owner has his own row";
    main->RebuildLists();
}

TEST_F(MainWindow, UpdateAndSelectPickTheCell)
{
    main->SetCellCount(2);
    CUser on(0, 1001, "Bob"), off(2, 1002, "Cy"), other(0, 1003, "Al");
    for (CUser* user : {&on, &off, &other})
        main->AddContact(user);
    main->AddContact(&owner);
    // Cell 1 is the Online list and cell 0 the All list. Starting from Online shows whether an
    // update leaves the cell alone or has to change it.
    main->GetGroupBar().SelectCell(1);
    main->UpdateContact(&other);
    EXPECT_EQ(main->GetGroupBar().GetCurrentCell(), 1) << "an online user keeps the cell";
    EXPECT_EQ(Rows(main->GetOnlineList()), "[Online] Al Bob") << "moved to the top of his group";
    main->SelectContact(&on);
    EXPECT_EQ(main->SelectedContact(), &on);
    // An offline contact has no row in the Online list, so the bar must turn to All to show him.
    main->UpdateContact(&off);
    EXPECT_EQ(main->GetGroupBar().GetCurrentCell(), 0) << "an offline user shows the All cell";
    // Back to Online, so that SelectContact has to make the change by itself and cannot profit
    // from the update before.
    main->GetGroupBar().SelectCell(1);
    main->SelectContact(&off);
    EXPECT_EQ(main->GetGroupBar().GetCurrentCell(), 0);
    EXPECT_EQ(main->SelectedContact(), &off);
    main->SelectContact(&owner);
    EXPECT_EQ(main->GetOwnerList()->GetSelectedContact(), &owner);
    ::SendMessageA(main->m_hWnd, BC_MSG_CHOOSE_FILES, LIST_KIND_ALL, 0);
    EXPECT_EQ(main->GetOwnerList()->GetCurSel(), -1) << "a list's selection clears the owner row";
    // The users are locals of this test and are not in g_contacts, so rebuilding drops their rows
    // before they go out of scope.
    main->RebuildLists();
}

TEST_F(MainWindow, StatusCodesSetIconAndText)
{
    struct Case {
        int code;
        int icon;
        const char* text;
        int frames;
    };
    // The order of the rows matters: codes 4 and 8 come after 7 and must leave its display
    // standing. Placed after code 1 they would have to show "Online" instead.
    const Case cases[] = {
        {0, 25, "Disconnected", 1}, {1, 23, "Online", 1}, {2, 35, "Connecting", 8},
        {3, 38, "Register", 1},     {5, 24, "Away", 1},   {6, 61, "Invisible", 1},
        {7, 59, "DND", 1},          {4, 59, "DND", 1},    {8, 59, "DND", 1}, // nothing changes
    };
    BCFlatStatusButton* button = main->GetStatusButton();
    for (const Case& c : cases) {
        main->SetStatusDisplay(c.code);
        EXPECT_EQ(button->m_currentImage, c.icon) << c.code;
        EXPECT_EQ(std::string(button->m_statusText.GetString()), c.text) << c.code;
        EXPECT_EQ(guidriver::GetText(button->m_hWnd), c.text) << c.code;
        EXPECT_EQ(button->m_frameCount, c.frames) << c.code;
    }
    // Connecting has eight frames, 35 to 42. Nine ticks are one more than that, so the frame
    // number must come round again and still stay within the bounds.
    main->SetStatusDisplay(2);
    ::ShowWindow(main->m_hWnd, SW_SHOWNOACTIVATE);
    for (int i = 0; i < 9; ++i) {
        ResetTrayTip(); // connecting, the tray icon changes on every tick
        Tick();
        guidriver::PumpPending();
        int frame = GetConnectingFrame();
        EXPECT_GE(frame, 35);
        EXPECT_LE(frame, 42);
        EXPECT_EQ(button->m_currentImage, frame) << "the button shows the tick's frame";
    }
}

TEST_F(MainWindow, MinimumSizeAndLayout)
{
    MINMAXINFO info = {};
    ::SendMessageA(main->m_hWnd, WM_GETMINMAXINFO, 0, LPARAM(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 88);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);
    ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, 200, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client = {}, button = {}, status = {};
    ::GetClientRect(main->m_hWnd, &client);
    ::GetWindowRect(main->GetMenuButton().m_hWnd, &button);
    ::GetWindowRect(main->GetStatusButton()->m_hWnd, &status);
    EXPECT_EQ(button.right - button.left, 50);
    EXPECT_EQ(button.bottom - button.top, 22);
    RECT m = main->GetMargins();
    // The status button gets what the margins leave, less 54: the 50 of the menu button checked
    // above and 4 more.
    EXPECT_EQ(status.right - status.left, client.right - m.left - m.right - 54);
    EXPECT_EQ(m.bottom, 52) << "the group bar leaves 52 pixels at the bottom";
}

TEST_F(MainWindow, MainMenuOpensAboveBelowOrFromTheRight)
{
    int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        RECT button;
        bool below, fromRight;
    };
    // The second button has its top at 30. Eight entries of at least 16 pixels need 128, so y
    // turns negative and the menu goes to 52 + 1 = 53. The third starts 60 pixels from the right
    // edge, too near for the menu's width, so its right edge is used.
    const Case cases[] = {
        {"room above", {10, screenH - 40, 60, screenH - 18}, false, false},
        {"no room above", {10, 30, 60, 52}, true, false},
        {"near the right edge", {screenW - 60, screenH - 40, screenW - 10, screenH - 18}, false, true},
    };
    for (const Case& c : cases) {
        bool fromRight = false;
        POINT at = main->MainMenuPoint(c.button, &fromRight);
        EXPECT_EQ(at.y == c.button.bottom + 1, c.below) << c.name;
        if (!c.below)
            EXPECT_LT(at.y, c.button.top) << c.name;
        EXPECT_EQ(fromRight, c.fromRight) << c.name;
        EXPECT_EQ(at.x, c.fromRight ? c.button.right : c.button.left) << c.name;
    }
    // The connection type is shared by all owners, so it is set outright for both measurements.
    // The button low on the screen leaves room above in both cases, and the difference is exactly
    // one entry's height.
    BCPreferences::Connection().connectionType = 0;
    POINT lan = main->MainMenuPoint(cases[0].button, nullptr);
    BCPreferences::Connection().connectionType = CONNECTION_DIALUP;
    POINT dialup = main->MainMenuPoint(cases[0].button, nullptr);
    EXPECT_EQ(lan.y - dialup.y, std::max(16, ::GetSystemMetrics(SM_CYMENUSIZE))) << "one more entry: Sleep Mode";
}

TEST_F(MainWindow, TrayUpdatedOnlyOnChangeAndMenuRefusedWhileModal)
{
    main->ShowMainWindow(0);
    // Forgetting the last tray state makes the first tick write it again. The five ticks after
    // that find nothing changed, so six ticks add up to one update.
    ResetTrayTip();
    BCTrayIcon* tray = main->GetTrayIcon();
    ASSERT_NE(tray, nullptr);
    int before = tray->GetUpdateCount();
    Tick(6);
    EXPECT_EQ(tray->GetUpdateCount() - before, 1) << "an idle client calls the shell once";
    main->SetStatusDisplay(1);
    Shoot(main->m_hWnd, "main_signed_in_empty");

    // Pretends that a modal dialog is running; the matching -1 further down must follow, or the
    // second half would get no menu either.
    main->CountModal(1);
    g_menuSeen = false;
    g_menuShot = nullptr;
    // The notice below is sent, so a menu that came up by mistake would hold the test inside the
    // call. The timer would close it and set the flag, turning a hang into a failed check.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    ::SendMessageA(main->m_hWnd, APPBAR_TRAY_MESSAGE, BCTrayIcon::kIconId, WM_RBUTTONUP);
    guidriver::PumpUntilQuiet(300);
    EXPECT_FALSE(g_menuSeen) << "no tray menu while a modal dialog runs";
    ::KillTimer(nullptr, timer);
    main->CountModal(-1);

    g_menuShot = "main_tray_menu";
    // The same notice is now posted, and the menu opens while PumpUntil is handling messages. The
    // callback takes the picture and closes it; five seconds is the limit.
    timer = ::SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    ::PostMessageA(main->m_hWnd, APPBAR_TRAY_MESSAGE, BCTrayIcon::kIconId, WM_RBUTTONUP);
    EXPECT_TRUE(guidriver::PumpUntil([] { return g_menuSeen; }, 5000));
    ::KillTimer(nullptr, timer);
    g_menuShot = nullptr;
}

TEST_F(MainWindow, EndSessionAsksWithPendingEventsAndShutdownSaves)
{
    EXPECT_TRUE(::SendMessageA(main->m_hWnd, WM_QUERYENDSESSION, 0, 0)) << "nothing pending: allowed";
    EXPECT_TRUE(TestApp().boxes.empty());
    BCEvent pending(1, 1001, "hello");
    g_pendingEvents.Add(&pending);
    // The test application records message boxes and gives the preset answer, so nothing waits for
    // a user. Cancel must refuse the end of the session, OK must allow it.
    TestApp().boxAnswer = IDCANCEL;
    EXPECT_FALSE(::SendMessageA(main->m_hWnd, WM_QUERYENDSESSION, 0, 0));
    ASSERT_EQ(TestApp().boxes.size(), 1u);
    EXPECT_EQ(TestApp().boxes[0].caption, "Confirm ShutDown...");
    EXPECT_EQ(TestApp().boxes[0].text, "You have unanswered messages.  Quit now and move messages to history? ");
    TestApp().boxAnswer = IDOK;
    EXPECT_TRUE(::SendMessageA(main->m_hWnd, WM_QUERYENDSESSION, 0, 0));
    // The event is a local and the array holds just its address, so it is taken out once the
    // question has been tested.
    g_pendingEvents.RemoveAll();

    main->ShowMainWindow(0);
    EXPECT_TRUE(main->IsTimerRunning());
    ::ShowWindow(main->m_hWnd, SW_HIDE);
    // The window is hidden just before saving, which is what "Minimized" records; the state is
    // still the floating one.
    main->SavePlacement();
    char text[8] = "";
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, g_ownerKey, "Main", "Minimized", text, sizeof text));
    EXPECT_STREQ(text, "Yes") << "hidden at save time";
    char state[16] = "";
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, g_ownerKey, "Main", "State", state, sizeof state));
    EXPECT_STREQ(state, "Floating");
}

TEST_F(MainWindow, LoadStateCases)
{
    int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        const char* state; // null: value missing
        RECT floating;
        DWORD left;
        int loads;
        int expectState;
        bool movedRight;
        DWORD expectLeft;
    };
    // The two floating rectangles that do not fit must come back with their right side at the
    // screen width less 10. In the last row a bar as wide as the screen is cut to half of it.
    const Case cases[] = {
        {"floating", "Floating", {100, 100, 250, 400}, 150, 1, APPBAR_FLOATING, false, 150},
        {"left bar", "LeftBar", {100, 100, 250, 400}, 150, 1, APPBAR_LEFT, false, 150},
        {"right bar", "RightBar", {100, 100, 250, 400}, 150, 1, APPBAR_RIGHT, false, 150},
        {"a value missing", nullptr, {100, 100, 250, 400}, 150, 0, 0, false, 0},
        {"None is never read back", "None", {100, 100, 250, 400}, 150, 0, 0, false, 0},
        {"an unknown text", "Sideways", {100, 100, 250, 400}, 150, 0, 0, false, 0},
        {"off the screen", "Floating", {screenW - 50, 10, screenW + 100, 300}, 150, 1, APPBAR_FLOATING, true, 150},
        {"taller than the screen", "Floating", {0, 0, 100, screenH + 5}, 150, 1, APPBAR_FLOATING, true, 150},
        {"docked over half the screen",
         "LeftBar",
         {100, 100, 250, 400},
         DWORD(screenW),
         1,
         APPBAR_LEFT,
         false,
         DWORD(screenW / 2)},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty key; otherwise the row without a state would find the
        // text written by the row before it.
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        BCRegKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, g_ownerKey, "Main"));
        key.WriteYesNo("AlwaysOnTop", 1);
        key.WriteDword("LeftBarWidth", c.left);
        key.WriteDword("RightBarWidth", 120);
        key.WriteRect("FloatBar", c.floating);
        if (c.state)
            key.WriteString("State", c.state);
        // No window is created: loading fills in the state, and that can be checked on the bare
        // object.
        BCAppBarDialog bar(111, nullptr);
        EXPECT_EQ(bar.LoadState(g_ownerKey, "Main"), c.loads) << c.name;
        // A refused load leaves nothing worth comparing, which is why those rows carry zeros.
        if (!c.loads)
            continue;
        EXPECT_EQ(bar.GetState(), c.expectState) << c.name;
        EXPECT_EQ(bar.GetStateToRestore(), c.expectState) << c.name;
        EXPECT_EQ(DWORD(bar.GetAppBarState().dockedSize[APPBAR_LEFT]), c.expectLeft) << c.name;
        if (c.movedRight)
            EXPECT_EQ(bar.GetAppBarState().floating.right, screenW - 10) << c.name;
        else
            EXPECT_EQ(bar.GetAppBarState().floating.right, c.floating.right) << c.name;
    }
}

TEST_F(MainWindow, DockedLeftAndRightSizeOnlyOnTheInnerEdge)
{
    main->ShowMainWindow(0);
    int screenW = ::GetSystemMetrics(SM_CXSCREEN);
    BCAppBarState state = main->GetAppBarState();
    state.dockedSize[APPBAR_LEFT] = state.dockedSize[APPBAR_RIGHT] = 150;
    struct Case {
        int edge;
        int inner, outer;
        const char* shot;
    };
    const Case cases[] = {{APPBAR_LEFT, HTRIGHT, HTLEFT, "main_docked_left"}, {APPBAR_RIGHT, HTLEFT, HTRIGHT, nullptr}};
    for (const Case& c : cases) {
        state.state = c.edge;
        main->SetAppBarState(state);
        guidriver::PumpPending();
        RECT r = {};
        ::GetWindowRect(main->m_hWnd, &r);
        EXPECT_EQ(r.right - r.left, 150);
        EXPECT_EQ(c.edge == APPBAR_LEFT ? r.left : r.right, c.edge == APPBAR_LEFT ? 0 : screenW);
        int mid = (r.top + r.bottom) / 2;
        // The points lie just inside the window at half its height. The right coordinate of a
        // rectangle is already outside, so 2 is taken off there and 1 added on the left.
        LRESULT leftHit = ::SendMessageA(main->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, mid));
        LRESULT rightHit = ::SendMessageA(main->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(r.right - 2, mid));
        // The inner edge faces the middle of the screen: the right side of a left bar and the left
        // side of a right bar.
        LRESULT innerHit = c.edge == APPBAR_LEFT ? rightHit : leftHit;
        LRESULT outerHit = c.edge == APPBAR_LEFT ? leftHit : rightHit;
        EXPECT_EQ(innerHit, c.inner);
        EXPECT_EQ(outerHit, HTBORDER) << "only the inner edge sizes";
        MINMAXINFO info = {};
        ::SendMessageA(main->m_hWnd, WM_GETMINMAXINFO, 0, LPARAM(&info));
        EXPECT_EQ(info.ptMaxTrackSize.x, screenW / 2);
        if (c.shot)
            Shoot(main->m_hWnd, c.shot);
    }
    // Back to floating, so that the window is not torn down while docked.
    state.state = APPBAR_FLOATING;
    main->SetAppBarState(state);
}

TEST_F(MainWindow, AutoHideAfterTheOwnersTimeAndBackAtTheEdge)
{
    main->ShowMainWindow(0);
    // Two seconds are four ticks: after three, 1.5 seconds have passed and the bar must still be
    // there, and the fourth hides it.
    owner.m_preferences.m_autoHideTime = 2;
    BCAppBarState state = main->GetAppBarState();
    state.autoHide = 1;
    state.state = APPBAR_LEFT;
    state.dockedSize[APPBAR_LEFT] = 150;
    main->SetAppBarState(state);
    // A small window of another class takes the activation, so the main window is not the active
    // one while the ticks count.
    HWND other =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 600, 600, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ::SetActiveWindow(other);
    // Well to the right of the 150 pixel bar, so the pointer neither rests on it nor touches its
    // edge.
    MovePointer(POINT{500, 300});
    Tick(3);
    EXPECT_TRUE(::IsWindowVisible(main->m_hWnd)) << "1.5 s of 2";
    Tick(1);
    EXPECT_FALSE(::IsWindowVisible(main->m_hWnd)) << "hidden after the owner's time";
    EXPECT_EQ(main->GetStateToRestore(), APPBAR_LEFT);
    Tick(2);
    EXPECT_FALSE(::IsWindowVisible(main->m_hWnd)) << "the mouse is far from the edge";
    // One pixel from the left edge, where the hidden bar is docked, a single tick must bring it
    // back.
    MovePointer(POINT{1, 300});
    Tick(1);
    EXPECT_TRUE(::IsWindowVisible(main->m_hWnd)) << "back with the mouse at its edge";
    ::DestroyWindow(other);
    state = main->GetAppBarState();
    state.autoHide = 0;
    state.state = APPBAR_FLOATING;
    main->SetAppBarState(state);
}

TEST_F(MainWindow, MovingProposesEdgesAndCtrlKeepsFloating)
{
    main->ShowMainWindow(0); // the main window's flags: left, right, floating
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        POINT cursor;
        bool ctrl;
        int state;
    };
    // Two pixels from a side edge proposes docking there, the middle proposes floating, and Ctrl
    // turns the first case into floating as well.
    const Case cases[] = {
        {{2, h / 2}, false, APPBAR_LEFT},         {{w - 2, h / 2}, false, APPBAR_RIGHT},
        {{w / 2, h / 2}, false, APPBAR_FLOATING}, {{2, h / 2}, true, APPBAR_FLOATING},
        {{w / 2, 2}, false, APPBAR_FLOATING}, // no top edge for the main window
    };
    for (const Case& c : cases)
        EXPECT_EQ(main->ProposeState(c.cursor, c.ctrl), c.state) << c.cursor.x << "," << c.cursor.y << " " << c.ctrl;
}

// A caption drag by real input, stepped one move a tick once the window's
// move loop runs (input sent before it starts would be over before it looks
// at the mouse); a drag that never ends is let go after about three seconds.
// Ctrl is held at the X server: Wine drops a modifier that only SendInput
// holds at the first pointer event.
constexpr int kDragTicks = 100;
// Timer and hook procedures get no pointer to data of the caller, so the drag's state is a global
// that the test resets before each run.
struct CaptionDrag {
    BCMainWnd* window = nullptr;
    POINT from = {}, to = {};
    // Where the mouse was at the window's last WM_MOVING.
    POINT movedTo = {};
    // Counts the moves: 1 to 8 along the way, 9 once the end point has been sent again. The ticks
    // count on even while the step waits.
    int step = 0;
    int ticks = 0;
    bool released = false;
} g_captionDrag;

void CALLBACK StepCaptionDrag(HWND, UINT, UINT_PTR id, DWORD)
{
    CaptionDrag& d = g_captionDrag;
    // Gives up by letting the button go and pressing Escape to leave the move loop. The count is
    // then 101, which the test's check against the limit reports as a failure, while released lets
    // its waiting end.
    if (++d.ticks > kDragTicks) {
        ::KillTimer(nullptr, id);
        guidriver::SendMouseUp(d.to);
        guidriver::SendKeyChord({VK_ESCAPE});
        d.released = true;
        return;
    }
    if (d.step < 8) {
        // A proposed state other than none shows that the move loop has begun; until then the
        // mouse is held still and no step is used up.
        if (d.window->GetProposedState() == APPBAR_NONE)
            return;
        ++d.step;
        // Goes an eighth of the way at each step: from x 430 to 2, step 4 gives 430 - 214 = 216.
        // Multiplying before dividing makes step 8 land exactly on the end point.
        guidriver::SendMouseMove(
            POINT{d.from.x + (d.to.x - d.from.x) * d.step / 8, d.from.y + (d.to.y - d.from.y) * d.step / 8});
        return;
    }
    // Under Wine the last move may wait for the next input: the end point is
    // sent once more, a tick before the release.
    if (d.step == 8) {
        ++d.step;
        guidriver::SendMouseMove(d.to);
        return;
    }
    ::KillTimer(nullptr, id);
    guidriver::SendMouseUp(d.to);
    d.released = true;
}

// Sees messages sent to windows of the thread before they arrive, WM_MOVING among them. Everything
// is passed on, whether or not it was the one looked for.
LRESULT CALLBACK WatchMoving(int code, WPARAM wParam, LPARAM lParam)
{
    auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_MOVING && g_captionDrag.window
        && sent->hwnd == g_captionDrag.window->m_hWnd) {
        // The position is packed into one number and its halves are read as signed, so points left
        // of or above the primary screen come out right.
        DWORD position = ::GetMessagePos();
        g_captionDrag.movedTo = POINT{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MainWindow, RealCaptionDragDocksLeftUnlessCtrlIsHeld)
{
    main->ShowMainWindow(0);
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, WatchMoving, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    for (bool ctrl : {false, true}) {
        ::SetWindowPos(main->m_hWnd, HWND_TOP, 400, 200, 150, 300, SWP_SHOWWINDOW);
        guidriver::PumpPending();
        // Each round must start undocked. The first one docks the window, and its last lines undo
        // that for the round with Ctrl.
        ASSERT_EQ(main->GetState(), APPBAR_FLOATING);
        ASSERT_TRUE(guidriver::BringToForeground(main->m_hWnd));
        RECT r = {};
        ::GetWindowRect(main->m_hWnd, &r);
        // A point 30 pixels in and half a small caption down; the hit test after it makes sure
        // that a press there really starts a move.
        POINT from = {r.left + 30, r.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYSMCAPTION) / 2};
        ASSERT_EQ(::SendMessageA(main->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y)), HTCAPTION);
        MovePointer(from);
        if (ctrl) {
            ASSERT_TRUE(guidriver::SendXKey("Control_L", true)) << "xdotool";
            // The key comes from outside the program, so the drag waits until this thread's own
            // key state shows it.
            EXPECT_TRUE(guidriver::PumpUntil([] { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }, 2000));
        }
        // Filled in completely before the timer starts. The timer in turn is set before the button
        // goes down, since its ticks must carry on inside the window's move loop.
        g_captionDrag = CaptionDrag{};
        g_captionDrag.window = main;
        g_captionDrag.from = from;
        g_captionDrag.to = POINT{2, h / 2};
        ::SetTimer(nullptr, 0, 30, StepCaptionDrag);
        guidriver::SendMouseDown(from);
        // The release alone is not enough: the proposed state returns to none when the window has
        // finished the move, and only then is its final state worth checking.
        guidriver::PumpUntil([&] { return g_captionDrag.released && main->GetProposedState() == APPBAR_NONE; }, 5000);
        if (ctrl)
            guidriver::SendXKey("Control_L", false);
        guidriver::PumpUntilQuiet(200);
        EXPECT_LE(g_captionDrag.ticks, kDragTicks) << "the move loop ended with the release";
        EXPECT_TRUE(g_captionDrag.movedTo.x == g_captionDrag.to.x && g_captionDrag.movedTo.y == g_captionDrag.to.y)
            << "the last move reached the window: " << g_captionDrag.movedTo.x << "," << g_captionDrag.movedTo.y;
        EXPECT_EQ(main->GetState(), ctrl ? APPBAR_FLOATING : APPBAR_LEFT) << (ctrl ? "Ctrl held" : "no Ctrl");
        if (!ctrl) {
            BCAppBarState state = main->GetAppBarState();
            state.state = APPBAR_FLOATING;
            main->SetAppBarState(state);
        }
    }
    ::UnhookWindowsHookEx(hook);
    // The pointer back in the middle for the tests that follow.
    MovePointer(POINT{w / 2, h / 2});
}

TEST_F(MainWindow, GroupBarCellsTabsAndStoredCell)
{
    BCGroupBar& bar = main->GetGroupBar();
    EXPECT_EQ(bar.GetShownCells(), 2);
    // With a single cell there are no tabs to choose from, so the click below must change nothing.
    main->SetCellCount(1);
    EXPECT_EQ(bar.GetCurrentCell(), 0);
    ::SendMessageA(bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
    EXPECT_EQ(bar.GetCurrentCell(), 0) << "one cell ignores clicks";
    RECT list = {};
    ::GetWindowRect(bar.GetCell(0)->m_hWnd, &list);
    ::MapWindowPoints(nullptr, bar.m_hWnd, reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(list.top, 1) << "the single list starts 1 pixel below the top";
    main->SetCellCount(2);
    EXPECT_EQ(bar.TipFor(2), nullptr) << "wide tabs carry no tips";
    ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(bar.IsWideMode());
    ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, 88, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(bar.IsWideMode()) << "captions stop fitting: icon tabs";
    ASSERT_NE(bar.TipFor(2), nullptr);
    EXPECT_STREQ(bar.TipFor(2), "Online Only ");
    // The x of 28 lies two pixels beyond 26, inside the second tab; the click sent next uses the
    // same point.
    EXPECT_EQ(bar.HitTestTab(CPoint(26 + 2, 5)), 1) << "second icon tab";
    ::SendMessageA(bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(28, 5));
    EXPECT_EQ(bar.GetCurrentCell(), 1);
    ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    struct Case {
        DWORD stored;
        int cell;
    };
    // Stored numbers are brought into the range of the two cells: 5 becomes 1 and -1 becomes 0,
    // while 0 and 1 stay.
    for (Case c : {Case{5, 1}, Case{DWORD(-1), 0}, Case{0, 0}, Case{1, 1}}) {
        // Starts from the other cell, so a load that did nothing would be noticed.
        bar.SelectCell(c.cell == 0 ? 1 : 0);
        WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Main", "SelectedCell", c.stored);
        EXPECT_EQ(bar.LoadSelectedCell(g_ownerKey, "Main"), 1);
        EXPECT_EQ(bar.GetCurrentCell(), c.cell) << int(c.stored);
    }
}

TEST_F(MainWindow, MenuButtonHoverPlaysTheStripOnce)
{
    BCStatusButton& button = main->GetMenuButton();
    EXPECT_EQ(button.GetFrameCount(), 16);
    button.SetPlayOnce(TRUE);
    button.SetHot(1);
    int frames = 0;
    // The timer messages are sent by hand, and the limit of 40 ends the loop if the button never
    // cools down. One pass of 16 frames may take a tick more or less.
    while (button.IsHot() && frames < 40) {
        ::SendMessageA(button.m_hWnd, WM_TIMER, BCStatusButton::kAnimationTimer, 0);
        ::UpdateWindow(button.m_hWnd);
        ++frames;
    }
    EXPECT_FALSE(button.IsHot());
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 17) << "one pass of the strip";
}

// The core's links as far as the floating windows need them.
class CFloatingLinks : public BCCoreLinks {
public:
    CWnd* CreateFloatingWindow(BCContact* user, int subkey, int x, int y) override
    {
        // The global function is meant, hence the leading colons; the bare name would call this
        // method again.
        return ::CreateFloatingWindow(user, subkey, x, y);
    }
};

TEST_F(MainWindow, FloatingWindowsForOwnerAndListedUsersOnly)
{
    CFloatingLinks links;
    SetCoreLinks(&links);
    main->ShowMainWindow(0);
    CUser on(0, 1001, "Dana"), off(2, 1002, "Eve"), waiting(3, 1003, "Finn");
    // The contacts go into both the global list and the window, since the floating windows are
    // asked for by number.
    for (CUser* user : {&on, &off, &waiting}) {
        g_contacts.Add(user);
        main->AddContact(user);
    }
    on.m_statusFlags = STATUS_AWAY;
    on.m_newEvents = new BCPtrArray;
    on.m_newEvents->Add(new BCEvent(1, 1001, "hi"));
    ::PostMessageA(main->m_hWnd, BC_MSG_OPEN_FLOATING, 1001, MAKELPARAM(300, 300));
    guidriver::PumpPending();
    // Dana already has a window from the posted message. The second request names another place,
    // and the check for a centre at 300 shows that it did not move her.
    OpenFloatingWindow(1001, 320, 320);
    OpenFloatingWindow(1002, 300, 340);
    OpenFloatingWindow(1003, 300, 360);
    OpenFloatingWindow(OWNER_UIN, 300, 380);
    EXPECT_EQ(g_floatingWindows.GetCount(), 3) << "the owner and states 0 and 2; a second request does nothing";
    EXPECT_FALSE(HasFloatingWindow(1003));
    CWnd* dana = g_floatingWindows.FindWindowByKey(1001);
    ASSERT_NE(dana, nullptr);
    RECT r = {};
    ::GetWindowRect(dana->m_hWnd, &r);
    EXPECT_EQ((r.left + r.right) / 2, 300) << "centred on the drop";
    // A hit just inside the corner counts as caption, which lets the little window be dragged by
    // its surface.
    EXPECT_EQ(::SendMessageA(dana->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 2, r.top + 2)), HTCAPTION);
    for (int i = 0; i < 2; ++i)
        Tick();
    Shoot(dana->m_hWnd, "main_floating_contact");
    // The right button's contact menu is drawn with its entries.
    g_menuSeen = false;
    g_menuWidth = 0;
    // The menu opens inside the sent message below, which returns when the timer has closed it.
    UINT_PTR menuTimer = ::SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    ::SendMessageA(dana->m_hWnd, WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(r.left + 5, r.top + 5));
    ::KillTimer(nullptr, menuTimer);
    EXPECT_TRUE(g_menuSeen);
    EXPECT_GT(g_menuWidth, 60) << "entries measured by the program's menus";

    auto* floating = static_cast<BCFloatingWnd*>(dana);
    RECT mainRect = {};
    ::GetWindowRect(main->m_hWnd, &mainRect);
    // The middle of the main window, tried with the same point while it is not on top, on top, and
    // hidden; only the second closes the floating window.
    POINT over = {(mainRect.left + mainRect.right) / 2, (mainRect.top + mainRect.bottom) / 2};
    BCAppBarState state = main->GetAppBarState();
    state.alwaysOnTop = 0;
    main->SetAppBarState(state);
    EXPECT_FALSE(floating->ClosesWhenDroppedAt(over)) << "not on top: stays";
    state.alwaysOnTop = 1;
    main->SetAppBarState(state);
    EXPECT_TRUE(floating->ClosesWhenDroppedAt(over));
    EXPECT_FALSE(floating->ClosesWhenDroppedAt(POINT{mainRect.left - 30, over.y}));
    ::ShowWindow(main->m_hWnd, SW_HIDE);
    EXPECT_FALSE(floating->ClosesWhenDroppedAt(over)) << "hidden main window: stays";
    ::ShowWindow(main->m_hWnd, SW_SHOWNOACTIVATE);

    ::SendMessageA(dana->m_hWnd, WM_COMMAND, 61387, 0);
    guidriver::PumpPending();
    // Of the three windows the two contacts' are closed and the owner's stays.
    EXPECT_EQ(g_floatingWindows.GetCount(), 1) << "All Floating Off keeps the owner's";
    EXPECT_TRUE(HasFloatingWindow(OWNER_UIN));
    g_floatingWindows.DestroyAll();
    guidriver::PumpPending();
    main->RebuildLists();
    g_contacts.RemoveAll();
    // The event was made with new in this test, so it is taken out of the array and deleted by
    // hand.
    delete static_cast<BCEvent*>(on.m_newEvents->RemoveAt(0));
    // The links object is a local; the core must not keep its address after the test.
    SetCoreLinks(nullptr);
}

TEST_F(MainWindow, SignedInWithContactsOfEveryState)
{
    main->ShowMainWindow(0);
    ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, 180, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CUser ann(0, 1001, "Ann"), bob(0, 1002, "Bob"), cat(1, 1003, "Cat"), dan(2, 1004, "Dan"), eve(3, 1005, "Eve"),
        fay(4, 1006, "Fay");
    bob.m_statusFlags = STATUS_DND;
    ann.m_newEvents = new BCPtrArray;
    ann.m_newEvents->Add(new BCEvent(1, 1001, "hi"));
    owner.SetNick("Me");
    owner.UpdateDisplayName();
    for (CUser* user : {&ann, &bob, &cat, &dan, &eve, &fay})
        main->AddContact(user);
    main->AddContact(&owner);
    main->SetStatusDisplay(1);
    main->GetGroupBar().SelectCell(0);
    Tick();
    Shoot(main->m_hWnd, "main_floating");
    g_menuSeen = false;
    g_menuShot = "main_menu";
    // Set before the click is posted, so that the timer is already running when the menu takes
    // over the message loop.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(1109, BN_CLICKED), LPARAM(main->GetMenuButton().m_hWnd));
    EXPECT_TRUE(guidriver::PumpUntil([] { return g_menuSeen; }, 5000));
    ::KillTimer(nullptr, timer);
    g_menuShot = nullptr;
    // The lists let go of the local contacts while these still exist.
    main->RebuildLists();
    delete static_cast<BCEvent*>(ann.m_newEvents->RemoveAt(0));
}

// The core's links as far as the own pages go: the addresses asked for.
class CPageLinks : public BCCoreLinks {
public:
    // Notes the address and reports success without opening anything.
    int OpenOwnPage(const char* address) override
    {
        pages.push_back(address);
        return 1;
    }
    std::vector<std::string> pages;
};

class CBrowserFacts : public BCMenuFacts {
public:
    bool IsBrowserLinkAvailable() override { return browser; }
    bool browser = true;
};

// The mail-check maker's request: its three texts joined by '|', and its parent.
std::string g_mailTexts;
CWnd* g_mailParent = nullptr;
CWnd* RecordMailCheck(const BCOpenerRequest& request)
{
    g_mailTexts.clear();
    const char* text = request.text;
    // The request holds three texts back to back, each with its own terminator, so the next starts
    // one past the end of the last. The order is server, account, password, unlike that of the
    // arguments OnCommand passes.
    for (int i = 0; i < 3; ++i, text += strlen(text) + 1)
        g_mailTexts += (i ? "|" : "") + std::string(text);
    g_mailParent = request.parent;
    // With no window returned the opener has nothing to show or keep.
    return nullptr;
}

TEST_F(MainWindow, IncomingBookmarksCheckEmailAndFindRandomUser)
{
    CPageLinks links;
    SetCoreLinks(&links);
    CBrowserFacts facts;
    SetMenuFacts(&facts);
    const std::string bookmarks = std::string(CLIENT_REGISTRY_KEY) + "Bookmarks";
    struct Case {
        const char* name;
        bool browser;
        const char* dest;
        const char* opened;
    };
    const Case cases[] = {
        {"the index page as a file address", true, "C:\\Kiv\\Bookmarks\\index.html",
         "file://C:\\Kiv\\Bookmarks\\index.html"},
        {"no browser link", false, "C:\\Kiv\\index.html", nullptr},
        {"no page configured", true, nullptr, nullptr},
        {"an empty page", true, "", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts without a stored page, which keeps "no page configured" apart from a
        // page stored as an empty text.
        DeleteRegTree(HKEY_CURRENT_USER, bookmarks.c_str());
        if (c.dest)
            WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "Bookmarks", "Dest", c.dest);
        facts.browser = c.browser;
        links.pages.clear();
        ::SendMessageA(main->m_hWnd, WM_COMMAND, 61238, 0);
        EXPECT_EQ(links.pages, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.name;
    }
    DeleteRegTree(HKEY_CURRENT_USER, bookmarks.c_str());
    SetMenuFacts(nullptr);
    SetCoreLinks(nullptr);

    // Check Email: the owner's POP3 account, over the main window.
    SetWindowMaker(KIND_MAIL_CHECK, RecordMailCheck);
    owner.m_preferences.SetPopServer("127.0.0.1");
    owner.m_preferences.SetPopAccount("ann");
    owner.m_preferences.SetPopPassword("secret");
    g_mailTexts.clear();
    ::SendMessageA(main->m_hWnd, WM_COMMAND, 61594, 0);
    EXPECT_EQ(g_mailTexts, "127.0.0.1|ann|secret");
    EXPECT_EQ(g_mailParent, main);
    // The recording maker is taken out again so that later tests do not reach it.
    SetWindowMaker(KIND_MAIL_CHECK, nullptr);

    // Find random user: only brings an open random-user window back.
    ::SendMessageA(main->m_hWnd, WM_COMMAND, 61598, 0);
    CWnd random;
    ASSERT_TRUE(random.CreateEx(0, nullptr, "Random user", WS_OVERLAPPEDWINDOW, 100, 100, 200, 120, nullptr, nullptr));
    ::ShowWindow(random.m_hWnd, SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(random.m_hWnd));
    // The command finds the window through the owner's list, by its kind. The same command sent
    // earlier, with no such window registered, had nothing to bring back.
    owner.m_windows.Add(&random, KIND_RANDOM_USER, WINDOW_NO_SUBKEY);
    ::SendMessageA(main->m_hWnd, WM_COMMAND, 61598, 0);
    EXPECT_FALSE(::IsIconic(random.m_hWnd)) << "restored and brought to the front";
    // The list forgets the window before it is destroyed, since the object is a local of this
    // test.
    owner.m_windows.ForgetAll();
    random.DestroyWindow();
}

} // namespace
