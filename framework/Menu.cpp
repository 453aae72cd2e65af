// CMenu operations and its temporary wrappers.
#include "Menu.h"

#include "ThreadState.h"
#include "WinApp.h"
#include "Wnd.h"

// Loads menus, reads their text and shows them as popups, wrapping submenus that their parent menu
// still owns.
IMPLEMENT_DYNAMIC(CMenu, CObject)

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName)
{
    return Attach(::LoadMenuA(AfxFindResourceHandle(lpszResourceName, (LPCSTR)RT_MENU), lpszResourceName));
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    return AfxTempWrapper(AfxGetThreadState()->tempMenus, hMenu, [](CMenu& m, HMENU h) { m.Attach(h); });
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // The first call only measures, without the terminator: "Open" gives 4, so the second call
    // gets room for 5.
    int n = ::GetMenuStringA(m_handle, nIDItem, nullptr, 0, nFlags);
    n = ::GetMenuStringA(m_handle, nIDItem, rString.GetBuffer(n + 1), n + 1, nFlags);
    rString.ReleaseBuffer(n);
    return n;
}

// An item without a submenu gives null.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_handle, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_handle, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}
