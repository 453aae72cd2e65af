// CView: a child window of a frame that shows something (OnDraw paints it).
// A view the user clicks becomes its frame's active view. Like every MFC
// view it deletes itself when its window is destroyed.
#pragma once
#include "Wnd.h"

class CFrameWnd;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    // ---- Operations
    // The nearest frame among the view's ancestors, or null.
    CFrameWnd* GetParentFrame() const;

    // ---- Overridables
    virtual void OnDraw(CDC* pDC);
    // The frame's active view changed to or from this one.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    void PostNcDestroy() override;

protected:
    // ---- Called by derived classes
    CView() = default;
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    void OnDestroy();
};
