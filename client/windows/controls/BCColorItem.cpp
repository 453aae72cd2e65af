// Drawing and measuring of the colour entries.
#include "BCColorItem.h"

#include <cstring>

BCColorItem::BCColorItem(UINT id, const char* name, int32_t paletteIndex)
    : BCMenuItem(id, name), m_paletteIndex(paletteIndex)
{
}

COLORREF GetPaletteColor(int32_t paletteIndex)
{
    PALETTEENTRY entry = {};
    auto palette = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    // The sign test comes before the cast, which would turn -1 into a huge index. An index past
    // the palette's end reads no entry and takes the same fallback.
    if (paletteIndex < 0 || !palette || GetPaletteEntries(palette, (UINT)paletteIndex, 1, &entry) != 1)
        return GetSysColor(COLOR_WINDOWTEXT);
    return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

void BCColorItem::Draw(CDC* dc, LPDRAWITEMSTRUCT draw, int, BOOL)
{
    const RECT& r = draw->rcItem;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    // The whole entry is filled first, so an earlier highlight does not stay behind.
    HBRUSH back = CreateSolidBrush(selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(*dc));
    FillRect(*dc, &r, back);
    DeleteObject(back);
    COLORREF oldColour = SetTextColor(*dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    int oldMode = SetBkMode(*dc, TRANSPARENT);
    if (m_text)
        TextOutA(*dc, r.left + 50, r.top, m_text, (int)strlen(m_text));
    HBRUSH swatch = CreateSolidBrush(GetPaletteColor(m_paletteIndex));
    HGDIOBJ oldBrush = SelectObject(*dc, swatch);
    Rectangle(*dc, r.left + 5, r.top + 2, r.left + 45, r.bottom - 2);
    // The swatch brush must be out of the DC before it is deleted, as GDI does not delete a
    // selected brush.
    SelectObject(*dc, oldBrush);
    DeleteObject(swatch);
    SetBkMode(*dc, oldMode);
    SetTextColor(*dc, oldColour);
}

// The 50 matches the text offset in Draw, so a 40-pixel name gives a width of 90.
int BCColorItem::Width() { return MeasureMenuText((HFONT)GetStockObject(DEFAULT_GUI_FONT), m_text).cx + 50; }

int BCColorItem::Height() { return GetSystemMetrics(SM_CYMENUSIZE); }
