// The user lists' row height and header drags.
#include "UserListRows.h"

#include <commctrl.h>

// Answers row height requests for a dialog's list view and passes header drags on to the list.
bool MeasureListViewRow(CWnd* dialog, int id, LPMEASUREITEMSTRUCT measure)
{
    if (measure->CtlType != ODT_LISTVIEW)
        return false;
    CListCtrl list;
    list.m_hWnd = ::GetDlgItem(dialog->m_hWnd, id);
    MeasureReportRow(&list, measure);
    // Detached because the destructor of the temporary CListCtrl would otherwise destroy the
    // dialog's real list window.
    list.m_hWnd = nullptr;
    return true;
}

void PassHeaderTrack(BCReportListCtrl& list, NMHDR* header, LRESULT* result)
{
    *result = 0;
    BOOL full = TRUE;
    // Only live tracking asks the system setting; for the other notifications full stays TRUE.
    if (header->code == UINT(HDN_TRACKA))
        ::SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    if (full && list.m_hWnd)
        list.PostColumnWidthChange(reinterpret_cast<NMHEADERA*>(header), result);
}
