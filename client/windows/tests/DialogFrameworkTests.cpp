// The dialog bases: placement per owner, the close protocol, pending
// requests of a destroyed dialog, icons, help and the system menu, pages
// with Enter, Esc and a sub-dialog in their slot.
#include "SpineTestSupport.h"

#include <functional>
#include <memory>

#include "BCDialog.h"
#include "BCPaneDialog.h"
#include "ClientMessages.h"
#include "PendingRequests.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "SpineTestIds.h"

namespace {

// Opens small dialogs, moves and closes them, and checks what is left behind: the stored position,
// the window list, the pending requests and the object itself. Modeless dialogs come from the heap
// and delete themselves, so the tests keep handles and flags instead of relying on the object.
// Modal ones stay on the stack and are driven by actions scheduled with RunLater, which run while
// the modal loop does. The later classes put a question into a dialog's or page's slot and follow
// a close request down to it.
constexpr int32_t TEST_KIND = 2011;

// A plain dialog that counts its close questions and can refuse them.
class CPlainDialog : public BCDialog {
public:
    // The flag behind deleted is written by the destructor, so it has to outlive the dialog; null
    // means nobody wants to know.
    CPlainDialog(BCContact* owner, const char* placement, bool* deleted = nullptr, UINT helpId = 44)
        : BCDialog(owner, IDD_SPINE_PLAIN, nullptr, placement, helpId, nullptr), m_deleted(deleted)
    {
    }
    ~CPlainDialog() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    BOOL CanClose() override
    {
        // Counted before the answer, so a test can tell a refusal from a question that was never
        // asked.
        ++closeQuestions;
        return refuse ? FALSE : TRUE;
    }
    int closeQuestions = 0;
    bool refuse = false;

private:
    bool* m_deleted;
};

// A dialog that answers close requests on the chat close message.
class CLightDialog : public CPlainDialog {
public:
    // The chat close message replaces the usual close message. A dialog of this class does not
    // react to B_MSG_CLOSE_WINDOW any more.
    explicit CLightDialog(BCContact* owner) : CPlainDialog(owner, nullptr) { AnswerCloseRequestsOn(BC_MSG_CHAT_CLOSE); }
};

// Creates, shows and registers a modeless dialog the way the program's windows are held. The
// returned pointer is good only until the window is destroyed, because the dialog then deletes
// itself.
CPlainDialog* OpenModeless(BCOwner& owner, const char* placement, bool* deleted = nullptr)
{
    auto* dlg = new CPlainDialog(&owner, placement, deleted);
    EXPECT_TRUE(dlg->CreateModeless(IDD_SPINE_PLAIN));
    // Shows the dialog without activating it, so opening several in a row does not move the focus.
    dlg->ShowWindow(SW_SHOWNA);
    owner.m_windows.Add(dlg, TEST_KIND, WINDOW_NO_SUBKEY);
    return dlg;
}

POINT TopLeft(HWND h)
{
    RECT rc;
    ::GetWindowRect(h, &rc);
    return {rc.left, rc.top};
}

// Posts the message that a click on the close button leads to and waits for the window to go. For
// a modeless dialog the caller's pointer is dead afterwards.
void CloseByCaption(HWND h)
{
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntilGone(h));
}

using DialogFramework = SpineTest;

