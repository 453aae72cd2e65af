// The splitter: pane table, layout, bars, tracking and focus among panes.
#include "BCSplitterWnd.h"

#include <algorithm>
#include <climits>

// Lays out child windows in a line, side by side or stacked, with draggable bars between them. A
// pane is tied to its slot only by its control ID, kFirstPaneId plus the index, while m_panes
// holds just the sizes, so inserting and removing must shift both together. Changes to the panes
// write ideal sizes and call RecalcLayout, where LayoutPanes turns them into current sizes and the
// windows are then moved. Hit testing, painting and dragging read those current sizes. A drag runs
// from StartTracking through OnMouseMove to StopTracking, which feeds the new sizes back into the
// layout.
IMPLEMENT_DYNCREATE(BCSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(BCSplitterWnd, CWnd)
    ON_MESSAGE(WM_NCCREATE, OnNcCreate)
    ON_WM_SIZE()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_MESSAGE(WM_WININICHANGE, OnDisplayChange)
    ON_WM_SYSCOLORCHANGE()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_CANCELMODE()
    ON_WM_KEYDOWN()
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

namespace {

// One cursor for all splitters, replaced only when another is asked for.
HCURSOR g_hSplitCursor = nullptr;
// Zero until a splitter cursor has been loaded; guarded, like the handle, by the lock in
// SetSplitCursor.
UINT g_nSplitCursorId = 0;

// The 50% grey brush that the tracker is inverted with.
HBRUSH HalftoneBrush()
{
    // Built on first use and kept for the life of the process, so callers must not delete it.
    static HBRUSH s_brush = [] {
        WORD pattern[8];
        // Alternate rows have the low bytes 0x55 and 0xAA, which gives a checkerboard.
        for (int i = 0; i < 8; ++i)
            pattern[i] = (WORD)(0x5555 << (i & 1));
        HBITMAP bitmap = ::CreateBitmap(8, 8, 1, 1, pattern);
        // The brush keeps its own copy of the pattern, so the bitmap can be deleted right after.
        HBRUSH brush = ::CreatePatternBrush(bitmap);
        ::DeleteObject(bitmap);
        return brush;
    }();
    return s_brush;
}

} // namespace

BCSplitterWnd::BCSplitterWnd()
{
    ReadColours();
    // The low byte of the low word is the major Windows version. From 4 on, bars are 7 pixels
    // thick and panes get a 2 pixel margin for their sunken border.
    m_bNewLook = (LOBYTE(LOWORD(::GetVersion())) >= 4);
    m_cxEdge = m_cyEdge = m_bNewLook ? 2 : 1;
    m_cxBar = m_cyBar = m_bNewLook ? 7 : 4;
    m_cxGap = m_cyGap = m_bNewLook ? 7 : 4;
    m_cxInside = m_cyInside = m_bNewLook ? 2 : 0;
}

BCSplitterWnd::~BCSplitterWnd() = default;

void BCSplitterWnd::ReadColours()
{
    m_clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_clrFrame = ::GetSysColor(COLOR_WINDOWFRAME);
    m_clrFace = ::GetSysColor(COLOR_BTNFACE);
}

// Orientation 0 lays panes out from left to right and measures widths; 1 stacks them and measures
// heights. Along and AlongStart let the layout code serve both.
int BCSplitterWnd::Along(const CRect& rect) const { return m_nOrientation ? rect.Height() : rect.Width(); }

int BCSplitterWnd::AlongStart(const CRect& rect) const { return m_nOrientation ? rect.top : rect.left; }

// Adds up the panes without the gaps between them.
int BCSplitterWnd::SumOfCurrentSizes() const
{
    int sum = 0;
    for (int i = 0; i < m_nPanes; ++i)
        sum += m_panes[i].nCurSize;
    return sum;
}

BOOL BCSplitterWnd::Create(CWnd* pParent, int nCapacity, DWORD dwStyle, UINT nID)
{
    if (!pParent || nCapacity < 0)
        return FALSE;
    CRect rect;
    // A minimized parent has no useful client area, so the size of its restored window is taken
    // instead.
    if (pParent->IsIconic()) {
        WINDOWPLACEMENT wp;
        pParent->GetWindowPlacement(&wp);
        rect.SetRect(0, 0, wp.rcNormalPosition.right - wp.rcNormalPosition.left,
                     wp.rcNormalPosition.bottom - wp.rcNormalPosition.top);
    } else {
        pParent->GetClientRect(&rect);
    }
    dwStyle &= ~(WS_HSCROLL | WS_VSCROLL);
    if (m_bNewLook)
        dwStyle &= ~WS_BORDER;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    if (!CreateEx(0, cls, nullptr, dwStyle | WS_CHILD, 0, 0, rect.Width(), rect.Height(), pParent->m_hWnd,
                  (HMENU)(UINT_PTR)nID))
        return FALSE;
    // The table gets its full length here and InsertPane does not grow it, so nCapacity is the
    // hard limit on panes.
    m_panes.assign(nCapacity, Pane{0, 0, -1});
    return TRUE;
}

CWnd* BCSplitterWnd::GetPane(int nIndex) const
{
    if (!m_hWnd || nIndex < 0 || nIndex >= m_nPanes)
        return nullptr;
    // Looks the window up by ID each time. FromHandle may return a temporary MFC object, so
    // callers should keep the handle rather than the pointer.
    HWND hWnd = ::GetDlgItem(m_hWnd, (int)(kFirstPaneId + nIndex));
    return hWnd ? CWnd::FromHandle(hWnd) : nullptr;
}

// Makes room by shrinking the present panes in proportion, then gives the new one an equal share.
// An index of -1 appends; a full table or an index out of range returns FALSE and changes nothing.
BOOL BCSplitterWnd::InsertPane(CWnd* pWnd, int nIndex)
{
    if (!pWnd || !m_hWnd || m_nPanes >= (int)m_panes.size() || kFirstPaneId + m_nPanes > kLastPaneId)
        return FALSE;
    if (nIndex == -1)
        nIndex = m_nPanes;
    if (nIndex < 0 || nIndex > m_nPanes)
        return FALSE;
    int share;
    int sum = SumOfCurrentSizes();
    if (m_nPanes == 0) {
        CRect inside;
        GetInsideRect(inside);
        share = std::max(0, Along(inside));
    } else if (sum > 0) {
        // With panes of 300 and 100 the share is 400 / 3 = 133, and the others shrink by 267 / 400
        // to 200 and 66.
        share = sum / (m_nPanes + 1);
        for (int i = 0; i < m_nPanes; ++i)
            m_panes[i].nIdealSize = (int)((double)(sum - share) / sum * m_panes[i].nCurSize);
    } else {
        // Not laid out yet: every pane gets an equal part of the extent.
        CRect inside;
        GetInsideRect(inside);
        share = std::max(0, Along(inside)) / (m_nPanes + 1);
        for (int i = 0; i < m_nPanes; ++i)
            m_panes[i].nIdealSize = share;
    }
    // Runs from the last pane down so that each ID is already free when the pane below takes it.
    // Going upward, two panes would share an ID and GetPane could find the wrong one.
    for (int i = m_nPanes; i > nIndex; --i) {
        m_panes[i].nIdealSize = m_panes[i - 1].nIdealSize;
        m_panes[i].nCurSize = m_panes[i - 1].nCurSize;
        if (CWnd* pPane = GetPane(i - 1))
            pPane->SetDlgCtrlID((int)(kFirstPaneId + i));
    }
    m_panes[nIndex].nIdealSize = share;
    // Zero keeps the new pane out of the sum in LayoutPanes, which then still measures the extent
    // the old panes filled.
    m_panes[nIndex].nCurSize = 0;
    ::SetParent(pWnd->m_hWnd, m_hWnd);
    ::SetWindowLongPtrA(pWnd->m_hWnd, GWLP_ID, (LONG_PTR)(kFirstPaneId + nIndex));
    ++m_nPanes;
    if (m_nPanes == 1)
        m_panes[0].nCurSize = share;
    // A single pane is placed too, so that it fills the splitter at once.
    RecalcLayout(FALSE);
    return TRUE;
}

// Destroys the window only. The size table and the IDs stay as they were until ClosePaneGap runs.
void BCSplitterWnd::DeletePaneWindow(int nIndex)
{
    CWnd* pPane = GetPane(nIndex);
    if (!pPane)
        return;
    int focused = -1;
    if (GetActivePane(&focused) && focused == nIndex)
        ActivateNext(FALSE);
    ::DestroyWindow(pPane->m_hWnd);
}

// Hands the focus to the next pane, or to pane 0 if the last one is leaving. It must run before
// the IDs change, because GetActivePane derives the index from them.
void BCSplitterWnd::MoveFocusOff(int nIndex)
{
    int focused = -1;
    if (GetActivePane(&focused) && focused == nIndex && m_nPanes > 1)
        SetActivePane(nIndex + 1 < m_nPanes ? nIndex + 1 : 0);
}

// Expects that the pane at nIndex no longer answers to its ID, being destroyed or renumbered. Each
// later pane moves down one, in rising order, into the ID just freed.
void BCSplitterWnd::ClosePaneGap(int nIndex)
{
    for (int i = nIndex + 1; i < m_nPanes; ++i) {
        m_panes[i - 1] = m_panes[i];
        if (HWND h = ::GetDlgItem(m_hWnd, (int)(kFirstPaneId + i)))
            ::SetWindowLongPtrA(h, GWLP_ID, (LONG_PTR)(kFirstPaneId + i - 1));
    }
    m_panes[m_nPanes - 1] = Pane{0, 0, -1};
    --m_nPanes;
    // The remaining panes grow in proportion. If 100 is removed from 100, 200, 100 with gaps of 7,
    // the extent of 414 is shared as 269 and 138.
    RecalcLayout(TRUE);
}

void BCSplitterWnd::RemovePane(int nIndex)
{
    if (!GetPane(nIndex))
        return;
    MoveFocusOff(nIndex);
    DeletePaneWindow(nIndex);
    ClosePaneGap(nIndex);
}

// Takes a pane out without destroying it. The window stays a child of this splitter until
// InsertPane on another one gives it a new parent.
CWnd* BCSplitterWnd::DetachPane(int nIndex)
{
    CWnd* pPane = GetPane(nIndex);
    if (!pPane)
        return nullptr;
    HWND hPane = pPane->m_hWnd;
    MoveFocusOff(nIndex);
    if (::GetFocus() == hPane)
        ActivateNext(FALSE);
    // Out of the pane range, so that the renumbering cannot meet it again.
    ::SetWindowLongPtrA(hPane, GWLP_ID, 0);
    ClosePaneGap(nIndex);
    return CWnd::FromHandle(hPane);
}

// Destroys the window as well as its slot. The parent is checked first because a control ID means
// something only within its own parent.
BOOL BCSplitterWnd::RemovePaneWindow(CWnd* pWnd)
{
    if (!pWnd || !m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    int index = ::GetDlgCtrlID(pWnd->m_hWnd) - (int)kFirstPaneId;
    if (index < 0 || index >= m_nPanes)
        return FALSE;
    RemovePane(index);
    return TRUE;
}

// Returns the former orientation. The value is stored as 0 or 1, which OnKeyDown relies on when it
// compares.
int BCSplitterWnd::SetOrientation(int nOrientation)
{
    int previous = m_nOrientation;
    m_nOrientation = nOrientation ? 1 : 0;
    if (m_nOrientation != previous && m_nPanes >= 2 && m_hWnd) {
        CRect inside;
        GetInsideRect(inside);
        // An extent of 400 with 3 panes and gaps of 7 gives (400 - 14) / 3 = 128 each; the last
        // pane takes the leftover and ends at 130.
        int share = (Along(inside) - (m_nPanes - 1) * GetGap()) / m_nPanes;
        for (int i = 0; i < m_nPanes; ++i) {
            m_panes[i].nIdealSize = share;
            // With all current sizes at zero, LayoutPanes skips its scaling and uses the new ideal
            // sizes as pixels.
            m_panes[i].nCurSize = 0;
        }
        RecalcLayout(FALSE);
    }
    return previous;
}

// Gives one pane a fixed size and lets the others absorb the difference in proportion. LayoutPanes
// uses nMin later as the size below which a pane is hidden.
void BCSplitterWnd::SetPaneSize(int nIndex, int nIdeal, int nMin)
{
    if (nIndex < 0 || nIndex >= m_nPanes)
        return;
    int current = m_panes[nIndex].nCurSize;
    m_panes[nIndex].nIdealSize = nIdeal;
    m_panes[nIndex].nMinSize = nMin;
    int others = SumOfCurrentSizes() - current;
    if (others != 0) {
        // If a pane goes from 100 to 160 beside 200 and 100, the factor is (300 + 100 - 160) / 300
        // = 0.8, which leaves them 160 and 80.
        for (int i = 0; i < m_nPanes; ++i)
            if (i != nIndex)
                m_panes[i].nIdealSize = (int)((double)(others + current - nIdeal) / others * m_panes[i].nCurSize);
    }
    RecalcLayout(FALSE);
}

void BCSplitterWnd::EqualizePanes()
{
    if (m_nPanes == 0)
        return;
    int sum = SumOfCurrentSizes();
    // A sum of zero means nothing has been laid out, so the ideal sizes already set are left to
    // apply.
    if (sum != 0)
        for (int i = 0; i < m_nPanes; ++i)
            m_panes[i].nIdealSize = sum / m_nPanes;
    RecalcLayout(FALSE);
}

// Forgets the panes without touching their windows, IDs or stored sizes. The caller has to move or
// insert those windows again.
void BCSplitterWnd::Reset()
{
    m_nPanes = 0;
    m_bTracking = FALSE;
    m_nHit = 0;
}

void BCSplitterWnd::DestroyPanes()
{
    // The count drops to zero before the table is cleared and the window goes, so a size message
    // during teardown finds no panes to lay out. Create must run again before panes can be
    // inserted.
    Reset();
    m_panes.clear();
    if (m_hWnd)
        DestroyWindow();
}

void BCSplitterWnd::GetInsideRect(CRect& rect) const
{
    ::GetClientRect(m_hWnd, &rect);
    rect.DeflateRect(m_cxInside, m_cyInside);
}

void BCSplitterWnd::RecalcLayout(BOOL bKeepProportions)
{
    if (m_nPanes == 0 || !m_hWnd)
        return;
    CRect inside;
    GetInsideRect(inside);
    int gap = GetGap();
    // TRUE scales the current sizes, as after a resize; FALSE applies the ideal sizes a caller has
    // just written.
    LayoutPanes(m_nPanes, Along(inside), gap, bKeepProportions);
    HDWP hdwp = ::BeginDeferWindowPos(m_nPanes);
    int pos = AlongStart(inside);
    for (int i = 0; i < m_nPanes; ++i) {
        HWND hPane = ::GetDlgItem(m_hWnd, (int)(kFirstPaneId + i));
        int size = std::max(0, m_panes[i].nCurSize);
        // DeferWindowPos returns null on failure, after which the batch must be neither extended
        // nor ended. The position below still advances, so a missing window leaves its space
        // empty.
        if (hPane && hdwp) {
            if (m_nOrientation)
                hdwp = ::DeferWindowPos(hdwp, hPane, nullptr, inside.left, pos, inside.Width(), size,
                                        SWP_NOZORDER | SWP_NOACTIVATE);
            else
                hdwp = ::DeferWindowPos(hdwp, hPane, nullptr, pos, inside.top, size, inside.Height(),
                                        SWP_NOZORDER | SWP_NOACTIVATE);
        }
        pos += size + gap;
    }
    if (hdwp)
        ::EndDeferWindowPos(hdwp);
    // A null DC only invalidates the bars; the drawing itself comes with the next OnPaint.
    DrawAllSplitBars(nullptr, inside.right, inside.bottom);
}

// Works in two passes: it scales the wanted sizes to nSize, then hands out the space from the
// first pane on, with rest as what remains. The last pane takes the leftover, including what
// rounding lost.
void BCSplitterWnd::LayoutPanes(int nCount, int nSize, int nGap, BOOL bKeepProportions)
{
    if (nCount <= 0 || nCount > (int)m_panes.size())
        return;
    if (nSize < 0)
        nSize = 0;
    int sum = 0;
    for (int i = 0; i < nCount; ++i)
        sum += m_panes[i].nCurSize;
    if (nSize > 0 && sum > 0) {
        // The old extent is the current sizes plus the gaps. Panes of 200 and 193 with a gap of 7
        // fill 400, so an extent of 800 gives x = 2 and sizes of 400 and 393.
        double x = (double)nSize / (sum + (nCount - 1) * nGap);
        for (int i = 0; i < nCount; ++i)
            m_panes[i].nIdealSize = (int)(x * (bKeepProportions ? m_panes[i].nCurSize : m_panes[i].nIdealSize));
    }
    for (int i = 0; i < nCount - 1; ++i) {
        // A pane below its minimum is hidden rather than squeezed.
        if (m_panes[i].nIdealSize < m_panes[i].nMinSize)
            m_panes[i].nIdealSize = 0;
        m_panes[i].nCurSize = m_panes[i].nIdealSize;
    }
    // The huge value is cut down to whatever rest holds when the loop reaches the last pane.
    m_panes[nCount - 1].nCurSize = INT_MAX;
    int rest = nSize;
    for (int i = 0; i < nCount; ++i) {
        Pane& pane = m_panes[i];
        if (rest == 0) {
            pane.nCurSize = 0;
            continue;
        }
        // Space too small for this pane goes to the one before it. With 20 left, a minimum of 50
        // and an edge of 2, the previous pane grows by 22. The first pane has no neighbour and
        // keeps what there is.
        if (rest < pane.nMinSize && i != 0) {
            pane.nCurSize = 0;
            m_panes[i - 1].nCurSize += rest + m_cxEdge;
            rest = 0;
            continue;
        }
        if (pane.nCurSize != 0) {
            if (pane.nCurSize > rest) {
                pane.nCurSize = rest;
                rest = 0;
            } else {
                rest -= pane.nCurSize;
            }
        }
        if (i == nCount - 1)
            break;
        // When the rest cannot hold a whole gap, the bar is let run over the end by the edge
        // width. With a pane of 100, a rest of 5, a gap of 7 and an edge of 2, the size goes to
        // 105 and back to 100. Later panes then get nothing.
        if (rest > nGap) {
            rest -= nGap;
        } else {
            pane.nCurSize += rest;
            if (pane.nCurSize > nGap - m_cxEdge)
                pane.nCurSize -= nGap - m_cyEdge;
            rest = 0;
        }
    }
}

// Walks the same positions as RecalcLayout and returns kFirstBarHit plus the index of the pane
// before the bar, or 0 for no bar. With an inside start of 2, a first pane of 100 and a gap of 7,
// the first bar covers 102 to 108.
int BCSplitterWnd::HitTest(CPoint pt) const
{
    if (m_nPanes < 2)
        return 0;
    CRect inside;
    GetInsideRect(inside);
    int pos = AlongStart(inside);
    int gap = GetGap();
    for (int i = 0; i < m_nPanes - 1; ++i) {
        pos += m_panes[i].nCurSize;
        CRect bar = m_nOrientation ? CRect(inside.left, pos, inside.right, pos + gap)
                                   : CRect(pos, inside.top, pos + gap, inside.bottom);
        if (bar.PtInRect(pt))
            return kFirstBarHit + i;
        pos += gap;
    }
    return 0;
}

// Expects rectLimit to hold the inside rectangle and narrows it along the layout direction to the
// two panes beside the bar, so a drag cannot pass either one. It also sets the tracker rectangle
// and its offset from the pointer.
void BCSplitterWnd::GetHitRect(int nHit, CRect& rectLimit)
{
    int index = nHit - kFirstBarHit;
    if (index < 0 || index >= m_nPanes - 1)
        return;
    CRect inside;
    GetInsideRect(inside);
    int gap = GetGap();
    int start = AlongStart(inside);
    for (int i = 0; i < index; ++i)
        start += gap + m_panes[i].nCurSize;
    int borderShare = m_nOrientation ? m_cyBorderShare : m_cxBorderShare;
    int track = start + borderShare + m_panes[index].nCurSize + (m_bNewLook ? 1 : 0);
    int farEdge = track + m_panes[index + 1].nCurSize;
    int inside2 = m_nOrientation ? m_cyInside : m_cxInside;
    // Both looks end up with a tracker of 4 pixels: 1 + 7 - 4 in the new one, 4 in the old one.
    // Half of that is the offset that centres it on the pointer.
    int thickness = (m_bNewLook ? 1 : 0) + (m_nOrientation ? m_cyBar : m_cxBar) - 2 * inside2;
    if (m_nOrientation) {
        rectLimit.top = start;
        rectLimit.bottom = farEdge;
        m_ptTrackOffset = CPoint(0, -(thickness / 2));
        m_rectTracker.SetRect(inside.left, track, inside.right, track + thickness);
    } else {
        rectLimit.left = start;
        rectLimit.right = farEdge;
        m_ptTrackOffset = CPoint(-(thickness / 2), 0);
        m_rectTracker.SetRect(track, inside.top, track + thickness, inside.bottom);
    }
}

void BCSplitterWnd::OnDrawSplitter(CDC* pDC, int nKind, const CRect& rect)
{
    // Without a DC the area is marked for repainting, and RDW_NOCHILDREN keeps the panes out of
    // it.
    if (!pDC) {
        ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        return;
    }
    CRect r = rect;
    switch (nKind) {
    case kDrawBox:
        if (m_bNewLook) {
            pDC->Draw3dRect(&r, m_clrFace, m_clrFrame);
            r.DeflateRect(1, 1);
        }
        pDC->Draw3dRect(&r, m_clrHilite, m_clrShadow);
        r.DeflateRect(1, 1);
        pDC->FillSolidRect(&r, m_clrFace);
        break;
    case kDrawBar:
        if (!m_bNewLook) {
            pDC->Draw3dRect(&r, m_clrHilite, m_clrShadow);
            r.DeflateRect(1, 1);
        }
        pDC->FillSolidRect(&r, m_clrFace);
        break;
    case kDrawPlain:
        pDC->FillSolidRect(&r, m_clrFace);
        break;
    case kDrawBorder:
        pDC->Draw3dRect(&r, m_clrShadow, m_clrHilite);
        r.DeflateRect(1, 1);
        pDC->Draw3dRect(&r, m_clrFrame, m_clrFace);
        break;
    default:
        break;
    }
}

void BCSplitterWnd::DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside)
{
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    int limit = m_nOrientation ? cyInside : cxInside;
    int borderShare = m_nOrientation ? m_cyBorderShare : m_cxBorderShare;
    int bar = m_nOrientation ? m_cyBar : m_cxBar;
    int pos = AlongStart(client) + (m_nOrientation ? m_cyInside : m_cxInside);
    for (int i = 0; i < m_nPanes - 1; ++i) {
        pos += borderShare + m_panes[i].nCurSize;
        // Bars past the inside edge belong to hidden panes and are not drawn.
        if (pos > limit)
            break;
        CRect r = m_nOrientation ? CRect(client.left, pos, client.right, pos + bar)
                                 : CRect(pos, client.top, pos + bar, client.bottom);
        OnDrawSplitter(pDC, kDrawBar, r);
        pos = (m_nOrientation ? r.bottom : r.right) + borderShare;
    }
    if (!m_bNewLook)
        return;
    // The borders come after the bars because they overlap them: each reaches the inside margin
    // beyond its pane on both sides. With bars of 7 and margins of 2, a strip of 3 stays visible
    // between two borders.
    int inside2 = m_nOrientation ? m_cyInside : m_cxInside;
    pos = AlongStart(client);
    for (int i = 0; i < m_nPanes; ++i) {
        int size = std::max(0, m_panes[i].nCurSize) + 2 * inside2;
        CRect r = m_nOrientation ? CRect(client.left, pos, client.right, pos + size)
                                 : CRect(pos, client.top, pos + size, client.bottom);
        OnDrawSplitter(pDC, kDrawBorder, r);
        pos += std::max(0, m_panes[i].nCurSize) + GetGap();
    }
}

// PATINVERT is an XOR, so a second call with the same rectangle restores the pixels. Each drawn
// tracker therefore needs one matching call before m_rectTracker changes or tracking ends.
void BCSplitterWnd::OnInvertTracker(const CRect& rect)
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, HalftoneBrush());
    ::PatBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
}

