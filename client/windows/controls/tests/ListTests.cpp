// The contact lists on a real main window under the X display: row order,
// headings, keys (with a real Shift+F10), renaming, the picker's clicks and
// marks, reordering drops, and screenshots of every kind of row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BCContact.h"
#include "BCContactPickerListBox.h"
#include "BCEvent.h"
#include "BCMainContactListBox.h"
#include "BCOwner.h"
#include "BCSeparatorItem.h"
#include "ClientMessages.h"
#include "Framework.h"
#include "GuiDriver.h"
#include "ListFacts.h"
#include "ListItems.h"
#include "MenuFacts.h"
#include "MenuTable.h"
#include "SharedGdiResources.h"
#include "TestApp.h"

namespace {

// Ends the first pop-up menu it sees: a timer, since timers reach the menu
// loop after the input that opens the menu.
bool g_menuSeen = false;
void CALLBACK CloseMenuWhenShown(HWND, UINT, UINT_PTR id, DWORD)
{
    // "#32768" is the window class Windows gives pop-up menus. While none is open the callback
    // returns with the timer still alive, so it looks again at the next tick.
    if (!guidriver::FindTopWindow("#32768", nullptr))
        return;
    // The flag is set and the timer killed before the menu ends, so the waiting test sees the
    // result and no later tick can close another menu.
    g_menuSeen = true;
    ::KillTimer(nullptr, id);
    ::EndMenu();
}

// Gives the lists their blink phase and status mode from plain fields that a test may change
// between two paints, and records which users the lists ask to save or open.
class CListTestFacts : public BCListFacts {
public:
    // Plain pointers to users that live in the test function. The tests look at how many were
    // saved, which is how a refused rename is told from a stored one.
    std::vector<BCContact*> saved, opened;
    int blink = 1;
    bool last = false;
    int BlinkPhase() override { return blink; }
    bool ShowsLastStatus() override { return last; }
    void SaveUserRecord(BCContact* user) override { saved.push_back(user); }
    void OpenUserEventWindow(BCContact* user) override { opened.push_back(user); }
};

class COwnerFacts : public BCMenuFacts {
public:
    BCOwner* owner = nullptr;
    BCOwner* CurrentOwner() override { return owner; }
};

// The main window: records what the lists post and send it.
class CMainRecorder : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> got;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Just these two messages are kept. Everything still goes on to CWnd, so recording does
        // not change how the window behaves.
        if (message == BC_MSG_CHOOSE_FILES || message == WM_COMMAND)
            got.emplace_back(message, wParam);
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    // Compares the whole wParam, so a WM_COMMAND that carries a notification code in its high word
    // does not count as the plain command id.
    int Count(UINT message, WPARAM wParam) const
    {
        int n = 0;
        for (auto& m : got)
            n += m.first == message && m.second == wParam;
        return n;
    }
};

class CListUser : public BCContact {
public:
    CListUser(int32_t state, uint32_t uin, const char* nick) : BCContact(state, uin)
    {
        SetNick(nick);
        UpdateDisplayName();
    }
    // Appends an event to the user's new events, creating the array at the first call. Calls add
    // up, and the order of calls across users matters where a list puts the newest events first.
    void GiveNewEvent(int16_t kind = 1)
    {
        if (!m_newEvents)
            m_newEvents = new BCPtrArray;
        m_newEvents->Add(new BCEvent(kind, m_uin, "new"));
    }
};

