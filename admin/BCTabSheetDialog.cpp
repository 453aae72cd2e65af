// The tab sheet's page switching and help routing.
#include "BCTabSheetDialog.h"
#include "KestrimIds.h"
#include "TabPages.h"

// Keeps one page of the sheet current, changed by a click on a tab or by SelectPage, and passes
// help requests to that page.
BEGIN_MESSAGE_MAP(BCTabSheetDialog, BCMailerDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_ADMIN_TABS, OnSelChange)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCTabSheetDialog::BCTabSheetDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent)
    : BCMailerDialog(callerData, templateId, icon, helpId, parent)
{
}

BCTabSheetDialog::~BCTabSheetDialog() { DeleteTabPages(m_pages); }

void BCTabSheetDialog::LayoutPages() { LayoutTabPages(*this, m_tabs, m_pages, m_current); }

void BCTabSheetDialog::SelectPage(int n)
{
    if (n == m_current || n < 0 || n >= m_pages.GetCount())
        return;
    // SetCurSel sends no TCN_SELCHANGE, so the page has to be switched here as well.
    m_tabs.SetCurSel(n);
    ShowTabPage(m_pages, m_current, n);
}

void BCTabSheetDialog::OnSelChange(NMHDR*, LRESULT* result)
{
    ShowTabPage(m_pages, m_current, m_tabs.GetCurSel());
    *result = 0;
}

BOOL BCTabSheetDialog::OnHelpInfo(HELPINFO* info)
{
    // Fails for a sheet without pages, where m_current is 0 and so is the count.
    if (m_current < m_pages.GetCount())
        m_pages[m_current]->SendMessage(WM_HELP, 0, LPARAM(info));
    return TRUE;
}
