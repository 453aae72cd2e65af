// A window split into one row or one column of panes, any number of them,
// with bars the user drags (and steers with the arrow keys while dragging).
// Pane i is the child whose control id is BCSplitterWnd::kFirstPaneId + i.
#pragma once
#include <vector>

#include "Framework.h"

class BCSplitterWnd : public CWnd {
    DECLARE_DYNCREATE(BCSplitterWnd)
public:
    static constexpr UINT kFirstPaneId = 0xE900;
    static constexpr UINT kLastPaneId = 0xE9FF;
    // Hit codes: 0 no bar, kFirstBarHit + i the bar after pane i.
    static constexpr int kFirstBarHit = 101;
    static constexpr int kLastDraggableHit = 116;
    // Our own split cursors (side by side, stacked).
    static constexpr UINT kCursorSideBySide = 30980;
    static constexpr UINT kCursorStacked = 30981;
    enum { kDrawBox = 0, kDrawBar = 1, kDrawPlain = 2, kDrawBorder = 3 };

    struct Pane {
        int nMinSize;
        int nIdealSize;
        int nCurSize;
    };

    BCSplitterWnd();
    ~BCSplitterWnd() override;

    BOOL Create(CWnd* pParent, int nCapacity, DWORD dwStyle, UINT nID);
    CWnd* GetPane(int nIndex) const;
    int GetPaneCount() const { return m_nPanes; }
    int GetCapacity() const { return (int)m_panes.size(); }
    const Pane& GetPaneInfo(int nIndex) const { return m_panes[nIndex]; }
    int GetOrientation() const { return m_nOrientation; }
    BOOL IsTracking() const { return m_bTracking; }
    const CRect& GetTrackerRect() const { return m_rectTracker; }
    const CRect& GetLimitRect() const { return m_rectLimit; }
    int GetGap() const { return m_nOrientation ? m_cyGap : m_cxGap; }
    int GetEdge() const { return m_cxEdge; }

    int SetOrientation(int nOrientation);
    void SetPaneSize(int nIndex, int nIdeal, int nMin);
    void EqualizePanes();
    void Reset();
    void DestroyPanes();

    virtual void RecalcLayout(BOOL bKeepProportions);
    virtual void OnDrawSplitter(CDC* pDC, int nKind, const CRect& rect);
    virtual void OnInvertTracker(const CRect& rect);
    virtual BOOL RemovePaneWindow(CWnd* pWnd);
    virtual void RemovePane(int nIndex);
    virtual CWnd* DetachPane(int nIndex);
    // FALSE when refused: the table is full, the index lies beyond the
    // panes, or the ids would leave the pane range.
    virtual BOOL InsertPane(CWnd* pWnd, int nIndex = -1);
    virtual void DeletePaneWindow(int nIndex);
    virtual CWnd* GetActivePane(int* pIndex = nullptr) const;
    virtual void SetActivePane(int nIndex, CWnd* pWnd = nullptr);
    virtual BOOL CanActivateNext() const;
    virtual BOOL ActivateNext(BOOL bPrevious = FALSE);
    virtual int HitTest(CPoint pt) const;
    virtual void GetInsideRect(CRect& rect) const;
    virtual void GetHitRect(int nHit, CRect& rectLimit);
    virtual void DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside);
    virtual void SetSplitCursor(int nHit);
    virtual void LayoutPanes(int nCount, int nSize, int nGap, BOOL bKeepProportions);
    virtual void StartTracking(int nHit);
    virtual void StopTracking(BOOL bAccept);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    LRESULT OnNcCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnSysColorChange();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnMouseMove(UINT nFlags, CPoint pt);
    void OnLButtonDown(UINT nFlags, CPoint pt);
    void OnLButtonDblClk(UINT nFlags, CPoint pt);
    void OnLButtonUp(UINT nFlags, CPoint pt);
    void OnCancelMode();
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysCommand(UINT nID, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    // A derived class may set an entry directly (sizes along the split axis).
    Pane& PaneEntry(int nIndex) { return m_panes[nIndex]; }

private:
    void ReadColours();
    // Extent along the split axis and its start, for a rectangle.
    int Along(const CRect& rect) const;
    int AlongStart(const CRect& rect) const;
    int SumOfCurrentSizes() const;
    CWnd* SizingParent();
    void MovePointer(int dx, int dy);
    void MoveFocusOff(int nIndex);
    // Entries and ids behind a leaving pane move one place forward.
    void ClosePaneGap(int nIndex);

    COLORREF m_clrShadow = 0, m_clrHilite = 0, m_clrFrame = 0, m_clrFace = 0;
    BOOL m_bNewLook = TRUE;
    int m_cxEdge = 2, m_cyEdge = 2;
    int m_nOrientation = 0;
    int m_cxBar = 7, m_cyBar = 7;
    int m_cxBorderShare = 0, m_cyBorderShare = 0;
    int m_cxGap = 7, m_cyGap = 7;
    int m_cxInside = 2, m_cyInside = 2;
    int m_nPanes = 0;
    std::vector<Pane> m_panes;
    BOOL m_bTracking = FALSE;
    CPoint m_ptTrackOffset{0, 0};
    CRect m_rectLimit{0, 0, 0, 0};
    CRect m_rectTracker{0, 0, 0, 0};
    int m_nHit = 0;
};