// One word per row: "[heading]", a user's name, "<button>".
std::string Rows(const BCContactListBox& list)
{
    // Reads the rows in list box order through EntryAt, so a comparison checks order, headings and
    // extras at once. Names may hold spaces, as in "[Not In List] Cat", so tests compare the
    // string as a whole and do not split it.
    std::string out;
    for (int row = 0; row < list.GetCount(); ++row) {
        BCListItem* item = list.EntryAt(row)->record;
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

// Each test gets its own main window with a child bar, and the lists are created inside that bar.
// The OLE, GDI and menu set-up is shared by the suite, since no test changes it.
class Lists : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        CreateSharedGdiResources();
        BuildMenus();
    }
    static void TearDownTestSuite()
    {
        // Reverse order of the set-up: the menus go before the shared GDI resources that were
        // created ahead of them.
        DestroyMenus();
        DestroySharedGdiResources();
    }
    void SetUp() override
    {
        TestApp().Reset();
        // Starts with all options off, so new events do not affect the order of rows unless a test
        // sets the option itself.
        owner.m_preferences.m_allOptions = 0;
        ownerFacts.owner = &owner;
        // Both sets of facts are installed before any window exists, so that a list can ask them
        // from its first message on.
        SetMenuFacts(&ownerFacts);
        SetListFacts(&facts);
        ASSERT_TRUE(main.CreateEx(0, nullptr, "Lists", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, 420, 460,
                                  nullptr, nullptr));
        // The lists are children of this bar and not of the main window, yet the tests look for
        // their messages in main. A list therefore has to reach past its direct parent.
        ASSERT_TRUE(bar.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 420, 460},
                                 &main, 107));
    }
    void TearDown() override
    {
        // Child before parent, then the messages still queued are handled while the facts are
        // installed. The facts are members of this fixture, so the global pointers must be cleared
        // before it is destroyed.
        bar.DestroyWindow();
        main.DestroyWindow();
        guidriver::PumpPending();
        SetListFacts(nullptr);
        SetMenuFacts(nullptr);
    }
    // The "All" list with the five headings and the button row.
    void MakeAllList(BCMainContactListBox& list, int left = 0, int width = 200)
    {
        ASSERT_TRUE(list.CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY
                                      | LBS_WANTKEYBOARDINPUT,
                                  RECT{left, 0, left + width, 440}, &bar, 1));
        // Registers a heading for each state from 0 to 4. They do not show as rows yet: a heading
        // appears with the first user of its state.
        for (int32_t state = 0; state < 5; ++state)
            list.AddSeparator(new BCSeparatorItem(state));
        // The first text is the row's name, which Rows prints as "<Add Users>"; the second is the
        // short one for a narrow list.
        list.AddExtraItem(new BCListButton("Add Users", "Add", nullptr, LIST_STATE_BUTTON));
    }
    // Waits until painting has settled, then captures the window. More than two distinct colours
    // are required, so a blank window or one with nothing but a frame fails.
    void Shoot(HWND window, const char* name)
    {
        guidriver::PumpUntilQuiet(300);
        guidriver::Screenshot shot = guidriver::CaptureScreenshot(window, name);
        EXPECT_TRUE(shot.ok) << shot.pngPath;
        EXPECT_GT(shot.DistinctColours(), 2u) << name;
    }
    CListTestFacts facts;
    COwnerFacts ownerFacts;
    BCOwner owner{10000};
    CMainRecorder main;
    CWnd bar;
};

TEST_F(Lists, RowOrderByStateNameAndNewEvents)
{
    struct Case {
        const char* name;
        bool byName, eventsFirst;
        const char* expected;
    };
    const Case cases[] = {
        {"insertion order within a state", false, false,
         "[Online] Zed Bob Ann [Not In List] Cat [Offline] Amy Owner <Add Users>"},
        {"by name", true, false, "[Online] Ann Bob Zed [Not In List] Cat [Offline] Amy Owner <Add Users>"},
        {"new events first, newest first", false, true,
         "[Online] Ann Bob Zed [Not In List] Cat [Offline] Amy Owner <Add Users>"},
    };
    // Every case builds a new list, so the order left by one case cannot help the next one to
    // pass.
    for (const Case& c : cases) {
        BCMainContactListBox list(LIST_KIND_ALL);
        MakeAllList(list);
        EXPECT_EQ(Rows(list), "<Add Users>") << "headings wait for their users";
        // Value 8 in the options puts users with new events first. It is set before the users are
        // added, because the place of a row is chosen on insertion.
        owner.m_preferences.m_allOptions = c.eventsFirst ? 8 : 0;
        list.SetDisplayFlag(c.byName);
        // The user with LIST_STATE_OWNER has no heading of its own and is expected after the
        // off-line users, just above the button row.
        CListUser zed(0, 1001, "Zed"), amy(2, 1002, "Amy"), bob(0, 1003, "Bob"), cat(1, 1004, "Cat"),
            ann(0, 1005, "Ann"), self(LIST_STATE_OWNER, 10000, "Owner");
        // Bob gets his event before Ann, so Ann's is the newest and the third case expects Ann,
        // Bob, Zed. The first case has the same events with the option off and keeps the insertion
        // order Zed, Bob, Ann.
        bob.GiveNewEvent();
        ann.GiveNewEvent();
        for (CListUser* user : {&zed, &amy, &bob, &cat, &ann, &self})
            list.AddItem(user);
        EXPECT_EQ(Rows(list), c.expected) << c.name;
        // The rows point at the users, and the users are declared after the list, so they are
        // destroyed before it. The window has to go while they are still alive.
        list.DestroyWindow();
    }
}

