// The tab and wizard containers: one page on show, the pages' say in
// closing, help for the shown page, the wizard's answers, its buttons and
// its last button's caption.
#include "SpineTestSupport.h"

#include "BCPaneDialog.h"
#include "BCTabDialog.h"
#include "BCWizardDialog.h"
#include "ClientMessages.h"
#include "SpineTestIds.h"

namespace {

// Drives a tab dialog and a wizard with real clicks and with messages, and checks which page
// shows, which help opens and who may stop a close. Both dialogs fill themselves with scripted
// pages in OnInitDialog; a test sets the answers on those pages, acts on the dialog and then reads
// the page state and the log shared by the pages. The modeless dialogs are created on the heap and
// registered in the owner's window list, while the modal wizard lives on the stack.
constexpr int32_t TEST_KIND = 2027;

// A page whose answers the test sets.
class CScriptedPage : public BCPaneDialog {
public:
    // The template id passed to the base is 0, because the container names the template when it
    // adds the page. A null log switches the recording off. The name is kept as a pointer, not
    // copied, so it has to outlive the page; the callers pass literals.
    CScriptedPage(BCContact* owner, CWnd* parent, UINT helpId, std::vector<std::string>* log, const char* name)
        : BCPaneDialog(owner, 0, helpId, parent), m_log(log), m_name(name)
    {
    }
    // For going forward, a page key leads to that page, -1 or an unknown key stays, and -2 closes
    // the wizard. The default is to stay.
    LRESULT forward = -1;
    LRESULT backward = -1;
    // A nonzero check enables Next and a nonzero check-back enables Back, so by default a page can
    // be left forwards only.
    LRESULT check = 1;
    LRESULT checkBack = 0;
    bool refuse = false;
    // Shows whether a change of owner reached this page; null until SetOwner is called.
    BCContact* ownerSet = nullptr;

