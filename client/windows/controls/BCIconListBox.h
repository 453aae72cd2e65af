// The list of external applications with their icons; each row's data is a
// BCExternalApp the list does not own.
#pragma once
#include "Framework.h"

class BCIconListBox : public CListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};