TEST_F(DialogFramework, PlacementIsKeptPerOwnerAndOffScreenValuesAreIgnored)
{
    // Where the template puts it.
    bool deleted = false;
    CPlainDialog* first = OpenModeless(owner, "Spine", &deleted);
    // Nothing is stored yet, so this is the template's own position. The rejected values below are
    // expected to fall back to it.
    const POINT templatePos = TopLeft(first->m_hWnd);
    // The zeros for the size are ignored because of SWP_NOSIZE; only the position changes.
    first->SetWindowPos(nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CloseByCaption(first->m_hWnd);
    EXPECT_TRUE(deleted) << "a modeless dialog deletes itself";
    // The top goes into the high word and the left into the low word: 200 is 0x00C8 and 100 is
    // 0x0064.
    EXPECT_EQ(StoredPlacement("Spine"), 0x00C80064);

    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    // The words are read without a sign. In 0x0032FFF6 the top is 50 and the left is 0xFFF6, which
    // is 65526 and not -10, so it lies off the screen. The screen width itself is already outside,
    // since the last column is one less.
    struct {
        DWORD stored;
        POINT expected;
        const char* what;
    } cases[] = {
        {0x00C80064, {100, 200}, "the saved position"},
        {0x0032FFF6u, templatePos, "a negative left reads as 65526"},
        {0xFFF60032u, templatePos, "a negative top reads as 65526"},
        {(DWORD)cx | 50u << 16, templatePos, "a left of the screen width"},
        {(DWORD)(cx - 1) | 50u << 16, {cx - 1, 50}, "one pixel less"},
    };
    for (const auto& c : cases) {
        StorePlacement("Spine", c.stored);
        CPlainDialog* dlg = OpenModeless(owner, "Spine");
        const POINT at = TopLeft(dlg->m_hWnd);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
        // Destroying the window directly skips the close protocol, so its entry is removed by hand
        // first. The next case registers its dialog under the same kind.
        owner.m_windows.ForgetWindow(dlg);
        dlg->DestroyWindow();
    }
}

TEST_F(DialogFramework, ModalDialogsNeitherSaveNorRestoreAndHaveNoMinimiseBox)
{
    StorePlacement("Spine", 0x00C80064);
    CPlainDialog modal(&owner, "Spine");
    POINT at{};
    DWORD style = 0;
    // The position and style are copied to locals while the dialog is open, since its window no
    // longer exists after DoModal returns.
    guidriver::RunLater([&] {
        at = TopLeft(modal.m_hWnd);
        style = modal.GetStyle();
        // Moves the dialog away from the stored point, so that a save on closing would change the
        // stored value and be noticed.
        modal.SetWindowPos(nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        modal.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(modal.DoModal(), 0);
    EXPECT_FALSE(at.x == 100 && at.y == 200) << "modal dialogs open at their template position";
    EXPECT_EQ(style & WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(StoredPlacement("Spine"), 0x00C80064) << "nothing saved";

    CPlainDialog* modeless = OpenModeless(owner, nullptr);
    EXPECT_NE(modeless->GetStyle() & WS_MINIMIZEBOX, 0u);
    CloseByCaption(modeless->m_hWnd);
}

TEST_F(DialogFramework, WithoutAnOwnerNothingIsSavedOrRead)
{
    StorePlacement("Spine", 0x00C80064);
    // Key 0 means no owner. The value stored before belongs to the test owner and must neither be
    // read nor overwritten while this key is set.
    SetOwnerKey(0);
    CPlainDialog* dlg = OpenModeless(owner, "Spine");
    const POINT at = TopLeft(dlg->m_hWnd);
    EXPECT_FALSE(at.x == 100 && at.y == 200);
    dlg->SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CloseByCaption(dlg->m_hWnd);
    DWORD value = 0;
    EXPECT_FALSE(ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Windows", "Spine", &value));
    // Switching back shows that the owner's value is still the one written at the start, not the
    // (10, 20) of the closed dialog.
    SetOwnerKey(TEST_OWNER_UIN);
    EXPECT_EQ(StoredPlacement("Spine"), 0x00C80064);
}

TEST_F(DialogFramework, AMovedWorkAreaBringsTheDialogBackToTheSameScreenPoint)
{
    // A bar docked at the left: the work area starts 200 pixels in.
    struct WorkArea {
        RECT saved{};
        // The constructor remembers the work area and the destructor puts it back. That also
        // happens when a failed assertion leaves the test early, so the desktop does not stay
        // changed.
        WorkArea() { ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved, 0); }
        ~WorkArea() { ::SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved, 0); }
    } work;
    RECT moved = work.saved;
    // With the work area 200 pixels in, workspace and screen coordinates differ by 200. Saving in
    // one and restoring in the other would bring the dialog back at 200 or 600 instead of 400.
    moved.left += 200;
    ASSERT_TRUE(::SystemParametersInfoA(SPI_SETWORKAREA, 0, &moved, 0));
    CPlainDialog* dlg = OpenModeless(owner, "Spine");
    dlg->SetWindowPos(nullptr, 400, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CloseByCaption(dlg->m_hWnd);
    dlg = OpenModeless(owner, "Spine");
    const POINT at = TopLeft(dlg->m_hWnd);
    owner.m_windows.ForgetWindow(dlg);
    dlg->DestroyWindow();
    EXPECT_EQ(at.x, 400);
    EXPECT_EQ(at.y, 250);
}

TEST_F(DialogFramework, ARefusingDialogSurvivesTheFirstCloseRequestNotTheSecond)
{
    bool deleted = false;
    CPlainDialog* dlg = OpenModeless(owner, nullptr, &deleted);
    dlg->refuse = true;
    // Taken while the dialog lives, because the second request deletes the object and only the
    // handle can be tested then.
    HWND h = dlg->m_hWnd;
    ::PostMessageA(h, B_MSG_CLOSE_WINDOW, 0, 0);
    guidriver::PumpPending();
    ASSERT_TRUE(::IsWindow(h));
    EXPECT_TRUE(dlg->HasRefusedClose());
    // One request, one question. The dialog still refuses when the second request comes, and
    // closes all the same.
    EXPECT_EQ(dlg->closeQuestions, 1);
    ::PostMessageA(h, B_MSG_CLOSE_WINDOW, 0, 0);
    EXPECT_TRUE(PumpUntilGone(h));
    EXPECT_TRUE(deleted);
}

TEST_F(DialogFramework, WmCloseGoesThroughTheWindowListAndTheCloseQuestion)
{
    bool deleted = false;
    CPlainDialog* dlg = OpenModeless(owner, "Spine", &deleted);
    HWND h = dlg->m_hWnd;
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntilGone(h));
    // Closing must also remove the entry, or the list would be left with a pointer to a deleted
    // dialog.
    EXPECT_FALSE(owner.m_windows.ContainsKey(TEST_KIND)) << "its entry is gone";
    EXPECT_TRUE(deleted);

    // Without an entry it still closes, through its own close request.
    dlg = new CPlainDialog(&owner, nullptr);
    ASSERT_TRUE(dlg->CreateModeless(IDD_SPINE_PLAIN));
    // The refusal makes the path visible: had WM_CLOSE destroyed the window directly, it would be
    // gone after the first request.
    dlg->refuse = true;
    h = dlg->m_hWnd;
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    guidriver::PumpPending();
    ASSERT_TRUE(::IsWindow(h)) << "the close question was asked and refused";
    EXPECT_EQ(dlg->closeQuestions, 1);
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntilGone(h));
}

TEST_F(DialogFramework, OkAndEscCloseAModelessDialog)
{
    // Both buttons have to lead to the same end: window gone, object deleted and list entry
    // removed.
    for (UINT command : {IDOK, IDCANCEL}) {
        bool deleted = false;
        CPlainDialog* dlg = OpenModeless(owner, nullptr, &deleted);
        HWND h = dlg->m_hWnd;
        ASSERT_TRUE(guidriver::Click(::GetDlgItem(h, (int)command)));
        EXPECT_TRUE(PumpUntilGone(h)) << command;
        EXPECT_TRUE(deleted) << command;
        EXPECT_FALSE(owner.m_windows.ContainsKey(TEST_KIND));
    }
}

TEST_F(DialogFramework, OnlyTheLightBaseClosesOnTheChatCloseMessage)
{
    // Each kind of dialog gets both messages, so the table shows what closes it and also what must
    // not.
    struct {
        bool light;
        UINT message;
        bool closes;
    } cases[] = {
        {false, B_MSG_CLOSE_WINDOW, true},
        {false, BC_MSG_CHAT_CLOSE, false},
        {true, BC_MSG_CHAT_CLOSE, true},
        {true, B_MSG_CLOSE_WINDOW, false},
    };
    for (const auto& c : cases) {
        CPlainDialog* dlg = c.light ? new CLightDialog(&owner) : new CPlainDialog(&owner, nullptr);
        // The data word 77 replaces the help id 44 that the constructor set.
        ASSERT_TRUE(dlg->CreateFromResource(IDD_SPINE_PLAIN, 77));
        EXPECT_EQ(dlg->GetHelpId(), 77u) << "the data word is the help id";
        HWND h = dlg->m_hWnd;
        ::PostMessageA(h, c.message, 0, 0);
        guidriver::PumpPending();
        EXPECT_EQ(!::IsWindow(h), c.closes) << c.light << " " << c.message;
        // The two cases that do not close leave their window open, so it is destroyed here before
        // the next case.
        if (::IsWindow(h))
            ::DestroyWindow(h);
    }
}

TEST_F(DialogFramework, ARepliesToADestroyedDialogFindNobody)
{
    CPlainDialog* dlg = OpenModeless(owner, nullptr);
    // Two requests with different keys wait on the same dialog; its destruction has to remove
    // both.
    g_pendingRequests.Add(dlg, 0, 77);
    g_pendingRequests.Add(dlg, 1234, -3);
    CloseByCaption(dlg->m_hWnd);
    EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    // The return value counts the windows posted to. With the key and subkey of the first request
    // it would be 1 if that request were still there.
    EXPECT_EQ(g_pendingRequests.PostToKeyAndSubkey(0, 77, WM_USER + 32, 114, 77), 0);
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_USER + 32, WM_USER + 32, PM_NOREMOVE)) << "nothing was posted";
}

TEST_F(DialogFramework, IconHelpAndSystemMenu)
{
    CPlainDialog* dlg = OpenModeless(owner, nullptr);
    HWND h = dlg->m_hWnd;
    EXPECT_EQ((HICON)::SendMessageA(h, WM_GETICON, ICON_SMALL, 0), GetIcon(26));
    EXPECT_EQ((HICON)::SendMessageA(h, WM_GETICON, ICON_BIG, 0), GetIcon(26));

    HELPINFO fromWindow{sizeof(HELPINFO), HELPINFO_WINDOW, IDC_SPINE_EDIT, nullptr, 0, {}};
    HELPINFO fromMenu{sizeof(HELPINFO), HELPINFO_MENUITEM, 61596, nullptr, 0, {}};
    EXPECT_EQ(::SendMessageA(h, WM_HELP, 0, (LPARAM)&fromWindow), TRUE);
    EXPECT_EQ(::SendMessageA(h, WM_HELP, 0, (LPARAM)&fromMenu), TRUE);
    ASSERT_EQ(TestApp().helpCalls.size(), 2u);
    for (const auto& call : TestApp().helpCalls) {
        EXPECT_EQ(call.first, 44u) << "the dialog's help id, also for a menu command without one";
        EXPECT_EQ(call.second, (UINT)HELP_CONTEXT);
    }

    ASSERT_NE(dlg->GetExStyle() & WS_EX_DLGMODALFRAME, 0u);
    // FALSE asks for the dialog's current system menu, the one its handler changes. The entries
    // are greyed when WM_INITMENU arrives, so the message has to be sent before the states are
    // read.
    HMENU system = ::GetSystemMenu(h, FALSE);
    ::SendMessageA(h, WM_INITMENU, (WPARAM)system, 0);
    EXPECT_NE(::GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(::GetMenuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    CloseByCaption(h);
}

// A dialog that asks a question in its own slot before it sends (records) the answer.
class CAskingDialog : public CPlainDialog {
public:
    explicit CAskingDialog(BCContact* owner) : CPlainDialog(owner, nullptr) {}
    int sent = 0;
    // The close question is handed to the slot: an open question is told to close and the answer
    // is no, while an empty slot lets the dialog go.
    BOOL CanClose() override { return GetSubDialogSlot()->RequestClose() ? TRUE : FALSE; }
    // Returns only after the question has ended. The callback is scheduled first, because
    // RunSubDialog runs the question's modal loop and blocks until then.
    void Ask(const std::function<void()>& whileAsking)
    {
        CPlainDialog question(GetOwnerRecord(), nullptr);
        guidriver::RunLater(whileAsking);
        RunSubDialog(question);
        // A pending close means that the question was ended by the request and not by an answer,
        // so nothing counts as sent.
        if (!GetSubDialogSlot()->IsClosePending())
            ++sent;
    }
};

TEST_F(DialogFramework, ACloseRequestClosesTheDialogInTheSlotFirst)
{
    auto* dlg = new CAskingDialog(&owner);
    ASSERT_TRUE(dlg->CreateModeless(IDD_SPINE_PLAIN));
    HWND h = dlg->m_hWnd;
    bool asking = false;
    dlg->Ask([&] {
        // Recorded from inside the modal loop, the only time when the slot holds a dialog;
        // afterwards it is null again.
        asking = dlg->GetSubDialogSlot()->GetDialog() != nullptr;
        ::PostMessageA(h, B_MSG_CLOSE_WINDOW, 0, 0);
    });
    EXPECT_TRUE(asking);
    EXPECT_EQ(dlg->GetSubDialogSlot()->GetDialog(), nullptr);
    EXPECT_EQ(dlg->sent, 0) << "the answer of a question closed by the request is dropped";
    ASSERT_TRUE(::IsWindow(h)) << "the first request only closed the question";
    EXPECT_TRUE(dlg->HasRefusedClose());
    ::PostMessageA(h, B_MSG_CLOSE_WINDOW, 0, 0);
    EXPECT_TRUE(PumpUntilGone(h));
}

// A page that asks a question in its slot and then sends (records) its answer.
class CAskingPage : public BCPaneDialog {
public:
    CAskingPage(BCContact* owner, CWnd* holder) : BCPaneDialog(owner, IDD_SPINE_TAB_PAGE_1, 55, holder) {}
    // Runs while the question is open. It may be empty, in which case the question simply stays
    // until something else ends it.
    std::function<void()> whileAsking;
    int sent = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAsk()
    {
        // The question lives on the stack of this handler, so the slot must have let go of it by
        // the time the handler returns.
        CPlainDialog question(GetOwnerRecord(), nullptr);
        if (whileAsking)
            guidriver::RunLater(whileAsking);
        RunSubDialog(question);
        // As in the asking dialog, an answer counts only if no close request came in while the
        // question was open.
        if (!IsClosePending())
            ++sent;
    }
};

BEGIN_MESSAGE_MAP(CAskingPage, BCPaneDialog)
    ON_BN_CLICKED(IDC_SPINE_ACTION, OnAsk)
END_MESSAGE_MAP()

// A holder that records what its page sends it.
class CHolderDialog : public CPlainDialog {
public:
    explicit CHolderDialog(BCContact* owner) : CPlainDialog(owner, nullptr) {}
    std::vector<std::string> log;
    // Set by the fixture after the page is made. CanClose uses it unchecked, so the holder must
    // not be asked to close before that.
    CAskingPage* page = nullptr;
    // Passes the close question on to the page, so a question open in the page's slot also holds
    // back the holder.
    BOOL CanClose() override { return page->CanClose(); }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnPageEnter(WPARAM, LPARAM)
    {
        log.push_back("enter");
        return 0;
    }
    void OnClose()
    {
        // Recorded before the base handles the message, so that Enter, which must not close the
        // holder, can be told apart from Esc.
        log.push_back("close");
        CPlainDialog::OnClose();
    }
};

BEGIN_MESSAGE_MAP(CHolderDialog, CPlainDialog)
    ON_MESSAGE(BC_MSG_PAGE_ENTER, OnPageEnter)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

// A holder with an asking page in it, registered with the owner.
class PageInHolder : public DialogFramework {
protected:
    void SetUp() override
    {
        DialogFramework::SetUp();
        holder = new CHolderDialog(&owner);
        ASSERT_TRUE(holder->CreateModeless(IDD_SPINE_PLAIN));
        owner.m_windows.Add(holder, TEST_KIND, WINDOW_NO_SUBKEY);
        // The fixture owns the page object, while the holder deletes itself. The holder's window
        // has to exist first, because the page is created as its child.
        page = std::make_unique<CAskingPage>(&owner, holder);
        holder->page = page.get();
        ASSERT_TRUE(page->Create(IDD_SPINE_TAB_PAGE_1, holder));
        // Kept for the checks after closing, when the holder pointer no longer leads to a living
        // object.
        holderWindow = holder->m_hWnd;
    }
    CHolderDialog* holder = nullptr;
    HWND holderWindow = nullptr;
    std::unique_ptr<CAskingPage> page;
};

TEST_F(PageInHolder, EnterReachesTheHolderAndEscClosesIt)
{
    page->ShowWindow(SW_SHOW);
    holder->ShowWindow(SW_SHOW);
    HWND edit = ::GetDlgItem(page->m_hWnd, IDC_SPINE_EDIT);
    ::SetFocus(edit);
    guidriver::PressKey(edit, VK_RETURN);
    guidriver::PumpPending();
    // Enter in the page's edit field arrives as one page message, and no close is recorded.
    EXPECT_EQ(holder->log, (std::vector<std::string>{"enter"}));
    // From here on only the window handle is used for the holder, since Esc ends in the deletion
    // of the dialog.
    guidriver::PressKey(edit, VK_ESCAPE);
    EXPECT_TRUE(PumpUntilGone(holderWindow));
    // The page object itself is still alive, owned by the fixture; only its window was destroyed,
    // and MFC then clears the handle.
    EXPECT_EQ(page->m_hWnd, nullptr) << "the page went with its holder";
}

TEST_F(PageInHolder, ACloseWhileThePageAsksClosesTheQuestionAndDropsTheAnswer)
{
    // Starts as TRUE, so the test fails if the callback never runs.
    BOOL answer = TRUE;
    page->whileAsking = [&] {
        ASSERT_NE(page->GetSubDialog(), nullptr);
        answer = page->CanClose();
    };
    // Sends what a click on the page's button would send. The call returns after OnAsk has
    // finished, so the question is already over when the checks begin.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SPINE_ACTION, BN_CLICKED), 0);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(page->IsClosePending());
    EXPECT_EQ(page->GetSubDialog(), nullptr) << "the question was closed";
    EXPECT_EQ(page->sent, 0) << "nothing is sent for a dropped question";

    // Without a question open the page lets its holder go.
    EXPECT_TRUE(page->CanClose());
    // The holder asks the page again, and with the slot empty the answer is yes, so a single
    // request is enough.
    holder->PostMessage(WM_CLOSE);
    EXPECT_TRUE(PumpUntilGone(holderWindow));
}

} // namespace