    LRESULT OnPageForward() override { return forward; }
    LRESULT OnPageBackward() override { return backward; }
    LRESULT OnPageCheck() override { return check; }
    LRESULT OnPageCheckBack() override { return checkBack; }
    BOOL CanClose() override
    {
        // The question is recorded before it is answered, so a refusal shows in the log too.
        if (m_log)
            m_log->push_back(std::string("can close ") + m_name);
        return refuse ? FALSE : TRUE;
    }
    void SetOwner(BCContact* owner) override
    {
        ownerSet = owner;
        BCPaneDialog::SetOwner(owner);
    }

private:
    std::vector<std::string>* m_log;
    const char* m_name;
};

class CTestTabs : public BCTabDialog {
public:
    explicit CTestTabs(BCContact* owner) : BCTabDialog(owner, IDD_SPINE_TABS, nullptr, nullptr, 10, nullptr) {}
    std::vector<std::string> log;
    // Null until OnInitDialog has run, so tests may touch the pages only once the dialog has been
    // created.
    CScriptedPage* pages[2] = {};
    BOOL OnInitDialog() override
    {
        // The base goes first; the pages are added to a dialog that is already set up, and they
        // are laid out after both are in.
        BCTabDialog::OnInitDialog();
        pages[0] = new CScriptedPage(m_owner, this, 21, &log, "general");
        pages[1] = new CScriptedPage(m_owner, this, 22, &log, "advanced");
        AddPage(pages[0], IDD_SPINE_TAB_PAGE_1);
        AddPage(pages[1], IDD_SPINE_TAB_PAGE_2);
        LayoutPages();
        return TRUE;
    }
};

// Counts pages that are really visible. IsWindowVisible also looks at the parents, so the count is
// 0 while the dialog itself is hidden.
int VisiblePages(const CTestTabs& tabs)
{
    int n = 0;
    for (auto* page : tabs.pages)
        n += page->IsWindowVisible() ? 1 : 0;
    return n;
}

using Containers = SpineTest;

TEST_F(Containers, ATabClickShowsExactlyOnePageAndHelpGoesToIt)
{
    auto* tabs = new CTestTabs(&owner);
    ASSERT_TRUE(tabs->CreateModeless(IDD_SPINE_TABS));
    owner.m_windows.Add(tabs, TEST_KIND, WINDOW_NO_SUBKEY);
    tabs->ShowWindow(SW_SHOW);
    // The click below is real mouse input and goes to whatever window lies under the pointer, so
    // the dialog has to be in front.
    ASSERT_TRUE(guidriver::BringToForeground(tabs->m_hWnd));
    HWND tabCtrl = ::GetDlgItem(tabs->m_hWnd, 1020);
    ASSERT_EQ(TabCtrl_GetItemCount(tabCtrl), 2);
    char title[32] = {};
    TCITEMA item{};
    // Only the text is asked for, and it is copied into the local buffer, whose size includes the
    // terminating zero.
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof title;
    TabCtrl_GetItem(tabCtrl, 1, &item);
    EXPECT_STREQ(title, "Advanced") << "the tab is titled by its page";
    EXPECT_TRUE(tabs->pages[0]->IsWindowVisible());
    EXPECT_EQ(VisiblePages(*tabs), 1);

    // The page lies in the tab control's display area.
    RECT pageRc, tabRc;
    ::GetWindowRect(tabs->pages[0]->m_hWnd, &pageRc);
    ::GetWindowRect(tabCtrl, &tabRc);
    // The page must start strictly below the control's top edge, since the row of tabs lies
    // between them; at the bottom the edges may meet.
    EXPECT_GT(pageRc.top, tabRc.top);
    EXPECT_LE(pageRc.bottom, tabRc.bottom);

    guidriver::Screenshot shot = guidriver::CaptureScreenshot(tabs->m_hWnd, "spine_tab");
    EXPECT_TRUE(shot.ok) << shot.pngPath;

    // A real click on the second tab.
    RECT itemRc;
    TabCtrl_GetItemRect(tabCtrl, 1, &itemRc);
    // The middle of the second tab, still in the tab control's client coordinates. It has to be
    // converted to screen coordinates before the mouse functions can use it.
    POINT at{(itemRc.left + itemRc.right) / 2, (itemRc.top + itemRc.bottom) / 2};
    ::ClientToScreen(tabCtrl, &at);
    ASSERT_TRUE(guidriver::SendMouseMove(at));
    ASSERT_TRUE(guidriver::SendMouseDown(at));
    ASSERT_TRUE(guidriver::SendMouseUp(at));
    // Mouse input arrives through the message queue, so the page changes only while messages are
    // pumped.
    EXPECT_TRUE(guidriver::PumpUntil([&] { return tabs->GetCurrentPage() == 1; }));
    EXPECT_TRUE(tabs->pages[1]->IsWindowVisible());
    EXPECT_FALSE(tabs->pages[0]->IsWindowVisible());
    EXPECT_EQ(VisiblePages(*tabs), 1);

    // The request names no context of its own. The expected answer is 22, from the second page,
    // not 10 from the dialog.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, nullptr, 0, {}};
    tabs->SendMessage(WM_HELP, 0, (LPARAM)&info);
    ASSERT_EQ(TestApp().helpCalls.size(), 1u);
    EXPECT_EQ(TestApp().helpCalls[0].first, 22u) << "the shown page's help";

    // Selecting a page by code has to move the tab control's selection as well, or the highlighted
    // tab and the shown page would differ.
    tabs->SelectPage(0);
    EXPECT_EQ(TabCtrl_GetCurSel(tabCtrl), 0);
    EXPECT_TRUE(tabs->pages[0]->IsWindowVisible());
    EXPECT_EQ(VisiblePages(*tabs), 1);

    // The pages' say in closing: the first refusal stops the asking.
    tabs->pages[0]->refuse = true;
    // The handle is kept apart because the dialog object cannot be asked for it once the window is
    // gone.
    HWND h = tabs->m_hWnd;
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    guidriver::PumpPending();
    ASSERT_TRUE(::IsWindow(h));
    // The second page is missing from the log: the first one refused, so it was not asked.
    EXPECT_EQ(tabs->log, (std::vector<std::string>{"can close general"}));
    ::PostMessageA(h, B_MSG_CLOSE_WINDOW, 0, 0);
    // The page still refuses, but a dialog that has refused once does not get to refuse again.
    EXPECT_TRUE(PumpUntilGone(h)) << "the second request closes";
}

// A wizard with three pages that also records each page change as a pair of the key left and the
// key shown.
class CTestWizard : public BCWizardDialog {
public:
    explicit CTestWizard(BCContact* owner) : BCWizardDialog(owner, IDD_SPINE_WIZARD, nullptr, nullptr, 30, nullptr) {}
    std::vector<std::string> log;
    std::vector<std::pair<int32_t, int32_t>> changes;
    CScriptedPage* pages[3] = {};
    BOOL OnInitDialog() override
    {
        BCWizardDialog::OnInitDialog();
        const UINT ids[3] = {IDD_SPINE_WIZARD_PAGE_1, IDD_SPINE_WIZARD_PAGE_2, IDD_SPINE_WIZARD_PAGE_3};
        const char* names[3] = {"one", "two", "three"};
        for (int i = 0; i < 3; ++i) {
            pages[i] = new CScriptedPage(m_owner, this, 31 + i, &log, names[i]);
            // The template id doubles as the page's key, so a page names its successor by template
            // id.
            AddPage((int32_t)ids[i], ids[i], pages[i]);
        }
        // This first showing is not recorded as a change: the first step of the test expects
        // exactly one entry in the list.
        ShowPage(IDD_SPINE_WIZARD_PAGE_1);
        return TRUE;
    }
    void OnPageChanged(int32_t left, int32_t shown) override { changes.emplace_back(left, shown); }
    // The cast holds because only scripted pages are added to this wizard.
    CScriptedPage* Current() const { return static_cast<CScriptedPage*>(GetPageByKey(GetCurrentKey())); }
};

// Reads the wizard's last button, the one with the id IDCANCEL, whose text changes with the
// wizard's state.
std::string Caption(HWND wizard) { return guidriver::GetText(::GetDlgItem(wizard, IDCANCEL)); }

TEST_F(Containers, TheWizardGoesWhereThePageAnswers)
{
    auto* wizard = new CTestWizard(&owner);
    ASSERT_TRUE(wizard->CreateModeless(IDD_SPINE_WIZARD));
    owner.m_windows.Add(wizard, TEST_KIND, WINDOW_NO_SUBKEY);
    wizard->ShowWindow(SW_SHOW);
    HWND h = wizard->m_hWnd;
    // 1138 is Next and 1137 is Back.
    HWND next = ::GetDlgItem(h, 1138), back = ::GetDlgItem(h, 1137);
    EXPECT_TRUE(guidriver::IsEnabled(next)) << "the page's check enables Next";
    EXPECT_FALSE(guidriver::IsEnabled(back)) << "and its check-back disables Back";

    // Pages sit above the separator.
    RECT page, line;
    ::GetWindowRect(wizard->pages[0]->m_hWnd, &page);
    ::GetWindowRect(::GetDlgItem(h, 1245), &line);
    EXPECT_EQ(page.bottom, line.top - 1);

    ::SendMessageA(h, BC_MSG_WIZARD_CLOSE, 0, 0);
    EXPECT_EQ(Caption(h), "Close");

    // The steps build on each other, and changesAfter is a running total. The first step brings it
    // to 1, the answers -1 and 4242 leave it there, and the last step brings it to 2.
    struct {
        LRESULT answer;
        int32_t shownAfter;
        size_t changesAfter;
        const char* what;
    } steps[] = {
        {IDD_SPINE_WIZARD_PAGE_2, IDD_SPINE_WIZARD_PAGE_2, 1, "a page key"},
        {-1, IDD_SPINE_WIZARD_PAGE_2, 1, "-1 stays"},
        {4242, IDD_SPINE_WIZARD_PAGE_2, 1, "an unknown key stays"},
        {IDD_SPINE_WIZARD_PAGE_3, IDD_SPINE_WIZARD_PAGE_3, 2, "the next key"},
    };
    for (const auto& s : steps) {
        // The answer is set on the page showing now, because that is the page the wizard asks when
        // Next is clicked.
        CScriptedPage* current = wizard->Current();
        current->forward = s.answer;
        ASSERT_TRUE(guidriver::Click(next)) << s.what;
        guidriver::PumpPending();
        EXPECT_EQ(wizard->GetCurrentKey(), s.shownAfter) << s.what;
        EXPECT_EQ(wizard->changes.size(), s.changesAfter) << s.what;
        int visible = 0;
        for (auto* p : wizard->pages)
            visible += p->IsWindowVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1) << s.what;
    }
    EXPECT_EQ(wizard->changes.back(),
              std::make_pair((int32_t)IDD_SPINE_WIZARD_PAGE_2, (int32_t)IDD_SPINE_WIZARD_PAGE_3));
    EXPECT_EQ(wizard->GetPreviousKey(), IDD_SPINE_WIZARD_PAGE_2);
    EXPECT_EQ(Caption(h), "Close") << "navigation keeps the caption";

