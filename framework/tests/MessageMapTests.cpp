// The window path: creation hook, message maps, reflection, subclassing,
// the PreTranslateMessage chain and the end of a window's object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework.h"
#include "GuiDriver.h"
#include "TestApp.h"

namespace {

// Sends messages to real windows and checks which handler on which object answers, and with what
// result. CRecordingWnd is the common base: its map writes to log, and its flags let a test refuse
// creation, watch the object's end or have it delete itself. Other classes add derived maps,
// reflected notifications, a subclassed edit, the translation chain and argument splitting. Sent
// messages can be checked at once, whereas posted messages and pressed keys need
// guidriver::PumpPending first. Objects on the stack have their windows destroyed before they
// leave scope.
constexpr UINT WM_SESSION_EVENT = WM_USER + 79;
// The system assigns this number at run time, so it cannot be a constant and the map entry names
// the variable instead.
UINT g_registeredPing = ::RegisterWindowMessageA("Kiv Framework Test Ping");

class CRecordingWnd : public CWnd {
public:
    std::vector<std::string> log;
    // Must be set before MakePopup, since OnCreate reads it while the window is being created.
    bool failCreate = false;
    bool sawSelfInCreate = false;
    // Valid just for an object made with new, because PostNcDestroy then runs delete this.
    bool deleted_on_destroy = false;
    // Points outside the object, so the answer can still be read after the object has deleted
    // itself. Null means nobody is watching.
    bool* destroyedFlag = nullptr;
    int pingCount = 0;

    BOOL MakePopup(LPCSTR title = "Recording")
    {
        return CreateEx(0, nullptr, title, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
    }

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CWnd::OnCreate(lpcs) == -1)
            return -1;
        log.push_back("create");
        // The permanent map must already bind the handle to this object during WM_CREATE, before
        // CreateEx has returned to the caller.
        sawSelfInCreate = FromHandlePermanent(m_hWnd) == this;
        // Returning -1 makes the system abandon the window, so MakePopup returns FALSE.
        return failCreate ? -1 : 0;
    }
    LRESULT OnSessionEvent(WPARAM wParam, LPARAM lParam)
    {
        log.push_back("event " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 1103;
    }
    LRESULT OnPing(WPARAM, LPARAM) { return ++pingCount; }
    void OnAbout() { log.push_back("about"); }
    // Logs the offset from the start of the range, so 33078 gives "external 0" and 33278 gives
    // "external 200".
    void OnExternal(UINT nID) { log.push_back("external " + std::to_string(nID - 33078)); }
    void OnDestroy() { log.push_back("destroy"); }
    void PostNcDestroy() override
    {
        // The flag is written first because no member may be touched after delete this.
        if (destroyedFlag)
            *destroyedFlag = true;
        if (deleted_on_destroy)
            delete this;
    }
};

BEGIN_MESSAGE_MAP(CRecordingWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SESSION_EVENT, OnSessionEvent)
    ON_REGISTERED_MESSAGE(g_registeredPing, OnPing)
    ON_COMMAND(32871, OnAbout)
    ON_COMMAND_RANGE(33078, 33278, OnExternal)
END_MESSAGE_MAP()

// A derived map's entries come before its base's.
class CDerivedWnd : public CRecordingWnd {
protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnSessionEvent(WPARAM, LPARAM)
    {
        log.push_back("derived event");
        return 7;
    }
};

// OnSessionEvent is not virtual: the derived handler wins because this map is searched first. A
// command such as 32871 is not found here and goes on to the map of CRecordingWnd.
BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordingWnd)
    ON_MESSAGE(WM_SESSION_EVENT, OnSessionEvent)
END_MESSAGE_MAP()

TEST(WindowCreation, ObjectSeesItsOwnCreateAndIsBound)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.MakePopup());
    EXPECT_TRUE(wnd.sawSelfInCreate);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"create"}));
    // FromHandle must find the bound object itself and not make a second wrapper for the same
    // window.
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    // Saved because DestroyWindow clears m_hWnd, and the handle is needed to show that the map
    // entry is gone too.
    HWND h = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_EQ(wnd.log.back(), "destroy");
}

