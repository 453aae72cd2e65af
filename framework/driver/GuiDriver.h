// A small driver for tests of windows and dialogs: find windows, read and
// work their controls the way a user's input arrives (posted through the
// message loop), run steps inside whatever modal loop is running, and
// capture what the display shows.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace guidriver {

// Windows of this process only. A null class or title matches any.
HWND FindTopWindow(LPCSTR lpszClass, LPCSTR lpszTitle);
HWND FindControl(HWND hWndParent, int nID);
// The nIndex-th child (depth first) of that class, e.g. "Button" or "SysListView32".
HWND FindChildByClass(HWND hWndParent, LPCSTR lpszClass, int nIndex = 0);

std::string GetText(HWND hWnd);
int GetCheck(HWND hButton);
bool IsEnabled(HWND hWnd);
bool IsVisible(HWND hWnd);

// Like a mouse click: a disabled or hidden button does nothing (false).
bool Click(HWND hButton);
// Key down and up, posted so that they pass PreTranslateMessage and the
// dialog manager like real keys.
void PressKey(HWND hTarget, UINT nVirtKey);
void TypeText(HWND hTarget, LPCSTR lpszText);
void MenuCommand(HWND hWnd, UINT nID);

// Runs the step the next time this thread's message loop (or a modal loop
// within it) takes messages.
void RunLater(std::function<void()> step);
// Dispatches what is queued now, through the thread's PreTranslateMessage;
// returns how many messages ran.
int PumpPending(int nMaxMessages = 10000);

// A screenshot of the window as the X display shows it, taken with
// ImageMagick's import and kept as <dir>/<name>.png (the directory from
// KIV_SCREENSHOT_DIR, a Unix path). The pixels come back from a BMP copy.
struct Screenshot {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
    std::string pngPath;          // Unix path
    size_t DistinctColours() const;
};
Screenshot CaptureScreenshot(HWND hWnd, LPCSTR lpszName);

// "Z:" and the path with back slashes: how Wine programs name Unix files.
std::string UnixToWindowsPath(const std::string& unixPath);

} // namespace guidriver
