// The report list base: drawing from cell queries with the tracked widths,
// the remembered row across focus changes, and Shift+F10 as a right click.
#include "BCReportListCtrl.h"

#include "ClientMessages.h"

#include <cstring>

BEGIN_MESSAGE_MAP(BCReportListCtrl, CListCtrl)
    ON_MESSAGE(BC_MSG_COLUMN_WIDTH_CHANGED, OnColumnWidthChanged)
    ON_NOTIFY_REFLECT(NM_KILLFOCUS, OnKillFocusReflect)
    ON_NOTIFY_REFLECT(NM_SETFOCUS, OnSetFocusReflect)
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
END_MESSAGE_MAP()

int BCReportListCtrl::InsertColumnTracked(LPCSTR heading, int format, int width, int subItem)
{
    // The new column goes in at the index where its width is then appended, so entry i of m_widths
    // stays the width of column i. A column added by other means would break that match.
    int index = InsertColumn(m_widths.GetCount(), heading, format, width, subItem);
    m_widths.Append(width);
    return index;
}

int BCReportListCtrl::GetTrackedWidth(int column) const
{
    return column >= 0 && column < m_widths.GetCount() ? m_widths[column] : 0;
}

int BCReportListCtrl::SetRowItem(int row, int column, void* itemData, int image)
{
    LVITEMA item{};
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = LPSTR_TEXTCALLBACKA;
    // Column 0 inserts a new row and returns its index; the other columns only set a cell, return
    // success or failure, and need the row to exist already. The callback text leaves no string in
    // the control, since DrawItem asks GetCellText.
    if (column == 0) {
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iImage = image;
        item.lParam = (LPARAM)itemData;
        return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    item.mask = LVIF_TEXT;
    return (int)SendMessage(LVM_SETITEMA, 0, (LPARAM)&item);
}

int BCReportListCtrl::GetCurrentItem() const
{
    // While a row is remembered it outranks the selection; -1 means the selection is asked.
    if (m_rememberedRow != -1)
        return m_rememberedRow;
    return GetNextItem(-1, LVNI_SELECTED);
}

void BCReportListCtrl::SetCurrentItem(int row)
{
    if (m_rememberedRow != -1)
        SetItemState(m_rememberedRow, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_rememberedRow = row;
    SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

void* BCReportListCtrl::GetCurrentItemData() const
{
    int row = GetCurrentItem();
    return row == -1 ? nullptr : (void*)GetItemData(row);
}

void BCReportListCtrl::PostColumnWidthChange(NMHEADERA* header, LRESULT* result)
{
    // Posted, not sent, so the header is asked for its width after this notification has returned.
    PostMessage(BC_MSG_COLUMN_WIDTH_CHANGED, (WPARAM)header->hdr.hwndFrom, header->iItem);
    *result = 0;
}

LRESULT BCReportListCtrl::OnColumnWidthChanged(WPARAM wParam, LPARAM lParam)
{
    HDITEMA hd{};
    hd.mask = HDI_WIDTH;
    int column = (int)lParam;
    // A header that does not answer, or a column outside the copy, leaves the widths as they were.
    if (::SendMessageA((HWND)wParam, HDM_GETITEMA, (WPARAM)column, (LPARAM)&hd) && column >= 0
        && column < m_widths.GetCount())
        m_widths[column] = hd.cxy;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 0;
}

void BCReportListCtrl::OnKillFocusReflect(NMHDR*, LRESULT* result)
{
    m_rememberedRow = GetNextItem(-1, LVNI_SELECTED);
    *result = 0;
}

void BCReportListCtrl::OnSetFocusReflect(NMHDR*, LRESULT* result)
{
    if (m_rememberedRow != -1)
        SetItemState(m_rememberedRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // With the focus back, the selection itself is the current row again and must not be shadowed
    // by an old index.
    m_rememberedRow = -1;
    *result = 0;
}

void BCReportListCtrl::OnSysKeyDown(UINT nChar, UINT, UINT)
{
    // Other system keys go to the default handling, so Alt combinations and plain F10 keep
    // working.
    if (!m_contextKey.OnSysKeyDown(m_hWnd, nChar, WM_RBUTTONDOWN))
        Default();
}

void BCReportListCtrl::OnSysKeyUp(UINT nChar, UINT, UINT)
{
    if (!m_contextKey.OnSysKeyUp(nChar))
        Default();
}

int BCReportListCtrl::GetCellImage(void*, int) { return -1; }

void BCReportListCtrl::FitWithEllipsis(HDC dc, char* text, int bufferSize, int room)
{
    unsigned limit = unsigned(room - 4); // below 4 wraps: the text stays whole
    int len = (int)strlen(text);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, len, &size);
    if (unsigned(size.cx) <= limit)
        return;
    SIZE dots{};
    ::GetTextExtentPoint32A(dc, "...", 3, &dots);
    // Drops one character at a time from the end until the rest plus the dots fits. The kept
    // characters, three dots and the terminator need keep + 4 bytes, so a buffer of 256 keeps at
    // most 252. If not even the dots alone fit, the text stays whole.
    for (int keep = len - 1; keep >= 0; --keep) {
        if (keep + 4 > bufferSize)
            continue;
        ::GetTextExtentPoint32A(dc, text, keep, &size);
        if (unsigned(size.cx + dots.cx) <= limit) {
            memcpy(text + keep, "...", 4);
            return;
        }
    }
}

void BCReportListCtrl::DrawCellText(HDC dc, const char* text, int indent, const RECT& cell)
{
    char buffer[256];
    strncpy(buffer, text ? text : "", 255);
    buffer[255] = '\0';
    // Text that fits starts 2 pixels in and is held to the room less 4, which leaves at least 2
    // pixels free at the right.
    FitWithEllipsis(dc, buffer, sizeof buffer, (cell.right - cell.left) - indent);
    ::ExtTextOutA(dc, cell.left + indent + 2, cell.top + 1, ETO_CLIPPED | ETO_OPAQUE, &cell, buffer,
                  (UINT)strlen(buffer), nullptr);
}

void BCReportListCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    int row = (int)dis->itemID;
    HDC dc = dis->hDC;
    LVITEMA item{};
    item.mask = LVIF_IMAGE | LVIF_STATE;
    item.iItem = row;
    item.stateMask = 0xFFFF;
    GetItem(&item);
    HIMAGELIST images = (HIMAGELIST)SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL);
    int imageWidth = 0, imageHeight = 0;
    if (images)
        ImageList_GetIconSize(images, &imageWidth, &imageHeight);

    // The remembered row keeps the highlight while the focus is elsewhere.
    bool selected = (item.state & LVIS_SELECTED) || row == m_rememberedRow;
    COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    COLORREF oldBack = ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    void* data = (void*)dis->itemData;

    RECT cell = dis->rcItem;
    cell.right = cell.left + GetTrackedWidth(0);
    DrawCellText(dc, GetCellText(data, 0), imageWidth, cell);
    // Drawn after the text, whose opaque fill covers the whole cell and would wipe the image out.
    if (images)
        ImageList_Draw(images, item.iImage, dc, cell.left, cell.top, ILD_TRANSPARENT);
    for (int i = 1; i < m_widths.GetCount(); ++i) {
        // Cells lie edge to edge by the tracked widths: with 120 and 90 the second runs from 120
        // to 210 past the row's left edge.
        cell.left = cell.right;
        cell.right = cell.left + m_widths[i];
        int image = GetCellImage(data, i);
        if (image == -1 || !images) {
            DrawCellText(dc, GetCellText(data, i), 0, cell);
        } else {
            DrawCellText(dc, GetCellText(data, i), imageWidth, cell);
            ImageList_Draw(images, image, dc, cell.left, cell.top, ILD_TRANSPARENT);
        }
    }
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
}

void MeasureReportRow(CListCtrl* list, LPMEASUREITEMSTRUCT measure)
{
    if (!list || !list->m_hWnd)
        return;
    HDC dc = ::GetDC(list->m_hWnd);
    if (!dc)
        return;
    // A null font means the system font, which a fresh device context already has selected.
    HFONT font = (HFONT)::SendMessageA(list->m_hWnd, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    if (::GetTextMetricsA(dc, &tm)) {
        int h = tm.tmHeight + 1;
        // A font height of 13 gives 14 and is raised to 17; 20 gives 21.
        measure->itemHeight = h < 17 ? 17 : UINT(h);
    }
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(list->m_hWnd, dc);
}

void ListCtrlDeleteByData(CListCtrl* list, const void* itemData)
{
    int count = list->GetItemCount();
    for (int i = 0; i < count; ++i)
        if ((const void*)list->GetItemData(i) == itemData) {
            list->DeleteItem(i);
            return;
        }
}

void FollowHeaderChange(BCReportListCtrl* list, NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (!list || !list->m_hWnd || !header)
        return;
    // Drag steps come in ANSI or Unicode form and count only when windows are dragged whole; a
    // failed query is taken as not. Other codes pass straight on.
    if (header->code == UINT(HDN_TRACKA) || header->code == UINT(HDN_TRACKW)) {
        BOOL fullDrag = FALSE;
        if (!::SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0) || !fullDrag)
            return;
    }
    list->PostColumnWidthChange(reinterpret_cast<NMHEADERA*>(header), result);
}
