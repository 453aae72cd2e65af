// Owned handles (GDI objects, device contexts, menus, image lists) and the
// wrappers that message handlers are lent for a handle they do not own.
#include <gtest/gtest.h>

#include <new>

#include "Framework.h"

namespace {

// Checks who destroys a Win32 handle: the wrapper holding it, the caller who detached it, or
// neither when a handler was merely lent it. CheckOwnership runs one script for several wrapper
// types, given a way to make a handle and a probe that asks the system whether the raw handle
// still exists. CLendingWnd covers lending: its handlers note the handle they see and may then
// throw, after which the same probes are put to the sender's handles.
bool GdiAlive(HGDIOBJ h) { return ::GetObjectType(h) != 0; }
bool MenuAlive(HMENU h) { return ::IsMenu(h) != FALSE; }

// Each kind of wrapper owns what it makes: gone with the wrapper, gone when
// another handle is attached, kept when detached.
template <class TWrapper, class Make, class Alive>
void CheckOwnership(const char* kind, Make make, Alive alive)
{
    // The same checks run for four wrapper types, so a failure needs the kind to be identifiable.
    SCOPED_TRACE(kind);
    typename TWrapper::HandleType first = nullptr;
    {
        TWrapper w;
        ASSERT_TRUE(make(w));
        // The raw value is copied out because the wrapper is gone when the handle is probed again.
        first = w.GetSafeHandle();
        EXPECT_TRUE(alive(first));
    }
    EXPECT_FALSE(alive(first)) << "destroyed with its wrapper";

    typename TWrapper::HandleType kept = nullptr;
    {
        TWrapper w;
        ASSERT_TRUE(make(w));
        typename TWrapper::HandleType replaced = w.GetSafeHandle();
        ASSERT_TRUE(make(w));
        EXPECT_FALSE(alive(replaced)) << "attaching another destroys the one held";
        kept = w.Detach();
        EXPECT_EQ(w.GetSafeHandle(), nullptr);
    }
    EXPECT_TRUE(alive(kept)) << "a detached handle belongs to the caller";
    TWrapper owner;
    // Attaching takes ownership back, so the test leaves no handle behind. Attach(nullptr) then
    // destroys the held handle and returns false, as the wrapper ends up holding nothing.
    EXPECT_TRUE(owner.Attach(kept));
    EXPECT_FALSE(owner.Attach(nullptr));
    EXPECT_FALSE(alive(kept));
}

TEST(OwnedHandles, DestroyedWithTheWrapperUnlessDetached)
{
    CheckOwnership<CBrush>(
        "brush", [](CBrush& b) { return b.CreateSolidBrush(RGB(1, 2, 3)); }, GdiAlive);
    CheckOwnership<CBitmap>(
        "bitmap", [](CBitmap& b) { return b.CreateBitmap(4, 4, 1, 1, nullptr); }, GdiAlive);
    CheckOwnership<CDC>(
        "memory dc", [](CDC& dc) { return dc.CreateCompatibleDC(nullptr); }, GdiAlive);
    CheckOwnership<CMenu>(
        "menu", [](CMenu& m) { return m.CreatePopupMenu(); }, MenuAlive);
}

TEST(OwnedHandles, ImageListDeletedOnceAndDetachedOnesLive)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    EXPECT_TRUE(images.DeleteImageList());
    EXPECT_FALSE(images.DeleteImageList()) << "nothing left to delete";

    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    HIMAGELIST h = images.Detach();
    EXPECT_FALSE(images.DeleteImageList());
    // The last two arguments of Create reserve room and add no image, so a live list reports 0
    // here.
    EXPECT_EQ(ImageList_GetImageCount(h), 0) << "still a working list";
    // After Detach the list belongs to the caller, who has to destroy it.
    EXPECT_TRUE(ImageList_Destroy(h));
}

// A window whose erase and menu handlers can be told to throw, as an
// allocation that fails inside a handler would.
class CLendingWnd : public CWnd {
public:
    bool fail = false;
    HDC seenDC = nullptr;
    HMENU seenMenu = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        // Recorded before the throw, so the handle can be compared in both passes.
        seenDC = pDC->GetSafeHdc();
        if (fail)
            throw std::bad_alloc();
        return TRUE;
    }
    void OnInitMenuPopup(CMenu* pMenu, UINT, BOOL)
    {
        seenMenu = pMenu->GetSafeHmenu();
        if (fail)
            throw std::bad_alloc();
    }
};

BEGIN_MESSAGE_MAP(CLendingWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

TEST(BorrowedHandles, HandlersSeeTheHandleAndNeverDestroyIt)
{
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "handler throws" : "handler returns");
        CLendingWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Lending", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
        // Set after creation, so a message handled while the window is being made does not throw.
        wnd.fail = fail;
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());

        // The throwing pass also needs SendMessage to return normally, or the checks below would
        // not be reached.
        wnd.SendMessage(WM_ERASEBKGND, (WPARAM)dc.GetSafeHdc());
        wnd.SendMessage(WM_INITMENUPOPUP, (WPARAM)menu.GetSafeHmenu(), 0);

        EXPECT_EQ(wnd.seenDC, dc.GetSafeHdc());
        EXPECT_EQ(wnd.seenMenu, menu.GetSafeHmenu());
        EXPECT_TRUE(GdiAlive(dc.GetSafeHdc())) << "the sender's context survives";
        EXPECT_TRUE(MenuAlive(menu.GetSafeHmenu())) << "the sender's menu survives";
        wnd.DestroyWindow();
    }
}

} // namespace
