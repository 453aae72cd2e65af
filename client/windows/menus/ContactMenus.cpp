// The per-contact menus of the contact lists, floating windows and the
// command window, the modes submenu and the external applications submenu.
#include "BCContact.h"
#include "BCOwner.h"
#include "MenuBuilding.h"
#include "MenuFacts.h"
#include "MenuIds.h"
#include "MenuTable.h"
#include "Menulink.h"
#include "ProgramMenus.h"

namespace {
// Builds the popup menu for a contact according to its list state, from blocks that several menus
// share. BuildContactMenu picks the builder, and ShowContactMenu creates the menu, fills it and
// tracks it; a contact reached through the transient path gets a shorter menu of its own. The
// table of modes links command ids to option fields and serves both the check marks and
// FindContactModeFlag, which gives callers the field to change.
bool IsAwayStatus(const BCContact* c) { return (c->m_statusFlags & STATUS_AWAY) && !(c->m_statusFlags & STATUS_DND); }
// The DND bit decides: a contact with both the away and the DND bit counts as busy, not away.
bool IsBusyStatus(const BCContact* c) { return (c->m_statusFlags & STATUS_DND) != 0; }

// "Receive" first when the contact has new events; it is then the default.
void AddReceive(BCMenu& menu, BCContact* contact, UINT id = 61220)
{
    if (!contact->HasNewEvents())
        return;
    AddItem(menu, id);
    SetDefault(menu, id);
}

void AddSendEvents(BCMenu& menu, bool all)
{
    AddTitle(menu, 61341);
    AddItem(menu, 61204);
    if (all) {
        AddItem(menu, 61214);
        AddItem(menu, 61208);
        AddItem(menu, 61205);
    }
}

void AddExternals(BCMenu& menu)
{
    BCMenu installed, supported;
    installed.CreatePopupMenu();
    supported.CreatePopupMenu();
    BuildExternalsMenus(installed, supported);
    MarkFirstEntry(installed);
    // Detach gives up the handle because the submenu now belongs to the parent menu; otherwise the
    // local object would destroy it on return. The second menu is not attached and goes with its
    // object.
    AddSubmenu(menu, 61211, installed.Detach(), 34);
}

void AddHistoryBlock(BCMenu& menu, BCContact* contact)
{
    bool fresh = contact->HasNewEvents();
    // A contact numbered 1000 or lower without new events has nothing above this block in its
    // menu, so no separator is drawn.
    if (contact->GetUin() > 1000 || fresh)
        AddSeparator(menu);
    AddItem(menu, 61221);
    // With new events the default is already the "Receive" entry set by AddReceive.
    if (!fresh)
        SetDefault(menu, 61221);
    GreyIf(menu, 61221, !contact->HasStoredEvents());
    AddItem(menu, 61623);
    AddSeparator(menu);
}

void AddModes(BCMenu& menu, BCContact* contact)
{
    BCMenu modes;
    modes.CreatePopupMenu();
    BuildModesMenu(modes, contact);
    AddSubmenu(menu, 61209, modes.Detach());
}

void BuildListedMenu(BCMenu& menu, BCContact* contact, bool fromFloating)
{
    AddReceive(menu, contact);
    AddSendEvents(menu, true);
    AddExternals(menu);
    if (IsAwayStatus(contact))
        AddItem(menu, 61399);
    else if (IsBusyStatus(contact))
        AddItem(menu, 61436);
    AddHistoryBlock(menu, contact);
    AddMailAndHomePage(menu, contact);
    AddSeparator(menu);
    AddModes(menu, contact);
    AddSeparator(menu);
    AddItem(menu, 61210);
    // A menu opened from a floating window ends here, with two commands of its own in place of the
    // list's remaining entries.
    if (fromFloating) {
        AddSeparator(menu);
        AddItem(menu, 61383);
        AddItem(menu, 61387);
        return;
    }
    AddItem(menu, 61213);
    AddItem(menu, 61212);
    AddSeparator(menu);
    AddItem(menu, MenuFacts().HasFloatingWindow(contact) ? 61383 : 61388);
}

void BuildNotListedMenu(BCMenu& menu, BCContact* contact)
{
    // Numbers up to 1000 are not treated as real users: they get no entries for adding, sending,
    // mail or modes.
    bool real = contact->GetUin() > 1000;
    if (contact->HasNewEvents()) {
        AddReceive(menu, contact);
        AddSeparator(menu);
    }
    if (real) {
        AddItem(menu, 61215);
        AddItem(menu, 61216);
        GreyIf(menu, 61216, MenuFacts().IsOtherUser(contact->GetUin()));
        AddItem(menu, 61470);
        GreyIf(menu, 61470, MenuFacts().IsIgnored(contact->GetUin()));
        AddTitle(menu, 61341);
        AddItem(menu, 61204);
        AddItem(menu, 61205);
    }
    AddHistoryBlock(menu, contact);
    if (real) {
        AddMailAndHomePage(menu, contact);
        AddSeparator(menu);
        AddModes(menu, contact);
    }
    AddSeparator(menu);
    AddItem(menu, 61210);
    if (real)
        AddItem(menu, 61213);
    AddItem(menu, 61212);
}

void BuildAwaitingMenu(BCMenu& menu, BCContact* contact)
{
    AddReceive(menu, contact);
    AddSendEvents(menu, false);
    AddHistoryBlock(menu, contact);
    AddMailAndHomePage(menu, contact);
    AddSeparator(menu);
    AddModes(menu, contact);
    AddSeparator(menu);
    AddItem(menu, 61222);
    AddSeparator(menu);
    AddItem(menu, 61210);
    AddItem(menu, 61213);
    AddItem(menu, 61212);
}

void BuildOwnerMenu(BCMenu& menu, BCContact* owner)
{
    AddReceive(menu, owner, 61225);
    AddItem(menu, 61630);
    GreyIf(menu, 61630, !MenuFacts().HasBroadcastRight());
    AddTitle(menu, 61396);
    AddItem(menu, 61226);
    // New events make 61225 the default through AddReceive; otherwise it is this entry.
    if (!owner->HasNewEvents())
        SetDefault(menu, 61226);
    GreyIf(menu, 61226, !owner->HasStoredEvents());
    AddItem(menu, 61394);
    AddItem(menu, 61238);
    AddTitle(menu, GetMenuSystemSeperator());
    int count = BCMenuConectedToURL::GetNumberOfMenus();
    // Ids follow on from the start id by index: three menus take start, start + 1 and start + 2.
    for (int i = 0; i < count; ++i)
        AddItem(menu, GetMenuSystemStart() + (UINT)i);
}

// Pairs a command id with a pointer to a member, so one loop can reach the matching field in any
// contact's options.
struct ModeEntry {
    UINT id;
    int32_t BCContactOptions::*flag;
};

const ModeEntry kModes[] = {
    {32846, &BCContactOptions::onlineAlert},      {32887, &BCContactOptions::messagePopup},
    {32848, &BCContactOptions::autoAcceptChat},   {32849, &BCContactOptions::autoAddUrl},
    {32850, &BCContactOptions::autoReceiveFile},  {32888, &BCContactOptions::acceptInDnd},
    {32889, &BCContactOptions::acceptInAway},     {32874, &BCContactOptions::awayToUser},
    {32847, &BCContactOptions::fileServerAccess},
};
} // namespace