void BCSplitterWnd::SetSplitCursor(int nHit)
{
    HCURSOR hCursor;
    // The cached cursor is shared by all splitters, so it is read and replaced under the lock.
    AfxLockGlobals(CRIT_SPLITTERFX);
    if (nHit >= kFirstBarHit && nHit <= kLastDraggableHit) {
        UINT id = m_nOrientation ? kCursorStacked : kCursorSideBySide;
        if (id != g_nSplitCursorId || !g_hSplitCursor) {
            // If the resource cannot be loaded, the system sizing cursor takes its place. The new
            // cursor is set before the old one is destroyed, because a cursor must not be
            // destroyed while in use.
            HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(id), (LPCSTR)RT_GROUP_CURSOR);
            HCURSOR hNew = ::LoadCursorA(hInst, MAKEINTRESOURCEA(id));
            if (!hNew)
                hNew = ::LoadCursor(nullptr, m_nOrientation ? IDC_SIZENS : IDC_SIZEWE);
            HCURSOR hOld = g_hSplitCursor;
            g_hSplitCursor = hNew;
            g_nSplitCursorId = id;
            ::SetCursor(hNew);
            if (hOld)
                ::DestroyCursor(hOld);
        }
        hCursor = g_hSplitCursor;
    } else {
        hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    }
    AfxUnlockGlobals(CRIT_SPLITTERFX);
    ::SetCursor(hCursor);
}

