// The picker's marks, clicks and state changes.
#include "BCContactPickerListBox.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "MenuFacts.h"

#include <commctrl.h>

// Adds a check mark to each contact row of the base list, held in the flags of its entry. Contacts
// start as ENTRY_NOT_CHOSEN, clicks swap that with ENTRY_CHOSEN, and SetEntryFlags can replace the
// flags from outside. The marked entries are then found, collected or removed by a bit mask. State
// changes arrive as a message and are passed to the base's MoveItem.
BEGIN_MESSAGE_MAP(BCContactPickerListBox, BCContactListBox)
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(BC_MSG_LIST_STATE_CHANGED, OnStateChanged)
END_MESSAGE_MAP()

namespace {
BCContactEntry* EntryOf(const BCPtrArray& list, int i) { return static_cast<BCContactEntry*>(list.GetAt(i)); }
} // namespace

BCContactPickerListBox::BCContactPickerListBox() : BCContactListBox(ENTRY_NOT_CHOSEN) {}

void BCContactPickerListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    if (draw->itemID != (UINT)-1)
        DrawPickerRow(draw, ::IsWindowEnabled(m_hWnd) != FALSE);
}

// The current owner's preference replaces the base's m_sortByName; without an owner, names do not
// affect the order.
bool BCContactPickerListBox::SortsByName() const
{
    BCOwner* owner = MenuFacts().CurrentOwner();
    return owner && owner->m_preferences.m_sortLists;
}

void BCContactPickerListBox::SetEntryFlags(uint32_t uin, int32_t flags)
{
    for (int i = 0; i < m_userEntries.GetCount(); ++i) {
        BCContactEntry* entry = EntryOf(m_userEntries, i);
        // The cast lets numbers above 2147483647 match the signed id. The flags are replaced as a
        // whole, not merged.
        if (entry->record->GetId() == (int32_t)uin) {
            entry->flags = flags;
            RedrawItem(entry->record);
            return;
        }
    }
}

// Appends to uins without clearing it. An entry counts when it has at least one bit of the mask.
int BCContactPickerListBox::CollectMarked(BCGrowArray<uint32_t>& uins, int32_t mask) const
{
    int unlisted = 0;
    for (int i = 0; i < m_userEntries.GetCount(); ++i) {
        BCContactEntry* entry = EntryOf(m_userEntries, i);
        if (!(entry->flags & mask))
            continue;
        uins.Append((uint32_t)entry->record->GetId());
        int32_t state = entry->record->GetState();
        if (state == LIST_STATE_TEMPORARY || state == LIST_STATE_AWAITING)
            unlisted = 1;
    }
    return unlisted;
}

void BCContactPickerListBox::RemoveMarked(int32_t mask)
{
    // RemoveItem takes the entry out of this same array, so walking backwards keeps the remaining
    // indexes valid.
    for (int i = m_userEntries.GetCount() - 1; i >= 0; --i) {
        BCContactEntry* entry = EntryOf(m_userEntries, i);
        if (entry->flags & mask)
            RemoveItem(entry->record);
    }
}

int BCContactPickerListBox::FindMarked(int32_t mask) const
{
    for (int i = 0; i < m_userEntries.GetCount(); ++i)
        if (EntryOf(m_userEntries, i)->flags & mask)
            return 1;
    return 0;
}

void BCContactPickerListBox::OnContactStateChanged(BCContact* contact, int32_t previousState)
{
    if (!contact)
        return;
    int32_t current = contact->GetState();
    // MoveItem needs the old state to hide the right heading, so it is put back for a moment. For
    // a change from 1 to 2, the contact is set to 1, detached, set to 2 and inserted. MoveItem
    // restores the current state even if the contact has no row.
    contact->SetState(previousState);
    MoveItem(contact, current);
}

LRESULT BCContactPickerListBox::OnStateChanged(WPARAM previousState, LPARAM contact)
{
    // Without a contact the message only asks for a full repaint.
    if (!contact) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return 0;
    }
    OnContactStateChanged(reinterpret_cast<BCContact*>(contact), (int32_t)previousState);
    return 0;
}

void BCContactPickerListBox::OnLButtonDown(UINT, CPoint point)
{
    // The list box's own click handling is not called here, so the selection is set by hand below.
    if (!::IsWindowEnabled(m_hWnd) || !m_clickable)
        return;
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    int row = LBItemFromPt(m_hWnd, screen, FALSE);
    BCContactEntry* entry = EntryAt(row);
    if (!entry || entry->record->GetKind() == LIST_KIND_SEPARATOR || (entry->flags & ENTRY_LOCKED))
        return;
    SetCurSel(row);
    RECT r;
    GetItemRect(row, &r);
    // With the row's left edge at 0, x from 1 to 16 toggles the mark and 17 only selects the row.
    if (point.x >= r.left + 1 && point.x < r.left + 17) {
        if (entry->flags & ENTRY_NOT_CHOSEN)
            entry->flags = (entry->flags & ~ENTRY_NOT_CHOSEN) | ENTRY_CHOSEN;
        else if (entry->flags & ENTRY_CHOSEN)
            entry->flags = (entry->flags & ~ENTRY_CHOSEN) | ENTRY_NOT_CHOSEN;
        ::InvalidateRect(m_hWnd, &r, FALSE);
    }
}
