// Shared by the icon list and the send list, which draw their rows alike.
#include "OwnerDrawRows.h"

#include <cstring>

void DrawListRowText(const DRAWITEMSTRUCT* dis, const char* text)
{
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    COLORREF oldText = ::SetTextColor(dis->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    COLORREF oldBack = ::SetBkColor(dis->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (!text)
        text = "";
    const RECT& r = dis->rcItem;
    ::ExtTextOutA(dis->hDC, r.left + 17, r.top, ETO_CLIPPED | ETO_OPAQUE, &r, text, (UINT)strlen(text), nullptr);
    ::SetTextColor(dis->hDC, oldText);
    ::SetBkColor(dis->hDC, oldBack);
}