TEST(WindowCreation, RefusedCreateLeavesObjectUnbound)
{
    CRecordingWnd wnd;
    bool ended = false;
    wnd.failCreate = true;
    wnd.destroyedFlag = &ended;
    EXPECT_FALSE(wnd.MakePopup());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_TRUE(ended) << "PostNcDestroy runs even for a window that never opened";
}

TEST(MessageMap, DispatchesMessagesCommandsRangesAndRegisteredMessages)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.MakePopup());
    EXPECT_EQ(wnd.SendMessage(WM_SESSION_EVENT, 3, 42), 1103);
    // The handler increments before it returns, so the first ping answers 1.
    EXPECT_EQ(wnd.SendMessage(g_registeredPing), 1);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(32871, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(33078, 1), 0); // accelerators are commands too
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(33278, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(33279, 0), 0); // outside the range: nobody
    // Both ends of the range belong to it: 33078 and 33278 are logged, while 33279 leaves no line.
    // The code of 1 in the high word of the second command does not stop the match.
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"create", "event 3 42", "about", "external 0", "external 200"}));
    // Unmapped messages reach the window's previous procedure.
    wnd.SetWindowText("default text");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "default text");
    wnd.DestroyWindow();
}

TEST(MessageMap, DerivedEntriesWinAndBaseEntriesRemain)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.MakePopup());
    EXPECT_EQ(wnd.SendMessage(WM_SESSION_EVENT), 7);
    wnd.SendMessage(WM_COMMAND, 32871, 0);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"create", "derived event", "about"}));
    wnd.DestroyWindow();
}

// A control object that takes its own notifications back from the parent.
class CReflectingButton : public CButton {
public:
    int clicks = 0;
    // FALSE keeps the notification at the button; TRUE lets it go on to the parent.
    BOOL passOnNotify = FALSE;
    int notifies = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnClicked() { ++clicks; }
    BOOL OnCustom(NMHDR*, LRESULT* pResult)
    {
        ++notifies;
        *pResult = 5;
        // TRUE from an _EX handler means handled. With FALSE the parent's handler runs too and
        // overwrites the 5 stored above with its own 9.
        return !passOnNotify;
    }
};

BEGIN_MESSAGE_MAP(CReflectingButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustom)
END_MESSAGE_MAP()

class CParentWnd : public CRecordingWnd {
public:
    int parentClicks = 0;
    int parentNotifies = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChildClicked() { ++parentClicks; }
    void OnChildNotify(NMHDR*, LRESULT* pResult)
    {
        ++parentNotifies;
        *pResult = 9;
    }
};

BEGIN_MESSAGE_MAP(CParentWnd, CRecordingWnd)
    ON_BN_CLICKED(100, OnChildClicked)
    ON_NOTIFY(NM_CUSTOMDRAW, 100, OnChildNotify)
END_MESSAGE_MAP()

TEST(Reflection, ChildObjectHandlesItsNotificationsFirst)
{
    CParentWnd parent;
    ASSERT_TRUE(parent.MakePopup());
    CReflectingButton button;
    // The id 100 is the one the parent's map names, so the parent would answer if the button did
    // not.
    ASSERT_TRUE(button.Create("Go", WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &parent, 100));

    // The control's handle in lParam is what leads from the parent to the button object; no real
    // click is involved.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), (LPARAM)button.m_hWnd);
    EXPECT_EQ(button.clicks, 1);
    EXPECT_EQ(parent.parentClicks, 0) << "a reflected notification stops at the child";

    // For WM_NOTIFY the sender is named inside the header, so the first field must hold the
    // button's handle.
    NMHDR nm{button.m_hWnd, 100, (UINT)NM_CUSTOMDRAW};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 100, (LPARAM)&nm), 5);
    button.passOnNotify = TRUE;
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 100, (LPARAM)&nm), 9) << "an _EX handler that declines passes it on";
    // The button was asked both times, the parent just the once when the button declined.
    EXPECT_EQ(button.notifies, 2);
    EXPECT_EQ(parent.parentNotifies, 1);

    // A control without an object of its own: the parent's map gets it.
    HWND plain = ::CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd, (HMENU)100, nullptr, nullptr);
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), (LPARAM)plain);
    EXPECT_EQ(parent.parentClicks, 1);
    // Destroying the parent destroys its child windows as well, so the button's window is gone
    // before the button object leaves scope.
    parent.DestroyWindow();
}

