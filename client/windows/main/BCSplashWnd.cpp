// The start-up splash: its picture, palette, elliptic shape and slide.
#include "BCSplashWnd.h"

#include <vector>

#include "ClientArtIds.h"
#include "Environment.h"
#include "WinApp.h"

BCSplashWnd* BCSplashWnd::s_pSplash = nullptr;

BEGIN_MESSAGE_MAP(BCSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
END_MESSAGE_MAP()

namespace {

// The bitmap's own colour table as a palette, and the bitmap in an image list
// with magenta as the transparent colour.
HIMAGELIST LoadPicture(UINT nId, HPALETTE* phPalette, int* pcx, int* pcy)
{
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nId), (LPCSTR)RT_BITMAP);
    HBITMAP hBitmap = (HBITMAP)::LoadImageA(hInst, MAKEINTRESOURCEA(nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!hBitmap)
        return nullptr;
    BITMAP bm;
    ::GetObjectA(hBitmap, sizeof bm, &bm);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, hBitmap);
    RGBQUAD table[256];
    UINT colours = ::GetDIBColorTable(dc, 0, 256, table);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    if (colours > 0) {
        std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
        LOGPALETTE* lp = (LOGPALETTE*)buffer.data();
        lp->palVersion = 0x300;
        lp->palNumEntries = (WORD)colours;
        for (UINT i = 0; i < colours; ++i)
            lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        *phPalette = ::CreatePalette(lp);
    }
    HIMAGELIST list = ImageList_Create(bm.bmWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 1);
    if (list)
        ImageList_AddMasked(list, hBitmap, RGB(255, 0, 255));
    ::DeleteObject(hBitmap);
    *pcx = bm.bmWidth;
    *pcy = bm.bmHeight;
    return list;
}

} // namespace

int BCSplashWnd::StepFor(int nScreenWidth)
{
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
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, "Kiv...", WS_POPUP, work.left, work.bottom - 51, 240, 51, nullptr, nullptr))
        return FALSE;
    // Picture 217, shared with the about box.
    m_hPicture = LoadPicture(IDB_ABOUT_BANNER, &m_hPalette, &m_cx, &m_cy);
    if (m_hPicture) {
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
    if (changed)
        Invalidate(FALSE);
    return TRUE;
}

void BCSplashWnd::PostNcDestroy() { delete this; }
