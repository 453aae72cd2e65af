// Rows of the external applications list: the name after a 17-pixel icon
// column, the icon only for an application that is available.
#include "BCIconListBox.h"

#include "BCExternalApp.h"
#include "OwnerDrawRows.h"

void BCIconListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (dis->itemID == (UINT)-1)
        return;
    auto* app = reinterpret_cast<BCExternalApp*>(dis->itemData);
    DrawListRowText(dis, app ? app->m_name : nullptr);
    if (app && app->IsAvailable() && app->m_clientIcon) {
        const RECT& r = dis->rcItem;
        ::DrawIconEx(dis->hDC, r.left, r.top + (r.bottom - r.top - 16) / 2, app->m_clientIcon, 16, 16, 0, nullptr,
                     DI_NORMAL);
    }
}
