// The pane grid: rows of splitters inside a stacked outer splitter, kept
// balanced so that every row but the first holds the same number of panes.
#include "BCPaneGrid.h"

#include <cmath>

// Spreads panes over one outer splitter at index 0 and row splitters from index 1 up. In row or
// column mode the panes sit directly in the outer splitter; in grid mode they sit in the rows, and
// the rows are the panes of the outer splitter. Create has to succeed before panes can be added.
// AddPane and RemovePane keep m_nPanes, from which the number of rows is worked out again each
// time, and SetMode moves the existing panes between the two arrangements.
BCPaneGrid::BCPaneGrid() = default;

BCPaneGrid::~BCPaneGrid() = default;

// The tiny subtraction keeps rounding in the root from adding a row: 4 panes give 2 rows, 5 give 3
// and 10 give 4.
int BCPaneGrid::RowsFor(int n) { return n <= 0 ? 0 : (int)std::ceil(std::sqrt((double)n) - 1e-9); }

int BCPaneGrid::GetRowCount() const
{
    if (m_nPanes == 0)
        return 0;
    return m_nMode == kModeGrid ? RowsFor(m_nPanes) : 1;
}

BOOL BCPaneGrid::Create(CWnd* pWnd, int nCapacity)
{
    if (!pWnd || nCapacity <= 0)
        return FALSE;
    m_pWnd = pWnd;
    m_nCapacity = nCapacity;
    m_splitters.clear();
    // A capacity of 10 makes 4 row objects plus the outer one. The row windows come later, from
    // CreateRow.
    int count = RowsFor(nCapacity) + 1;
    for (int i = 0; i < count; ++i)
        m_splitters.push_back(std::make_unique<BCSplitterWnd>());
    return m_splitters[0]->Create(pWnd, nCapacity, WS_CHILD, BCSplitterWnd::kFirstPaneId);
}

BOOL BCPaneGrid::CreateRow(int r)
{
    // Row 0 is refused because that index is the outer splitter.
    if (r <= 0 || r >= (int)m_splitters.size())
        return FALSE;
    BCSplitterWnd* row = m_splitters[r].get();
    if (!row->m_hWnd && !row->Create(GetOuter(), m_nCapacity, WS_CHILD, BCSplitterWnd::kFirstPaneId))
        return FALSE;
    row->SetOrientation(0);
    return TRUE;
}

void BCPaneGrid::MovePane(BCSplitterWnd* pFrom, int nFromIndex, BCSplitterWnd* pTo, int nToIndex)
{
    if (CWnd* pPane = pFrom->DetachPane(nFromIndex))
        pTo->InsertPane(pPane, nToIndex);
}

void BCPaneGrid::SetMode(int nMode)
{
    BCSplitterWnd* outer = GetOuter();
    if (nMode == m_nMode || !outer)
        return;
    int n = m_nPanes;
    if (n == 0) {
        outer->SetOrientation(nMode == kModeGrid ? 1 : nMode);
    } else if (nMode == kModeGrid) {
        int rows = RowsFor(n);
        int per = (n + rows - 1) / rows;
        // Fills from the last row back, taking the outer splitter's last pane and putting it in
        // front, which keeps the order. With 7 panes, rows is 3 and per is 3: row 3 gets panes 5
        // to 7, row 2 gets 2 to 4 and row 1 gets pane 1.
        for (int r = rows; r >= 1; --r) {
            if (!CreateRow(r))
                continue;
            BCSplitterWnd* row = m_splitters[r].get();
            for (int k = 0; k < per && outer->GetPaneCount() > 0; ++k)
                MovePane(outer, outer->GetPaneCount() - 1, row, 0);
            row->ShowWindow(SW_SHOWNA);
        }
        outer->Reset();
        outer->SetOrientation(1);
        for (int r = 1; r <= rows; ++r)
            if (m_splitters[r]->m_hWnd)
                outer->InsertPane(m_splitters[r].get(), -1);
    } else if (m_nMode == kModeGrid) {
        int rows = RowsFor(n);
        outer->Reset();
        outer->SetOrientation(nMode);
        for (int r = 1; r <= rows; ++r) {
            BCSplitterWnd* row = m_splitters[r].get();
            if (!row->m_hWnd)
                continue;
            // The row must be emptied before DestroyPanes, since destroying its window would
            // destroy the panes still inside it.
            while (row->GetPaneCount() > 0)
                MovePane(row, 0, outer, -1);
            row->DestroyPanes();
        }
    } else {
        outer->SetOrientation(nMode);
    }
    m_nMode = nMode;
}

int BCPaneGrid::RowOf(CWnd* pWnd)
{
    if (!pWnd || !pWnd->m_hWnd)
        return 0;
    HWND hParent = ::GetParent(pWnd->m_hWnd);
    for (int r = 1; r < (int)m_splitters.size(); ++r)
        if (m_splitters[r]->m_hWnd && m_splitters[r]->m_hWnd == hParent)
            return r;
    return 0;
}

