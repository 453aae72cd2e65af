// The base of the client's report-style tables: every row drawn from virtual
// cell queries, texts shortened with "...", its own copy of the column widths,
// and a row remembered as current while the control has no focus.
#pragma once
#include "BCGrowArray.h"
#include "ContextKey.h"
#include "Framework.h"

class BCReportListCtrl : public CListCtrl {
public:
    int InsertColumnTracked(LPCSTR heading, int format, int width, int subItem);
    int SetRowItem(int row, int column, void* itemData, int image);
    int GetCurrentItem() const;
    void SetCurrentItem(int row);
    void* GetCurrentItemData() const;
    // From the dialog's header notifications: the width is read back later.
    void PostColumnWidthChange(NMHEADERA* header, LRESULT* result);
    int GetTrackedWidth(int column) const;
    int GetTrackedCount() const { return m_widths.GetCount(); }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual const char* GetCellText(void* itemData, int column) = 0;
    virtual int GetCellImage(void* itemData, int column);

    // Shortens text in place (buffer of bufferSize) to fit room pixels in dc.
    static void FitWithEllipsis(HDC dc, char* text, int bufferSize, int room);

protected:
    void DrawCellText(HDC dc, const char* text, int indent, const RECT& cell);
    LRESULT OnColumnWidthChanged(WPARAM wParam, LPARAM lParam);
    void OnKillFocusReflect(NMHDR* header, LRESULT* result);
    void OnSetFocusReflect(NMHDR* header, LRESULT* result);
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

    BCGrowArray<int> m_widths;
    int m_rememberedRow = -1;
    BCContextKey m_contextKey;
};

// A holder's header notification: the end of a drag, a divider's double
// click, or a drag itself while windows are dragged whole, make the list
// read its column widths again.
void FollowHeaderChange(BCReportListCtrl* list, NMHDR* header, LRESULT* result);
// A report row's height for WM_MEASUREITEM: font height + 1, at least 17.
void MeasureReportRow(CListCtrl* list, LPMEASUREITEMSTRUCT measure);
// Deletes the first row whose item data is the pointer; the record stays.
void ListCtrlDeleteByData(CListCtrl* list, const void* itemData);
