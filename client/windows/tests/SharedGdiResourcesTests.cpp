// The shared image list, icons, brush, fonts, animation frames and event
// icon tables, with the art as the build draws it.
#include <gtest/gtest.h>

#include "ClientArtIds.h"
#include "SharedGdiResources.h"

namespace {

// Builds the shared resources anew for each test. If creation fails, the ASSERT in SetUp keeps the
// test body from running.
class SharedGdiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateSharedGdiResources(), 1); }
    void TearDown() override { DestroySharedGdiResources(); }
};

TEST_F(SharedGdiTest, ImageListHoldsTheWholeStrip)
{
    CImageList* images = GetSharedImageList();
    EXPECT_EQ(images->GetImageCount(), 89);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(*images, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    IMAGEINFO info{};
    ASSERT_TRUE(images->GetImageInfo(0, &info));
    EXPECT_NE(info.hbmMask, nullptr) << "magenta becomes the mask";
    EXPECT_EQ(GetSharedRowHeight(), 20);
    EXPECT_EQ(GetSeparatorHeight(), 17);
}

// The cached range ends before the strip does: 84 gives an icon and 85 none, although the image
// list holds 89 pictures. Asking twice for 26 must return the same handle.
TEST_F(SharedGdiTest, IconsAreMadeOnceAndOnlyForTheCachedRange)
{
    HICON dialogIcon = GetIcon(26);
    ASSERT_NE(dialogIcon, nullptr);
    EXPECT_EQ(GetIcon(26), dialogIcon);
    EXPECT_NE(GetIcon(27), dialogIcon);
    EXPECT_NE(GetIcon(84), nullptr);
    EXPECT_EQ(GetIcon(85), nullptr);
    EXPECT_EQ(GetIcon(-1), nullptr);
    DestroySharedGdiResources();
    EXPECT_EQ(GetIcon(26), nullptr) << "nothing is made from a destroyed list";
    // Created again to show that the cache recovers after a destroy, with the list back in place
    // for TearDown.
    ASSERT_EQ(CreateSharedGdiResources(), 1);
    EXPECT_NE(GetIcon(26), nullptr);
}

TEST_F(SharedGdiTest, ConnectingAnimationRunsEightFramesAndWraps)
{
    // The animation's position is shared and may stand anywhere, so it is first moved to 35. Nine
    // readings are then needed to see all eight frames, 35 to 42, and the step back to 35.
    while (GetConnectingFrame() != 35)
        AdvanceConnectingAnimation();
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        frames.push_back(GetConnectingFrame());
        AdvanceConnectingAnimation();
    }
    EXPECT_EQ(frames, (std::vector<int>{35, 36, 37, 38, 39, 40, 41, 42, 35}));
}

TEST_F(SharedGdiTest, BackgroundBrushTakesTheNewColourAndFreesTheOld)
{
    LOGBRUSH lb{};
    GetBackgroundBrush()->GetObject(sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, ::GetSysColor(COLOR_BTNFACE));
    // The raw handle is kept because the brush object holds a new one after the change.
    // GetObjectType answers 0 for a handle that is no longer a GDI object.
    HGDIOBJ old = GetBackgroundBrush()->GetSafeHandle();
    SetBackgroundBrushColor(RGB(12, 34, 56));
    GetBackgroundBrush()->GetObject(sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(12, 34, 56));
    EXPECT_EQ(::GetObjectType(old), 0u) << "the old brush is deleted";
}

TEST_F(SharedGdiTest, FontsAreTheListAndHeadingFaces)
{
    struct Case {
        CFont* font;
        const char* face;
        BYTE italic;
    } cases[] = {
        {GetBigFont(), "Arial", 0}, {GetNormalFont(), "MS Sans Serif", 0}, {GetItalicFont(), "MS Sans Serif", 1}};
    for (const Case& c : cases) {
        LOGFONTA lf{};
        ASSERT_TRUE(c.font->GetLogFont(&lf));
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfItalic, c.italic);
    }
    LOGFONTA big{};
    GetBigFont()->GetLogFont(&big);
    // A negative height asks for a character height of 13 units, without the internal leading a
    // positive value would include.
    EXPECT_EQ(big.lfHeight, -13);
}

TEST(EventIcons, TablesAndKindsOutsideThem)
{
    // Kinds 22 and -1 get 33 from both functions. Kind 21 gets 0 when fresh but 33 when read, so
    // each lookup is checked on its own. No fixture is used: the lookups must work without the
    // shared resources.
    struct Case {
        int kind, fresh, read;
    } cases[] = {{0, 33, 33}, {1, 1, 28},   {2, 0, 27},   {6, 12, 45}, {13, 57, 58}, {15, 52, 53},
                 {16, 0, 0},  {19, 79, 80}, {20, 84, 83}, {21, 0, 33}, {22, 33, 33}, {-1, 33, 33}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetEventIconIndex(c.kind), c.fresh) << c.kind;
        EXPECT_EQ(GetReadEventIconIndex(c.kind), c.read) << c.kind;
    }
}

TEST(WaitingAnimation, ControlOpensAndPlaysTheResource)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Animation", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CAnimateCtrl animation;
    ASSERT_TRUE(animation.Create(WS_VISIBLE | ACS_TRANSPARENT, CRect(0, 0, 32, 32), &parent, 1104));
    ASSERT_TRUE(animation.Open(IDR_AVI_WAITING));
    // Plays from frame 0 to the last one, given as -1, and repeats until stopped, given by the
    // second -1.
    EXPECT_TRUE(animation.Play(0, (UINT)-1, (UINT)-1));
    EXPECT_TRUE(animation.Stop());
    EXPECT_FALSE(CAnimateCtrl().Open(IDR_AVI_WAITING)) << "no control, nothing opened";
    // Destroys the child control along with its parent while both C++ objects are still alive.
    parent.DestroyWindow();
}

} // namespace
