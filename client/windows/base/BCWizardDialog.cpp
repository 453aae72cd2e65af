// Wizard pages: placing, showing, stepping by the pages' answers, the
// buttons that follow the shown page, the last button's caption and help.
#include "BCWizardDialog.h"
#include "BCPaneDialog.h"
#include "MenuHelpContext.h"

namespace {
constexpr int IDC_BACK = 1137;
constexpr int IDC_NEXT = 1138;
constexpr int IDC_SEPARATOR = 1245;
// Also what GetCurrentKey and GetPreviousKey return when there is no such page, so -1 and -2
// cannot serve as page keys.
constexpr int32_t STAY = -1;
constexpr int32_t CLOSE_WIZARD = -2;
} // namespace

// The page queries mean something else when sent to the wizard itself: forward acts like a click
// on the next button, and the two checks ask the shown page again and update one button. The three
// caption messages only relabel the IDCANCEL button.
BEGIN_MESSAGE_MAP(BCWizardDialog, BCDialog)
    ON_BN_CLICKED(IDC_NEXT, OnNext)
    ON_BN_CLICKED(IDC_BACK, OnBack)
    ON_MESSAGE(BC_MSG_PAGE_FORWARD, OnPageForwardMessage)
    ON_MESSAGE(BC_MSG_PAGE_CHECK, OnPageCheckMessage)
    ON_MESSAGE(BC_MSG_PAGE_CHECK_BACK, OnPageCheckBackMessage)
    ON_MESSAGE(BC_MSG_WIZARD_DONE, OnCaptionDone)
    ON_MESSAGE(BC_MSG_WIZARD_CLOSE, OnCaptionClose)
    ON_MESSAGE(BC_MSG_WIZARD_CANCEL, OnCaptionCancel)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCWizardDialog::BCWizardDialog(BCContact* owner, UINT dialogId, HICON icon, const char* placementName, UINT helpId,
                               CWnd* parent)
    : BCDialog(owner, dialogId, icon, placementName, helpId, parent)
{
}

BCWizardDialog::~BCWizardDialog() { m_pages.DestroyAll(); }

BOOL BCWizardDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    // The page area starts as the client area from (2, 2) and ends one pixel above the separator
    // if there is one: with the line at y 300, bottom is 299. AddPage uses this rectangle, so a
    // derived wizard adds its pages after this method has run.
    m_pageRect = {2, 2, client.right, client.bottom};
    if (CWnd* separator = GetDlgItem(IDC_SEPARATOR)) {
        CRect line;
        separator->GetWindowRect(&line);
        ScreenToClient(&line);
        m_pageRect.bottom = line.top - 1;
    }
    return TRUE;
}

BCPaneDialog* BCWizardDialog::PageAt(int index) const
{
    // Any index out of range gives null, including the -1 that m_currentPage and m_previousPage
    // start with, so callers need only test the pointer.
    BCWindowEntry* entry = index >= 0 && index < m_pages.GetCount() ? m_pages.EntryAt(index) : nullptr;
    return entry ? static_cast<BCPaneDialog*>(entry->m_window) : nullptr;
}

BCPaneDialog* BCWizardDialog::GetPageByKey(int32_t key) const { return PageAt(m_pages.IndexOfKey(key)); }

int32_t BCWizardDialog::GetCurrentKey() const
{
    return m_currentPage >= 0 && m_currentPage < m_pages.GetCount() ? m_pages.EntryAt(m_currentPage)->m_key : STAY;
}

int32_t BCWizardDialog::GetPreviousKey() const
{
    return m_previousPage >= 0 && m_previousPage < m_pages.GetCount() ? m_pages.EntryAt(m_previousPage)->m_key : STAY;
}

void BCWizardDialog::AddPage(int32_t key, UINT dialogId, BCPaneDialog* page)
{
    page->Create(dialogId, this);
    m_pages.Add(page, key, WINDOW_NO_SUBKEY);
    if (page->m_hWnd) {
        page->MoveWindow(&m_pageRect, FALSE);
        page->Invalidate();
    }
}

void BCWizardDialog::EnableByPage(int buttonId, UINT query)
{
    // The query is sent, not posted, so the answer is there at once. Without a shown page or
    // without the button, the state is left as it is.
    BCPaneDialog* page = PageAt(m_currentPage);
    CWnd* button = GetDlgItem(buttonId);
    if (page && button)
        button->EnableWindow(page->SendMessage(query) != 0);
}

