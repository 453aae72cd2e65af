// The recipients' list of the multi-recipient send dialogs: a check box on
// every contact row and, while the dialog sends, each recipient's result.
#pragma once
#include "BCContactListBox.h"
#include "BCGrowArray.h"

class BCContactPickerListBox : public BCContactListBox {
public:
    BCContactPickerListBox();

    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    void SetEntryFlags(uint32_t uin, int32_t flags);
    // 1 when one of the collected contacts is not in list or awaits authorization.
    int CollectMarked(BCGrowArray<uint32_t>& uins, int32_t mask) const;
    void RemoveMarked(int32_t mask);
    int FindMarked(int32_t mask) const;
    // The contact's state has already changed from the previous one.
    void OnContactStateChanged(BCContact* contact, int32_t previousState);

    int32_t m_clickable = 1;

protected:
    bool SortsByName() const override;
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnStateChanged(WPARAM previousState, LPARAM contact);
    DECLARE_MESSAGE_MAP()
};
