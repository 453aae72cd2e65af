// A button that shows one colour inside a push-button frame.
#pragma once
#include "Framework.h"

class BCColorButton : public CButton {
public:
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    COLORREF m_color = 0xFFFFFF;
};
