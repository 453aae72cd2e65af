// BCMenu's entries and the routing of the owner windows' menu requests.
#include "BCMenu.h"

#include "BCMenuItem.h"
#include "Wnd.h"

namespace {
// Stores BCMenuItem pointers as the data of owner-drawn entries and gets them back in itemData
// when Windows asks for a size or a picture. Those requests go to the owner window, which passes
// them to MeasureProgramMenuItem and DrawProgramMenuItem; they reach the menu recorded here by
// TrackProgramMenu. The menu keeps bare pointers, so items must outlive it.
BCMenu* g_trackedMenu = nullptr;
}

BOOL BCMenu::AppendOwnerDrawItem(UINT id, BCMenuItem* item)
{
    return item && AppendMenu(MF_OWNERDRAW, id, (LPCSTR)item);
}

BOOL BCMenu::AppendTitle(UINT id, BCMenuItem* item)
{
    return item && AppendMenu(MF_OWNERDRAW | MF_DISABLED, id, (LPCSTR)item);
}

BOOL BCMenu::AppendSubmenu(BCMenuItem* item, HMENU submenu)
{
    if (!item || !submenu)
        return FALSE;
    if (!AppendMenu(MF_OWNERDRAW | MF_POPUP, (UINT_PTR)submenu, (LPCSTR)item))
        return FALSE;
    // Measuring finds the entry by its item's id.
    MENUITEMINFOA info = {};
    // A popup entry is appended with the submenu's handle in place of an id, so the item's id is
    // set afterwards, by position, on the entry just added.
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    info.wID = item->GetId();
    SetMenuItemInfoA(m_handle, GetMenuItemCount() - 1, TRUE, &info);
    return TRUE;
}

BOOL BCMenu::InsertTitle(UINT where, UINT flags, UINT id, BCMenuItem* item)
{
    // Only MF_BYPOSITION is taken from flags; without it, where is a command id.
    return item && InsertMenu(where, (flags & MF_BYPOSITION) | MF_OWNERDRAW | MF_DISABLED, id, (LPCSTR)item);
}

void BCMenu::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    auto* item = reinterpret_cast<BCMenuItem*>(measure->itemData);
    if (!item)
        return;
    // Measuring the first entry starts a new sum, so showing the menu again does not add to the
    // old height.
    if (measure->itemID == m_firstId)
        m_heightSum = 0;
    measure->itemWidth = (UINT)item->Width();
    measure->itemHeight = (UINT)item->Height();
    m_heightSum += (int)measure->itemHeight;
}

void BCMenu::DrawItem(LPDRAWITEMSTRUCT draw)
{
    auto* item = reinterpret_cast<BCMenuItem*>(draw->itemData);
    if (!item)
        return;
    CDC dc;
    dc.Attach(draw->hDC);
    item->Draw(&dc, draw, m_heightSum, m_defaultId && draw->itemID == m_defaultId);
    // The device context belongs to the system; left attached, it would be deleted by the CDC
    // destructor.
    dc.Detach();
}

void TrackProgramMenu(BCMenu& menu, CWnd* owner, int x, int y)
{
    // Restoring the previous menu keeps an outer tracking valid when calls nest.
    BCMenu* outer = g_trackedMenu;
    g_trackedMenu = &menu;
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, x, y, owner);
    g_trackedMenu = outer;
}

BCMenu* GetTrackedMenu() { return g_trackedMenu; }

BOOL MeasureProgramMenuItem(LPMEASUREITEMSTRUCT measure)
{
    if (!measure || measure->CtlType != ODT_MENU || !g_trackedMenu || !measure->itemData)
        return FALSE;
    g_trackedMenu->MeasureItem(measure);
    return TRUE;
}

BOOL DrawProgramMenuItem(LPDRAWITEMSTRUCT draw)
{
    if (!draw || draw->CtlType != ODT_MENU || !g_trackedMenu || !draw->itemData)
        return FALSE;
    g_trackedMenu->DrawItem(draw);
    return TRUE;
}
