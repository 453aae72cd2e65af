// The base dialogs and the tab dialog's page handling.
#include "AdminDialogs.h"
#include "AdminMessages.h"
#include "KestrimIds.h"
#include "TabPages.h"

// Gives the dialogs their icon and context help, and connects each tab page with the dialog above
// it. A page reports upward through messages to m_pParentWnd, while the tab dialog passes help
// requests down to the page at m_current. Tab clicks and SelectPage both end in ShowTabPage, which
// gets the page array and m_current together. The destructor hands the same array to
// DeleteTabPages.
BEGIN_MESSAGE_MAP(BCBaseDialog, CDialog)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCBaseDialog::BCBaseDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent)
    : CDialog(templateId, parent), m_icon(icon), m_helpId(helpId), m_callerData(callerData)
{
}

BOOL BCBaseDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_icon) {
        SetIcon(m_icon, TRUE);
        SetIcon(m_icon, FALSE);
    }
    return TRUE;
}

BOOL BCBaseDialog::OnHelpInfo(HELPINFO*)
{
    WinHelp(m_helpId, HELP_CONTEXT);
    return TRUE;
}

BEGIN_MESSAGE_MAP(BCAdminPage, CDialog)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCAdminPage::BCAdminPage(void* object, UINT templateId, DWORD helpId, CWnd* parent)
    : CDialog(templateId, parent), m_object(object), m_helpId(helpId), m_templateId(templateId)
{
}

// Posted rather than sent, so this handler returns before the parent begins to close.
void BCAdminPage::OnCancel()
{
    if (m_pParentWnd)
        m_pParentWnd->PostMessage(WM_CLOSE);
}

BOOL BCAdminPage::OnHelpInfo(HELPINFO*)
{
    WinHelp(m_helpId, HELP_CONTEXT);
    return TRUE;
}

void BCAdminPage::NotifyAdminChanged() const
{
    if (m_pParentWnd)
        m_pParentWnd->SendMessage(WM_ADMIN_PARAMS_CHANGED);
}

void BCAdminPage::NotifyServerChanged() const
{
    if (m_pParentWnd)
        m_pParentWnd->SendMessage(WM_SERVER_PARAMS_CHANGED);
}

BEGIN_MESSAGE_MAP(BCAdminTabDialog, BCBaseDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_ADMIN_TABS, OnSelChange)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCAdminTabDialog::BCAdminTabDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent)
    : BCBaseDialog(callerData, templateId, icon, helpId, parent)
{
}

BCAdminTabDialog::~BCAdminTabDialog() { DeletePages(); }

void BCAdminTabDialog::DeletePages() { DeleteTabPages(m_pages); }

void BCAdminTabDialog::LayoutPages() { LayoutTabPages(*this, m_tabs, m_pages, m_current); }

void BCAdminTabDialog::SelectPage(int n)
{
    // An index outside the array is dropped: with three pages, n = 3 changes nothing.
    if (n == m_current || n < 0 || n >= m_pages.GetCount())
        return;
    m_tabs.SetCurSel(n);
    ShowTabPage(m_pages, m_current, n);
}

void BCAdminTabDialog::OnSelChange(NMHDR*, LRESULT* result)
{
    // The control has already moved its selection when this notice arrives. SelectPage sets it
    // itself, since SetCurSel sends no TCN_SELCHANGE.
    ShowTabPage(m_pages, m_current, m_tabs.GetCurSel());
    *result = 0;
}

BOOL BCAdminTabDialog::OnHelpInfo(HELPINFO* info)
{
    // m_current starts at 0, so an empty array has to be ruled out before indexing.
    if (m_current < m_pages.GetCount())
        m_pages[m_current]->SendMessage(WM_HELP, 0, LPARAM(info));
    return TRUE;
}
