// The contact lists' rows, headings, order, keys and renaming.
#include "BCContactListBox.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "ListFacts.h"
#include "MenuFacts.h"
#include "SharedGdiResources.h"
#include "Validation.h"

#include <cctype>
#include <cstring>

// Keeps a sorted list box in step with arrays of BCContactEntry pointers, where each row's item
// data is the entry itself. A contact enters through InsertEntry, which first brings back the
// heading of its state and then lets CompareItem choose the row. It leaves through DetachEntry,
// which hides the heading again once no user of that state remains. Rows are views only: entries
// belong to m_userEntries, m_separators and m_extras, while m_hiddenSeparators borrows from
// m_separators. Renaming remembers a row index, so operations that add, remove or reorder contacts
// call CancelRename before they touch the rows.
BEGIN_MESSAGE_MAP(BCContactListBox, CListBox)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_EN_KILLFOCUS(RENAME_EDIT_ID, OnRenameKillFocus)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR BLINK_TICK = 12345;

BCContactEntry* At(const BCPtrArray& list, int i) { return static_cast<BCContactEntry*>(list.GetAt(i)); }

// Compares addresses, not contents, so two entries for the same record stay distinct. Returns -1
// when the pointer is absent.
int IndexOf(const BCPtrArray& list, const void* entry)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i) == entry)
            return i;
    return -1;
}

bool HasNew(BCContact* user, UINT) { return user->HasNewEvents(); }

bool StartsWith(BCContact* user, UINT key)
{
    const char* name = user->GetName();
    // The casts keep toupper within its valid range, since a plain char above 127 may be negative.
    // Only the first byte of the name is compared.
    return name && *name && toupper((unsigned char)*name) == toupper((unsigned char)key);
}
} // namespace

BCContactListBox::BCContactListBox(int32_t initialFlags) : m_initialFlags(initialFlags) {}

// User records are left alone because they belong to others, but the records of headings and extra
// rows are deleted with their entries. m_hiddenSeparators is not walked: its entries are also in
// m_separators and would be deleted twice.
BCContactListBox::~BCContactListBox()
{
    for (BCPtrArray* list : {&m_userEntries, &m_separators, &m_extras})
        for (int i = 0; i < list->GetCount(); ++i) {
            BCContactEntry* entry = At(*list, i);
            if (list != &m_userEntries)
                delete entry->record;
            delete entry;
        }
}

BCContactEntry* BCContactListBox::NewEntry(BCListItem* record, int32_t flags)
{
    return new BCContactEntry{record, flags, 0};
}

BCContactEntry* BCContactListBox::EntryAt(int row) const
{
    // Callers pass GetCurSel and hit-test results straight in, so -1 has to come back as null.
    if (!m_hWnd || row < 0 || row >= GetCount())
        return nullptr;
    LRESULT data = SendMessage(LB_GETITEMDATA, (WPARAM)row);
    return data == LB_ERR ? nullptr : reinterpret_cast<BCContactEntry*>(data);
}

bool BCContactListBox::IsUserRow(int row) const
{
    BCContactEntry* entry = EntryAt(row);
    return entry && entry->record && entry->record->GetKind() == LIST_KIND_USER;
}

int BCContactListBox::OnCreate(LPCREATESTRUCT)
{
    // The list box must be set up by its own handling first, because the edit is created as its
    // child. Returning -1 aborts creation of the window.
    if (Default() == -1)
        return -1;
    // The edit starts without WS_VISIBLE and with a dummy 10 by 10 size; PlaceRenameEdit gives it
    // the real position.
    if (!m_renameEdit.CreateEx(0, "EDIT", nullptr, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, RECT{0, 0, 10, 10}, this,
                               RENAME_EDIT_ID))
        return -1;
    return 0;
}

int BCContactListBox::AddItem(BCListItem* record) { return InsertEntry(NewEntry(record, m_initialFlags)); }

// Turns a hidden heading back into a row. It does nothing when the heading is already shown, since
// only m_hiddenSeparators is searched.
void BCContactListBox::ShowSeparatorOf(int32_t state)
{
    for (int i = m_hiddenSeparators.GetCount() - 1; i >= 0; --i) {
        BCContactEntry* separator = At(m_hiddenSeparators, i);
        if (separator->record->GetState() == state) {
            m_hiddenSeparators.RemoveAt(i);
            // The sequence must be set before LB_ADDSTRING, which calls CompareItem while it is
            // still running.
            separator->sequence = m_nextSequence++;
            SendMessage(LB_ADDSTRING, 0, (LPARAM)separator);
            return;
        }
    }
}

