// Drawing and the small behaviours of the list base.
#include "BCAdminListCtrl.h"
#include "AdminMessages.h"
#include <cstring>
#include <vector>

// Draws report rows from the objects behind them and keeps the list's selection and column widths.
// Each row stores its object's pointer as item data; DrawItem hands that pointer to GetCellText
// and GetCellImage, which derived lists supply, and lays the cells out by m_widths. That array
// must therefore match the real columns: AddColumn fills it, and OnHeaderNotify posts a message
// that makes OnColumnWidth refresh it after a drag. The owning list adds the rule that an object
// is deleted once, after its row is gone.
BEGIN_MESSAGE_MAP(BCAdminListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(NM_SETFOCUS, OnSetFocusReflect)
    ON_NOTIFY_REFLECT(NM_KILLFOCUS, OnKillFocusReflect)
    ON_WM_SYSKEYDOWN()
    ON_MESSAGE(WM_ADMIN_LIST_COLUMN_WIDTH, OnColumnWidth)
END_MESSAGE_MAP()

void BCAdminListCtrl::AddColumn(LPCSTR heading, int format, int width)
{
    // The count of recorded widths is also the index of the new column, so columns have to be
    // added through here for the two to stay in step.
    InsertColumn(m_widths.GetCount(), heading, format, width);
    m_widths.Append(width);
}

void BCAdminListCtrl::SetCell(int row, int column, void* object, int image)
{
    // Column 0 inserts the row and stores the object; the other columns only set a cell of an
    // existing row. Column 0 must therefore be set first.
    if (column == 0) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = row;
        item.pszText = LPSTR_TEXTCALLBACKA;
        item.iImage = image;
        item.lParam = LPARAM(object);
        InsertItem(&item);
    } else {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = column;
        item.pszText = LPSTR_TEXTCALLBACKA;
        SetItem(&item);
    }
}

void* BCAdminListCtrl::GetSelectedObject() const
{
    int row = GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<void*>(GetItemData(row));
}

void InsertListRow(BCAdminListCtrl& list, void* object)
{
    // Read once before the loop, because setting column 0 raises the item count.
    int row = list.GetItemCount();
    for (int column = 0; column < 4; ++column)
        list.SetCell(row, column, object, -1);
}

void DeleteListRowByData(CListCtrl& list, void* object)
{
    // The return right after the deletion also matters for the loop, as the later rows have moved
    // up by one.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (reinterpret_cast<void*>(list.GetItemData(i)) == object) {
            list.DeleteItem(i);
            return;
        }
}

void BCAdminListCtrl::OnSetFocusReflect(NMHDR*, LRESULT* result)
{
    // Remembers the selected row, or -1 for none; DrawItem paints this row as selected too.
    m_remembered = GetNextItem(-1, LVNI_SELECTED);
    *result = 0;
}