CWnd* BCSplitterWnd::GetActivePane(int* pIndex) const
{
    HWND hFocus = ::GetFocus();
    // Only a direct child with a pane ID counts. Focus on a control inside a pane gives null and
    // -1, as it does for the outer splitter when a pane in one of its rows has the focus.
    if (hFocus && m_hWnd && ::GetParent(hFocus) == m_hWnd) {
        int index = ::GetDlgCtrlID(hFocus) - (int)kFirstPaneId;
        if (index >= 0 && index < m_nPanes) {
            if (pIndex)
                *pIndex = index;
            return CWnd::FromHandle(hFocus);
        }
    }
    if (pIndex)
        *pIndex = -1;
    return nullptr;
}

// A window passed in takes precedence over the index.
void BCSplitterWnd::SetActivePane(int nIndex, CWnd* pWnd)
{
    if (!pWnd)
        pWnd = GetPane(nIndex);
    if (pWnd)
        ::SetFocus(pWnd->m_hWnd);
}

BOOL BCSplitterWnd::CanActivateNext() const { return GetActivePane() != nullptr && m_nPanes >= 2; }

BOOL BCSplitterWnd::ActivateNext(BOOL bPrevious)
{
    int index = -1;
    if (!GetActivePane(&index))
        return FALSE;
    // Wraps at both ends: among 3 panes, next after 2 is 0 and previous before 0 is 2.
    if (bPrevious)
        index = index == 0 ? m_nPanes - 1 : index - 1;
    else
        index = index + 1 >= m_nPanes ? 0 : index + 1;
    SetActivePane(index);
    return TRUE;
}

