// Test windows that record the registry's messages, and a watcher of the
// message boxes shown on this thread.
#include "TestWindows.h"

// Gathers evidence for tests: the messages from WM_USER up to 0x7FFF that reach a TestWindow, and
// the caption, text and icon of message boxes. WatchBoxes is a plain hook function, so it finds
// the watcher to fill through g_watcher. Watchers form a stack linked by m_previous and must be
// destroyed in reverse order of creation.
int TestWindow::s_deleted = 0;

namespace {

MessageBoxWatcher* g_watcher = nullptr; // the innermost one

bool IsRegistryMessage(UINT message) { return message >= WM_USER && message < 0x8000; }

} // namespace

TestWindow::TestWindow() { CreateEx(0, nullptr, "test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr); }

TestWindow::~TestWindow() { ++s_deleted; }

LRESULT TestWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsRegistryMessage(message))
        return CWnd::WindowProc(message, wParam, lParam);
    // Recorded messages end here with result 0; the base class handles the others.
    m_received.push_back(message);
    return 0;
}

LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    char name[32];
    // This hook runs after the window procedure has handled WM_INITDIALOG, so the box's controls
    // exist and can be read.
    if (code == HC_ACTION && g_watcher && call->message == WM_INITDIALOG && GetClassNameA(call->hwnd, name, sizeof name)
        && std::string(name) == "#32770") {
        ShownBox box;
        char text[1024];
        GetWindowTextA(call->hwnd, text, sizeof text);
        box.caption = text;
        GetDlgItemTextA(call->hwnd, 0xFFFF, text, sizeof text);
        box.text = text;
        box.hasIcon = SendDlgItemMessageA(call->hwnd, 0x0440, STM_GETICON, 0, 0) != 0;
        g_watcher->m_boxes.push_back(box);
        // Posted, not sent, so the box finishes its setup before the answer arrives.
        PostMessageA(call->hwnd, WM_COMMAND, WPARAM(g_watcher->m_answer), 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

MessageBoxWatcher::MessageBoxWatcher(int answer) : m_answer(answer), m_previous(g_watcher)
{
    // Only the innermost watcher hooks; an outer one waits until it is back.
    if (m_previous)
        UnhookWindowsHookEx(m_previous->m_hook);
    m_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchBoxes, nullptr, GetCurrentThreadId());
    g_watcher = this;
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    UnhookWindowsHookEx(m_hook);
    g_watcher = m_previous;
    // The outer watcher's old handle died when this one started, so it needs a new hook.
    if (m_previous)
        m_previous->m_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchBoxes, nullptr, GetCurrentThreadId());
}

std::string TestProgramDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir = path;
    // The last backslash is dropped too: C:\t\a.exe gives C:\t.
    return dir.substr(0, dir.find_last_of('\\'));
}
