// Pages under tabs: layout, switching, help for the shown page and the
// pages' say in closing.
#include "BCTabDialog.h"
#include "BCPaneDialog.h"

// Keeps a list of child pages in step with a tab control: AddPage gives page and tab the same
// index, and ShowOnly shows the page of an index and hides the others. User clicks arrive through
// OnSelChange, code through SelectPage, and both end in ShowOnly. AddPage needs m_tabs attached,
// which DoDataExchange does during the base OnInitDialog, so pages are added after that and
// LayoutPages follows.
constexpr int IDC_TABS = 1020;

BEGIN_MESSAGE_MAP(BCTabDialog, BCDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, OnSelChange)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCTabDialog::BCTabDialog(BCContact* owner, UINT dialogId, HICON icon, const char* placementName, UINT helpId,
                         CWnd* parent)
    : BCDialog(owner, dialogId, icon, placementName, helpId, parent)
{
}

BCTabDialog::~BCTabDialog()
{
    for (int i = 0; i < m_pages.GetCount(); ++i)
        delete GetPage(i);
    m_pages.RemoveAll();
    if (m_tabs.m_hWnd)
        m_tabs.DestroyWindow();
}

void BCTabDialog::DoDataExchange(CDataExchange* pDX)
{
    BCDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TABS, m_tabs);
}

int BCTabDialog::AddPage(BCPaneDialog* page, UINT dialogId)
{
    page->Create(dialogId, this);
    // The page is appended even when its window could not be made; its tab then has an empty
    // title, and the later indices still match.
    const int index = m_pages.Add(page);
    CString title;
    if (page->m_hWnd) {
        // The page's caption is its tab's title, not a frame of its own.
        page->GetWindowText(title);
        page->ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    }
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>((const char*)title);
    m_tabs.InsertItem(index, &item);
    return index;
}

void BCTabDialog::LayoutPages()
{
    CRect area;
    m_tabs.GetWindowRect(&area);
    // AdjustRect with FALSE shrinks the control's window rectangle to its display area, still in
    // screen coordinates until the next line.
    m_tabs.AdjustRect(FALSE, &area);
    ScreenToClient(&area);
    for (int i = 0; i < m_pages.GetCount(); ++i)
        if (BCPaneDialog* page = GetPage(i); page->m_hWnd)
            page->SetWindowPos(&m_tabs, area.left + 1, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
    m_currentPage = 0;
    ShowOnly(0);
}

void BCTabDialog::ShowOnly(int index)
{
    // GetCurSel gives -1 when no tab is selected; the page on show then stays.
    if (index < 0 || index >= m_pages.GetCount())
        return;
    GetPage(index)->ShowWindow(SW_SHOW);
    for (int i = 0; i < m_pages.GetCount(); ++i)
        if (i != index)
            GetPage(i)->ShowWindow(SW_HIDE);
    m_currentPage = index;
}

void BCTabDialog::SelectPage(int index)
{
    if (index < 0 || index >= m_pages.GetCount())
        return;
    // SetCurSel sends no TCN_SELCHANGE, so the page must be switched by hand.
    m_tabs.SetCurSel(index);
    ShowOnly(index);
}

void BCTabDialog::OnSelChange(NMHDR*, LRESULT* result)
{
    ShowOnly(m_tabs.GetCurSel());
    *result = 0;
}

BOOL BCTabDialog::OnHelpInfo(HELPINFO* info)
{
    const int index = m_tabs.GetCurSel();
    if (index < 0 || index >= m_pages.GetCount())
        return BCDialog::OnHelpInfo(info);
    return (BOOL)GetPage(index)->SendMessage(WM_HELP, 0, (LPARAM)info);
}

BOOL BCTabDialog::CanClose()
{
    // Stops at the first refusal; later pages are not asked and get no close mark.
    for (int i = 0; i < m_pages.GetCount(); ++i)
        if (!GetPage(i)->CanClose())
            return FALSE;
    return TRUE;
}
