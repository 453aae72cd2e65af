// The builders' shared steps.
#include "MenuBuilding.h"

#include "BCContact.h"
#include "MenuFacts.h"
#include "MenuTable.h"

// Turns command ids into menu entries for the builders. Owner-drawn entries and titles take their
// item from the table through FindMenuItem, so BuildMenus has to run first; plain entries load the
// string resource with the same id. Greying, checking and defaults look an entry up by id and must
// follow its adding. TrackBuiltMenu is the last step.
void AddItem(BCMenu& menu, UINT id) { menu.AppendOwnerDrawItem(id, FindMenuItem(id)); }

void AddTitle(BCMenu& menu, UINT id) { menu.AppendTitle(id, FindMenuItem(id)); }

void AddText(BCMenu& menu, UINT id)
{
    CString caption;
    caption.LoadString(id);
    menu.AppendMenu(MF_STRING, id, caption);
}

void AddSeparator(BCMenu& menu) { menu.AppendMenu(MF_SEPARATOR); }

void AddSubmenu(BCMenu& menu, UINT id, HMENU submenu, DWORD helpContext)
{
    if (helpContext)
        SetMenuContextHelpId(submenu, helpContext);
    // On failure nobody else owns the submenu, so it is destroyed here.
    if (!menu.AppendSubmenu(FindMenuItem(id), submenu))
        DestroyMenu(submenu);
}

void GreyIf(CMenu& menu, UINT id, bool grey)
{
    // False leaves the entry's state alone; it does not enable a greyed entry again.
    if (grey)
        menu.EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
}

void CheckIf(CMenu& menu, UINT id, bool check) { menu.CheckMenuItem(id, MF_BYCOMMAND | (check ? MF_CHECKED : 0)); }

void SetDefault(BCMenu& menu, UINT id)
{
    menu.m_defaultId = id;
    menu.SetDefaultItem(id);
}

void AddMailAndHomePage(BCMenu& menu, const BCContact* user)
{
    AddItem(menu, 61206);
    AddItem(menu, 61207);
    GreyIf(menu, 61206, !user || !user->m_email || !*user->m_email);
    GreyIf(menu, 61207, !user || !user->m_homePage || !*user->m_homePage || !MenuFacts().IsBrowserLinkAvailable());
}

void MarkFirstEntry(BCMenu& menu)
{
    if (menu.m_firstId || menu.GetMenuItemCount() == 0)
        return;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    if (menu.GetMenuItemInfo(0, &info, TRUE))
        menu.m_firstId = info.wID;
}

void TrackBuiltMenu(BCMenu& menu, CWnd* owner, int x, int y)
{
    if (menu.GetMenuItemCount() == 0)
        return;
    MarkFirstEntry(menu);
    TrackProgramMenu(menu, owner, x, y);
}
