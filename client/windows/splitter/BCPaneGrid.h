// Places participant panes with splitters: in one row, in one column, or in
// a grid whose number of rows grows with the square root of the panes.
#pragma once
#include <memory>
#include <vector>

#include "BCSplitterWnd.h"

class BCPaneGrid {
public:
    enum { kModeRow = 0, kModeColumn = 1, kModeGrid = 2 };

    BCPaneGrid();
    ~BCPaneGrid();
    BCPaneGrid(const BCPaneGrid&) = delete;
    BCPaneGrid& operator=(const BCPaneGrid&) = delete;

    BOOL Create(CWnd* pWnd, int nCapacity);
    void SetMode(int nMode);
    void AddPane(CWnd* pWnd);
    void RemovePane(CWnd* pWnd);
    void RecalcLayout();
    void Destroy();
    void DeleteOuter();

    int GetMode() const { return m_nMode; }
    int GetPaneCount() const { return m_nPanes; }
    BCSplitterWnd* GetOuter() { return m_splitters.empty() ? nullptr : m_splitters[0].get(); }
    // Row splitter r (1 and up), in grid mode.
    BCSplitterWnd* GetRow(int r) { return r > 0 && r < (int)m_splitters.size() ? m_splitters[r].get() : nullptr; }
    // Rows in use: ceil(sqrt(n)) in grid mode, else 1 (0 without panes).
    int GetRowCount() const;

private:
    static int RowsFor(int n);
    BOOL CreateRow(int r);
    // The row whose splitter holds pWnd, or 0.
    int RowOf(CWnd* pWnd);
    void MovePane(BCSplitterWnd* pFrom, int nFromIndex, BCSplitterWnd* pTo, int nToIndex);

    int m_nPanes = 0;
    CWnd* m_pWnd = nullptr;
    int m_nMode = -1;
    int m_nCapacity = 0;
    std::vector<std::unique_ptr<BCSplitterWnd>> m_splitters;
};
