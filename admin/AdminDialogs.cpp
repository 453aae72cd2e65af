// The base dialogs and the tab dialog's page handling.
#include "AdminDialogs.h"
#include "AdminMessages.h"
#include "KestrimIds.h"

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

void BCAdminTabDialog::DeletePages()
{
    for (int i = 0; i < m_pages.GetCount(); ++i) {
        if (m_pages[i]->IsWindow())
            m_pages[i]->DestroyWindow();
        delete m_pages[i];
    }
    m_pages.Free();
}

void BCAdminTabDialog::LayoutPages()
{
    CRect area;
    m_tabs.GetWindowRect(&area);
    m_tabs.AdjustRect(FALSE, &area);
    ScreenToClient(&area);
    for (int i = 0; i < m_pages.GetCount(); ++i)
        m_pages[i]->SetWindowPos(&m_tabs, area.left + 1, area.top, area.right - area.left, area.bottom - area.top,
                                 SWP_NOACTIVATE);
    m_current = 0;
    if (m_pages.GetCount())
        m_pages[0]->ShowWindow(SW_SHOW);
}

void BCAdminTabDialog::SelectPage(int n)
{
    if (n == m_current || n < 0 || n >= m_pages.GetCount())
        return;
    m_tabs.SetCurSel(n);
    m_pages[n]->ShowWindow(SW_SHOW);
    m_pages[m_current]->ShowWindow(SW_HIDE);
    m_current = n;
}

void BCAdminTabDialog::OnSelChange(NMHDR*, LRESULT* result)
{
    int n = m_tabs.GetCurSel();
    if (n >= 0 && n < m_pages.GetCount() && n != m_current) {
        m_pages[n]->ShowWindow(SW_SHOW);
        m_pages[m_current]->ShowWindow(SW_HIDE);
        m_current = n;
    }
    *result = 0;
}

BOOL BCAdminTabDialog::OnHelpInfo(HELPINFO* info)
{
    if (m_current < m_pages.GetCount())
        m_pages[m_current]->SendMessage(WM_HELP, 0, LPARAM(info));
    return TRUE;
}
