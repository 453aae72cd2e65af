// Measuring and drawing of the title and icon entries.
#include "BCMenuItem.h"

#include "SharedGdiResources.h"
#include <cstring>

namespace {
// Measures and paints headings and icon entries with plain GDI calls on the menu's device context.
// Both kinds of Draw first let DrawSideBar paint its column and then fill and draw in what remains
// to the right. The side bar is painted in slices, one per entry, placed by the menu height the
// caller has summed while measuring. Objects selected into a device context are put back before
// the method ends.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = new char[n];
    memcpy(copy, text, n);
    return copy;
}

HFONT MenuFont()
{
    CFont* font = GetBigFont();
    return font ? (HFONT)font->GetSafeHandle() : nullptr;
}

HFONT GuiFont() { return (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

int TextLength(const char* text) { return text ? (int)strlen(text) : 0; }
} // namespace

SIZE MeasureMenuText(HFONT font, const char* text)
{
    SIZE size = {0, 0};
    HDC dc = GetDC(nullptr);
    // With no font the device context keeps its own, and there is nothing to put back.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32A(dc, text ? text : "", TextLength(text), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

void DrawEtchedRule(HDC dc, int left, int right, int y, int textLeft, int textRight, bool hasText)
{
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    // Without text a single line runs through to the right edge. LineTo leaves out its end point.
    int leftEnd = hasText ? textLeft - 2 : right - 1;
    // The first pass draws the shadow line at y, the second the highlight at y + 1.
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(dc, left + 1, y + pass, nullptr);
        LineTo(dc, leftEnd, y + pass);
        if (hasText) {
            MoveToEx(dc, textRight + 2, y + pass, nullptr);
            LineTo(dc, right - 1, y + pass);
        }
        SelectObject(dc, light);
    }
    // The pens must be deselected first, since GDI does not delete a pen that is still selected.
    SelectObject(dc, oldPen);
    DeleteObject(shadow);
    DeleteObject(light);
}

BCMenuItem::BCMenuItem(UINT id, const char* text, CBitmap* sideBar)
    : m_id(id), m_text(CopyText(text)), m_sideBar(sideBar)
{
    BITMAP info;
    // A bitmap that is missing or cannot be read clears m_sideBar, so later code need test only
    // the pointer.
    if (m_sideBar && m_sideBar->GetSafeHandle() && m_sideBar->GetBitmap(&info)) {
        m_sideBarWidth = info.bmWidth;
        m_sideBarHeight = info.bmHeight;
    } else {
        m_sideBar = nullptr;
    }
}

BCMenuItem::~BCMenuItem() { delete[] m_text; }

int BCMenuItem::DrawSideBar(CDC* dc, const RECT& item, int menuHeight)
{
    if (!m_sideBar)
        return item.left;
    RECT column = {item.left, item.top, item.left + m_sideBarWidth, item.bottom};
    FillRect(*dc, &column, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // The picture is anchored to the menu's bottom edge.
    int pictureTop = menuHeight - m_sideBarHeight;
    // Each entry copies its own slice. With a menu height of 200 and a picture of 150, the picture
    // starts at 50: an entry from 40 to 60 copies 10 rows from picture row 0, the next, to 80,
    // copies 20 rows from row 10. A picture taller than the menu loses its top rows.
    int top = item.top > pictureTop ? item.top : pictureTop;
    if (top < item.bottom) {
        HDC source = CreateCompatibleDC(*dc);
        HGDIOBJ old = SelectObject(source, m_sideBar->GetSafeHandle());
        BitBlt(*dc, item.left, top, m_sideBarWidth, item.bottom - top, source, 0, top - pictureTop, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    return item.left + m_sideBarWidth;
}

void BCMenuItem::Draw(CDC* dc, LPDRAWITEMSTRUCT draw, int menuHeight, BOOL)
{
    RECT rest = draw->rcItem;
    rest.left = DrawSideBar(dc, draw->rcItem, menuHeight);
    FillRect(*dc, &rest, GetSysColorBrush(COLOR_MENU));
    HFONT font = MenuFont();
    HGDIOBJ oldFont = font ? SelectObject(*dc, font) : nullptr;
    SIZE text = {0, 0};
    int length = TextLength(m_text);
    if (length)
        GetTextExtentPoint32A(*dc, m_text, length, &text);
    int width = rest.right - rest.left;
    int textLeft = rest.left + (width - text.cx) / 2;
    int textRight = textLeft + text.cx;
    int middle = (rest.top + rest.bottom) / 2;
    // The rule needs room beside the text. In a width of 100 with text 40 wide, the text starts at
    // 30, and the lines run from 1 to 28 and from 72 to 99. A text filling the entry gets none.
    if (textLeft - rest.left > 1)
        DrawEtchedRule(*dc, rest.left, rest.right, middle, textLeft, textRight, length > 0);
    if (length) {
        int oldMode = SetBkMode(*dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(*dc, GetSysColor(COLOR_BTNTEXT));
        TextOutA(*dc, textLeft, rest.top + (rest.bottom - rest.top - text.cy) / 2, m_text, length);
        SetTextColor(*dc, oldColour);
        SetBkMode(*dc, oldMode);
    }
    if (oldFont)
        SelectObject(*dc, oldFont);
}

int BCMenuItem::Width() { return m_text ? MeasureMenuText(MenuFont(), m_text).cx + 2 : 2; }

// Measured on a fixed letter, so a heading without text gets the same height.
int BCMenuItem::Height() { return MeasureMenuText(MenuFont(), "a").cy + 2; }

BCIconMenuItem::BCIconMenuItem(UINT id, const char* text, HIMAGELIST images, int index, CBitmap* sideBar)
    : BCMenuItem(id, text, sideBar), m_images(images), m_index(index)
{
}

BCIconMenuItem::BCIconMenuItem(UINT id, const char* text, HICON icon) : BCMenuItem(id, text), m_icon(icon) {}

void BCIconMenuItem::Draw(CDC* dc, LPDRAWITEMSTRUCT draw, int menuHeight, BOOL bold)
{
    RECT rest = draw->rcItem;
    int x = DrawSideBar(dc, draw->rcItem, menuHeight);
    rest.left = x;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    bool grey = (draw->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    FillRect(*dc, &rest, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    // Grey wins over selected for the text, while the background still shows the selection.
    COLORREF textColour =
        grey ? GetSysColor(COLOR_GRAYTEXT) : (selected ? RGB(255, 255, 255) : GetSysColor(COLOR_MENUTEXT));
    int height = rest.bottom - rest.top;
    HIMAGELIST images = m_images;
    // An entry made from an icon handle keeps index -1 and so never takes an image from the shared
    // list.
    if (!images && m_index >= 0 && GetSharedImageList())
        images = *GetSharedImageList();
    // The 16-pixel picture is centred vertically: in a height of 20 it starts 2 pixels down. An
    // icon handle takes precedence over a list image.
    if (m_icon)
        DrawIconEx(*dc, x + 5, rest.top + (height - 16) / 2, m_icon, 16, 16, 0, nullptr, DI_NORMAL);
    else if (images && m_index >= 0)
        ImageList_Draw(images, m_index, *dc, x + 5, rest.top + (height - 16) / 2, ILD_TRANSPARENT);
    int length = TextLength(m_text);
    if (!length)
        return;
    HGDIOBJ oldFont = SelectObject(*dc, GuiFont());
    TEXTMETRICA metrics;
    GetTextMetricsA(*dc, &metrics);
    int oldMode = SetBkMode(*dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(*dc, textColour);
    int y = rest.top + (height - metrics.tmHeight) / 2;
    TextOutA(*dc, x + 26, y, m_text, length);
    // Bold is made by drawing the text again one pixel to the right, so no second font is needed.
    if (bold)
        TextOutA(*dc, x + 27, y, m_text, length);
    SetTextColor(*dc, oldColour);
    SetBkMode(*dc, oldMode);
    SelectObject(*dc, oldFont);
}

int BCIconMenuItem::Width()
{
    int text = MeasureMenuText(GuiFont(), m_text).cx;
    // Text starts 26 pixels in and bold adds one, which the 28 covers; a side bar adds its own
    // width and 9 pixels more.
    return m_sideBar ? text + 37 + m_sideBarWidth : text + 28;
}

int BCIconMenuItem::Height()
{
    int height = GetSystemMetrics(SM_CYMENUSIZE);
    // Never lower than the 16-pixel icon.
    return height < 16 ? 16 : height;
}
