// Views: painting through OnDraw, activation by the mouse, and leaving the
// frame's active view when the window goes.
#include "View.h"

#include "FrameWnd.h"

// Sends painting to OnDraw, makes a clicked view its frame's active one, and deletes the object
// after its window is gone, so views must be allocated with new.
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFrameWnd* CView::GetParentFrame() const
{
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(h)))
            return frame;
    return nullptr;
}

void CView::OnDraw(CDC*) {}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd*, UINT, UINT)
{
    int result = (int)Default();
    // These answers discard the click, so it leaves the active view alone too.
    if (result == MA_NOACTIVATEANDEAT || result == MA_ACTIVATEANDEAT)
        return result;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    return result;
}

void CView::OnDestroy()
{
    // The frame holds a plain pointer, which would dangle once PostNcDestroy deletes this view.
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->m_pActiveView == this)
            frame->m_pActiveView = nullptr;
    Default();
}

void CView::PostNcDestroy() { delete this; }
