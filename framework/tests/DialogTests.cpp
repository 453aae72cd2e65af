// Dialogs from templates: modal loops with their owner disabled, modeless
// dialogs, nesting, keys through PreTranslateMessage and the dialog
// manager, the end of a loop by WM_QUIT, owner-drawn controls, and the
// message-box and command seams of the application.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Framework.h"
#include "GuiDriver.h"
#include "TestApp.h"
#include "TestResources.h"

using guidriver::RunLater;

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        // Dispatches what the test left in the queue, so that it does not run in the next test.
        guidriver::PumpPending();
    }
    CWnd owner;
};

class CFormDialog : public CDialog {
public:
    explicit CFormDialog(CWnd* pParent = nullptr, UINT nID = IDD_TEST_FORM) : CDialog(nID, pParent) {}
    // Zero means the dialog stays open; another value is passed to EndDialog during initialisation
    // and becomes DoModal's result.
    int endInInit = 0;
    // Not owned, and null turns the log off. The vector must outlive the dialog's loop.
    std::vector<std::string>* keyLog = nullptr;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (endInInit)
            EndDialog(endInInit);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Notes the key and still hands it to the base class, which turns Esc and Enter into
        // commands.
        if (keyLog && pMsg->message == WM_KEYDOWN)
            keyLog->push_back("dialog");
        return CDialog::PreTranslateMessage(pMsg);
    }
};