void BCWizardDialog::RefreshButtons()
{
    EnableByPage(IDC_NEXT, BC_MSG_PAGE_CHECK);
    EnableByPage(IDC_BACK, BC_MSG_PAGE_CHECK_BACK);
}

void BCWizardDialog::ShowPage(int32_t key)
{
    const int index = m_pages.IndexOfKey(key);
    if (index < 0)
        return;
    // Showing the current page again must not touch m_previousPage, or the page would become its
    // own predecessor and be hidden below.
    if (index == m_currentPage) {
        PageAt(index)->ShowWindow(SW_SHOW);
        RefreshButtons();
        return;
    }
    m_previousPage = m_currentPage;
    m_currentPage = index;
    // The buttons ask the page at m_currentPage, so the index has to change first. The new page is
    // shown before the old one is hidden; on the first call m_previousPage is -1 and nothing is
    // hidden.
    RefreshButtons();
    PageAt(index)->ShowWindow(SW_SHOW);
    if (BCPaneDialog* old = PageAt(m_previousPage))
        old->ShowWindow(SW_HIDE);
}

void BCWizardDialog::Step(UINT query)
{
    BCPaneDialog* page = PageAt(m_currentPage);
    if (!page)
        return;
    // Taken before ShowPage changes the current page, since OnPageChanged needs the key that was
    // left. With page 10 on show and an answer of 20, the hook gets (10, 20); an answer of 10 only
    // refreshes the buttons, but the hook still runs with (10, 10).
    const int32_t left = GetCurrentKey();
    const auto answer = (int32_t)page->SendMessage(query);
    if (m_closeRefused || answer == STAY)
        return;
    if (answer == CLOSE_WIZARD) {
        // Posted, so the close begins after this step has returned and goes through the usual
        // close handling.
        PostMessage(WM_CLOSE);
        return;
    }
    // An answer that names no page keeps the one on show.
    if (m_pages.IndexOfKey(answer) < 0)
        return;
    ShowPage(answer);
    OnPageChanged(left, answer);
}

void BCWizardDialog::OnPageChanged(int32_t, int32_t) {}

LRESULT BCWizardDialog::OnPageForwardMessage(WPARAM, LPARAM)
{
    Step(BC_MSG_PAGE_FORWARD);
    return 0;
}

LRESULT BCWizardDialog::OnPageCheckMessage(WPARAM, LPARAM)
{
    EnableByPage(IDC_NEXT, BC_MSG_PAGE_CHECK);
    return 0;
}

LRESULT BCWizardDialog::OnPageCheckBackMessage(WPARAM, LPARAM)
{
    EnableByPage(IDC_BACK, BC_MSG_PAGE_CHECK_BACK);
    return 0;
}

LRESULT BCWizardDialog::OnCaptionDone(WPARAM, LPARAM)
{
    SetDlgItemText(IDCANCEL, "Done");
    return 0;
}

LRESULT BCWizardDialog::OnCaptionClose(WPARAM, LPARAM)
{
    SetDlgItemText(IDCANCEL, "Close");
    return 0;
}

LRESULT BCWizardDialog::OnCaptionCancel(WPARAM, LPARAM)
{
    SetDlgItemText(IDCANCEL, "Cancel");
    return 0;
}

BOOL BCWizardDialog::OnHelpInfo(HELPINFO* info)
{
    // For a menu item iCtrlId is the command id. A command without a help context opens nothing,
    // yet the message still counts as handled and does not reach the page.
    if (info && info->iContextType == HELPINFO_MENUITEM) {
        if (UINT id = GetMenuHelpContext((UINT)info->iCtrlId))
            WinHelp(id, HELP_CONTEXT);
        return TRUE;
    }
    BCPaneDialog* page = PageAt(m_currentPage);
    return page ? (BOOL)page->SendMessage(WM_HELP, 0, (LPARAM)info) : FALSE;
}

BOOL BCWizardDialog::CanClose()
{
    // The first page that refuses ends the loop. Its refusal has already asked its modal dialog to
    // close and marked that page's slot as pending.
    for (int i = 0; i < m_pages.GetCount(); ++i)
        if (!PageAt(i)->CanClose())
            return FALSE;
    return TRUE;
}

void BCWizardDialog::SetOwner(BCContact* owner)
{
    for (int i = 0; i < m_pages.GetCount(); ++i)
        PageAt(i)->SetOwner(owner);
    BCDialog::SetOwner(owner);
}