class CCharEdit : public CEdit {
public:
    std::string seen;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChar(UINT nChar, UINT, UINT)
    {
        seen += (char)nChar;
        // Hands the current message to the edit control's own procedure. Without it the character
        // would be recorded in seen but would not appear in the control's text.
        Default();
    }
};

BEGIN_MESSAGE_MAP(CCharEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(Subclassing, ExistingWindowRunsThroughObjectAndDefaultReachesIt)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.MakePopup());
    HWND hEdit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent.m_hWnd, (HMENU)200,
                                   nullptr, nullptr);
    // Read before subclassing, so the test can check later that exactly this procedure is put
    // back.
    WNDPROC original = (WNDPROC)::GetWindowLongPtrA(hEdit, GWLP_WNDPROC);
    CCharEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(200, &parent));
    CCharEdit second;
    EXPECT_FALSE(second.SubclassWindow(hEdit)) << "one object per window";

    for (char c : std::string("kiv"))
        edit.SendMessage(WM_CHAR, (WPARAM)c, 1);
    EXPECT_EQ(edit.seen, "kiv");
    // The text proves that each character also reached the control through Default, after the
    // object had seen it.
    EXPECT_EQ(guidriver::GetText(hEdit), "kiv");

    EXPECT_EQ(edit.UnsubclassWindow(), hEdit);
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(hEdit, GWLP_WNDPROC), original);
    ::SendMessageA(hEdit, WM_CHAR, 'x', 1);
    // The 'x' now goes straight to the control's own procedure, so the object's record stays as it
    // was.
    EXPECT_EQ(edit.seen, "kiv");
    parent.DestroyWindow();
}

TEST(WindowEnd, PostToDestroyedObjectIsRefusedAndNothingReachesTheThreadQueue)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.MakePopup());
    EXPECT_TRUE(wnd.PostMessage(WM_SESSION_EVENT, 1, 1));
    // The posted message has to be delivered before the window is destroyed, since destruction
    // discards messages still queued for it.
    guidriver::PumpPending();
    wnd.DestroyWindow();
    // The object's m_hWnd is null by now, and the system would accept a post to a null window as a
    // thread message, so the object has to refuse it itself.
    EXPECT_FALSE(wnd.PostMessage(WM_SESSION_EVENT, 2, 2));
    MSG msg;
    // A window argument of -1 restricts the search to messages posted to no window, which is where
    // a stray post would be.
    EXPECT_FALSE(::PeekMessageA(&msg, (HWND)-1, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE))
        << "a null-window post would have landed on the thread's own queue";
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"create", "event 1 1", "destroy"}));
}

TEST(WindowEnd, SelfDeletingObjectAndMainWindowEndingTheLoop)
{
    // Lives on the test's stack, because the window object no longer exists when the result is
    // read.
    bool ended = false;
    auto* wnd = new CRecordingWnd;
    wnd->deleted_on_destroy = true;
    wnd->destroyedFlag = &ended;
    ASSERT_TRUE(wnd->MakePopup());
    HWND h = wnd->m_hWnd;
    // Makes this the main window, so its end must also clear the application's pointer, which
    // would otherwise refer to a deleted object.
    TestApp().m_pMainWnd = wnd;
    ::DestroyWindow(h);
    EXPECT_TRUE(ended);
    EXPECT_EQ(TestApp().m_pMainWnd, nullptr);
    MSG msg;
    // Removing WM_QUIT matters as well as finding it: left in the queue, it could end a message
    // loop in a later test.
    EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the main window's end posts WM_QUIT";
}

// PreTranslateMessage runs from the window that gets the message outward.
class CChainWnd : public CWnd {
public:
    CChainWnd(std::vector<std::string>& order, std::string name, bool swallow = false)
        : m_order(order), m_name(std::move(name)), m_swallow(swallow)
    {
    }
    int keyDowns = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // A key press can bring other messages, such as WM_CHAR or WM_KEYUP; they are let through
        // without a line, so order holds one entry per window asked.
        if (pMsg->message != WM_KEYDOWN)
            return FALSE;
        m_order.push_back(m_name);
        // TRUE stops the walk outward and also keeps the message from being dispatched.
        return m_swallow;
    }