    // A page message acts as Next; Back asks the page's backward answer.
    wizard->pages[2]->backward = IDD_SPINE_WIZARD_PAGE_1;
    // Setting the field tells the wizard nothing by itself. The check-back message, sent to the
    // page and to the wizard, has it ask again before Back is clicked.
    wizard->pages[2]->checkBack = 1;
    wizard->pages[2]->SendMessage(BC_MSG_PAGE_CHECK_BACK);
    ::SendMessageA(h, BC_MSG_PAGE_CHECK_BACK, 0, 0);
    ASSERT_TRUE(guidriver::Click(back));
    EXPECT_EQ(wizard->GetCurrentKey(), IDD_SPINE_WIZARD_PAGE_1);
    wizard->pages[0]->forward = IDD_SPINE_WIZARD_PAGE_3;
    ::SendMessageA(h, BC_MSG_PAGE_FORWARD, 0, 0);
    EXPECT_EQ(wizard->GetCurrentKey(), IDD_SPINE_WIZARD_PAGE_3);

    for (UINT message : {BC_MSG_WIZARD_DONE, BC_MSG_WIZARD_CANCEL}) {
        ::SendMessageA(h, message, 0, 0);
        EXPECT_EQ(Caption(h), message == BC_MSG_WIZARD_DONE ? "Done" : "Cancel");
    }

