// The page handling that Kestrim's tab dialogs share: pages placed in the
// tab control's display area, one shown at a time, deleted with the dialog.
#pragma once
#include "BCGrowArray.h"
#include "Framework.h"

// Places every page one pixel right of the display area and shows the first.
template <class Page>
void LayoutTabPages(CWnd& host, CTabCtrl& tabs, BCGrowArray<Page*>& pages, int& current)
{
    CRect area;
    tabs.GetWindowRect(&area);
    tabs.AdjustRect(FALSE, &area);
    host.ScreenToClient(&area);
    for (int i = 0; i < pages.GetCount(); ++i)
        pages[i]->SetWindowPos(&tabs, area.left + 1, area.top, area.right - area.left, area.bottom - area.top,
                               SWP_NOACTIVATE);
    current = 0;
    if (pages.GetCount())
        pages[0]->ShowWindow(SW_SHOW);
}

// Shows page n and hides the current one.
template <class Page>
void ShowTabPage(BCGrowArray<Page*>& pages, int& current, int n)
{
    if (n < 0 || n >= pages.GetCount() || n == current)
        return;
    pages[n]->ShowWindow(SW_SHOW);
    pages[current]->ShowWindow(SW_HIDE);
    current = n;
}

template <class Page>
void DeleteTabPages(BCGrowArray<Page*>& pages)
{
    for (int i = 0; i < pages.GetCount(); ++i) {
        if (pages[i]->IsWindow())
            pages[i]->DestroyWindow();
        delete pages[i];
    }
    pages.Free();
}
