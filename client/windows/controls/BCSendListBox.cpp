// Send list rows and the remembered place across taking a contact away.
#include "BCSendListBox.h"

#include "ListItems.h"
#include "OwnerDrawRows.h"

void BCSendListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (dis->itemID == (UINT)-1)
        return;
    auto* item = reinterpret_cast<BCListItem*>(dis->itemData);
    DrawListRowText(dis, item ? item->GetName() : nullptr);
}

void* BCSendListBox::TakeCaretData()
{
    // In a multiple-selection list this is the row with the caret, selected or not.
    m_remembered = GetCurSel();
    if (m_remembered == LB_ERR)
        return nullptr;
    LRESULT data = (LRESULT)GetItemData(m_remembered);
    return data == LB_ERR ? nullptr : (void*)data;
}

void BCSendListBox::SelectNearRemembered()
{
    int index = m_remembered;
    // After the last of 3 rows went, 2 equals the count and becomes 1; an emptied list ends at -1
    // and selects nothing.
    if (index == GetCount())
        --index;
    if (index >= 0)
        SetSel(index, TRUE);
}