void BCAdminListCtrl::OnKillFocusReflect(NMHDR*, LRESULT* result)
{
    if (m_remembered >= 0)
        SetItemState(m_remembered, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_remembered = -1;
    *result = 0;
}

void BCAdminListCtrl::OnSysKeyDown(UINT key, UINT, UINT)
{
    // The high bit of GetKeyState tells that Shift is down now. The click is posted at the mouse
    // position in client coordinates, the form in which WM_RBUTTONDOWN carries it.
    if (key == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(&at);
        PostMessage(WM_RBUTTONDOWN, MK_SHIFT, MAKELPARAM(at.x, at.y));
        return;
    }
    Default();
}

LRESULT BCAdminListCtrl::OnColumnWidth(WPARAM header, LPARAM column)
{
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    // The column is checked against the array before it serves as an index, and a width the header
    // cannot supply leaves the old one in place.
    if (column >= 0 && column < m_widths.GetCount()
        && ::SendMessageA(HWND(header), HDM_GETITEMA, WPARAM(column), LPARAM(&item)))
        m_widths[int(column)] = item.cxy;
    Invalidate();
    return 0;
}

void BCAdminListCtrl::OnHeaderNotify(NMHDR* header, LRESULT* result)
{
    BOOL fullDrag = FALSE;
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
    // Both the ANSI and the Unicode codes are taken, as the header may send either. Widths during
    // a drag matter only where Windows shows window contents while dragging; otherwise the end of
    // the drag is enough.
    bool take = header->code == HDN_ENDTRACKA || header->code == HDN_ENDTRACKW || header->code == HDN_DIVIDERDBLCLICKA
                || header->code == HDN_DIVIDERDBLCLICKW
                || (fullDrag && (header->code == HDN_TRACKA || header->code == HDN_TRACKW));
    if (!take)
        return;
    *result = 0;
    // Posted, so that the width is read after the header has finished with this notification.
    PostMessage(WM_ADMIN_LIST_COLUMN_WIDTH, WPARAM(header->hwndFrom), reinterpret_cast<NMHEADERA*>(header)->iItem);
}

CString BCAdminListCtrl::FitText(HDC dc, const CString& text, int width)
{
    SIZE size;
    GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
    // The 4 pixels leave room for the 2 pixel indent in DrawCellText and as much on the right: a
    // 50 pixel cell holds text up to 46 wide.
    if (size.cx <= width - 4)
        return text;
    // Drops one character at a time from the end: a text of 12 tries 11 plus the dots, then 10,
    // down to 1. If even that is too wide, the dots stand alone.
    for (int n = text.GetLength() - 1; n > 0; --n) {
        CString cut = text.Left(n) + "...";
        GetTextExtentPoint32A(dc, cut, cut.GetLength(), &size);
        if (size.cx <= width - 4)
            return cut;
    }
    return CString("...");
}

void BCAdminListCtrl::DrawCellText(HDC dc, const CString& text, const RECT& cell)
{
    // The cut to 255 characters also bounds the number of measurements in FitText. ETO_OPAQUE
    // fills the whole rectangle, so an empty text still paints its background.
    CString shown = FitText(dc, text.Left(255), cell.right - cell.left);
    ExtTextOutA(dc, cell.left + 2, cell.top + 1, ETO_OPAQUE | ETO_CLIPPED, &cell, shown, UINT(shown.GetLength()),
                nullptr);
}

void BCAdminListCtrl::DrawItem(LPDRAWITEMSTRUCT item)
{
    HDC dc = item->hDC;
    int row = int(item->itemID);
    void* object = reinterpret_cast<void*>(item->itemData);
    bool lit = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) || row == m_remembered;
    ::SetBkColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HIMAGELIST images = HIMAGELIST(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    int imageWidth = 0, imageHeight = 0;
    if (images)
        ImageList_GetIconSize(images, &imageWidth, &imageHeight);

    RECT cell = item->rcItem;
    for (int column = 0; column < m_widths.GetCount(); ++column) {
        cell.right = cell.left + m_widths[column];
        int image = column == 0 ? -1 : GetCellImage(object, column);
        // Column 0 uses the image stored in the row's item, while the other columns ask the
        // derived list; -1 draws none.
        if (column == 0 && images) {
            LVITEMA info = {};
            info.mask = LVIF_IMAGE;
            info.iItem = row;
            GetItem(&info);
            image = info.iImage;
        }
        // The text gets its own rectangle, so its opaque fill starts beside the image: a 16 pixel
        // image in a 100 pixel cell leaves 84.
        RECT text = cell;
        if (images && image >= 0) {
            ImageList_Draw(images, image, dc, cell.left, cell.top, ILD_TRANSPARENT);
            text.left += imageWidth;
        }
        DrawCellText(dc, GetCellText(object, column), text);
        cell.left = cell.right;
    }
}

BEGIN_MESSAGE_MAP(BCOwningListCtrl, BCAdminListCtrl)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void BCOwningListCtrl::DeleteAll()
{
    if (!m_hWnd || GetItemCount() == 0)
        return;
    // The pointers are collected first, because the item data is lost with the rows.
    std::vector<void*> objects;
    for (int row = 0; row < GetItemCount(); ++row)
        objects.push_back(reinterpret_cast<void*>(GetItemData(row)));
    // No row points at an object once it is deleted.
    DeleteAllItems();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DeleteRowObject(*it);
}

void BCOwningListCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    void* object = reinterpret_cast<void*>(GetItemData(row));
    DeleteItem(row);
    DeleteRowObject(object);
}

void BCOwningListCtrl::InsertRow(int row, void* object)
{
    // The row draws every column from its object: the item alone is enough.
    SetCell(row, 0, object, -1);
}

void BCOwningListCtrl::AppendRow(void* object) { InsertRow(GetItemCount(), object); }
void BCOwningListCtrl::InsertRowAtTop(void* object) { InsertRow(0, object); }

void BCOwningListCtrl::OnDestroy()
{
    // Done while the window still has its rows and the derived DeleteRowObject can still be
    // called; in this base class's destructor neither would hold.
    DeleteAll();
    Default();
}

int CompareListTexts(const char* a, const char* b)
{
    if (!a || !b)
        return (a ? 0 : 1) - (b ? 0 : 1); // nulls last
    const int order = strcmp(a, b);
    return order < 0 ? -1 : order > 0;
}