void BCPaneGrid::AddPane(CWnd* pWnd)
{
    BCSplitterWnd* outer = GetOuter();
    if (!pWnd || !outer)
        return;
    if (m_nMode != kModeGrid) {
        if (outer->InsertPane(pWnd, -1))
            ++m_nPanes;
        return;
    }
    int n = m_nPanes;
    int rowsNow = n < 2 ? n : RowsFor(n);
    int rowsNeeded = n < 2 ? n + 1 : RowsFor(n + 1);
    bool added = false;
    // A row is added when the count passes a square: the fifth pane opens row 3.
    if (rowsNow != rowsNeeded) {
        if (CreateRow(rowsNeeded)) {
            BCSplitterWnd* row = m_splitters[rowsNeeded].get();
            added = row->InsertPane(pWnd, -1) != FALSE;
            outer->InsertPane(row, -1);
            row->ShowWindow(SW_SHOWNA);
        }
    } else {
        // The new limit per row is rounded up, and the last row with room takes the pane. With
        // rows of 2, 2 and 2, a seventh pane raises m to 3 and goes to row 3.
        int m = (n + 1 + rowsNow - 1) / rowsNow;
        for (int r = rowsNow; r >= 1 && !added; --r) {
            BCSplitterWnd* row = m_splitters[r].get();
            if (row->m_hWnd && row->GetPaneCount() < m)
                added = row->InsertPane(pWnd, -1) != FALSE;
        }
    }
    if (added)
        ++m_nPanes;
}

void BCPaneGrid::RemovePane(CWnd* pWnd)
{
    BCSplitterWnd* outer = GetOuter();
    if (!pWnd || !outer)
        return;
    if (m_nMode != kModeGrid) {
        if (outer->RemovePaneWindow(pWnd))
            --m_nPanes;
        return;
    }
    int n = m_nPanes;
    int holder = RowOf(pWnd);
    if (holder == 0 || !m_splitters[holder]->RemovePaneWindow(pWnd))
        return;
    int rowsNow = n < 2 ? n : RowsFor(n);
    int rowsLeft = n < 3 ? n - 1 : RowsFor(n - 1);
    int per = rowsLeft > 0 ? (n - 1 + rowsLeft - 1) / rowsLeft : 0;
    // Empties surplus rows into the row before, then destroys their windows. Removing a pane from
    // row 1 of 2, 2, 1 leaves 1, 2, 1, and dissolving row 3 gives 1, 3.
    for (int r = rowsNow; r > rowsLeft && r >= 1; --r) {
        BCSplitterWnd* row = m_splitters[r].get();
        if (!row->m_hWnd)
            continue;
        if (r > 1) {
            BCSplitterWnd* before = m_splitters[r - 1].get();
            while (row->GetPaneCount() > 0)
                MovePane(row, 0, before, -1);
        }
        outer->RemovePaneWindow(row);
        row->Reset();
    }
    // Evens out from the last row up, moving panes only across neighbouring row ends so that their
    // order holds. With 1, 3 and per at 2, the first pane of row 2 goes to the end of row 1,
    // giving 2, 2.
    int placed = 0;
    for (int r = rowsLeft; r >= 2; --r) {
        BCSplitterWnd* row = m_splitters[r].get();
        BCSplitterWnd* before = m_splitters[r - 1].get();
        while (row->GetPaneCount() < per && placed + row->GetPaneCount() < n - 1 && before->GetPaneCount() > 0)
            MovePane(before, before->GetPaneCount() - 1, row, 0);
        while ((row->GetPaneCount() > per || placed + row->GetPaneCount() > n - 1) && row->GetPaneCount() > 0)
            MovePane(row, 0, before, -1);
        placed += row->GetPaneCount();
    }
    --m_nPanes;
}

void BCPaneGrid::RecalcLayout()
{
    BCSplitterWnd* outer = GetOuter();
    if (!outer)
        return;
    if (m_nMode == kModeGrid) {
        int rows = RowsFor(m_nPanes);
        for (int r = 1; r <= rows && r < (int)m_splitters.size(); ++r)
            if (m_splitters[r]->m_hWnd)
                m_splitters[r]->EqualizePanes();
    }
    outer->EqualizePanes();
}

void BCPaneGrid::Destroy()
{
    // The outer window goes first and takes its child windows with it; the splitter objects are
    // freed after that.
    m_nMode = -1;
    m_nPanes = 0;
    if (BCSplitterWnd* outer = GetOuter())
        outer->DestroyPanes();
    m_splitters.clear();
}

// Frees the splitter objects but leaves the mode and pane count as they are, unlike Destroy.
void BCPaneGrid::DeleteOuter() { m_splitters.clear(); }