protected:
    DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT, UINT, UINT) { ++keyDowns; }

private:
    // Shared by the windows of a chain, so it shows the order among them. It is a reference, and
    // the vector must outlive them.
    std::vector<std::string>& m_order;
    std::string m_name;
    bool m_swallow;
};

BEGIN_MESSAGE_MAP(CChainWnd, CWnd)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST(PreTranslate, InnermostFirstAndAnAnswerStopsTheChain)
{
    std::vector<std::string> order;
    // Declared after order, so the windows are destructed before the vector they refer to.
    CChainWnd outer(order, "outer"), middle(order, "middle"), inner(order, "inner");
    ASSERT_TRUE(outer.CreateEx(0, nullptr, "outer", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(middle.Create(nullptr, "middle", WS_VISIBLE, CRect(0, 0, 200, 100), &outer, 1));
    ASSERT_TRUE(inner.Create(nullptr, "inner", WS_VISIBLE, CRect(0, 0, 100, 50), &middle, 2));

    guidriver::PressKey(inner.m_hWnd, 'A');
    guidriver::PumpPending();
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "middle", "outer"}));
    // No window in the chain answered TRUE, so the key is still dispatched to its target.
    EXPECT_EQ(inner.keyDowns, 1);

    order.clear();
    CChainWnd swallowing(order, "swallowing", true);
    ASSERT_TRUE(swallowing.Create(nullptr, "swallowing", WS_VISIBLE, CRect(0, 0, 50, 20), &middle, 3));
    CChainWnd leaf(order, "leaf");
    ASSERT_TRUE(leaf.Create(nullptr, "leaf", WS_VISIBLE, CRect(0, 0, 20, 10), &swallowing, 4));
    guidriver::PressKey(leaf.m_hWnd, 'B');
    guidriver::PumpPending();
    // The chain ends at swallowing, so middle and outer are not asked although they enclose it.
    EXPECT_EQ(order, (std::vector<std::string>{"leaf", "swallowing"}));
    EXPECT_EQ(leaf.keyDowns, 0) << "a translated message is not dispatched";
    outer.DestroyWindow();
}

TEST(Handles, WrappersForForeignWindowsAndRegisteredClasses)
{
    HWND foreign = ::CreateWindowExA(0, "STATIC", "plain", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // No object is bound to this window, so FromHandle supplies a temporary wrapper; the next
    // checks show that it is reused and is not in the permanent map.
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp, CWnd::FromHandle(foreign));
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    EXPECT_EQ(temp->m_hWnd, foreign);
    // The pointer temp must not be used after this call.
    AfxDeleteTempMap();
    EXPECT_TRUE(::IsWindow(foreign)) << "dropping a wrapper leaves the window alone";
    ::DestroyWindow(foreign);

    // Held as std::string, so the names are compared by their text and not by pointer. Equal
    // arguments give the same class name, while another style and cursor give a different one.
    std::string first = AfxRegisterWndClass(0);
    std::string again = AfxRegisterWndClass(0);
    std::string other = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    CRecordingWnd hidden;
    ASSERT_TRUE(hidden.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr));
    hidden.DestroyWindow();
}

} // namespace

