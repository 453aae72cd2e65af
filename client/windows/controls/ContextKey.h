// Shift+F10 as a right click at the pointer. The F10 key-up that follows is
// swallowed as well: left to the default handling it would enter the
// top-level window's system-menu loop.
#pragma once
#include <windows.h>

class BCContextKey {
public:
    // TRUE when the key was Shift+F10 and the click (WM_RBUTTONDOWN or
    // WM_RBUTTONUP with MK_SHIFT at the pointer) was posted to the window.
    BOOL OnSysKeyDown(HWND window, UINT key, UINT clickMessage);
    // TRUE when the key-up belongs to a Shift+F10 taken above.
    BOOL OnSysKeyUp(UINT key);

private:
    bool m_taken = false;
};
