// The frame window: creation with its menu, the pane's layout, the active
// view and the command route through it.
#include "FrameWnd.h"

#include "View.h"
#include "WinApp.h"

// Runs a top-level frame around one pane child. Resizing the frame stretches the pane over the
// client area, while the active view receives the focus and sees commands before the frame and the
// application do. Destroying the window first drops the active view and finally deletes the
// object.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCSTR lpszMenuName, DWORD dwExStyle)
{
    HMENU menu = nullptr;
    if (lpszMenuName) {
        menu = ::LoadMenuA(AfxFindResourceHandle(lpszMenuName, (LPCSTR)RT_MENU), lpszMenuName);
        if (!menu)
            return FALSE;
    }
    int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    // A default left edge makes the size default too, whatever right and bottom hold.
    if (rect.left == CW_USEDEFAULT)
        cx = cy = CW_USEDEFAULT;
    // The window owns the menu from here; a window that fails leaves it to us.
    if (CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle & ~WS_CHILD, x, y, cx, cy,
                 pParentWnd ? pParentWnd->m_hWnd : nullptr, menu))
        return TRUE;
    // A window that fails late in its creation may have destroyed its menu already, hence the
    // test.
    if (menu && ::IsMenu(menu))
        ::DestroyMenu(menu);
    return FALSE;
}

void CFrameWnd::SetActiveView(CView* pViewNew)
{
    CView* old = m_pActiveView;
    if (old == pViewNew)
        return;
    // Stored before the callbacks, so GetActiveView already answers the new view inside
    // OnActivateView.
    m_pActiveView = pViewNew;
    if (old)
        old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew) {
        pViewNew->OnActivateView(TRUE, pViewNew, old);
        if (::GetActiveWindow() == m_hWnd)
            pViewNew->SetFocus();
    }
}

void CFrameWnd::RecalcLayout()
{
    HWND pane = ::GetDlgItem(m_hWnd, (int)kFirstPaneId);
    if (!pane)
        return;
    CRect client;
    GetClientRect(&client);
    ::SetWindowPos(pane, nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, KivMsg* pMsg)
{
    if (m_pActiveView && m_pActiveView->m_hWnd && m_pActiveView->OnCmdMsg(nID, nCode, pMsg))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pMsg))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pMsg);
}

void CFrameWnd::OnSize(UINT nType, int, int)
{
    Default();
    // A minimized frame has an empty client area, which would shrink the pane to nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    if (m_pActiveView && m_pActiveView->m_hWnd)
        m_pActiveView->SetFocus();
    else
        Default();
}

void CFrameWnd::OnDestroy()
{
    // WM_DESTROY reaches the frame before its children are destroyed, so from here on no focus or
    // command is passed to a dying view.
    m_pActiveView = nullptr;
    Default();
}

// The object must come from new, and nothing may use it after this call.
void CFrameWnd::PostNcDestroy() { delete this; }