TEST_F(Lists, HeadingsComeAndGoWithTheirUsers)
{
    BCMainContactListBox list(LIST_KIND_ALL);
    MakeAllList(list);
    CListUser zed(0, 1001, "Zed"), amy(2, 1002, "Amy"), cat(1, 1004, "Cat"), bob(0, 1003, "Bob");
    for (CListUser* user : {&zed, &amy, &cat, &bob})
        list.AddItem(user);
    list.RemoveItem(&cat);
    EXPECT_EQ(Rows(list), "[Online] Zed Bob [Offline] Amy <Add Users>");
    list.SelectItem(&amy);
    // Amy is the only user in state 2, so moving her to state 0 empties the "Offline" heading, and
    // it must vanish in the same step.
    list.MoveItem(&amy, 0);
    EXPECT_EQ(Rows(list), "[Online] Zed Bob Amy <Add Users>") << "the emptied heading goes";
    EXPECT_EQ(list.GetSelectedContact(), &amy) << "a moved selection stays on its user";
    // Cat was already removed above. A second removal must leave the rows alone, and the search
    // then gives -1.
    list.RemoveItem(&cat);
    EXPECT_EQ(list.FindItem(&cat), -1);

    // Turning sorting on re-sorts at once, off leaves the order; hidden
    // extras stay hidden.
    list.ShowExtras(1);
    // ShowExtras(1) has just hidden the button row, which is why the expected rows end with a
    // user's name until the rebuild brings the button back.
    list.SetDisplayFlag(1);
    EXPECT_EQ(Rows(list), "[Online] Amy Bob Zed");
    list.SetDisplayFlag(0);
    EXPECT_EQ(Rows(list), "[Online] Amy Bob Zed");
    // Zed is already in the list. The call moves his row to the first place under the heading and
    // does not add a second one.
    list.InsertUnderSeparator(&zed);
    EXPECT_EQ(Rows(list), "[Online] Zed Amy Bob");
    // Empties the list of users but keeps its settings: the sort flag is still the 0 set above.
    list.Rebuild();
    EXPECT_EQ(Rows(list), "<Add Users>") << "a rebuild keeps the headings and extras, not the users";
    EXPECT_EQ(list.GetSortByName(), 0);

    // The "Online" list has headings for states 1 and 0 only.
    BCMainContactListBox online(LIST_KIND_ONLINE);
    ASSERT_TRUE(online.CreateEx(0, "LISTBOX", nullptr,
                                WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_WANTKEYBOARDINPUT,
                                RECT{210, 0, 400, 200}, &bar, 2));
    online.AddSeparator(new BCSeparatorItem(1));
    online.AddSeparator(new BCSeparatorItem(0));
    // Amy was created with state 2 but lands under "Online" here, since MoveItem in the first list
    // changed the state in the user's own record, which both lists share.
    online.AddItem(&amy);
    online.AddItem(&cat);
    // This list has no heading for state 2, so such a user is still accepted and stands at the end
    // without one.
    CListUser off(2, 1009, "Offline Joe");
    online.AddItem(&off);
    EXPECT_EQ(Rows(online), "[Online] Amy [Not In List] Cat Offline Joe");
    online.DestroyWindow();
    list.DestroyWindow();
}