// The pointer leads into the contact's own options: writing through it changes the contact, and it
// is valid only as long as the contact is. Null for no contact or an id outside the table.
int32_t* FindContactModeFlag(BCContact* contact, UINT id)
{
    if (!contact)
        return nullptr;
    for (const ModeEntry& mode : kModes)
        if (mode.id == id)
            return &(contact->m_options.*mode.flag);
    return nullptr;
}

void BuildModesMenu(BCMenu& menu, BCContact* contact)
{
    // The resource menu is destroyed with this object at the end, so its entries are copied one by
    // one instead of attaching its submenu.
    CMenu source;
    if (source.LoadMenu(IDR_MENU_MODES)) {
        HMENU modes = ::GetSubMenu(source, 0);
        int count = modes ? GetMenuItemCount(modes) : 0;
        for (int i = 0; i < count; ++i) {
            char caption[128] = "";
            GetMenuStringA(modes, (UINT)i, caption, sizeof caption, MF_BYPOSITION);
            menu.AppendMenu(MF_STRING, GetMenuItemID(modes, i), caption);
        }
    }
    // Without a contact the entries are shown unchecked.
    for (const ModeEntry& mode : kModes)
        CheckIf(menu, mode.id, contact && contact->m_options.*mode.flag != 0);
    // Titles go in after the copying, since two of them are placed before the commands 32848 and
    // 32874, which must already exist.
    menu.InsertTitle(0, MF_BYPOSITION, 61419, FindMenuItem(61419));
    menu.InsertTitle(32848, MF_BYCOMMAND, 61420, FindMenuItem(61420));
    menu.InsertTitle(32874, MF_BYCOMMAND, 61421, FindMenuItem(61421));
    GreyIf(menu, 32847, true);
}

void BuildContactMenu(BCMenu& menu, BCContact* contact, bool fromFloating)
{
    if (!contact)
        return;
    switch (contact->GetState()) {
    case LIST_STATE_ONLINE:
    case LIST_STATE_OFFLINE:
        BuildListedMenu(menu, contact, fromFloating);
        break;
    case LIST_STATE_TEMPORARY:
        BuildNotListedMenu(menu, contact);
        break;
    case LIST_STATE_AWAITING:
        BuildAwaitingMenu(menu, contact);
        break;
    case LIST_STATE_OWNER:
        BuildOwnerMenu(menu, contact);
        break;
    // Any other state adds no entries.
    default:
        break;
    }
    // Runs last, once the entries are in place: the first one's id is what restarts the height sum
    // during measuring.
    MarkFirstEntry(menu);
}

void ShowContactMenu(CWnd* window, int x, int y, BCContact* contact, bool fromFloating)
{
    BCMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildContactMenu(menu, contact, fromFloating);
    TrackBuiltMenu(menu, window, x, y);
}

void BuildTransientContactMenu(BCMenu& menu, BCContact* user)
{
    if (!user)
        return;
    // Offered only for someone who is neither in the list nor the owner.
    if (!MenuFacts().IsContactOrOwner(user->GetUin()))
        AddItem(menu, 61215);
    AddSendEvents(menu, true);
    AddExternals(menu);
    AddSeparator(menu);
    AddMailAndHomePage(menu, user);
    AddSeparator(menu);
    AddItem(menu, 61210);
    MarkFirstEntry(menu);
}

void ShowTransientContactMenu(BCContact* user, int x, int y, CWnd* commandWindow)
{
    BCMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildTransientContactMenu(menu, user);
    TrackBuiltMenu(menu, commandWindow, x, y);
}
