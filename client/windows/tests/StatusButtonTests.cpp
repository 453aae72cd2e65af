// The main-menu button: its strip, one hover playing it once, the timer
// stepping frames only while the pointer is over it, presses drawn pushed.
#include <gtest/gtest.h>

#include "BCStatusButton.h"
#include "ClientArtIds.h"
#include "GuiDriver.h"

namespace {

class StatusButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "Menu button", WS_POPUP | WS_VISIBLE, 200, 200, 120, 60, nullptr, nullptr));
        ASSERT_TRUE(button.Create("Kiv", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 59, 31), &parent, 1109));
        ASSERT_TRUE(button.CreateImageStrip(IDB_MENU_BUTTON, 47));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        guidriver::PumpPending();
    }
    // One animation tick as the timer would deliver it, painted at once.
    void Tick()
    {
        button.SendMessage(WM_TIMER, BCStatusButton::kAnimationTimer, 0);
        button.UpdateWindow();
    }
    void PointerOver(bool over)
    {
        POINT pt = {over ? 20 : 100, over ? 8 : 40};
        ::ClientToScreen(over ? button.m_hWnd : parent.m_hWnd, &pt);
        ::SetCursorPos(pt.x, pt.y);
        guidriver::PumpUntil([&] {
            POINT now;
            ::GetCursorPos(&now);
            return now.x == pt.x && now.y == pt.y;
        });
    }
    CWnd parent;
    BCStatusButton button;
};

TEST_F(StatusButton, StripOfSixteenFramesPlaysOncePerHover)
{
    EXPECT_EQ(button.GetFrameCount(), 16);
    EXPECT_EQ(button.GetFrameSize().cx, 47);
    EXPECT_EQ(button.GetFrameSize().cy, 19);

    PointerOver(true);
    button.SetHot(1);
    for (int frame = 1; frame < 16; ++frame) {
        Tick();
        ASSERT_EQ(button.GetFrame(), frame);
        ASSERT_TRUE(button.IsHot()) << frame;
    }
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(parent.m_hWnd, "main_menu_button");
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    Tick(); // wraps to the first frame: one play is over
    EXPECT_EQ(button.GetFrame(), 0);
    EXPECT_FALSE(button.IsHot());

    // Off the button the first tick stops it, unless it plays once to the end.
    PointerOver(false);
    button.SetHot(1);
    Tick();
    EXPECT_FALSE(button.IsHot());
    button.SetPlayOnce(TRUE);
    button.SetHot(1);
    for (int frame = 1; frame < 16; ++frame)
        Tick();
    EXPECT_EQ(button.GetFrame(), 15);
    Tick();
    EXPECT_FALSE(button.IsHot()) << "stops at its last frame with the pointer away";
}

TEST_F(StatusButton, PressedShowsTheFirstFrameAndHaltsTheAnimation)
{
    PointerOver(true);
    button.SetHot(1);
    Tick();
    Tick();
    ASSERT_EQ(button.GetFrame(), 2);
    button.SetPressed(1);
    EXPECT_EQ(button.GetFrame(), 0) << "drawn pushed with the first frame";
    Tick();
    EXPECT_EQ(button.GetFrame(), 0) << "no steps while pressed";
    button.SetPressed(0);
    button.SetHot(0);
    EXPECT_FALSE(button.IsPressed());
}

} // namespace