void BCSplitterWnd::StartTracking(int nHit)
{
    if (nHit == 0)
        return;
    // GetHitRect narrows this rectangle in one direction only, so the full inside area has to be
    // set first.
    GetInsideRect(m_rectLimit);
    GetHitRect(nHit, m_rectLimit);
    ::SetCapture(m_hWnd);
    ::SetFocus(m_hWnd);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Pending painting was forced out just before this. Otherwise a later paint would wipe the
    // tracker, and the next inversion would leave a mark instead of erasing it. The focus was
    // moved here so that the arrow, Enter and Escape keys reach OnKeyDown.
    m_bTracking = TRUE;
    OnInvertTracker(m_rectTracker);
    m_nHit = nHit;
    SetSplitCursor(nHit);
}

void BCSplitterWnd::StopTracking(BOOL bAccept)
{
    // Lets button, key and cancel messages all call this freely, whether or not a drag is running.
    if (!m_bTracking)
        return;
    ::ReleaseCapture();
    OnInvertTracker(m_rectTracker);
    m_bTracking = FALSE;
    int focused = -1;
    CWnd* pFocused = GetActivePane(&focused);
    HWND hFocused = pFocused ? pFocused->m_hWnd : nullptr;
    m_rectTracker.OffsetRect(-1, -1);
    int index = m_nHit - kFirstBarHit;
    // The bounds are checked again because panes may have been removed since the drag began.
    if (bAccept && m_nHit >= kFirstBarHit && m_nHit <= kLastDraggableHit && index + 1 < m_nPanes) {
        HWND hPane = ::GetDlgItem(m_hWnd, (int)(kFirstPaneId + index));
        POINT corner = {m_rectTracker.left, m_rectTracker.top};
        if (hPane) {
            ::ClientToScreen(m_hWnd, &corner);
            ::ScreenToClient(hPane, &corner);
            // Measured from the pane's own corner, the tracker position is directly the pane's new
            // size.
            int newSize = m_nOrientation ? corner.y : corner.x;
            Pane& pane = m_panes[index];
            Pane& next = m_panes[index + 1];
            if (newSize > pane.nCurSize)
                newSize = std::min(newSize, pane.nCurSize + next.nCurSize);
            newSize = std::max(0, newSize);
            // The pair keeps its total, so other panes are not affected. With 200 and 100 and a
            // drop at 250, the next pane gets 50.
            next.nIdealSize = next.nCurSize + pane.nCurSize - newSize;
            pane.nIdealSize = newSize;
            RecalcLayout(FALSE);
        }
    }
    CWnd* pSame = GetPane(focused);
    // Gives the focus back only if the index still names the same window.
    if (hFocused && pSame && pSame->m_hWnd == hFocused)
        SetActivePane(focused, pSame);
}

