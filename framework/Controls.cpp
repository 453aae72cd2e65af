// Control wrappers: owner-draw calls taken back from the parent, and the
// operations that need more than one message.
#include "Controls.h"

#include "WinApp.h"

// With this empty body the item stays unpainted, yet OnChildNotify still answers the message as
// handled, so an owner-draw style needs an override.
void COwnerDrawCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
void COwnerDrawCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Ranks any two rows as equal, so a sorted box that stores no strings needs an override.
int COwnerDrawCtrl::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void COwnerDrawCtrl::DeleteItem(LPDELETEITEMSTRUCT) {}

// Returns TRUE once a message is answered and FALSE for one it does not know, which is left to the
// caller. The reply itself travels separately, through pResult.
BOOL COwnerDrawCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The control's own map comes first; the virtual calls are the default.
    if (ReflectChildNotify(message, wParam, lParam, pResult))
        return TRUE;
    LRESULT r = TRUE;
    switch (message) {
    case WM_DRAWITEM:
        DrawItem((LPDRAWITEMSTRUCT)lParam);
        break;
    case WM_MEASUREITEM:
        MeasureItem((LPMEASUREITEMSTRUCT)lParam);
        break;
    case WM_COMPAREITEM:
        r = CompareItem((LPCOMPAREITEMSTRUCT)lParam);
        break;
    case WM_DELETEITEM:
        DeleteItem((LPDELETEITEMSTRUCT)lParam);
        break;
    default:
        return FALSE;
    }
    // With a null pResult the reply is dropped, though the virtual call has already run.
    if (pResult)
        *pResult = r;
    return TRUE;
}

namespace {
// A list or combo row's text: its length first, then the text itself.
void ReadRowText(HWND hWnd, UINT lenMsg, UINT textMsg, int nIndex, CString& rString)
{
    // A negative length is LB_ERR or CB_ERR, as for an index out of range; the string is then
    // emptied instead of keeping its old text.
    int n = (int)::SendMessageA(hWnd, lenMsg, (WPARAM)nIndex, 0);
    if (n < 0) {
        rString.Empty();
        return;
    }
    // The extra character is for the terminator: a row "Open" reports 4, gets a buffer of 5 and is
    // released at length 4. A failed copy is released at length 0.
    n = (int)::SendMessageA(hWnd, textMsg, (WPARAM)nIndex, (LPARAM)rString.GetBuffer(n + 1));
    rString.ReleaseBuffer(n < 0 ? 0 : n);
}
} // namespace