    guidriver::Screenshot shot = guidriver::CaptureScreenshot(h, "spine_wizard");
    EXPECT_TRUE(shot.ok) << shot.pngPath;

    // SetOwner reaches every page.
    BCOwner other(TEST_OWNER_UIN + 1);
    wizard->SetOwner(&other);
    for (auto* p : wizard->pages)
        EXPECT_EQ(p->ownerSet, static_cast<BCContact*>(&other));
    EXPECT_EQ(wizard->GetOwnerRecord(), static_cast<BCContact*>(&other));
    // The local owner ends with this test, so the fixture's owner is put back before the close. It
    // is also the one whose window list holds the wizard.
    wizard->SetOwner(&owner);

    // -2 closes through the close protocol: a refusing page keeps it once,
    // and after the refusal the buttons do nothing.
    wizard->pages[1]->refuse = true;
    // The third page is showing and asks to close. The pages are questioned in order: one agrees,
    // two refuses, and three is not asked, which gives the two lines expected in the log.
    wizard->pages[2]->forward = -2;
    ASSERT_TRUE(guidriver::Click(next));
    guidriver::PumpPending();
    ASSERT_TRUE(::IsWindow(h));
    EXPECT_TRUE(wizard->HasRefusedClose());
    EXPECT_EQ(wizard->log, (std::vector<std::string>{"can close one", "can close two"}));
    // A valid page key would normally move the wizard, so staying on page three shows that the
    // click was ignored.
    wizard->pages[2]->forward = IDD_SPINE_WIZARD_PAGE_1;
    ASSERT_TRUE(guidriver::Click(next));
    EXPECT_EQ(wizard->GetCurrentKey(), IDD_SPINE_WIZARD_PAGE_3) << "nothing after a refused close";
    ::PostMessageA(h, B_MSG_CLOSE_WINDOW, 0, 0);
    EXPECT_TRUE(PumpUntilGone(h));
}

TEST_F(Containers, AModalWizardEndsOnMinusTwo)
{
    CTestWizard wizard(&owner);
    // Scheduled before DoModal, which blocks until the wizard ends. The action runs inside the
    // modal loop, when OnInitDialog has already filled in the pages.
    guidriver::RunLater([&] {
        wizard.pages[0]->forward = -2;
        EXPECT_TRUE(guidriver::Click(::GetDlgItem(wizard.m_hWnd, 1138)));
    });
    EXPECT_EQ(wizard.DoModal(), 0);
}

} // namespace
