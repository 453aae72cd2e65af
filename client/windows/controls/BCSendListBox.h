// The contacts lists of the send-contacts dialog: names only, and a
// remembered place so the selection stays where a contact left.
#pragma once
#include "Framework.h"

class BCSendListBox : public CListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void* TakeCaretData();
    void SelectNearRemembered();

private:
    int m_remembered = 0;
};