LRESULT BCSplitterWnd::OnNcCreate(WPARAM, LPARAM)
{
    LRESULT result = Default();
    HWND hParent = ::GetParent(m_hWnd);
    // Takes the sunken edge off the parent. A changed frame style shows only after SetWindowPos
    // with SWP_FRAMECHANGED.
    if (hParent && (::GetWindowLongPtrA(hParent, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
        ::SetWindowLongPtrA(hParent, GWL_EXSTYLE, ::GetWindowLongPtrA(hParent, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        ::SetWindowPos(hParent, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return result;
}

void BCSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    // Laying out for a minimized or empty window would set the current sizes to zero and lose the
    // proportions.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
        RecalcLayout(TRUE);
    Default();
}

LRESULT BCSplitterWnd::OnDisplayChange(WPARAM, LPARAM)
{
    if (IsWindowVisible() && !IsIconic())
        RecalcLayout(TRUE);
    return 1;
}

// The colours are cached, so they must be read again when the system ones change.
void BCSplitterWnd::OnSysColorChange() { ReadColours(); }

void BCSplitterWnd::OnPaint()
{
    // The paint DC is needed even without panes: it validates the window, and without that
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_nPanes > 0) {
        CRect inside;
        GetInsideRect(inside);
        DrawAllSplitBars(&dc, inside.right, inside.bottom);
    }
}

BOOL BCSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT)
{
    // Returning TRUE stops the default handling from putting the class arrow back, so the cursor
    // chosen in OnMouseMove stays.
    if (nHitTest == HTCLIENT && pWnd == this && !m_bTracking)
        return TRUE;
    return (BOOL)Default();
}

void BCSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    // If another window has taken the capture, the button release may never arrive here, so the
    // drag is dropped.
    if (m_bTracking && ::GetCapture() != m_hWnd)
        StopTracking(FALSE);
    if (m_bTracking) {
        pt.x += m_ptTrackOffset.x;
        pt.y += m_ptTrackOffset.y;
        pt.x = std::max(m_rectLimit.left, std::min(pt.x, m_rectLimit.right));
        pt.y = std::max(m_rectLimit.top, std::min(pt.y, m_rectLimit.bottom));
        if (m_nHit >= kFirstBarHit && m_nHit <= kLastDraggableHit) {
            int now = m_nOrientation ? m_rectTracker.top : m_rectTracker.left;
            int to = m_nOrientation ? pt.y : pt.x;
            // Erases at the old place, moves and draws again, in that order. Skipping equal
            // positions avoids flicker.
            if (to != now) {
                OnInvertTracker(m_rectTracker);
                if (m_nOrientation)
                    m_rectTracker.OffsetRect(0, to - now);
                else
                    m_rectTracker.OffsetRect(to - now, 0);
                OnInvertTracker(m_rectTracker);
            }
        }
    } else {
        SetSplitCursor(HitTest(pt));
    }
}

void BCSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    if (!m_bTracking)
        StartTracking(HitTest(pt));
}

void BCSplitterWnd::OnLButtonDblClk(UINT, CPoint) { StopTracking(FALSE); }

void BCSplitterWnd::OnLButtonUp(UINT, CPoint) { StopTracking(TRUE); }

void BCSplitterWnd::OnCancelMode() { StopTracking(FALSE); }

// Moves the real mouse pointer, and the mouse move that follows drags the tracker, so keyboard and
// mouse share one path. While tracking, the pointer stays within the drag limits, otherwise within
// the client area.
void BCSplitterWnd::MovePointer(int dx, int dy)
{
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    pt.x += dx;
    pt.y += dy;
    CRect bounds = m_rectLimit;
    if (!m_bTracking)
        ::GetClientRect(m_hWnd, &bounds);
    pt.x = std::max(bounds.left, std::min(pt.x, bounds.right));
    pt.y = std::max(bounds.top, std::min(pt.y, bounds.bottom));
    ::ClientToScreen(m_hWnd, &pt);
    ::SetCursorPos(pt.x, pt.y);
}

void BCSplitterWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    // A negative key state means the key is down: arrows move 16 pixels, or 1 with Ctrl.
    int step = (::GetKeyState(VK_CONTROL) < 0) ? 1 : 16;
    bool sideBySide = m_bTracking && m_nOrientation == 0;
    bool stacked = m_bTracking && m_nOrientation == 1;
    switch (nChar) {
    case VK_RETURN:
        StopTracking(TRUE);
        break;
    case VK_ESCAPE:
        StopTracking(FALSE);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // During a drag, arrows across the direction of movement are ignored; without one, all
        // four work.
        if (!stacked)
            MovePointer(nChar == VK_LEFT ? -step : step, 0);
        break;
    case VK_UP:
    case VK_DOWN:
        if (!sideBySide)
            MovePointer(0, nChar == VK_UP ? -step : step);
        break;
    default:
        Default();
        break;
    }
}

