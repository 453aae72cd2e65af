// A small driver for tests of windows and dialogs: find windows, read and
// work their controls the way a user's input arrives (posted through the
// message loop), run steps inside whatever modal loop is running, and
// capture what the display shows.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <initializer_list>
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

// Real input through SendInput, as the keyboard and mouse make it: the key
// state that GetKeyState and GetAsyncKeyState read follows it, which posted
// keys leave at 0 (Ctrl+Enter, Shift+F10, Ctrl-drags and OLE drags need
// this). It goes to the foreground window and its focus, and arrives
// through the queue: pump (PumpUntil) before looking. A chord presses its
// keys in order and releases them in reverse.
bool SendKeyChord(std::initializer_list<UINT> virtKeys);
// One key pressed or released, for keys held during a drag.
bool SendKeyDown(UINT virtKey);
bool SendKeyUp(UINT virtKey);
// Screen coordinates; button 0 is the left one, 1 the right one.
bool SendMouseMove(POINT screen);
bool SendMouseDown(POINT screen, int button = 0);
bool SendMouseUp(POINT screen, int button = 0);
// A key held or let go at the X server itself (xdotool), for a key that must
// stay down while the pointer moves: Wine re-reads the modifiers from the
// display's pointer events and drops one that only SendInput holds. The
// key is an X keysym name ("Control_L"); false when xdotool did not run.
bool SendXKey(LPCSTR lpszKeysym, bool bDown);
// Makes the window the foreground one, so that real input reaches it, and
// lets the display's focus and pointer events settle: under X they re-read
// the keyboard's modifiers and would drop one that real input holds down.
// Move the pointer into place (and settle) before holding a key for a drag.
bool BringToForeground(HWND hWnd);
// Pumps until nothing has arrived for a short while (at most nMaxMillis).
void PumpUntilQuiet(int nMaxMillis = 2000);

// Runs the step the next time this thread's message loop (or a modal loop
// within it) takes messages.
void RunLater(std::function<void()> step);
// Runs the step on the dialog with the caption once a (modal) loop shows
// it; gives up after nTries turns of the loop without it.
void RunWhenShown(LPCSTR lpszCaption, std::function<void(HWND)> step, int nTries = 200);
// Runs the step on a thread timer every nMillis until it answers true. A
// timer ticks only when the queue is empty, in whichever loop is turning:
// a nested modal loop, or one that shows its dialog only once it is idle
// (the system's file dialogs). A step is never entered twice at once.
void RunOnTimer(std::function<bool()> step, UINT nMillis = 50);
// A left-button drag by real input, pressed already at from, stepped by a
// thread timer as a hand makes it: a first move out of the press's dead
// zone, then, once running() says the drag runs, six moves to the point,
// the point a few times more (under Wine the last move may wait for the
// next input; arrived() runs at the first), and the release. A drag that
// ends early gets its button back; one that never ends is let go with
// Escape after about six seconds. The flag is set once the button is up.
std::shared_ptr<bool> StepRealDrag(POINT from, POINT to, std::function<bool()> running,
                                   std::function<void()> arrived = nullptr);
// Dispatches what is queued now, through the thread's PreTranslateMessage;
// returns how many messages ran.
int PumpPending(int nMaxMessages = 10000);
// Pumps until the condition holds, waiting for input in between; false
// when it still does not after about nMaxMillis.
bool PumpUntil(const std::function<bool()>& done, int nMaxMillis = 5000);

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
