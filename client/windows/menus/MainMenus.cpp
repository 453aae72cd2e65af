// The main menu of the main-menu button and the tray and status menus.
#include "BCOwner.h"
#include "BCPreferences.h"
#include "MenuBuilding.h"
#include "MenuFacts.h"
#include "MenuIds.h"
#include "ProgramMenus.h"

namespace {
// Submenu 0 of a menu resource, taken out of the loaded bar; null when missing.
HMENU LoadSubmenu(UINT resource)
{
    CMenu bar;
    if (!bar.LoadMenu(resource))
        return nullptr;
    HMENU popup = ::GetSubMenu(bar, 0);
    // RemoveMenu detaches the pop-up without destroying it. Otherwise the bar's destructor would
    // destroy it along with the bar, and the caller would get a dead handle; now the caller owns
    // it.
    if (popup)
        RemoveMenu(bar, 0, MF_BYPOSITION);
    return popup;
}

// The owners' entries in place of a submenu's placeholder.
void FillOwners(HMENU submenu, UINT firstId)
{
    DeleteMenu(submenu, IDM_OWNER_PLACEHOLDER, MF_BYCOMMAND);
    BCMenuFacts& facts = MenuFacts();
    int count = facts.OwnerCount();
    // The range 33279 to 33379 holds 101 ids. An entry with index 101 would get 33279 + 101 =
    // 33380, which is already the first "remove owner" id. The remove range also holds 101, so one
    // limit serves both submenus.
    const int limit = ID_SWITCH_OWNER_LAST - ID_SWITCH_OWNER_FIRST + 1;
    if (count > limit)
        count = limit;
    BCOwner* current = facts.CurrentOwner();
    for (int i = 0; i < count; ++i) {
        BCOwner* owner = facts.OwnerAt(i);
        const char* name = owner ? owner->GetDisplayName() : nullptr;
        // The test for a null owner matters when there is no current owner: two null pointers
        // would compare equal and check the entry.
        UINT flags = MF_STRING | (owner && owner == current ? MF_CHECKED : 0);
        // A missing owner still gets an entry with an empty caption, so the command id minus
        // firstId stays the owner's index.
        AppendMenuA(submenu, flags, firstId + (UINT)i, name ? name : "");
    }
}

HMENU BuildOwnersSubmenu()
{
    HMENU popup = LoadSubmenu(IDR_MENU_OWNERS);
    if (!popup)
        return nullptr;
    int count = GetMenuItemCount(popup);
    int filled = 0;
    // Only items that open a submenu raise the filled counter, so plain entries or separators
    // between them do not shift which one gets which owner range.
    for (int i = 0; i < count; ++i) {
        HMENU owners = ::GetSubMenu(popup, i);
        if (!owners)
            continue;
        // The first is "Change User (UIN)", the second "Remove From Computer".
        if (filled == 0) {
            FillOwners(owners, ID_SWITCH_OWNER_FIRST);
            SetMenuContextHelpId(owners, 208);
        } else if (filled == 1) {
            FillOwners(owners, ID_REMOVE_OWNER_FIRST);
            SetMenuContextHelpId(owners, 209);
        }
        ++filled;
    }
    return popup;
}

HMENU BuildHelpSubmenu()
{
    HMENU popup = LoadSubmenu(IDR_MENU_HELP);
    // These three entries are greyed by command id when the browser link is missing; the rest of
    // the submenu stays as loaded.
    if (popup && !MenuFacts().IsBrowserLinkAvailable())
        for (UINT id : {32864u, 32895u, 32896u})
            EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    return popup;
}

// The order here is the order on screen, both in the status submenu and in the status button's
// menu, where BuildTrayMenu adds the same entries directly.
const UINT kStatusEntries[] = {61422, 61424, 61425, 61426, 61423};

HMENU BuildStatusSubmenu()
{
    BCMenu status;
    status.CreatePopupMenu();
    for (UINT id : kStatusEntries)
        AddItem(status, id);
    MarkFirstEntry(status);
    SetMenuContextHelpId(status, 213);
    // Detach gives up the handle, so the local object's destructor does not destroy the menu the
    // caller is about to attach.
    return status.Detach();
}

HMENU BuildWindowsAlertsSubmenu(int variant)
{
    BCMenuFacts& facts = MenuFacts();
    BCMenu menu;
    menu.CreatePopupMenu();
    AddTitle(menu, 61419);
    AddText(menu, 61555);
    CheckIf(menu, 61555, facts.IsSoundOn());
    AddText(menu, 61428);
    CheckIf(menu, 61428, facts.IsMessagePopupOn());
    AddTitle(menu, 61427);
    AddText(menu, 61429);
    CheckIf(menu, 61429, facts.IsAutoHideOn());
    AddText(menu, 61430);
    CheckIf(menu, 61430, facts.IsAlwaysOnTop());
    // Variant 0 leaves this entry out. The others get 61549 while the current owner's floating
    // window is open and 61482 while it is not.
    if (variant != 0)
        AddItem(menu, facts.HasFloatingWindow(facts.CurrentOwner()) ? 61549 : 61482);
    MarkFirstEntry(menu);
    return menu.Detach();
}
} // namespace

