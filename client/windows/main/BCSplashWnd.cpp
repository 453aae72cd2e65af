// The start-up splash: its picture, palette, elliptic shape and slide.
#include "BCSplashWnd.h"
#include "PalettePicture.h"

#include <vector>

#include "ClientArtIds.h"
#include "Environment.h"
#include "WinApp.h"

// Runs the splash as a window that looks after its own lifetime. ShowStartupSplash creates the one
// instance and keeps it in s_pSplash, OnCreate starts the timer, and OnTimer moves the window left
// by m_nStep. The last tick or CloseStartupSplash destroys the window, after which PostNcDestroy
// deletes the object. Its destructor frees the picture and palette and clears s_pSplash, so the
// pointer must not be kept elsewhere past that point.
BCSplashWnd* BCSplashWnd::s_pSplash = nullptr;

BEGIN_MESSAGE_MAP(BCSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
END_MESSAGE_MAP()

int BCSplashWnd::StepFor(int nScreenWidth)
{
    // A screen 1024 pixels wide gives 51 pixels a tick. Below 20 pixels the division gives 0, and
    // the splash would never move.
    int step = nScreenWidth / 20;
    return step < 1 ? 1 : step;
}

BOOL BCSplashWnd::ShowStartupSplash(BOOL bSound)
{
    if (s_pSplash)
        return FALSE;
    BCSplashWnd* splash = new BCSplashWnd;
    if (!splash->Create()) {
        delete splash;
        return FALSE;
    }
    s_pSplash = splash;
    splash->ShowWindow(SW_SHOWNOACTIVATE);
    // Paints at once, without waiting for the message loop to deliver the paint message.
    splash->UpdateWindow();
    if (bSound)
        PlayEventSound("KivStartup");
    return TRUE;
}

void BCSplashWnd::CloseStartupSplash()
{
    if (s_pSplash && s_pSplash->m_hWnd)
        s_pSplash->DestroyWindow();
}

BOOL BCSplashWnd::Create()
{
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    m_nStep = StepFor(::GetSystemMetrics(SM_CXSCREEN));
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    // The size of 240 by 51 is provisional and remains only when the picture cannot be loaded.
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, "Kiv...", WS_POPUP, work.left, work.bottom - 51, 240, 51, nullptr, nullptr))
        return FALSE;
    // Picture 217, shared with the about box.
    m_hPicture = LoadPalettePicture(IDB_ABOUT_BANNER, &m_hPalette, &m_cx, &m_cy);
    if (m_hPicture) {
        // The window takes the picture's size and stays on the lower edge of the work area. The
        // system owns the region once it is set, so it is not deleted here.
        SetWindowPos(nullptr, work.left, work.bottom - m_cy, m_cx, m_cy, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SetWindowRgn(m_hWnd, ::CreateEllipticRgn(0, 0, m_cx, m_cy), FALSE);
    }
    return TRUE;
}

BCSplashWnd::~BCSplashWnd()
{
    if (m_hPicture)
        ImageList_Destroy(m_hPicture);
    if (m_hPalette)
        ::DeleteObject(m_hPalette);
    if (s_pSplash == this)
        s_pSplash = nullptr;
}

int BCSplashWnd::OnCreate(LPCREATESTRUCT)
{
    SetTimer(kSlideTimer, kSlidePeriod);
    return 0;
}

void BCSplashWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kSlideTimer)
        return;
    CRect rect;
    GetWindowRect(&rect);
    // Moves on while the right edge is still on the positive side. With a width of 240 from x = 0
    // and a step of 51, the edge goes 189, 138, 87, 36, -15, and the sixth tick destroys the
    // window.
    if (rect.right > 0)
        SetWindowPos(nullptr, rect.left - m_nStep, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        DestroyWindow();
}

void BCSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    HPALETTE old = nullptr;
    if (m_hPalette) {
        old = ::SelectPalette(dc, m_hPalette, FALSE);
        ::RealizePalette(dc);
    }
    if (m_hPicture)
        ImageList_Draw(m_hPicture, 0, dc, 0, 0, ILD_TRANSPARENT);
    if (old)
        ::SelectPalette(dc, old, FALSE);
}

LRESULT BCSplashWnd::OnQueryNewPalette(WPARAM, LPARAM)
{
    if (!m_hPalette)
        return FALSE;
    HDC dc = ::GetDC(m_hWnd);
    HPALETTE old = ::SelectPalette(dc, m_hPalette, FALSE);
    UINT changed = ::RealizePalette(dc);
    ::SelectPalette(dc, old, FALSE);
    ::ReleaseDC(m_hWnd, dc);
    // RealizePalette returns the number of entries it remapped; with none changed the picture
    // needs no repaint.
    if (changed)
        Invalidate(FALSE);
    return TRUE;
}

void BCSplashWnd::PostNcDestroy() { delete this; }