// Takes ownership of the entry and returns its row. The heading goes in first, so the returned row
// already counts it.
int BCContactListBox::InsertEntry(BCContactEntry* entry)
{
    CancelRename();
    ShowSeparatorOf(entry->record->GetState());
    entry->sequence = m_nextSequence++;
    int row = (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)entry);
    m_userEntries.Add(entry);
    return row;
}

// A new heading waits in the hidden list until InsertEntry adds a contact of its state. The list
// takes ownership of the record.
void BCContactListBox::AddSeparator(BCListItem* separator)
{
    BCContactEntry* entry = NewEntry(separator, 0);
    m_separators.Add(entry);
    m_hiddenSeparators.Add(entry);
}

void BCContactListBox::AddExtraItem(BCListItem* item)
{
    BCContactEntry* entry = NewEntry(item, 0);
    m_extras.Add(entry);
    // While extras are hidden the entry is only stored; AddExtrasToList makes its row later.
    if (m_extrasShown) {
        entry->sequence = m_nextSequence++;
        SendMessage(LB_ADDSTRING, 0, (LPARAM)entry);
    }
}

// Emptiness is judged from m_userEntries, not from the rows, so the caller must take the departing
// entry out of that array first.
void BCContactListBox::HideSeparatorIfEmpty(int32_t state)
{
    for (int i = 0; i < m_userEntries.GetCount(); ++i)
        if (At(m_userEntries, i)->record->GetState() == state)
            return;
    for (int i = 0; i < m_separators.GetCount(); ++i) {
        BCContactEntry* separator = At(m_separators, i);
        if (separator->record->GetState() != state || IndexOf(m_hiddenSeparators, separator) >= 0)
            continue;
        // Going from the bottom up keeps the row numbers still to be visited valid after a
        // deletion.
        for (int row = GetCount() - 1; row >= 0; --row)
            if (EntryAt(row) == separator)
                DeleteString((UINT)row);
        m_hiddenSeparators.Add(separator);
    }
}

// Hands the entry to the caller, who must delete it or insert it again. Returns null when the
// record has no row or is not among the user entries. The record must still carry its old state,
// because that state decides which heading may be hidden.
BCContactEntry* BCContactListBox::DetachEntry(BCListItem* record)
{
    CancelRename();
    int row = FindItem(record);
    if (row < 0)
        return nullptr;
    BCContactEntry* entry = EntryAt(row);
    int index = IndexOf(m_userEntries, entry);
    if (index < 0)
        return nullptr;
    m_userEntries.RemoveAt(index);
    DeleteString((UINT)row);
    HideSeparatorIfEmpty(record->GetState());
    return entry;
}

// Frees the entry but not the record. A null result is harmless to delete.
void BCContactListBox::RemoveItem(BCListItem* record) { delete DetachEntry(record); }

void BCContactListBox::MoveItem(BCListItem* record, int32_t state)
{
    ::LockWindowUpdate(m_hWnd);
    // Read before detaching, since deleting the row also loses the selection.
    BCContact* selected = GetSelectedContact();
    BCContactEntry* entry = DetachEntry(record);
    // The state changes between detaching and inserting: the old value finds the heading to hide,
    // the new one the heading to show. It is set even if the record has no row here.
    record->SetState(state);
    if (entry) {
        InsertEntry(entry);
        if (selected == record)
            SelectItem(record);
    }
    ::LockWindowUpdate(nullptr);
}

// Puts the contact directly below its heading whatever the sort order says, because
// LB_INSERTSTRING does not call CompareItem.
void BCContactListBox::InsertUnderSeparator(BCListItem* contact)
{
    int row = FindItem(contact);
    if (row < 0)
        return;
    BCContactEntry* entry = EntryAt(row);
    DeleteString((UINT)row);
    // The search runs after the deletion, so the target is already right for the shortened list. A
    // heading at row 3 gives target 4; with no matching heading the contact goes to row 0.
    int target = 0;
    for (int i = 0; i < GetCount(); ++i) {
        BCContactEntry* other = EntryAt(i);
        if (other->record->GetKind() == LIST_KIND_SEPARATOR && other->record->GetState() == contact->GetState()) {
            target = i + 1;
            break;
        }
    }
    SendMessage(LB_INSERTSTRING, (WPARAM)target, (LPARAM)entry);
}

