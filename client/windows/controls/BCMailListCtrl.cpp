// The mail header list's columns, cells and sorting.
#include "BCMailListCtrl.h"

#include "BCMailHeader.h"
#include "StringUtil.h"

namespace {
const std::string& HeaderText(const BCMailHeader* header, LPARAM column)
{
    return column == 0 ? header->m_from : column == 1 ? header->m_subject : header->m_date;
}

// A missing text orders before any text.
int CALLBACK CompareHeaders(LPARAM first, LPARAM second, LPARAM column)
{
    const std::string& a = HeaderText(reinterpret_cast<BCMailHeader*>(first), column);
    const std::string& b = HeaderText(reinterpret_cast<BCMailHeader*>(second), column);
    // Two missing texts give 0, a missing first one 0 - 1 = -1, a missing second one 1 - 0 = 1, so
    // CompareStrings only sees texts with content.
    if (a.empty() || b.empty())
        return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
    return CompareStrings(a.c_str(), b.c_str());
}
} // namespace

BEGIN_MESSAGE_MAP(BCMailListCtrl, BCReportListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

void BCMailListCtrl::SetupColumns()
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    // Fractions are cut off and the date column takes what is left, so the three add up to the
    // client width: 385 gives 92, 115 and 178.
    int w = r.right - r.left;
    int from = int(w * 0.24);
    int subject = int(w * 0.3);
    InsertColumnTracked("From", LVCFMT_LEFT, from, -1);
    InsertColumnTracked("Subject", LVCFMT_LEFT, subject, 1);
    InsertColumnTracked("Date", LVCFMT_LEFT, w - from - subject, 2);
}

void BCMailListCtrl::AddHeader(BCMailHeader* header)
{
    // Column 0 inserts the row and carries the header pointer; the other cells can only be set
    // once that row exists.
    int row = SetRowItem(GetItemCount(), 0, header, 0);
    for (int column = 1; column < 3; ++column)
        SetRowItem(row, column, header, 0);
}

const char* BCMailListCtrl::GetCellText(void* itemData, int column)
{
    auto* header = static_cast<BCMailHeader*>(itemData);
    if (!header || column < 0 || column > 2)
        return nullptr;
    // The pointer goes into the header's own string, so it holds only while the header lives and
    // that text is unchanged.
    return HeaderText(header, column).c_str();
}

void BCMailListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    auto* view = reinterpret_cast<NMLISTVIEW*>(header);
    // The list view passes the rows' item data, here header pointers, to the comparison, with the
    // clicked column as its third argument.
    SendMessage(LVM_SORTITEMS, (WPARAM)view->iSubItem, (LPARAM)&CompareHeaders);
    *result = 0;
}

DWORD_PTR GetSelectedItemData(CListCtrl* list)
{
    if (!list || !list->GetSafeHwnd())
        return 0;
    int row = (int)::SendMessage(list->GetSafeHwnd(), LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    return row < 0 ? 0 : list->GetItemData(row);
}
