// The user list's columns, cell texts, sorting and ownership of its records.
#include "BCUserListCtrl.h"

#include "BCContact.h"
#include "StringUtil.h"

#include <cstdio>

namespace {
const char MISSING_TEXT[] = "N\\A";

// An empty text counts as missing, so a cell is not left blank.
const char* OrMissing(const char* text) { return text && text[0] ? text : MISSING_TEXT; }

// A missing text orders first; equal unsigned values give 1, as the list
// has always sorted them.
int CompareTexts(const char* a, const char* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return CompareStrings(a, b);
}

int CALLBACK CompareUsers(LPARAM first, LPARAM second, LPARAM column)
{
    auto* a = reinterpret_cast<BCContact*>(first);
    auto* b = reinterpret_cast<BCContact*>(second);
    switch (column) {
    case 0:
        return a->GetUin() < b->GetUin() ? -1 : 1;
    case 1:
        return CompareTexts(a->m_nick, b->m_nick);
    case 2:
        return CompareTexts(a->m_firstName, b->m_firstName);
    case 3:
        return CompareTexts(a->m_lastName, b->m_lastName);
    case 4:
        return CompareTexts(a->m_email, b->m_email);
    default:
        return a->m_authorization < b->m_authorization ? -1 : 1;
    }
}
} // namespace

BEGIN_MESSAGE_MAP(BCUserListCtrl, BCReportListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, OnDeleteAllItems)
END_MESSAGE_MAP()

void BCUserListCtrl::SetupColumns()
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    int w = r.right - r.left;
    static const char* const headings[] = {"UIN", "Nick Name", "First", "Last", "Email", "Authorize"};
    static const double shares[] = {0.16, 0.18, 0.16, 0.16, 0.18};
    int used = 0;
    for (int i = 0; i < 6; ++i) {
        // Shares are cut to whole pixels and the last column takes the rest. At 310 the first five
        // are 49, 55, 49, 49 and 55, together 257, which leaves 53.
        int width = i < 5 ? int(w * shares[i]) : w - used;
        used += width;
        InsertColumnTracked(headings[i], LVCFMT_LEFT, width, i == 0 ? -1 : i);
    }
}

void BCUserListCtrl::AddUser(BCContact* user)
{
    // Column 0 creates the row and stores the record pointer, through which OnDeleteAllItems later
    // frees the record.
    int row = SetRowItem(GetItemCount(), 0, user, 0);
    for (int column = 1; column < 6; ++column)
        SetRowItem(row, column, user, 0);
}

BCContact* BCUserListCtrl::FindByUin(uint32_t uin) const
{
    // Searches from the bottom, so of several records with one number the lowest row is returned.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        auto* user = reinterpret_cast<BCContact*>(GetItemData(i));
        if (user && user->GetUin() == uin)
            return user;
    }
    return nullptr;
}

const char* BCUserListCtrl::GetCellText(void* itemData, int column)
{
    auto* user = static_cast<BCContact*>(itemData);
    if (!user)
        return nullptr;
    switch (column) {
    case 0:
        // The text lives in a member that the next call for this column overwrites, so use it at
        // once. Ten digits and the terminator fit in its 16 bytes.
        snprintf(m_uinText, sizeof m_uinText, "%u", user->GetUin());
        return m_uinText;
    case 1:
        return OrMissing(user->m_nick);
    case 2:
        return OrMissing(user->m_firstName);
    case 3:
        return OrMissing(user->m_lastName);
    case 4:
        return OrMissing(user->m_email);
    case 5:
        return user->GetAuthorizationText();
    }
    return nullptr;
}

void BCUserListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    // The list view hands CompareUsers the rows' record pointers and the clicked column.
    SortItems(CompareUsers, (DWORD_PTR) reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

void BCUserListCtrl::OnDeleteAllItems(NMHDR*, LRESULT* result)
{
    // The notice comes before the rows are removed, so their data can still be read. A row taken
    // out alone, as by ListCtrlDeleteByData, does not pass here and its record stays with the
    // caller.
    for (int i = GetItemCount() - 1; i >= 0; --i)
        delete reinterpret_cast<BCContact*>(GetItemData(i));
    *result = 1; // no per-row notices: the records are gone
}
