// The start-up splash: a small elliptic picture at the bottom left of the
// work area that slides off the screen to the left and then closes itself.
#pragma once
#include "Framework.h"

class BCSplashWnd : public CWnd {
public:
    static constexpr UINT_PTR kSlideTimer = 1;
    static constexpr UINT kSlidePeriod = 60;

    // Shows the one splash (nothing when it is already up); the start-up sound on request.
    static BOOL ShowStartupSplash(BOOL bSound);
    // Closes it early, when it still exists.
    static void CloseStartupSplash();
    static BCSplashWnd* Current() { return s_pSplash; }
    // Pixels a tick for a screen width: a twentieth, at least 1 so that it always leaves.
    static int StepFor(int nScreenWidth);

    int GetStep() const { return m_nStep; }

protected:
    BCSplashWnd() = default;
    ~BCSplashWnd() override;
    BOOL Create();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnTimer(UINT_PTR nIDEvent);
    void OnPaint();
    LRESULT OnQueryNewPalette(WPARAM, LPARAM);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    static BCSplashWnd* s_pSplash;
    HIMAGELIST m_hPicture = nullptr;
    HPALETTE m_hPalette = nullptr;
    int m_cx = 0, m_cy = 0;
    int m_nStep = 1;
};