void BuildMainMenu(BCMenu& menu)
{
    BCMenuFacts& facts = MenuFacts();
    UINT first = facts.IsConnectedOrConnecting() ? 61342 : 61224;
    AddItem(menu, first);
    // Set by hand from the id just chosen, 61342 or 61224, so the later MarkFirstEntry in
    // TrackBuiltMenu finds it filled and keeps it.
    menu.m_firstId = first;
    AddItem(menu, 61217);
    AddItem(menu, 61299);
    AddTitle(menu, 61586);
    // If the resource cannot be loaded the entry is left out and the rest of the menu is still
    // built. AddSubmenu takes over the handle.
    if (HMENU owners = BuildOwnersSubmenu())
        AddSubmenu(menu, 61219, owners, 208);
    AddItem(menu, 61572);
    AddItem(menu, 61218);
    if (HMENU help = BuildHelpSubmenu())
        AddSubmenu(menu, 61232, help);
    AddTitle(menu, 61573);
    if (facts.ConnectionType() == CONNECTION_DIALUP)
        AddItem(menu, 61249);
    AddItem(menu, 61223);
}

void ShowMainMenu(CWnd* mainWindow, int x, int y)
{
    BCMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildMainMenu(menu);
    TrackBuiltMenu(menu, mainWindow, x, y);
}

void BuildTrayMenu(BCMenu& menu, int variant)
{
    BCMenuFacts& facts = MenuFacts();
    if (variant >= 0) {
        AddText(menu, 61434);
        if (facts.IsMainWindowVisible())
            AddText(menu, 61431);
        if (variant == 0)
            AddText(menu, 61463);
        AddSeparator(menu);
        AddText(menu, 61594);
        CString caption;
        caption.LoadString(61421);
        // A submenu appended with MF_POPUP is destroyed together with its parent, so the detached
        // handle needs no cleanup here.
        menu.AppendMenu(MF_POPUP, (UINT_PTR)BuildStatusSubmenu(), caption);
    }
    menu.AppendMenu(MF_POPUP, (UINT_PTR)BuildWindowsAlertsSubmenu(variant), "Windows/Alerts");
    // The status button's menu lists the status entries at the top level instead of in a submenu,
    // and returns before a default entry is chosen.
    if (variant < 0) {
        AddTitle(menu, 61421);
        for (UINT id : kStatusEntries)
            AddItem(menu, id);
        MarkFirstEntry(menu);
        return;
    }
    if (facts.ShouldAnnounceFirstPendingEvent()) {
        AddSeparator(menu);
        AddText(menu, 61435);
        SetDefault(menu, 61435);
    } else {
        // The default is given by position. Only variants from 0 up reach this line, so position 0
        // is the 61434 entry added first.
        menu.SetDefaultItem(0, TRUE);
    }
    MarkFirstEntry(menu);
}

void ShowTrayMenu(CWnd* mainWindow, int x, int y, int variant)
{
    BCMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildTrayMenu(menu, variant);
    TrackBuiltMenu(menu, mainWindow, x, y);
}
