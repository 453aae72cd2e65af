// Rendering under the X display: a test dialog drawn by Wine, captured with
// ImageMagick into the build tree, and the fonts the dialogs ask for.
#include <gtest/gtest.h>

#include "Framework.h"
#include "GuiDriver.h"
#include "TestApp.h"
#include "TestResources.h"

namespace {

TEST(Screenshot, FormDialogRendersUnderTheDisplay)
{
    CDialog dlg(IDD_TEST_FORM);
    ASSERT_TRUE(dlg.Create(IDD_TEST_FORM));
    dlg.SetDlgItemText(IDC_NAME, "Kiv screenshot");
    dlg.CenterWindow();
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();

    guidriver::Screenshot shot = guidriver::CaptureScreenshot(dlg.m_hWnd, "framework_form_dialog");
    ASSERT_TRUE(shot.ok) << shot.pngPath;
    CRect rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(shot.width, rc.Width());
    EXPECT_EQ(shot.height, rc.Height());
    // Frame, caption, face, text and edit background at least.
    EXPECT_GT(shot.DistinctColours(), 4u);
    dlg.DestroyWindow();
}

TEST(Fonts, DialogFacesResolve)
{
    for (const char* face : {"MS Sans Serif", "Arial"}) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face));
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, font);
        char got[LF_FACESIZE] = {};
        ::GetTextFaceA(dc, sizeof got, got);
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
        EXPECT_STREQ(got, face);
    }
}

} // namespace