TEST_F(Lists, KeysSkipHeadingsAndFindUsers)
{
    BCMainContactListBox list(LIST_KIND_ALL);
    MakeAllList(list);
    CListUser ann(0, 1001, "Ann"), bob(0, 1002, "Bob"), cy(2, 1003, "Cy");
    for (CListUser* user : {&ann, &bob, &cy})
        list.AddItem(user);
    // The event comes after the insertion and the option for events first is off, so Cy stays at
    // row 4. The rows are 0 "[Online]", 1 Ann, 2 Bob, 3 "[Offline]", 4 Cy and 5 the button.
    cy.GiveNewEvent();
    ASSERT_EQ(Rows(list), "[Online] Ann Bob [Offline] Cy <Add Users>");
    // Rows before and after the key, then how many selection messages and delete commands must
    // reach the main window. A key that does not move the selection must not announce one.
    struct Case {
        const char* name;
        int from;
        UINT message, key;
        int to;
        int selections, deletes;
    };
    const Case cases[] = {
        {"Up below the first heading stays", 1, WM_KEYDOWN, VK_UP, 1, 0, 0},
        {"Down to the next user", 1, WM_KEYDOWN, VK_DOWN, 2, 1, 0},
        {"Down over a heading", 2, WM_KEYDOWN, VK_DOWN, 4, 1, 0},
        {"Down stops before the button row", 4, WM_KEYDOWN, VK_DOWN, 4, 0, 0},
        {"Up over a heading", 4, WM_KEYDOWN, VK_UP, 2, 1, 0},
        {"Space finds new events", 1, WM_CHAR, ' ', 4, 1, 0},
        {"a character finds a name", 4, WM_CHAR, 'b', 2, 1, 0},
        {"a character wraps round", 2, WM_CHAR, 'a', 1, 1, 0},
        {"other keys do nothing in the All list", 2, WM_KEYDOWN, VK_HOME, 2, 0, 0},
        {"Delete asks the main window", 2, WM_KEYDOWN, VK_DELETE, 2, 0, 1},
    };
    for (const Case& c : cases) {
        // The start row is set directly, and whatever is still queued is handled before the record
        // is cleared. Otherwise a message left from the previous case would count for this one.
        list.SetCurSel(c.from);
        guidriver::PumpPending();
        main.got.clear();
        // Sent straight to the list, so neither focus nor foreground matters. The list may post
        // its answer, hence the pump before the counts are read.
        list.SendMessage(c.message, c.key, 1);
        guidriver::PumpPending();
        EXPECT_EQ(list.GetCurSel(), c.to) << c.name;
        EXPECT_EQ(main.Count(BC_MSG_CHOOSE_FILES, LIST_KIND_ALL), c.selections) << c.name;
        EXPECT_EQ(main.Count(WM_COMMAND, 61212), c.deletes) << c.name;
    }
    list.DestroyWindow();
}

TEST_F(Lists, ShiftF10ByRealInputOpensTheContactMenu)
{
    BCMainContactListBox list(LIST_KIND_ALL);
    MakeAllList(list);
    CListUser ann(0, 1001, "Ann");
    list.AddItem(&ann);
    RECT row;
    // Row 1 is Ann, as row 0 is the "Online" heading. The rectangle is then turned into screen
    // coordinates, which the mouse input needs.
    list.GetItemRect(1, &row);
    ::MapWindowPoints(list.m_hWnd, nullptr, (POINT*)&row, 2);
    guidriver::BringToForeground(main.m_hWnd);
    ::SetFocus(list.m_hWnd);
    // Nothing is selected at this point. The pointer is placed on Ann's row, and the test expects
    // her to be selected once the menu has been opened.
    guidriver::SendMouseMove(POINT{row.left + 40, row.top + 8});
    guidriver::PumpUntilQuiet(300);
    // The flag is global and would otherwise keep the result of an earlier run.
    g_menuSeen = false;
    // Without a window Windows chooses the timer id, and the callback runs from any message loop
    // of this thread, including the menu's own. It must be started before the keys, since the
    // test's loop is blocked while the menu is open.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    ASSERT_TRUE(guidriver::SendKeyChord({VK_SHIFT, VK_F10}));
    guidriver::PumpUntil([&] { return g_menuSeen; }, 4000);
    guidriver::PumpUntilQuiet(200);
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(g_menuSeen);
    EXPECT_EQ(list.GetSelectedContact(), &ann);
    EXPECT_GE(main.Count(BC_MSG_CHOOSE_FILES, LIST_KIND_ALL), 1);
    // Asks Windows whether this thread is still in a menu loop. Closing the menu must end that
    // loop completely, or later input would go to a menu that is no longer there.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetCurrentThreadId(), &info);
    EXPECT_EQ(info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE), 0u);
    list.DestroyWindow();
}

