// A colour entry of the chat toolbar's colour menus: a swatch of an entry of
// the system's default palette, then the colour's name.
#pragma once
#include "BCMenuItem.h"

class BCColorItem : public BCMenuItem {
public:
    BCColorItem(UINT id, const char* name, int32_t paletteIndex);

    void Draw(CDC* dc, LPDRAWITEMSTRUCT draw, int menuHeight, BOOL bold) override;
    int Width() override;
    int Height() override;

    int32_t GetPaletteIndex() const { return m_paletteIndex; }

private:
    int32_t m_paletteIndex;
};

// The RGB value of that entry of the default palette; the window-text
// colour when the entry cannot be read.
COLORREF GetPaletteColor(int32_t paletteIndex);