namespace {
// Non-client, move-and-size, display, palette and cancel-mode entries, each
// handler recording what its arguments were split into.
class CFrameMessagesWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    DECLARE_MESSAGE_MAP()
    void Note(const char* name, long a = 0, long b = 0, long c = 0)
    {
        // Arguments a handler does not pass are written as 0, so each entry has a name and three
        // numbers, as in "ncpaint 0 0 0".
        log.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void OnNcPaint() { Note("ncpaint"); }
    BOOL OnNcActivate(BOOL bActive)
    {
        Note("ncactivate", bActive);
        return TRUE;
    }
    void OnNcMouseMove(UINT hit, CPoint pt) { Note("ncmove", (long)hit, pt.x, pt.y); }
    void OnNcLButtonDown(UINT hit, CPoint pt) { Note("nclbdown", (long)hit, pt.x, pt.y); }
    void OnNcLButtonUp(UINT hit, CPoint pt) { Note("nclbup", (long)hit, pt.x, pt.y); }
    void OnNcLButtonDblClk(UINT hit, CPoint pt) { Note("nclbdbl", (long)hit, pt.x, pt.y); }
    void OnNcRButtonDown(UINT hit, CPoint pt) { Note("ncrbdown", (long)hit, pt.x, pt.y); }
    void OnNcRButtonUp(UINT hit, CPoint pt) { Note("ncrbup", (long)hit, pt.x, pt.y); }
    // Logs two fields reached through the pointer, left and bottom, so the test's rectangle 10,
    // 20, 30, 40 gives 10 and 40.
    void OnMoving(UINT side, LPRECT rc) { Note("moving", (long)side, rc->left, rc->bottom); }
    void OnEnterSizeMove() { Note("entersizemove"); }
    void OnExitSizeMove() { Note("exitsizemove"); }
    void OnDisplayChange(UINT bits, int cx, int cy) { Note("display", (long)bits, cx, cy); }
    BOOL OnQueryNewPalette()
    {
        Note("palette");
        return TRUE;
    }
    void OnCancelMode() { Note("cancelmode"); }
};

BEGIN_MESSAGE_MAP(CFrameMessagesWnd, CWnd)
    ON_WM_NCPAINT()
    ON_WM_NCACTIVATE()
    ON_WM_NCMOUSEMOVE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONUP()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_NCRBUTTONDOWN()
    ON_WM_NCRBUTTONUP()
    ON_WM_MOVING()
    ON_WM_ENTERSIZEMOVE()
    ON_WM_EXITSIZEMOVE()
    ON_WM_DISPLAYCHANGE()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_CANCELMODE()
END_MESSAGE_MAP()
} // namespace

// Each row sends one message and states the expected result and log entry. The packed arguments go
// in raw, so a wrong split of wParam or lParam changes the logged numbers.
TEST(MessageMap, FrameAndDisplayEntriesSplitTheirArguments)
{
    CFrameMessagesWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    wnd.log.clear();
    RECT moving{10, 20, 30, 40};
    // Each half is a signed 16-bit coordinate. The cast of -5 stores 65531, and the map entry must
    // extend the sign to give -5 again.
    const LPARAM negative = MAKELPARAM((WORD)-5, (WORD)-7); // screen points left of and above the origin
    struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Comes from the handler where it returns a value. OnMoving is void, so the TRUE expected
        // for WM_MOVING has to come from the map entry.
        LRESULT result;
        const char* logged;
    } cases[] = {
        {WM_NCPAINT, 1, 0, 0, "ncpaint 0 0 0"},
        {WM_NCACTIVATE, TRUE, 0, TRUE, "ncactivate 1 0 0"},
        {WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(300, 200), 0, "ncmove 2 300 200"},
        {WM_NCLBUTTONDOWN, HTLEFT, negative, 0, "nclbdown 10 -5 -7"},
        {WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(1, 2), 0, "nclbup 2 1 2"},
        {WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(3, 4), 0, "nclbdbl 2 3 4"},
        {WM_NCRBUTTONDOWN, HTSYSMENU, MAKELPARAM(5, 6), 0, "ncrbdown 3 5 6"},
        {WM_NCRBUTTONUP, HTSYSMENU, MAKELPARAM(7, 8), 0, "ncrbup 3 7 8"},
        {WM_MOVING, WMSZ_BOTTOM, (LPARAM)&moving, TRUE, "moving 6 10 40"},
        {WM_ENTERSIZEMOVE, 0, 0, 0, "entersizemove 0 0 0"},
        {WM_EXITSIZEMOVE, 0, 0, 0, "exitsizemove 0 0 0"},
        {WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768), 0, "display 32 1024 768"},
        {WM_QUERYNEWPALETTE, 0, 0, TRUE, "palette 0 0 0"},
        {WM_CANCELMODE, 0, 0, 0, "cancelmode 0 0 0"},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so messages from creation or an earlier row do not count.
        wnd.log.clear();
        EXPECT_EQ(wnd.SendMessage(c.message, c.wParam, c.lParam), c.result) << c.logged;
        // Fatal on failure, because the next line reads log[0].
        ASSERT_EQ(wnd.log.size(), 1u) << c.logged;
        EXPECT_EQ(wnd.log[0], c.logged);
    }
    wnd.DestroyWindow();
}
