// The base of Kestrim's lists: a report view that draws its own rows from
// the object each row points to, cuts texts too wide for their column,
// keeps the column widths and the selection, and turns Shift+F10 into a
// right click.
#pragma once
#include "BCGrowArray.h"
#include "Framework.h"

class BCAdminListCtrl : public CListCtrl {
public:
    BCAdminListCtrl() = default;

    virtual CString GetCellText(void* object, int column) = 0;
    virtual int GetCellImage(void* object, int column) { return -1; }

    void AddColumn(LPCSTR heading, int format, int width);
    void SetCell(int row, int column, void* object, int image);
    void* GetSelectedObject() const;
    int GetColumnWidthRecorded(int column) const { return column < m_widths.GetCount() ? m_widths[column] : 0; }
    // The page passes its list's header notifications on; TRUE when taken.
    void OnHeaderNotify(NMHDR* header, LRESULT* result);
    // The text fitted to a cell width: cut from its end, "..." behind.
    static CString FitText(HDC dc, const CString& text, int width);

    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSetFocusReflect(NMHDR*, LRESULT* result);
    void OnKillFocusReflect(NMHDR*, LRESULT* result);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    LRESULT OnColumnWidth(WPARAM header, LPARAM column);
    void DrawCellText(HDC dc, const CString& text, const RECT& cell);

    BCGrowArray<int> m_widths;
    int m_remembered = -1;
};

// A list whose every row owns one heap object: deleted with its row, all of
// them (the last row first) by DeleteAll and when the control goes.
class BCOwningListCtrl : public BCAdminListCtrl {
public:
    // Every row and its object.
    void DeleteAll();
    // The row and its object.
    void DeleteRow(int row);
    // Appends a row for the object with every column; the list owns it then.
    void AppendRow(void* object);
    // Inserts the row at the top.
    void InsertRowAtTop(void* object);

protected:
    DECLARE_MESSAGE_MAP()
    virtual void DeleteRowObject(void* object) = 0;
    void OnDestroy();
    void InsertRow(int row, void* object);
};

// Texts compared byte by byte, case-sensitive, null after every text.
int CompareListTexts(const char* a, const char* b);

// Appends a row for the object with cells 0 to 3.
void InsertListRow(BCAdminListCtrl& list, void* object);
// Deletes the first row whose item data is the object; the object stays.
void DeleteListRowByData(CListCtrl& list, void* object);