TEST_F(DialogTest, ModalRunsItsOwnLoopWithTheOwnerDisabled)
{
    CFormDialog dlg(&owner);
    bool ownerWasDisabled = false;
    bool found = false;
    // Queued first because DoModal does not return until the dialog ends. The results are kept in
    // locals and checked afterwards.
    RunLater([&] {
        HWND h = guidriver::FindTopWindow(nullptr, "Framework Form");
        found = h == dlg.m_hWnd && dlg.IsModalLoopRunning();
        ownerWasDisabled = !owner.IsWindowEnabled();
        EXPECT_TRUE(guidriver::Click(guidriver::FindControl(h, IDOK)));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(found);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "DoModal destroys its window";
}

TEST_F(DialogTest, EndDialogDuringInitialisationSkipsTheLoop)
{
    CFormDialog dlg(&owner);
    // The loop is never entered, so no step is needed to close the dialog, and 77 must still come
    // back from DoModal.
    dlg.endInInit = 77;
    EXPECT_EQ(dlg.DoModal(), 77);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, MissingTemplateFailsWithoutTouchingTheOwner)
{
    // No template has the id 4242, so creation fails. DoModal answers -1 and must leave the owner
    // enabled.
    CFormDialog dlg(&owner, 4242);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, EscapeGoesThroughPreTranslateInnermostFirstThenCancels)
{
    std::vector<std::string> keys;
    class CEscEdit : public CEdit {
    public:
        std::vector<std::string>* log = nullptr;
        BOOL PreTranslateMessage(MSG* pMsg) override
        {
            if (pMsg->message == WM_KEYDOWN)
                log->push_back("edit");
            // FALSE lets the key go on to the next window outwards, the dialog. TRUE would end its
            // way here, and "dialog" would never be logged.
            return FALSE;
        }
    } edit;
    edit.log = &keys;
    CFormDialog dlg(&owner);
    dlg.keyLog = &keys;
    RunLater([&] {
        // The control exists only once DoModal has made the window, so it is subclassed inside the
        // step. Until then the edit object has no window whose keys it could see.
        ASSERT_TRUE(edit.SubclassDlgItem(IDC_NOTES, &dlg));
        guidriver::PressKey(edit.m_hWnd, VK_ESCAPE); // a multi-line edit would keep Esc itself
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(keys, (std::vector<std::string>{"edit", "dialog"}));
}

TEST_F(DialogTest, EscIsAClickOfTheCancelButtonInEveryEdit)
{
    class CCancelWatch : public CFormDialog {
    public:
        using CFormDialog::CFormDialog;
        std::vector<LPARAM> from;
        // lParam carries the handle of the control that sent the command. Recording it tells a
        // click of the Cancel button from a bare IDCANCEL with no control behind it.
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
        {
            if (LOWORD(wParam) == IDCANCEL)
                from.push_back(lParam);
            return CFormDialog::OnCommand(wParam, lParam);
        }
    };
    // One single-line and one multi-line edit, since the latter treats Esc differently by itself.
    for (int control : {IDC_NAME, IDC_NOTES}) {
        CCancelWatch dlg(&owner);
        HWND cancel = nullptr;
        RunLater([&] {
            // Taken while the dialog is alive: after DoModal the window is gone and the id could
            // no longer be looked up.
            cancel = ::GetDlgItem(dlg.m_hWnd, IDCANCEL);
            guidriver::PressKey(::GetDlgItem(dlg.m_hWnd, control), VK_ESCAPE);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << control;
        ASSERT_EQ(dlg.from.size(), 1u) << control;
        EXPECT_EQ((HWND)dlg.from[0], cancel) << "the id-2 button's handle comes with Esc: " << control;
    }
}

TEST_F(DialogTest, QuitDuringModalLoopEndsItAndStaysQueuedForTheOuterLoop)
{
    CFormDialog dlg(&owner);
    RunLater([] { ::PostQuitMessage(3); });
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    // Checks that the inner loop passed WM_QUIT on, and removes it. Left in the queue, it would
    // end the loop of the next test.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, EndsByButtonsKeysAndTheCloseBox)
{
    struct Case {
        const char* how;
        std::function<void(HWND)> act;
        INT_PTR result;
    } cases[] = {
        {"OK button", [](HWND h) { guidriver::Click(::GetDlgItem(h, IDOK)); }, IDOK},
        {"Cancel button", [](HWND h) { guidriver::Click(::GetDlgItem(h, IDCANCEL)); }, IDCANCEL},
        {"Enter in an edit", [](HWND h) { guidriver::PressKey(::GetDlgItem(h, IDC_NAME), VK_RETURN); }, IDOK},
        {"Esc in an edit", [](HWND h) { guidriver::PressKey(::GetDlgItem(h, IDC_NAME), VK_ESCAPE); }, IDCANCEL},
        {"close box", [](HWND h) { ::PostMessageA(h, WM_CLOSE, 0, 0); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        CFormDialog dlg(&owner);
        // Holds c and dlg by reference, which is sound because DoModal runs the step before either
        // leaves scope. m_hWnd is still null here and is read only when the step runs.
        RunLater([&] { c.act(dlg.m_hWnd); });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.how;
    }
}

TEST_F(DialogTest, ModalMainWindowEndsTheProgramLoopWhenItCloses)
{
    // A dialog program: its main window runs modally, and its end ends Run at once.
    CFormDialog main;
    // Makes the dialog the program's main window, so that its end also posts WM_QUIT and clears
    // this pointer.
    TestApp().m_pMainWnd = &main;
    RunLater([&] {
        EXPECT_EQ(main.GetOwner(), nullptr) << "the main window is nobody's owned window";
        main.EndDialog(IDOK);
    });
    EXPECT_EQ(main.DoModal(), IDOK);
    EXPECT_EQ(TestApp().m_pMainWnd, nullptr);
    // Run finds the waiting WM_QUIT and returns its exit code 0. Without it this call would block.
    EXPECT_EQ(TestApp().Run(), 0) << "WM_QUIT was already posted";
}

class CModelessDialog : public CDialog {
public:
    // Points at a flag outside the object, since the object itself is gone when the test looks.
    bool* deleted = nullptr;
    ~CModelessDialog() override
    {
        if (deleted)
            *deleted = true;
    }
    // Called once the window is destroyed, so nothing can still send to the object. It requires
    // that the dialog was made with new and is not touched afterwards.
    void PostNcDestroy() override { delete this; }
    // EndDialog is meant for modal loops. A modeless dialog has to destroy its window, which leads
    // on to PostNcDestroy.
    void OnCancel() override { DestroyWindow(); }
};

TEST_F(DialogTest, NestedModalFromModelessAndModalFromModal)
{
    bool deleted = false;
    auto* modeless = new CModelessDialog;
    modeless->deleted = &deleted;
    ASSERT_TRUE(modeless->Create(IDD_TEST_OWNERDRAW, nullptr));
    EXPECT_TRUE(modeless->IsWindowVisible());
    EXPECT_EQ(modeless->GetParent(), nullptr) << "made with no parent window";

    CFormDialog outer(modeless);
    CFormDialog inner(&outer, IDD_TEST_SMALL);
    std::vector<std::string> steps;
    // The steps nest like the loops. The first runs in outer's loop and queues the second, then
    // inner.DoModal blocks it. The second runs in inner's loop, finds outer disabled and ends
    // inner. Control then returns to the first step, which finds outer enabled again and ends it.
    RunLater([&] {
        steps.push_back(modeless->IsWindowEnabled() ? "modeless enabled" : "modeless disabled");
        RunLater([&] {
            steps.push_back(outer.IsWindowEnabled() ? "outer enabled" : "outer disabled");
            inner.EndDialog(IDOK);
        });
        steps.push_back("inner " + std::to_string(inner.DoModal()));
        steps.push_back(outer.IsWindowEnabled() ? "outer enabled" : "outer disabled");
        outer.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    // "inner 1" is inner's result: IDOK has the value 1.
    EXPECT_EQ(steps, (std::vector<std::string>{"modeless disabled", "outer disabled", "inner 1", "outer enabled"}));
    EXPECT_TRUE(modeless->IsWindowEnabled());

    guidriver::Click(guidriver::FindControl(modeless->m_hWnd, IDCANCEL));
    // Only the local flag may be read here: modeless already points to a deleted object.
    EXPECT_TRUE(deleted) << "a modeless dialog deletes itself after its window";
}

TEST_F(DialogTest, UnhandledCommandsReachTheApplicationAndBoxesTheSeam)
{
    CFormDialog dlg(&owner);
    RunLater([&] {
        guidriver::MenuCommand(dlg.m_hWnd, ID_TEST_COMMAND);
        // A second step, taken on a later turn of the loop, gives the menu command time to be
        // handled before the dialog ends.
        RunLater([&] {
            EXPECT_EQ(AfxMessageBox("Sockets Initialization Failed"), IDOK);
            // Set between the two boxes, so the first still gets the default answer IDOK and the
            // second gets IDNO.
            TestApp().boxAnswer = IDNO;
            EXPECT_EQ(dlg.MessageBox("Are you sure?", "Kiv", MB_YESNO), IDNO);
            dlg.WinHelp(5);
            dlg.EndDialog(IDOK);
        });
    });
    dlg.DoModal();
    EXPECT_EQ(TestApp().appCommands, (std::vector<UINT>{ID_TEST_COMMAND}));
    ASSERT_EQ(TestApp().boxes.size(), 2u);
    EXPECT_EQ(TestApp().boxes[0].text, "Sockets Initialization Failed");
    // AfxMessageBox takes no caption, so the application's name stands in for it. The second box
    // brought its own.
    EXPECT_EQ(TestApp().boxes[0].caption, "Framework Tests");
    EXPECT_EQ(TestApp().boxes[1].caption, "Kiv");
    EXPECT_EQ(TestApp().boxes[1].type, (UINT)MB_YESNO);
    EXPECT_EQ(TestApp().helpCalls, (std::vector<std::pair<DWORD_PTR, UINT>>{{5, HELP_CONTEXT}}));
}

// An owner-drawn list box that answers the parent's owner-draw messages itself.
class CRowList : public CListBox {
public:
    std::vector<std::string> calls;
    // A set, because a row may be painted more than once and only which rows were drawn matters.
    std::set<UINT> drawnRows;
    // Lives as long as the list, because CtlColor hands out its handle and the system paints with
    // it after the call.
    CBrush brush{RGB(10, 20, 30)};

    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        // An item id of -1 means an empty list that only shows its focus. Calls for a change of
        // selection or focus alone, without ODA_DRAWENTIRE, are not counted either.
        if (dis->itemID != (UINT)-1 && (dis->itemAction & ODA_DRAWENTIRE))
            drawnRows.insert(dis->itemID);
    }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        calls.push_back("measure");
        mis->itemHeight = 20;
    }
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override
    {
        int a = (int)cis->itemData1, b = (int)cis->itemData2;
        // Compares instead of subtracting, so values far apart cannot overflow. A negative result
        // puts the first item ahead.
        return a < b ? -1 : a > b ? 1 : 0;
    }
    void DeleteItem(LPDELETEITEMSTRUCT) override { calls.push_back("delete"); }
    int VKeyToItem(UINT nKey, UINT) override
    {
        calls.push_back("vkey " + std::to_string(nKey));
        // -2 tells the list box that the key was fully handled, so it does not move the selection
        // itself.
        return -2;
    }

protected:
    DECLARE_MESSAGE_MAP()
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor)
    {
        if (nCtlColor == CTLCOLOR_LISTBOX)
            calls.push_back("ctlcolor");
        pDC->SetBkColor(RGB(10, 20, 30));
        return brush;
    }
};

BEGIN_MESSAGE_MAP(CRowList, CListBox)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class COwnerDrawDialog : public CDialog {
public:
    COwnerDrawDialog() : CDialog(IDD_TEST_OWNERDRAW) {}
    CRowList rows;
    // Counts the WM_DRAWITEM messages that get as far as the dialog's map, that is, those no
    // control object took first.
    int parentSaw = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnDrawItem(int, LPDRAWITEMSTRUCT) { ++parentSaw; }
    // Binds rows while the dialog is created, before items are added, so that comparisons and
    // drawing already find the object.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_ROWS, rows); }
};

BEGIN_MESSAGE_MAP(COwnerDrawDialog, CDialog)
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TEST_F(DialogTest, OwnerDrawnListGetsItsReflectedMessages)
{
    COwnerDrawDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST_OWNERDRAW, &owner));
    // The numbers are passed in place of string pointers. This list keeps the value as item data
    // and never reads it as text, and CompareItem sorts 30, 10, 20 into 10, 20, 30.
    for (int v : {30, 10, 20})
        dlg.rows.AddString((LPCSTR)(INT_PTR)v);
    EXPECT_EQ((int)dlg.rows.GetItemData(0), 10) << "sorted through CompareItem";
    EXPECT_EQ((int)dlg.rows.GetItemData(2), 30);

    dlg.rows.RedrawWindow();
    EXPECT_EQ(dlg.rows.drawnRows, (std::set<UINT>{0, 1, 2}));
    EXPECT_EQ(dlg.parentSaw, 0) << "the list's own drawing never reaches the parent's map";
    EXPECT_NE(std::find(dlg.rows.calls.begin(), dlg.rows.calls.end(), "ctlcolor"), dlg.rows.calls.end());

    // Drops what creation and drawing logged, so the comparison below sees only the key and the
    // reset.
    dlg.rows.calls.clear();
    dlg.rows.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    dlg.rows.ResetContent();
    // VK_DOWN is 40. ResetContent then reports a delete for each of the three rows.
    EXPECT_EQ(dlg.rows.calls, (std::vector<std::string>{"vkey 40", "delete", "delete", "delete"}));

    // The owner-drawn button has no object: the parent draws it.
    ::RedrawWindow(::GetDlgItem(dlg.m_hWnd, IDC_PAINTED), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(dlg.parentSaw, 1);

    // A variable-height list made at run time is measured through its object.
    CRowList made;
    ASSERT_TRUE(made.Create(WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, CRect(0, 0, 100, 60), &dlg, 500));
    made.AddString((LPCSTR)1);
    // A variable-height list asks for the height per item, so one added item gives one "measure".
    EXPECT_EQ(made.calls, (std::vector<std::string>{"measure"}));
    EXPECT_EQ(made.GetItemHeight(0), 20);
    dlg.DestroyWindow();
}

// Item texts come back whole, however long.
TEST_F(DialogTest, ListAndTreeItemTextsComeBackWhole)
{
    // 3000 characters are meant to outgrow a first, fixed-size text buffer. With "Contacts" (8)
    // and the empty string, the loop covers a usual, an empty and a very long text.
    const CString longText('x', 3000);
    for (const CString& text : {CString("Contacts"), CString(), longText}) {
        // Names the failing case by its length, which stays readable for the long text.
        SCOPED_TRACE(text.GetLength());
        CListCtrl list;
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 100, 60), &owner, 501));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
        // The later read uses row 0, so the insertion must have landed there.
        ASSERT_EQ(list.InsertItem(0, text), 0);
        EXPECT_EQ(list.GetItemText(0, 0), text);

        CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 0, 100, 60), &owner, 502));
        HTREEITEM item = tree.InsertItem(text, 0, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree.GetItemText(item), text);
    }
}

} // namespace
