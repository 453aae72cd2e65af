// The shared art as the X display shows it: every image of the strip drawn
// transparently on a window, beside the waiting animation.
#include <gtest/gtest.h>

#include "ClientArtIds.h"
#include "GuiDriver.h"
#include "SharedGdiResources.h"

namespace {

// Paints each image of the shared list in a grid on a button-face background, puts an animation
// control on the same window, then captures the window and checks its colours. The shared GDI
// resources have to exist before the window does, because painting fetches the image list, and
// they are destroyed only after the window.
class CArtWnd : public CWnd {
protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
        CImageList* images = GetSharedImageList();
        // Fifteen images make a row of 20-pixel cells: image 16 has column 1 and row 1, so it is
        // drawn at (24, 24).
        for (int i = 0; i < images->GetImageCount(); ++i)
            images->Draw(&dc, i, CPoint(4 + (i % 15) * 20, 4 + (i / 15) * 20), ILD_TRANSPARENT);
    }
};

BEGIN_MESSAGE_MAP(CArtWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(ArtRendering, ImagesDrawTransparentAndTheAnimationPlays)
{
    ASSERT_EQ(CreateSharedGdiResources(), 1);
    CArtWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Shared Art", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 308, 180, nullptr,
                             nullptr));
    CAnimateCtrl animation;
    ASSERT_TRUE(animation.Create(WS_VISIBLE, CRect(260, 130, 292, 162), &wnd, 1104));
    ASSERT_TRUE(animation.Open(IDR_AVI_WAITING));
    // Seeking holds the control on one frame, so the capture does not depend on how far playback
    // has come.
    animation.Seek(3);

    guidriver::Screenshot shot = guidriver::CaptureScreenshot(wnd.m_hWnd, "client_shared_art");
    ASSERT_TRUE(shot.ok) << shot.pngPath;
    EXPECT_GT(shot.DistinctColours(), 20u);
    size_t magenta = 0;
    for (uint32_t p : shot.pixels)
        magenta += p == 0xFF00FF;
    EXPECT_EQ(magenta, 0u) << "magenta is the transparent colour and never shows";
    wnd.DestroyWindow();
    DestroySharedGdiResources();
}

} // namespace
