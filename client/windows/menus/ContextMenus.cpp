// The small context menus of event texts, the security lists, the search
// results and the address book.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "MenuBuilding.h"
#include "MenuFacts.h"
#include "ProgramMenus.h"

namespace {
// Fills short pop-ups whose entries depend on an event's kind, a flag or what MenuFacts() answers
// about a user id. Each Show function passes its own Build function to ShowBuilt, which creates
// the pop-up, runs the builder and leaves the rest to TrackBuiltMenu; a builder that adds nothing
// therefore opens no menu. Entries are added first and greyed afterwards, because greying finds
// them by command id. With no current owner, no id counts as the owner's own.
bool IsOwnUin(uint32_t uin)
{
    BCOwner* owner = MenuFacts().CurrentOwner();
    return owner && owner->GetUin() == uin;
}

// "Add to Contact List" and "Add To Address Book" for a user who may be new.
void AddAddEntries(BCMenu& menu, uint32_t uin)
{
    BCMenuFacts& facts = MenuFacts();
    AddItem(menu, 61215);
    GreyIf(menu, 61215, facts.IsContactOrOwner(uin));
    AddItem(menu, 61250);
    // The base IsKnownUser includes IsContactOrOwner, so there a contact greys both entries, while
    // a user found only among the other users greys just this one.
    GreyIf(menu, 61250, facts.IsKnownUser(uin));
}

// The arguments must match the builder's parameters after the menu. They are passed by value, so
// an object behind a pointer has to live at least until the builder has run.
template <typename Build, typename... Args>
void ShowBuilt(CWnd* window, int x, int y, Build build, Args... args)
{
    BCMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    build(menu, args...);
    TrackBuiltMenu(menu, window, x, y);
}
} // namespace

void BuildEventTextMenu(BCMenu& menu, BCEvent* event)
{
    if (!event)
        return;
    switch (event->m_kind) {
    case 1:
    case 13:
    case 14:
        AddText(menu, 61379);
        break;
    case 3: {
        auto* file = dynamic_cast<BCFileRequestEvent*>(event);
        // A file request without a saved path, null or empty, gets no entry and so no menu.
        if (file && file->m_savedPath && *file->m_savedPath)
            AddItem(menu, 61402);
        break;
    }
    case 4:
        AddItem(menu, 61357);
        // Only the first of the two entries depends on the browser link; 61358 stays enabled.
        GreyIf(menu, 61357, !MenuFacts().IsBrowserLinkAvailable());
        AddItem(menu, 61358);
        break;
    case 6:
    case 12:
        AddAddEntries(menu, event->m_uin);
        break;
    default:
        break;
    }
}

void ShowEventTextMenu(CWnd* window, int x, int y, BCEvent* event)
{
    ShowBuilt(window, x, y, BuildEventTextMenu, event);
}

void BuildIgnoreMenu(BCMenu& menu, uint32_t uin, int flag)
{
    // Any flag other than 1 takes the second branch.
    if (flag == 1) {
        AddItem(menu, 61470);
        GreyIf(menu, 61470, MenuFacts().IsIgnored(uin) || IsOwnUin(uin));
    } else {
        AddItem(menu, 61473);
    }
    AddItem(menu, 61210);
}

void ShowIgnoreMenu(CWnd* window, int x, int y, uint32_t uin, int flag)
{
    ShowBuilt(window, x, y, BuildIgnoreMenu, uin, flag);
}

void BuildSearchResultMenu(BCMenu& menu, uint32_t uin)
{
    AddAddEntries(menu, uin);
    AddItem(menu, 61210);
    AddItem(menu, 61204);
    GreyIf(menu, 61204, IsOwnUin(uin));
}

void ShowSearchResultMenu(CWnd* window, int x, int y, uint32_t uin)
{
    ShowBuilt(window, x, y, BuildSearchResultMenu, uin);
}

void BuildPhoneFolderMenu(BCMenu& menu, BCListItem*, bool deleteAllowed)
{
    AddItem(menu, 61300);
    AddSeparator(menu);
    AddItem(menu, 61213);
    AddItem(menu, 61212);
    GreyIf(menu, 61212, !deleteAllowed);
}

void ShowPhoneFolderMenu(CWnd* window, int x, int y, BCListItem* folder, bool deleteAllowed)
{
    ShowBuilt(window, x, y, BuildPhoneFolderMenu, folder, deleteAllowed);
}

void BuildPhoneEntryMenu(BCMenu& menu, BCListItem* entry)
{
    if (!entry)
        return;
    if (entry->GetState() == LIST_STATE_NOT_LISTED) {
        AddItem(menu, 61215);
        AddSeparator(menu);
    }
    AddItem(menu, 61300);
    AddSeparator(menu);
    // The cast is valid only for list items of the user kind; other kinds pass null, which leaves
    // both entries in place but greyed.
    AddMailAndHomePage(menu, entry->GetKind() == LIST_KIND_USER ? static_cast<BCContact*>(entry) : nullptr);
    AddSeparator(menu);
    AddItem(menu, 61213);
    AddItem(menu, 61212);
}

void ShowPhoneEntryMenu(CWnd* window, int x, int y, BCListItem* entry)
{
    ShowBuilt(window, x, y, BuildPhoneEntryMenu, entry);
}
