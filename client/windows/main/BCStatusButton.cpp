// The main-menu button's drawing and its hover animation.
#include "BCStatusButton.h"

#include "WinApp.h"

// Draws the button and plays its strip while it is hot. SetHot starts and stops the timer, OnTimer
// advances m_nFrame and invalidates, and DrawItem paints the frame. When a timer step has wrapped
// to frame 0, DrawItem itself calls SetHot(0), which ends the play. The pressed state is a toggle
// that DrawItem flips on a new press and SetPressed sets directly; while it is on, the animation
// stands still.
BEGIN_MESSAGE_MAP(BCStatusButton, CButton)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BCStatusButton::~BCStatusButton()
{
    if (m_hStrip)
        ImageList_Destroy(m_hStrip);
}

BOOL BCStatusButton::CreateImageStrip(UINT nBitmapId, int nFrameWidth)
{
    if (m_hStrip)
        ImageList_Destroy(m_hStrip);
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nBitmapId), (LPCSTR)RT_BITMAP);
    // The frame count follows from the bitmap's width: 96 pixels with frames of 16 give 6 frames.
    m_hStrip = ImageList_LoadImageA(hInst, MAKEINTRESOURCEA(nBitmapId), nFrameWidth, 1, RGB(255, 0, 255), IMAGE_BITMAP,
                                    LR_CREATEDIBSECTION);
    if (!m_hStrip)
        return FALSE;
    ImageList_GetIconSize(m_hStrip, &m_cxFrame, &m_cyFrame);
    m_nFrame = 0;
    return TRUE;
}

int BCStatusButton::GetFrameCount() const { return m_hStrip ? ImageList_GetImageCount(m_hStrip) : 0; }

void BCStatusButton::SetHot(int bOn)
{
    if (bOn) {
        m_bHot = 1;
        // A running timer is kept, so repeated calls do not put off the next tick.
        if (!m_nTimer && m_hWnd)
            m_nTimer = SetTimer(kAnimationTimer, kAnimationPeriod);
    } else if (m_bHot) {
        m_bHot = 0;
        m_nFrame = 0;
        if (m_hWnd)
            Invalidate(FALSE);
    }
    // Cleared in both directions, as DrawItem would otherwise take a repaint of frame 0 before the
    // first tick for the end of a play.
    m_bFromTimer = FALSE;
    if (!m_bHot) {
        m_bPlayOnce = FALSE;
        if (m_nTimer && m_hWnd)
            KillTimer(kAnimationTimer);
        m_nTimer = 0;
    }
}

void BCStatusButton::SetPressed(int bPressed)
{
    // Reduced to 0 or 1, because DrawItem toggles it with 1 - m_bPressed.
    m_bPressed = bPressed ? 1 : 0;
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void BCStatusButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kAnimationTimer) {
        Default();
        return;
    }
    if (!m_bHot || m_bPressed)
        return;
    int count = GetFrameCount();
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    BOOL outside = pt.x < 0 || pt.x >= m_cxFrame || pt.y < 0 || pt.y >= m_cyFrame;
    // In play-once mode a cursor outside is ignored until the last frame; otherwise the first tick
    // that finds it outside stops the animation.
    if ((!m_bPlayOnce || m_nFrame == count - 1) && outside) {
        SetHot(0);
        return;
    }
    // With 6 frames, frame 5 is followed by 0, which together with m_bFromTimer tells DrawItem
    // that the strip has played through.
    m_nFrame = count > 0 ? (m_nFrame + 1) % count : 0;
    m_bFromTimer = TRUE;
    Invalidate(FALSE);
}

void BCStatusButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const BOOL selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    if (selected && !m_bSelectedSeen)
        m_bPressed = 1 - m_bPressed;
    m_bSelectedSeen = selected;

    HDC dc = lpDrawItemStruct->hDC;
    RECT item = lpDrawItemStruct->rcItem;
    // The button looks pushed while it is held, even when that press has just toggled m_bPressed
    // back to 0.
    const BOOL pushed = m_bPressed || selected;
    ::DrawFrameControl(dc, &item, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    if (pushed)
        m_nFrame = 0;
    if (m_hStrip && m_cxFrame > 0 && m_cyFrame > 0) {
        // The face colour and the transparent frame are put together off screen and copied in one
        // step, which avoids flicker and lets the pushed picture be stretched.
        HDC mem = ::CreateCompatibleDC(dc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, m_cxFrame, m_cyFrame);
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        RECT all = {0, 0, m_cxFrame, m_cyFrame};
        HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
        ::FillRect(mem, &all, face);
        ImageList_Draw(m_hStrip, m_nFrame, mem, 0, 0, ILD_TRANSPARENT);
        if (pushed)
            ::StretchBlt(dc, item.left + 2, item.top + 2, item.right - item.left - 3, item.bottom - item.top - 3, mem,
                         0, 0, m_cxFrame, m_cyFrame, SRCCOPY);
        else
            ::BitBlt(dc, item.left + 1, item.top + 1, m_cxFrame, m_cyFrame, mem, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(mem);
    }
    // The step that wrapped to the first frame ends one play of the strip.
    if (!pushed && m_nFrame == 0 && m_bFromTimer)
        SetHot(0);
}