// Finds the sizable window whose lower right client corner, in screen coordinates, coincides with
// that of this splitter. It may be the splitter itself; a maximized window is left out because it
// cannot be sized.
CWnd* BCSplitterWnd::SizingParent()
{
    if (!m_bNewLook)
        return nullptr;
    HWND hWnd = (GetStyle() & WS_THICKFRAME) ? m_hWnd : ::GetParent(m_hWnd);
    if (!hWnd || !(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_THICKFRAME) || ::IsZoomed(hWnd))
        return nullptr;
    CRect mine, theirs;
    ::GetClientRect(m_hWnd, &mine);
    ::ClientToScreen(m_hWnd, (POINT*)&mine.right);
    ::GetClientRect(hWnd, &theirs);
    ::ClientToScreen(hWnd, (POINT*)&theirs.right);
    if (mine.right != theirs.right || mine.bottom != theirs.bottom)
        return nullptr;
    return CWnd::FromHandle(hWnd);
}

void BCSplitterWnd::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Windows uses the low four bits of the command internally, so they are masked off before
    // comparing.
    if ((nID & 0xFFF0) == SC_SIZE) {
        if (CWnd* pParent = SizingParent()) {
            // Sending the command to this same window would come straight back here, so that case
            // goes to the default handling.
            if (pParent != this) {
                pParent->SendMessage(WM_SYSCOMMAND, nID, lParam);
                return;
            }
        }
    }
    Default();
}

// Panes become children of the splitter, so their commands arrive here. Those not handled go on to
// the parent, and in a grid they climb from row to outer splitter to the host window.
BOOL BCSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    HWND hParent = ::GetParent(m_hWnd);
    return hParent ? (BOOL)::SendMessageA(hParent, WM_COMMAND, wParam, lParam) : FALSE;
}

// Passes notifications up in the same way and hands the parent's answer back through pResult.
BOOL BCSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    HWND hParent = ::GetParent(m_hWnd);
    if (!hParent)
        return FALSE;
    *pResult = ::SendMessageA(hParent, WM_NOTIFY, wParam, lParam);
    return TRUE;
}
