// Rows are held in 128 characters, whether added or moved.
#include "BCTextListBox.h"

#include "ServerList.h"

#include <cstdio>
#include <vector>

namespace {
constexpr int ROW_CHARS = 128;
}

int BCTextListBox::AddServer(BCServerEntry* entry)
{
    char row[ROW_CHARS];
    // A longer row is cut to 127 characters plus the terminator.
    snprintf(row, sizeof row, "%s - %d", entry->m_host ? entry->m_host : "", (int)entry->m_port);
    int index = AddString(row);
    if (index >= 0)
        SetItemDataPtr(index, entry);
    return index;
}

int BCTextListBox::MoveSelected(int step)
{
    int sel = GetCurSel(), count = GetCount();
    int target = sel + step;
    if (sel == LB_ERR || target < 0 || target >= count)
        return 0;
    int len = GetTextLen(sel);
    std::vector<char> text(size_t(len > 0 ? len : 0) + 1, '\0');
    GetText(sel, text.data());
    if (text.size() > ROW_CHARS)
        text[ROW_CHARS - 1] = '\0';
    // Read before the deletion, which drops the row's data with its text.
    DWORD_PTR data = GetItemData(sel);
    DeleteString((UINT)sel);
    // With the row gone, target is already its final index: moving row 1 of 3 down deletes it and
    // inserts at 2, the new end.
    int index = InsertString(target, text.data());
    SetItemData(index, data);
    SetCurSel(index);
    // Tells whether another step the same way is possible.
    return step > 0 ? (index + 1 < count) : (index > 0);
}

int BCTextListBox::MoveSelectedDown() { return MoveSelected(1); }
int BCTextListBox::MoveSelectedUp() { return MoveSelected(-1); }