TEST_F(Lists, RenameStoresTwentyCharactersAndRefusesTheSeparator)
{
    BCMainContactListBox list(LIST_KIND_ALL);
    MakeAllList(list);
    CListUser ann(0, 1001, "Ann");
    list.AddItem(&ann);
    guidriver::BringToForeground(main.m_hWnd);
    // BeginRename returns the row being edited, or -1 when there is nothing to rename.
    EXPECT_EQ(list.BeginRename(), -1) << "nothing selected";
    list.SetCurSel(1);
    ASSERT_EQ(list.BeginRename(), 1);
    // The handle is used again for the later renames: the edit is hidden after a rename and not
    // destroyed.
    HWND edit = list.GetRenameEdit().m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(edit));
    EXPECT_EQ(guidriver::GetText(edit), "Ann");
    ::SetWindowTextA(edit, "");
    // Sends 26 letters to an edit that holds 20, so A to T remain and U to Z are lost.
    guidriver::TypeText(edit, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    guidriver::PumpUntilQuiet(200);
    EXPECT_EQ(guidriver::GetText(edit), "ABCDEFGHIJKLMNOPQRST") << "the 21st character cannot be typed";
    ::SetFocus(list.m_hWnd);
    // Moving the focus to the list is what stores the name; no Enter is sent.
    guidriver::PumpUntilQuiet(200);
    EXPECT_STREQ(ann.GetName(), "ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(facts.saved.size(), 1u);
    EXPECT_FALSE(::IsWindowVisible(edit));
    EXPECT_EQ(list.GetRenameRow(), -1);

    list.SetCurSel(1);
    // In the text set next, the \xFE escape ends before the N, which is no hex digit. The name is
    // thus "Bad", the byte 0xFE and "Name", and it is refused with one message box and no save.
    list.BeginRename();
    ::SetWindowTextA(edit, "Bad\xFEName");
    ::SetFocus(list.m_hWnd);
    guidriver::PumpUntilQuiet(200);
    EXPECT_STREQ(ann.GetName(), "ABCDEFGHIJKLMNOPQRST") << "the old name stays";
    EXPECT_EQ(facts.saved.size(), 1u);
    EXPECT_EQ(TestApp().boxes.size(), 1u);

    // A change of the rows ends a rename without storing it.
    list.SetCurSel(1);
    list.BeginRename();
    ::SetWindowTextA(edit, "Dropped");
    // Adding a user shifts rows, so the row number kept by the rename could point at someone else.
    // The rename is therefore dropped.
    CListUser bob(0, 1002, "Bob");
    list.AddItem(&bob);
    EXPECT_EQ(list.GetRenameRow(), -1);
    EXPECT_STREQ(ann.GetName(), "ABCDEFGHIJKLMNOPQRST");
    list.DestroyWindow();
}

TEST_F(Lists, DropsReorderOnlyWithinTheDraggedGroup)
{
    BCMainContactListBox list(LIST_KIND_ALL);
    MakeAllList(list);
    CListUser ann(0, 1001, "Ann"), bob(0, 1002, "Bob"), cy(0, 1003, "Cy"), off(2, 1004, "Off");
    CListUser future(LIST_STATE_FUTURE, 0, "Fut"), future2(LIST_STATE_FUTURE, 0, "Ure");
    for (CListUser* user : {&ann, &bob, &cy, &off, &future, &future2})
        list.AddItem(user);
    ASSERT_EQ(Rows(list), "[Online] Ann Bob Cy [Offline] Off [Future Users Watch] Fut Ure <Add Users>");
    // Gives the middle of a row in screen coordinates, the form in which a drop hands over its
    // position.
    auto centre = [&](int row) {
        RECT r;
        list.GetItemRect(row, &r);
        POINT p = {r.left + 30, (r.top + r.bottom) / 2};
        ::ClientToScreen(list.m_hWnd, &p);
        return p;
    };
    EXPECT_EQ(list.HitTestSameGroup(0, centre(1).x, centre(1).y), -1) << "not while no drag of this list runs";
    // Set by hand in place of a real drag; without it the hit test gives -1 for every row, as just
    // checked.
    list.m_dragging = 1;
    // The cases run in turn on one list, so each expected order starts from the one before. After
    // "Cy Ann Bob", row 3 is Bob, and dropping Cy there puts him just before Bob: "Ann Cy Bob".
    struct Case {
        const char* name;
        uint32_t uin;
        int32_t state;
        const char* dropName;
        int onRow;
        int result;
        const char* expected;
    };
    // A drop counts only if UIN and state fit a row and the target is a user of the same state.
    // Users watched for the future all have UIN 0, so the name decides: "Ure" dropped on row 7,
    // "Fut", gives "Ure Fut".
    const Case cases[] = {
        {"Cy onto Ann", 1003, 0, "Cy", 1, 1, "[Online] Cy Ann Bob [Offline] Off [Future Users Watch] Fut Ure"},
        {"Cy onto Bob", 1003, 0, "Cy", 3, 1, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Fut Ure"},
        {"onto another state", 1001, 0, "Ann", 5, 0, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Fut Ure"},
        {"onto a heading", 1001, 0, "Ann", 0, 0, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Fut Ure"},
        {"a UIN of no row", 4242, 0, "Who", 1, 0, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Fut Ure"},
        {"a lying state", 1004, 0, "Off", 1, 0, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Fut Ure"},
        {"a future user by name", 0, 4, "Ure", 7, 1, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Ure Fut"},
        {"UIN 0 of another state", 0, 0, "Ann", 1, 0, "[Online] Ann Cy Bob [Offline] Off [Future Users Watch] Ure Fut"},
    };
    for (const Case& c : cases) {
        POINT at = centre(c.onRow);
        EXPECT_EQ(list.DropUser(c.uin, c.state, c.dropName, at.x, at.y), c.result) << c.name;
        std::string rows = Rows(list);
        // Cuts off the button row, whose " <" is the last one in the string.
        EXPECT_EQ(rows.substr(0, rows.rfind(" <")), c.expected) << c.name;
    }
    POINT onOff = centre(5);
    EXPECT_EQ(list.HitTestUser(onOff.x, onOff.y, 4), &off) << "mode 4 takes off-line users";
    EXPECT_EQ(list.HitTestUser(onOff.x, onOff.y, 3), nullptr) << "other modes on-line users only";
    // None of the drops, accepted or refused, may select a row.
    EXPECT_EQ(list.GetCurSel(), -1);
    list.m_dragging = 0;
    list.DestroyWindow();
}

TEST_F(Lists, PickerClicksMarksAndStateChanges)
{
    BCContactPickerListBox picker;
    ASSERT_TRUE(picker.CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", nullptr,
                                WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY,
                                RECT{0, 0, 220, 300}, &bar, 3));
    for (int32_t state : {0, 1, 2})
        picker.AddSeparator(new BCSeparatorItem(state));
    CListUser ann(0, 1001, "Ann"), bob(0, 1002, "Bob"), cat(1, 1003, "Cat"), dan(2, 1004, "Dan");
    for (CListUser* user : {&ann, &bob, &cat, &dan})
        picker.AddItem(user);
    ASSERT_EQ(Rows(picker), "[Online] Ann Bob [Not In List] Cat [Offline] Dan");
    picker.SetEntryFlags(1002, ENTRY_LOCKED | ENTRY_SENDING);
    // Presses and releases at the given x and the middle of the row. SendMessage returns after the
    // picker has handled both, so the flags can be read at once.
    auto click = [&](int row, int x) {
        RECT r;
        picker.GetItemRect(row, &r);
        picker.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, (r.top + r.bottom) / 2));
        picker.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, (r.top + r.bottom) / 2));
    };
    // The expected flags show the picker after each click, and the cases build on each other: the
    // box at x 8 turns Ann on and then off, while x 60 lies on the name and just selects.
    struct Case {
        const char* name;
        int row, x;
        int selected;
        int32_t annFlags, bobFlags;
    };
    const Case cases[] = {
        {"the name selects", 1, 60, 1, ENTRY_NOT_CHOSEN, ENTRY_LOCKED | ENTRY_SENDING},
        {"the box toggles", 1, 8, 1, ENTRY_CHOSEN, ENTRY_LOCKED | ENTRY_SENDING},
        {"the box toggles back", 1, 8, 1, ENTRY_NOT_CHOSEN, ENTRY_LOCKED | ENTRY_SENDING},
        {"a locked row neither", 2, 8, 1, ENTRY_NOT_CHOSEN, ENTRY_LOCKED | ENTRY_SENDING},
        {"a heading nothing", 0, 8, 1, ENTRY_NOT_CHOSEN, ENTRY_LOCKED | ENTRY_SENDING},
    };
    for (const Case& c : cases) {
        click(c.row, c.x);
        EXPECT_EQ(picker.GetCurSel(), c.selected) << c.name;
        EXPECT_EQ(picker.EntryAt(1)->flags, c.annFlags) << c.name;
        EXPECT_EQ(picker.EntryAt(2)->flags, c.bobFlags) << c.name;
    }
    // Windows keeps real mouse input from a disabled window, but SendMessage does not, so this
    // checks the picker's own test of the enabled state.
    picker.EnableWindow(FALSE);
    click(1, 8);
    EXPECT_EQ(picker.EntryAt(1)->flags, ENTRY_NOT_CHOSEN) << "a disabled picker swallows clicks";
    picker.EnableWindow(TRUE);

    picker.SetEntryFlags(1003, ENTRY_CHOSEN);
    picker.SetEntryFlags(1004, ENTRY_SENT_AWAY);
    EXPECT_TRUE(picker.FindMarked(ENTRY_CHOSEN));
    EXPECT_FALSE(picker.FindMarked(ENTRY_FAILED));
    BCGrowArray<uint32_t> uins;
    // Ann is not chosen and Cat is chosen, so the joined mask takes both; Bob and Dan carry other
    // marks and are left out. The result 1 reports that a user from "Not In List" is among those
    // collected.
    EXPECT_EQ(picker.CollectMarked(uins, ENTRY_CHOSEN | ENTRY_NOT_CHOSEN), 1) << "Cat is not in the list";
    ASSERT_EQ(uins.GetCount(), 2);
    EXPECT_EQ(uins[0], 1001u);
    EXPECT_EQ(uins[1], 1003u);
    Shoot(picker.m_hWnd, "controls_contact_picker");

    // 1070: a state change moves the row; null repaints the whole list.
    ann.SetState(2);
    // The user's state has to be changed before the message is sent, because the picker reads the
    // new state from the record to find the row's new place.
    picker.SendMessage(BC_MSG_LIST_STATE_CHANGED, 0, (LPARAM)&ann);
    EXPECT_EQ(Rows(picker), "[Online] Bob [Not In List] Cat [Offline] Ann Dan") << "sorted by the owner's choice";
    ::UpdateWindow(picker.m_hWnd);
    // The update just done has emptied the area waiting to be painted, so a dirty rectangle found
    // after this message can come from nothing else.
    picker.SendMessage(BC_MSG_LIST_STATE_CHANGED, 0, 0);
    RECT dirty;
    EXPECT_TRUE(::GetUpdateRect(picker.m_hWnd, &dirty, FALSE));
    // One matching mark is enough: Dan goes for ENTRY_SENT_AWAY and Bob for ENTRY_LOCKED, although
    // he also has ENTRY_SENDING. Bob was the last one on line, so that heading goes too.
    picker.RemoveMarked(ENTRY_SENT_AWAY | ENTRY_LOCKED);
    EXPECT_EQ(Rows(picker), "[Not In List] Cat [Offline] Ann");
    picker.DestroyWindow();
}

TEST_F(Lists, EveryKindOfRowPainted)
{
    BCMainContactListBox list(LIST_KIND_ALL);
    MakeAllList(list, 0, 200);
    CListUser online(0, 1001, "On line"), away(0, 1002, "Away"), busy(0, 1003, "Busy"), hidden(0, 1004, "Invisible");
    CListUser fresh(0, 1005, "New message"), italic(2, 1006, "Away to user"), bold(2, 1007, "Unseen history");
    CListUser unlisted(1, 1008, "Not listed"), waiting(3, 1009, "Waiting"), future(4, 0, "Future");
    CListUser self(LIST_STATE_OWNER, 10000, "Me");
    away.m_statusFlags = STATUS_AWAY;
    // Two flags at once, so the row has to show which of them wins.
    busy.m_statusFlags = STATUS_DND | STATUS_AWAY;
    hidden.m_statusFlags = STATUS_INVISIBLE;
    fresh.GiveNewEvent(4);
    italic.m_options.awayToUser = 1;
    bold.m_unseenHistory = 1;
    for (CListUser* user :
         {&online, &away, &busy, &hidden, &fresh, &italic, &bold, &unlisted, &waiting, &future, &self})
        list.AddItem(user);
    list.SelectItem(&away);
    ::UpdateWindow(list.m_hWnd);
    // The pending event blinks: drawn in phase 1, not in phase 0.
    RECT r;
    list.GetItemRect(list.FindItem(&fresh), &r);
    HDC dc = ::GetDC(list.m_hWnd);
    // Counts the colours in the 16 pixels wide icon column of that row, leaving out two pixels at
    // the top and bottom. One colour means bare background, more than one means an icon was drawn.
    auto iconColours = [&] {
        std::vector<COLORREF> seen;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = 1; x < 17; ++x) {
                COLORREF c = ::GetPixel(dc, x, y);
                if (std::find(seen.begin(), seen.end(), c) == seen.end())
                    seen.push_back(c);
            }
        return seen.size();
    };
    EXPECT_GT(iconColours(), 1u);
    // The phase is read when the row is painted, so the row is invalidated and updated at once
    // before its pixels are read again.
    facts.blink = 0;
    ::InvalidateRect(list.m_hWnd, &r, FALSE);
    ::UpdateWindow(list.m_hWnd);
    EXPECT_EQ(iconColours(), 1u) << "off phase of the blink";
    ::ReleaseDC(list.m_hWnd, dc);
    facts.blink = 1;
    ::InvalidateRect(list.m_hWnd, nullptr, FALSE);
    Shoot(list.m_hWnd, "controls_contact_list");

    // While reconnecting, "Last" headings and the online colour.
    BCMainContactListBox last(LIST_KIND_ALL);
    // Stands beside the first list, from x 210 to 410 inside the 420 wide bar, and holds some of
    // the same users.
    MakeAllList(last, 210, 200);
    facts.last = true;
    for (CListUser* user : {&online, &away, &italic})
        last.AddItem(user);
    ::UpdateWindow(last.m_hWnd);
    Shoot(last.m_hWnd, "controls_contact_list_last_status");
    // The first list reads the same facts, so the mode is turned off again before its narrow
    // screenshot.
    facts.last = false;
    last.DestroyWindow();

    // A narrow list shows the button's short text.
    list.MoveWindow(0, 0, 60, 440);
    Shoot(list.m_hWnd, "controls_contact_list_narrow");
    list.DestroyWindow();
}

} // namespace
