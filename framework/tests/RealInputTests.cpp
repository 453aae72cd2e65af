// Real input through the driver's SendInput: the keyboard state follows a
// chord while its keys arrive (posted keys leave it alone), and a mouse press, move and release reach
// the window under the pointer with the button state held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework.h"
#include "GuiDriver.h"
#include "TestApp.h"

namespace {

// Logs the key and mouse messages a window receives as short text lines, so each test can compare
// the whole sequence at once. The tests create the window, bring it to the foreground so that
// injected keys go to it, send input through guidriver, and pump messages until the expected
// entries have arrived. Nothing is logged until the test thread pumps, because the handlers run on
// that thread.
class CInputWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT key, UINT, UINT)
    {
        // GetKeyState follows the messages this thread has already taken from its queue, so it
        // tells what was held when this key was sent, not what is held now.
        const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
        if (key == VK_RETURN || key == VK_F10)
            log.push_back(std::string(key == VK_RETURN ? "enter" : "f10") + (ctrl ? " ctrl" : "")
                          + (shift ? " shift" : ""));
    }
    // F10 is a system key.
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags) { OnKeyDown(key, repeat, flags); }
    void OnLButtonDown(UINT flags, CPoint pt) { Note("down", flags, pt); }
    void OnMouseMove(UINT flags, CPoint pt)
    {
        // Moves without the button are dropped, so placing the pointer before the press leaves no
        // entry.
        if (flags & MK_LBUTTON)
            Note("drag", flags, pt);
    }
    void OnLButtonUp(UINT flags, CPoint pt) { Note("up", flags, pt); }
    void Note(const char* what, UINT flags, CPoint pt)
    {
        log.push_back(std::string(what) + (flags & MK_CONTROL ? " ctrl " : " ") + std::to_string(pt.x) + ","
                      + std::to_string(pt.y));
    }
};

BEGIN_MESSAGE_MAP(CInputWnd, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_SYSKEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST(RealInput, ChordsSetTheKeyStateThatPostedKeysLeaveAlone)
{
    CInputWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Real Input", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(guidriver::BringToForeground(wnd.m_hWnd));
    wnd.SetFocus();

    // These are posted messages, which leave the key state alone, so the Enter is logged without
    // "ctrl".
    guidriver::PressKey(wnd.m_hWnd, VK_CONTROL);
    guidriver::PressKey(wnd.m_hWnd, VK_RETURN);
    guidriver::PumpPending();
    ASSERT_TRUE(guidriver::SendKeyChord({VK_CONTROL, VK_RETURN}));
    ASSERT_TRUE(guidriver::SendKeyChord({VK_SHIFT, VK_F10}));
    // One posted Enter and two chords make three entries; the modifier keys themselves are not
    // logged.
    EXPECT_TRUE(guidriver::PumpUntil([&] { return wnd.log.size() >= 3; }));
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"enter", "enter ctrl", "f10 shift"}));
    EXPECT_GE(::GetAsyncKeyState(VK_CONTROL), 0) << "the chord releases its keys";
    wnd.DestroyWindow();
}

TEST(RealInput, MousePressMoveAndReleaseWithAKeyHeld)
{
    CInputWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Real Mouse", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(guidriver::BringToForeground(wnd.m_hWnd));

    ASSERT_TRUE(guidriver::SendMouseMove({220, 170}));
    guidriver::PumpUntilQuiet();
    ASSERT_TRUE(guidriver::SendKeyDown(VK_CONTROL));
    EXPECT_LT(::GetAsyncKeyState(VK_CONTROL), 0) << "a key held by real input is down at once";
    // GetKeyState changes only once this thread has taken the key message, hence the pumping.
    EXPECT_TRUE(guidriver::PumpUntil([] { return ::GetKeyState(VK_CONTROL) < 0; }));
    ASSERT_TRUE(guidriver::SendMouseDown({220, 170}));
    ASSERT_TRUE(guidriver::SendMouseMove({260, 190}));
    ASSERT_TRUE(guidriver::SendMouseUp({260, 190}));
    ASSERT_TRUE(guidriver::SendKeyUp(VK_CONTROL));
    EXPECT_TRUE(guidriver::PumpUntil([&] { return !wnd.log.empty() && wnd.log.back().rfind("up", 0) == 0; }));
    // The borderless popup has its client origin at screen 200,150, so 220,170 arrives as 20,20
    // and 260,190 as 60,40.
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"down ctrl 20,20", "drag ctrl 60,40", "up ctrl 60,40"}));
    wnd.DestroyWindow();
}

} // namespace
