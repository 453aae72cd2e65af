// CTreeView: a view that is a tree control. The control paints itself and
// its notifications come back to the view (ON_NOTIFY_REFLECT).
#pragma once
#include "Controls.h"
#include "View.h"

class CTreeView : public CView {
    DECLARE_DYNAMIC(CTreeView)
public:
    // ---- Operations
    // The view's own window seen as its tree control (a wrapper that never
    // owns the window).
    CTreeCtrl& GetTreeCtrl() const
    {
        m_treeCtrl.m_hWnd = m_hWnd;
        return m_treeCtrl;
    }

    // ---- Overridables
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

protected:
    // ---- Called by derived classes
    CTreeView() = default;
    DECLARE_MESSAGE_MAP()
    void OnPaint() { Default(); }

private:
    mutable CTreeCtrl m_treeCtrl;
};