int BCContactListBox::FindItem(const BCListItem* record) const
{
    if (!record)
        return -1;
    for (int row = 0; row < GetCount(); ++row) {
        BCContactEntry* entry = EntryAt(row);
        if (entry && entry->record == record)
            return row;
    }
    return -1;
}

int BCContactListBox::RedrawItem(const BCListItem* record)
{
    int row = FindItem(record);
    if (row < 0)
        return -1;
    RECT r;
    GetItemRect(row, &r);
    ::InvalidateRect(m_hWnd, &r, FALSE);
    return row;
}

int BCContactListBox::SelectItem(BCListItem* record)
{
    CancelRename();
    int row = FindItem(record);
    if (row < 0)
        return 0;
    SetCurSel(row);
    return 1;
}

BCContact* BCContactListBox::GetSelectedContact() const
{
    int row = GetCurSel();
    return IsUserRow(row) ? static_cast<BCContact*>(EntryAt(row)->record) : nullptr;
}

// Returns 0 without a selection or a rectangle to fill. Mapping two points converts both corners
// of the rectangle to screen coordinates.
int BCContactListBox::GetSelectionScreenRect(RECT* rect) const
{
    int row = GetCurSel();
    if (row < 0 || !rect || GetItemRect(row, rect) == LB_ERR)
        return 0;
    ::MapWindowPoints(m_hWnd, nullptr, (POINT*)rect, 2);
    return 1;
}

void BCContactListBox::PlaceRenameEdit()
{
    RECT r;
    // A negative row means that no rename is in progress, so OnSize can call this at any time. The
    // edit leaves the row's first 18 pixels uncovered: a row from 0 to 200 gives an edit at 18,
    // 182 wide.
    if (m_renameRow < 0 || GetItemRect(m_renameRow, &r) == LB_ERR)
        return;
    ::MoveWindow(m_renameEdit.m_hWnd, r.left + 18, r.top, r.right - r.left - 18, r.bottom - r.top, TRUE);
}

int BCContactListBox::BeginRename()
{
    int row = GetCurSel();
    BCContactEntry* entry = EntryAt(row);
    if (!entry || !m_renameEdit.m_hWnd)
        return -1;
    // Must be set before PlaceRenameEdit, which reads it to find the row.
    m_renameRow = row;
    PlaceRenameEdit();
    ::SetWindowTextA(m_renameEdit.m_hWnd, entry->record->GetName() ? entry->record->GetName() : "");
    ::EnableWindow(m_renameEdit.m_hWnd, TRUE);
    ::ShowWindow(m_renameEdit.m_hWnd, SW_SHOW);
    ::SetFocus(m_renameEdit.m_hWnd);
    return row;
}

// Losing the focus is what commits a rename. The text is validated, stored in the record and, for
// a user, saved through ListFacts.
void BCContactListBox::OnRenameKillFocus()
{
    if (m_renameRow < 0)
        return;
    int row = m_renameRow;
    // Cleared before the edit is hidden, so that a further focus notification returns at the check
    // above instead of committing twice.
    m_renameRow = -1;
    char text[RENAME_TEXT_LIMIT + 1] = "";
    ::GetWindowTextA(m_renameEdit.m_hWnd, text, sizeof text);
    ::ShowWindow(m_renameEdit.m_hWnd, SW_HIDE);
    ::EnableWindow(m_renameEdit.m_hWnd, FALSE);
    BCContactEntry* entry = EntryAt(row);
    // A name with the field separator would break the user's stored fields.
    if (!entry || !ValidateTextBuffer(text, "Name", RENAME_TEXT_LIMIT, 0, this))
        return;
    entry->record->SetName(text);
    if (entry->record->GetKind() == LIST_KIND_USER)
        ListFacts().SaveUserRecord(static_cast<BCContact*>(entry->record));
    RedrawItem(entry->record);
}

