// The start-up splash: one at a time, elliptic, sliding off by a twentieth
// of the screen a tick (ticks posted, never waited for), then gone.
#include <gtest/gtest.h>

#include "BCSplashWnd.h"
#include "GuiDriver.h"

namespace {

TEST(Splash, StepIsATwentiethOfTheScreenAndAtLeastOnePixel)
{
    const struct {
        int width, step;
    } cases[] = {{640, 32}, {1024, 51}, {800, 40}, {19, 1}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(BCSplashWnd::StepFor(c.width), c.step) << c.width;
}

TEST(Splash, SlidesOffTheScreenAndCloses)
{
    ASSERT_TRUE(BCSplashWnd::ShowStartupSplash(FALSE));
    BCSplashWnd* splash = BCSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(BCSplashWnd::ShowStartupSplash(FALSE)) << "only one at a time";
    HWND hWnd = splash->m_hWnd;
    ::KillTimer(hWnd, BCSplashWnd::kSlideTimer); // the test delivers the ticks
    RECT work, rect;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(hWnd, &rect);
    EXPECT_EQ(rect.left, work.left);
    EXPECT_EQ(rect.bottom, work.bottom);
    const int width = rect.right - rect.left;
    EXPECT_EQ(width, 180) << "the picture's width";
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(::GetWindowRgn(hWnd, rgn), ERROR) << "an elliptic shape";
    EXPECT_FALSE(::PtInRegion(rgn, 1, 1)) << "the corner lies outside the ellipse";
    EXPECT_TRUE(::PtInRegion(rgn, width / 2, 20));
    ::DeleteObject(rgn);
    guidriver::PumpUntilQuiet(200);
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(hWnd, "main_splash");
    EXPECT_TRUE(shot.ok) << shot.pngPath;

    const int step = splash->GetStep();
    EXPECT_EQ(step, BCSplashWnd::StepFor(::GetSystemMetrics(SM_CXSCREEN)));
    int ticks = 0;
    while (::IsWindow(hWnd) && ticks < 100) {
        RECT before, after;
        ::GetWindowRect(hWnd, &before);
        ::SendMessageA(hWnd, WM_TIMER, BCSplashWnd::kSlideTimer, 0);
        ++ticks;
        if (!::IsWindow(hWnd))
            break;
        ::GetWindowRect(hWnd, &after);
        ASSERT_EQ(before.left - after.left, step) << "tick " << ticks;
    }
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(BCSplashWnd::Current(), nullptr);
    EXPECT_EQ(ticks, (width + step - 1) / step + 1) << "moved until its right edge reached 0, then closed";

    ASSERT_TRUE(BCSplashWnd::ShowStartupSplash(FALSE));
    BCSplashWnd::CloseStartupSplash();
    EXPECT_EQ(BCSplashWnd::Current(), nullptr);
    BCSplashWnd::CloseStartupSplash(); // nothing left to close
}

} // namespace
