// The colour button's drawing: frame first, then the swatch inside it.
#include "BCColorButton.h"

void BCColorButton::SetColor(COLORREF color)
{
    m_color = color;
    // Before the window exists only the colour is kept, and the first DrawItem uses it.
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void BCColorButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    RECT frame = dis->rcItem;
    UINT state = DFCS_BUTTONPUSH | ((dis->itemState & ODS_SELECTED) ? DFCS_CHECKED : 0);
    ::DrawFrameControl(dis->hDC, &frame, DFC_BUTTON, state);
    const RECT& r = dis->rcItem;
    // FillRect leaves out the right and bottom edges, so a 20 by 20 item is filled on pixels 1 to
    // 17.
    RECT swatch{r.left + 1, r.top + 1, r.right - 2, r.bottom - 2};
    HBRUSH brush = ::CreateSolidBrush(m_color);
    ::FillRect(dis->hDC, &swatch, brush);
    ::DeleteObject(brush);
}