// Ends a rename without storing the text. Hiding a focused edit can raise the focus notification,
// so the row is cleared first and OnRenameKillFocus then finds nothing to commit.
void BCContactListBox::CancelRename()
{
    if (m_renameRow < 0)
        return;
    m_renameRow = -1;
    ::ShowWindow(m_renameEdit.m_hWnd, SW_HIDE);
    ::EnableWindow(m_renameEdit.m_hWnd, FALSE);
}

void BCContactListBox::OnSize(UINT, int, int)
{
    // The list box must take its new size first, because PlaceRenameEdit uses the resulting item
    // rectangles.
    Default();
    PlaceRenameEdit();
}

void BCContactListBox::AddExtrasToList()
{
    for (int i = 0; i < m_extras.GetCount(); ++i) {
        // Fresh ascending numbers keep extras of equal state in the order of m_extras.
        At(m_extras, i)->sequence = m_nextSequence++;
        SendMessage(LB_ADDSTRING, 0, (LPARAM)m_extras.GetAt(i));
    }
}

// Empties the list of contacts while keeping headings and extras for reuse. Rows go before the
// entries are deleted, so none is left pointing at freed memory.
void BCContactListBox::Rebuild()
{
    CancelRename();
    ResetContent();
    m_userEntries.DeleteAllObjects<BCContactEntry>();
    // Cleared before refilling, so that a heading which was already hidden is not listed twice.
    m_hiddenSeparators.RemoveAll();
    for (int i = 0; i < m_separators.GetCount(); ++i)
        m_hiddenSeparators.Add(m_separators.GetAt(i));
    m_sortByName = 0;
    m_extrasShown = 1;
    AddExtrasToList();
}

// Removes every row and inserts the same entries again, as the list box places a row only when it
// is added.
void BCContactListBox::Resort()
{
    if (m_userEntries.GetCount() <= 1)
        return;
    CancelRename();
    ::LockWindowUpdate(m_hWnd);
    ResetContent();
    m_hiddenSeparators.RemoveAll();
    for (int i = 0; i < m_separators.GetCount(); ++i)
        m_hiddenSeparators.Add(m_separators.GetAt(i));
    // InsertEntry appends to the array being emptied from the front, so the count is fixed
    // beforehand. With A, B, C, three passes rotate the array once and end at A, B, C again, which
    // also keeps the order of ties.
    int count = m_userEntries.GetCount();
    for (int i = 0; i < count; ++i)
        InsertEntry(static_cast<BCContactEntry*>(m_userEntries.RemoveAt(0)));
    if (m_extrasShown)
        AddExtrasToList();
    ::LockWindowUpdate(nullptr);
}

void BCContactListBox::SetDisplayFlag(int32_t flag)
{
    int32_t old = m_sortByName;
    m_sortByName = flag;
    // Only a change from zero to non-zero reorders the rows; switching the flag off leaves them
    // where they are.
    if (!old && flag)
        Resort();
}

// Zero shows the extra rows and any other value hides them. Hidden extras keep their entries in
// m_extras, and repeating a call changes nothing.
void BCContactListBox::ShowExtras(int hide)
{
    if (!hide) {
        if (!m_extrasShown) {
            AddExtrasToList();
            m_extrasShown = 1;
        }
        return;
    }
    if (!m_extrasShown)
        return;
    for (int row = GetCount() - 1; row >= 0; --row)
        if (IndexOf(m_extras, EntryAt(row)) >= 0)
            DeleteString((UINT)row);
    m_extrasShown = 0;
}

void BCContactListBox::OnTimer(UINT_PTR id)
{
    if (id != BLINK_TICK) {
        Default();
        return;
    }
    if (m_userEntries.GetCount() == 0)
        return;
    RECT strip;
    ::GetClientRect(m_hWnd, &strip);
    // Only the leftmost 17 pixels are repainted on a blink tick, so the rest of each row is not
    // redrawn.
    strip.left = 0;
    strip.right = 17;
    ::InvalidateRect(m_hWnd, &strip, FALSE);
}

HBRUSH BCContactListBox::CtlColor(CDC* dc, UINT)
{
    dc->SetBkColor(GetListBackColor());
    CBrush* brush = GetBackgroundBrush();
    return brush ? (HBRUSH)brush->GetSafeHandle() : GetSysColorBrush(COLOR_BTNFACE);
}