void CListBox::GetText(int nIndex, CString& rString) const
{
    ReadRowText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const
{
    // The reply packs the row in the low word and the outside flag in the high word: 0x00010007
    // means row 7 with bOutside TRUE.
    DWORD r = (DWORD)SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    bOutside = HIWORD(r) != 0;
    return LOWORD(r);
}

int CListBox::VKeyToItem(UINT, UINT) { return -1; }
int CListBox::CharToItem(UINT, UINT) { return -1; }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_VKEYTOITEM && message != WM_CHARTOITEM)
        return COwnerDrawCtrl::OnChildNotify(message, wParam, lParam, pResult);
    if (ReflectChildNotify(message, wParam, lParam, pResult))
        return TRUE;
    // The low word is the key, the high word the caret row. r is a signed int, so -1 is still -1
    // when widened to LRESULT.
    int r = message == WM_VKEYTOITEM ? VKeyToItem(LOWORD(wParam), HIWORD(wParam))
                                     : CharToItem(LOWORD(wParam), HIWORD(wParam));
    if (pResult)
        *pResult = r;
    return TRUE;
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    ReadRowText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA col{};
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = nFormat;
    col.pszText = const_cast<LPSTR>(lpszColumnHeading);
    // -1 means not given: the mask bit stays clear and the control ignores the field. A width of 0
    // is a real value and is sent.
    if (nWidth != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = nWidth;
    }
    if (nSubItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = nSubItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)&col);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    LVITEMA item{};
    // A negative nImage leaves the image out, so I_IMAGECALLBACK, which is -1, has to go through
    // the LVITEMA overload.
    item.mask = LVIF_TEXT | (nImage >= 0 ? LVIF_IMAGE : 0);
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control copies at most the buffer it is given: grow until it fits.
    for (int size = 256;; size *= 2) {
        CString s;
        LVITEMA item{};
        item.iSubItem = nSubItem;
        item.cchTextMax = size;
        item.pszText = s.GetBuffer(size);
        int n = (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
        s.ReleaseBuffer(n);
        // A count of size - 1 may mean the text was cut, so only a shorter one is accepted. A text
        // of 300 characters fills 255 of the first 256, then fits in 512.
        if (n < size - 1)
            return s;
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // Gives 0 both when the query fails and when the stored value is 0.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

// Only the bits in nMask change: LVIS_SELECTED with nState 0 deselects the row. An nItem of -1
// applies to all rows.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item{};
    item.state = nState;
    item.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO hti{};
    hti.pt = pt;
    int r = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&hti);
    if (pFlags)
        *pFlags = hti.flags;
    return r;
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter, LPARAM lParam)
{
    TVINSERTSTRUCTA tvis{};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    // nImage alone decides whether images are sent; when it is negative, nSelectedImage is ignored
    // too.
    tvis.item.mask = TVIF_TEXT | TVIF_PARAM | (nImage >= 0 ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    tvis.item.pszText = const_cast<LPSTR>(lpszItem);
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    tvis.item.lParam = lParam;
    return InsertItem(&tvis);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // As with the list view: grow until the text fits.
    for (int size = 256;; size *= 2) {
        CString s;
        TVITEMA item{};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.cchTextMax = size;
        LPSTR buffer = item.pszText = s.GetBuffer(size);
        // An empty string to start with, so the length measured after the call is 0 if the control
        // writes nothing into the buffer.
        buffer[0] = '\0';
        if (!GetItem(&item))
            return CString();
        if (item.pszText != buffer) // the control may answer with its own copy
            return CString(item.pszText);
        // TVM_GETITEM reports success, not a length, so the text is measured up to its terminator
        // here.
        s.ReleaseBuffer();
        if (s.GetLength() < size - 1)
            return s;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem)
{
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMA item{};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEMA item{};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TVITEMA item{};
    item.mask = TVIF_STATE;
    item.hItem = hItem;
    item.state = nState;
    item.stateMask = nStateMask;
    return SetItem(&item);
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEMA item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO hti{};
    hti.pt = pt;
    HTREEITEM h = (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)&hti);
    if (pFlags)
        *pFlags = hti.flags;
    return h;
}

BOOL CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

BOOL CAnimateCtrl::Open(UINT nID)
{
    // The ID travels in the low word of the pointer and must fit in 16 bits. The same name serves
    // to find the module and to open the clip.
    LPCSTR name = MAKEINTRESOURCEA(nID);
    return (BOOL)::SendMessageA(m_hWnd, ACM_OPENA, (WPARAM)AfxFindResourceHandle(name, "AVI"), (LPARAM)name);
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

void CToolTipCtrl::FillInToolInfo(TTTOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    ti = TTTOOLINFOA{};
    // The version 1 size ends at lpszText, which older common controls accept as well; the full
    // structure size could make them refuse the tool.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // An nIDTool of 0 means the window itself is the tool, identified by its handle, with its
    // parent receiving the notifications. Any other value names a tool inside pWnd, which then
    // receives them itself.
    if (nIDTool == 0) {
        ti.hwnd = ::GetParent(pWnd->m_hWnd);
        ti.uFlags = TTF_IDISHWND;
        ti.uId = (UINT_PTR)pWnd->m_hWnd;
    } else {
        ti.hwnd = pWnd->m_hWnd;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // GetParent gives null for a top-level window without an owner; the window then stands in as
    // its own notification target.
    if (!ti.hwnd)
        ti.hwnd = pWnd->m_hWnd;
    // The rectangle counts only with a nonzero nIDTool: under TTF_IDISHWND the tooltip ignores it
    // and uses the whole window.
    if (lpRectTool)
        ti.rect = *lpRectTool;
    // Lets the tooltip watch the tool window's mouse messages by itself, so RelayEvent is not
    // needed for tools added here.
    ti.uFlags |= TTF_SUBCLASS;
    ti.lpszText = const_cast<LPSTR>(lpszText);
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window class exists only once the rich edit library is loaded, so this has to come
    // before CreateEx.
    if (!AfxInitRichEdit())
        return FALSE;
    return CreateEx(0, RICHEDIT_CLASSA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}
