// The tray icon against the shell of the virtual desktop: add, modify,
// delete, the tip cut to fit, a refused call re-adding, the mouse notices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BCTrayIcon.h"
#include "ClientMessages.h"
#include "GuiDriver.h"
#include "Framework.h"

namespace {

constexpr UINT kCallback = B_WM_CHAT_EVENT; // 1055, the tray callback

TEST(TrayIcon, UpdatesAddModifyAndDelete)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Tray", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    BCTrayIcon tray;
    EXPECT_EQ(tray.GetData().cbSize, (DWORD)NOTIFYICONDATAA_V1_SIZE);
    EXPECT_EQ(tray.GetData().uID, 12345u);
    tray.Attach(wnd.m_hWnd, kCallback);
    HICON info = ::LoadIcon(nullptr, IDI_INFORMATION);
    HICON warn = ::LoadIcon(nullptr, IDI_WARNING);
    const std::string longTip(100, 'x');

    struct Case {
        const char* name;
        HICON icon;
        const char* tip;
        int call;
        UINT flags;
        size_t tipLength;
    };
    const Case cases[] = {
        {"no icon, none shown: nothing", nullptr, "tip", -1, 0, 0},
        {"first icon adds", info, "Kiv: 2 messages", NIM_ADD, NIF_ICON | NIF_TIP | NIF_MESSAGE, 15},
        {"next icon modifies, empty tip not flagged", warn, "", NIM_MODIFY, NIF_ICON | NIF_MESSAGE, 0},
        {"no icon deletes", nullptr, nullptr, NIM_DELETE, NIF_MESSAGE, 0},
        {"added again, tip cut to 63", info, longTip.c_str(), NIM_ADD, NIF_ICON | NIF_TIP | NIF_MESSAGE, 63},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(tray.Update(c.icon, c.tip)) << c.name;
        EXPECT_EQ(tray.GetLastCall(), c.call) << c.name;
        if (c.call != -1) {
            EXPECT_EQ(tray.GetData().uFlags, c.flags) << c.name;
        }
        if (c.tip) {
            EXPECT_EQ(std::strlen(tray.GetData().szTip), c.tipLength) << c.name;
        }
        EXPECT_EQ(tray.GetIcon(), c.call == NIM_DELETE || c.call == -1 ? nullptr : c.icon) << c.name;
    }

    // Removed behind its back: the modify is refused, the icon forgotten, the next update adds.
    NOTIFYICONDATAA gone = tray.GetData();
    ASSERT_TRUE(::Shell_NotifyIconA(NIM_DELETE, &gone));
    EXPECT_FALSE(tray.Update(warn, "again"));
    EXPECT_EQ(tray.GetIcon(), nullptr);
    EXPECT_TRUE(tray.Update(warn, "again"));
    EXPECT_EQ(tray.GetLastCall(), NIM_ADD);
    wnd.DestroyWindow();
}

TEST(TrayIcon, DoubleClickOpensRightClickAsksForTheMenu)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Tray", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    BCTrayIcon tray;
    tray.Attach(wnd.m_hWnd, kCallback);
    int menus = 0;
    tray.onMenu = [&](POINT) { ++menus; };
    auto openPosted = [&] {
        MSG msg;
        bool found = false;
        while (::PeekMessageA(&msg, wnd.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            found |= msg.wParam == BCTrayIcon::kOpenCommand;
        return found;
    };
    struct Case {
        UINT id, mouse;
        bool opens;
        int menus;
    };
    const Case cases[] = {
        {12345, WM_LBUTTONDBLCLK, true, 0}, {12345, WM_RBUTTONUP, false, 1}, {12345, WM_MOUSEMOVE, false, 1},
        {999, WM_LBUTTONDBLCLK, false, 1},  {999, WM_RBUTTONUP, false, 1},
    };
    for (const Case& c : cases) {
        tray.OnNotify(c.id, c.mouse);
        EXPECT_EQ(openPosted(), c.opens) << c.id << " " << c.mouse;
        EXPECT_EQ(menus, c.menus) << c.id << " " << c.mouse;
    }
    wnd.DestroyWindow();
}

} // namespace