void BCContactListBox::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    auto* entry = reinterpret_cast<BCContactEntry*>(measure->itemData);
    bool separator = entry && entry->record && entry->record->GetKind() == LIST_KIND_SEPARATOR;
    measure->itemHeight = (UINT)(separator ? GetSeparatorHeight() : GetSharedRowHeight());
}

// Orders by state, then heading before the rest, then new events, then name, and last by insertion
// sequence. State outranks kind, so a user of state 1 stands above the heading of state 2. The
// order is applied when a row is added; a later change to a record does not move its row by
// itself.
int BCContactListBox::CompareItem(LPCOMPAREITEMSTRUCT compare)
{
    auto* a = reinterpret_cast<BCContactEntry*>(compare->itemData1);
    auto* b = reinterpret_cast<BCContactEntry*>(compare->itemData2);
    if (!a || !b || !a->record || !b->record)
        return 0;
    BCListItem* x = a->record;
    BCListItem* y = b->record;
    if (x->GetState() != y->GetState())
        return x->GetState() < y->GetState() ? -1 : 1;
    bool xs = x->GetKind() == LIST_KIND_SEPARATOR, ys = y->GetKind() == LIST_KIND_SEPARATOR;
    if (xs != ys)
        return xs ? -1 : 1;
    auto bySequence = [&](bool newestFirst) {
        // Every insertion takes a new number, so this settles ties without ever returning 0.
        bool aFirst = newestFirst ? a->sequence > b->sequence : a->sequence < b->sequence;
        return aFirst ? -1 : 1;
    };
    if (SortsByNewEvents() && x->GetKind() == LIST_KIND_USER && y->GetKind() == LIST_KIND_USER) {
        bool xn = static_cast<BCContact*>(x)->HasNewEvents(), yn = static_cast<BCContact*>(y)->HasNewEvents();
        if (xn != yn)
            return xn ? -1 : 1;
        // Between two users with new events the later insertion wins and names are ignored:
        // sequence 9 stands above sequence 5.
        if (xn)
            return bySequence(true);
    }
    if (SortsByName()) {
        // A missing name sorts as an empty one. Names differing only in case count as equal and
        // fall through to the sequence.
        int order = _stricmp(x->GetName() ? x->GetName() : "", y->GetName() ? y->GetName() : "");
        if (order)
            return order < 0 ? -1 : 1;
    }
    return bySequence(false);
}

int BCContactListBox::FindUserRow(int caret, int step) const
{
    // Headings and buttons are stepped over. With a heading at row 0 and the caret at row 1, a
    // step of -1 runs off the top and gives -1.
    for (int row = caret + step; row >= 0 && row < GetCount(); row += step)
        if (IsUserRow(row))
            return row;
    return -1;
}

// For the list box, -1 asks for its default key handling and -2 means the key is dealt with.
// Arrows return -2 even when no user row is found, so the selection cannot move onto a heading.
int BCContactListBox::VKeyToItem(UINT key, UINT caret)
{
    if (key != VK_UP && key != VK_DOWN)
        return -1;
    int row = FindUserRow((int)caret, key == VK_UP ? -1 : 1);
    if (row >= 0)
        SetCurSel(row);
    return -2;
}

int BCContactListBox::SearchFrom(int caret, bool (*test)(BCContact*, UINT), UINT key) const
{
    int count = GetCount();
    // With five rows, a selection and the caret at 3, the rows tried are 4, 0, 1 and 2. Without a
    // selection the search starts at row 0 and covers them all. An empty list skips the loop, so
    // the modulo never divides by zero.
    int start = GetCurSel() < 0 ? 0 : caret + 1;
    for (int n = 0; n < count; ++n) {
        int row = (start + n) % count;
        if (GetCurSel() >= 0 && row == caret)
            continue;
        if (IsUserRow(row) && test(static_cast<BCContact*>(EntryAt(row)->record), key))
            return row;
    }
    return -1;
}

int BCContactListBox::CharToItem(UINT key, UINT caret)
{
    // Space looks for the next contact with new events; other characters look for a name beginning
    // with them.
    int row = SearchFrom((int)caret, key == ' ' ? HasNew : StartsWith, key);
    if (row < 0)
        return -1;
    // SelectItem is virtual, so a derived list can react to a selection made by typing.
    SelectItem(EntryAt(row)->record);
    return -2;
}
