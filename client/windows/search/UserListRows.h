// What the dialogs that hold a user list share: the height of its rows and
// the column header's drags passed on to it.
#pragma once
#include "BCReportListCtrl.h"

// False when the item is not a list view's row.
bool MeasureListViewRow(CWnd* dialog, int id, LPMEASUREITEMSTRUCT measure);
// Ends of drags and divider double clicks always, live tracking only with
// full-window dragging.
void PassHeaderTrack(BCReportListCtrl& list, NMHDR* header, LRESULT* result);
