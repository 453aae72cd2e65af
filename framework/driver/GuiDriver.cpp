// The GUI test driver.
#include "GuiDriver.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WinThread.h"
#include "Wnd.h"

namespace guidriver {
namespace {

// Finds windows of this process, feeds them input, pumps their messages and captures what they
// paint, so that a test can drive a GUI from its own thread. Input goes either as messages to one
// window (Click, PressKey) or as system input (the Send functions), and posted messages take
// effect only once something pumps. The waits pump through PumpPending, so windows keep answering
// meanwhile. Steps queued with RunLater or RunOnTimer run from whatever message loop the thread is
// in, which lets a test act inside a modal dialog or a drag.
struct FindTop {
    LPCSTR cls;
    LPCSTR title;
    HWND found;
};

// A null class or title matches anything. Class names compare without regard to case, as Windows
// treats them, but the title must match exactly.
bool Matches(HWND h, LPCSTR cls, LPCSTR title)
{
    char buf[256];
    if (cls && (!::GetClassNameA(h, buf, sizeof buf) || lstrcmpiA(buf, cls) != 0))
        return false;
    if (title && (::GetWindowTextA(h, buf, sizeof buf), lstrcmpA(buf, title) != 0))
        return false;
    return true;
}

BOOL CALLBACK FindTopProc(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<FindTop*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    // The process check comes first, so the text of another program's window is never asked for.
    if (pid != ::GetCurrentProcessId() || !Matches(h, f->cls, f->title))
        return TRUE;
    f->found = h;
    // FALSE ends the enumeration, so the first match wins; found stays null when nothing matches.
    return FALSE;
}

struct FindChild {
    LPCSTR cls;
    int index;
    HWND found;
};

BOOL CALLBACK FindChildProc(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<FindChild*>(lp);
    // The index counts down only on windows of the right class, because || stops at a mismatch.
    // With index 1 the first match sees 1 > 0 and is skipped, and the second sees 0 > 0 and is
    // taken.
    if (!Matches(h, f->cls, nullptr) || f->index-- > 0)
        return TRUE;
    f->found = h;
    return FALSE;
}

// A hidden message-only window per thread that runs posted steps.
constexpr UINT kRunStep = WM_APP + 0x3A1;

LRESULT CALLBACK StepWndProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == kRunStep) {
        // The message carries ownership of a heap-allocated function from RunLater; it is deleted
        // here after its one run.
        auto* step = reinterpret_cast<std::function<void()>*>(l);
        (*step)();
        delete step;
        return 0;
    }
    return ::DefWindowProcA(h, msg, w, l);
}

HWND StepWindow()
{
    // One window per thread, since a window's messages are handled only by the thread that created
    // it. The IsWindow test makes a new one if the old one was destroyed.
    thread_local HWND hWnd = nullptr;
    if (hWnd && ::IsWindow(hWnd))
        return hWnd;
    WNDCLASSA wc{};
    wc.lpfnWndProc = StepWndProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "KivGuiDriverSteps";
    ::RegisterClassA(&wc);
    hWnd = ::CreateWindowExA(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return hWnd;
}

// Reads an uncompressed 24- or 32-bit BMP into shot, top row first, one 0x00RRGGBB value per
// pixel. On a short file it returns false with the size already set and the remaining pixels zero.
bool ReadBmp(const std::string& path, Screenshot& shot)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    bool ok = std::fread(&fh, sizeof fh, 1, f) == 1 && fh.bfType == 0x4D42 && std::fread(&ih, sizeof ih, 1, f) == 1
              && (ih.biBitCount == 24 || ih.biBitCount == 32) && ih.biCompression == BI_RGB && ih.biWidth > 0;
    if (ok) {
        const int w = ih.biWidth, h = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
        // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, and (15 +
        // 3) & ~3 gives a stride of 16.
        const int bpp = ih.biBitCount / 8, stride = (w * bpp + 3) & ~3;
        std::vector<unsigned char> row((size_t)stride);
        shot.width = w;
        shot.height = h;
        shot.pixels.assign((size_t)w * h, 0);
        std::fseek(f, (long)fh.bfOffBits, SEEK_SET);
        for (int y = 0; ok && y < h; ++y) {
            ok = std::fread(row.data(), 1, row.size(), f) == row.size();
            // A positive height means that the file stores the bottom row first, so file row 0 of
            // 10 lands in row 9; a negative height means top row first.
            const int dy = ih.biHeight < 0 ? y : h - 1 - y;
            for (int x = 0; ok && x < w; ++x) {
                const unsigned char* p = &row[(size_t)x * bpp];
                shot.pixels[(size_t)dy * w + x] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
            }
        }
    }
    std::fclose(f);
    return ok;
}

bool FileExists(const std::string& windowsPath)
{
    return ::GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

HWND FindTopWindow(LPCSTR lpszClass, LPCSTR lpszTitle)
{
    FindTop f{lpszClass, lpszTitle, nullptr};
    ::EnumWindows(FindTopProc, (LPARAM)&f);
    return f.found;
}

// Looks at direct children only; FindChildByClass also searches deeper descendants.
HWND FindControl(HWND hWndParent, int nID) { return ::GetDlgItem(hWndParent, nID); }

HWND FindChildByClass(HWND hWndParent, LPCSTR lpszClass, int nIndex)
{
    FindChild f{lpszClass, nIndex, nullptr};
    ::EnumChildWindows(hWndParent, FindChildProc, (LPARAM)&f);
    return f.found;
}

std::string GetText(HWND hWnd)
{
    int n = ::GetWindowTextLengthA(hWnd);
    // The extra character leaves room for the terminating null that GetWindowTextA writes; the
    // resize below cuts it off again.
    std::string s((size_t)n + 1, '\0');
    n = ::GetWindowTextA(hWnd, &s[0], n + 1);
    s.resize((size_t)n);
    return s;
}

int GetCheck(HWND hButton) { return (int)::SendMessageA(hButton, BM_GETCHECK, 0, 0); }
bool IsEnabled(HWND hWnd) { return ::IsWindowEnabled(hWnd) != FALSE; }
bool IsVisible(HWND hWnd) { return ::IsWindowVisible(hWnd) != FALSE; }

// BM_CLICK is sent, not posted, so this returns only after the button's handler has. If the
// handler opens a modal dialog, queue the step that answers it (RunWhenShown) before clicking.
bool Click(HWND hButton)
{
    if (!hButton || !::IsWindowVisible(hButton) || !::IsWindowEnabled(hButton))
        return false;
    // A disabled dialog (or page) takes no clicks; its owner does not matter.
    for (HWND p = hButton; ::GetWindowLongPtrA(p, GWL_STYLE) & WS_CHILD;) {
        // Climbs until it reaches a window without WS_CHILD, testing each ancestor on the way,
        // that top-level window included.
        p = ::GetParent(p);
        if (!p || !::IsWindowEnabled(p))
            return false;
    }
    ::SendMessageA(hButton, BM_CLICK, 0, 0);
    return true;
}

// Posts the pair straight to the target, which needs no focus. The low word of lParam is the
// repeat count and the scan code starts at bit 16; the key-up also sets bits 30 and 31 (was down,
// now released). Scan code 0x1C gives 0x001C0001, then 0xC01C0001.
void PressKey(HWND hTarget, UINT nVirtKey)
{
    const UINT scan = ::MapVirtualKeyA(nVirtKey, MAPVK_VK_TO_VSC);
    ::PostMessageA(hTarget, WM_KEYDOWN, nVirtKey, 1 | (LPARAM)scan << 16);
    ::PostMessageA(hTarget, WM_KEYUP, nVirtKey, 1 | (LPARAM)scan << 16 | 0xC0000000);
}

// Posts characters without key messages, so handlers of WM_KEYDOWN see nothing. The cast to
// unsigned char keeps characters above 127 from being sign-extended.
void TypeText(HWND hTarget, LPCSTR lpszText)
{
    for (; *lpszText; ++lpszText)
        ::PostMessageA(hTarget, WM_CHAR, (WPARAM)(unsigned char)*lpszText, 1);
}

// Posted, so the caller goes on even if the command opens a modal dialog. The zero high word and
// lParam mark it as coming from a menu.
void MenuCommand(HWND hWnd, UINT nID) { ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(nID, 0), 0); }

namespace {
// These keys share scan codes with others, such as the arrows with the numeric keypad; the
// extended flag tells them apart.
bool IsExtendedKey(UINT vk)
{
    switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
    case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

INPUT KeyInput(UINT vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = (WORD)vk;
    in.ki.wScan = (WORD)::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    return in;
}

bool SendMouse(POINT screen, DWORD flags)
{
    // Absolute positions are in 0..65535 over the primary screen.
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Scales so that the last pixel maps to 65535, rounding to nearest. On a 1920-pixel-wide
    // screen x = 960 gives (960 * 65535 + 959) / 1919 = 32785. A one-pixel size divides by 1
    // instead of 0.
    in.mi.dx = (LONG)((screen.x * 65535LL + (cx - 1) / 2) / (cx > 1 ? cx - 1 : 1));
    in.mi.dy = (LONG)((screen.y * 65535LL + (cy - 1) / 2) / (cy > 1 ? cy - 1 : 1));
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    return ::SendInput(1, &in, sizeof in) == 1;
}
} // namespace

// Presses the keys in order and releases them in reverse: Ctrl, C becomes Ctrl down, C down, C up,
// Ctrl up. A single SendInput call keeps other input from slipping in between.
bool SendKeyChord(std::initializer_list<UINT> virtKeys)
{
    std::vector<INPUT> inputs;
    for (UINT vk : virtKeys)
        inputs.push_back(KeyInput(vk, false));
    for (auto it = virtKeys.end(); it != virtKeys.begin();)
        inputs.push_back(KeyInput(*--it, true));
    return ::SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Leaves the key held for the whole system until SendKeyUp is called for it.
bool SendKeyDown(UINT virtKey)
{
    INPUT in = KeyInput(virtKey, false);
    return ::SendInput(1, &in, sizeof in) == 1;
}

bool SendKeyUp(UINT virtKey)
{
    INPUT in = KeyInput(virtKey, true);
    return ::SendInput(1, &in, sizeof in) == 1;
}

bool SendMouseMove(POINT screen) { return SendMouse(screen, 0); }
bool SendMouseDown(POINT screen, int button)
{
    return SendMouse(screen, button ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
}
bool SendMouseUp(POINT screen, int button)
{
    return SendMouse(screen, button ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

bool BringToForeground(HWND hWnd)
{
    ::SetForegroundWindow(hWnd);
    ::SetActiveWindow(hWnd);
    // Windows may refuse or delay the change of foreground, so the result is what is observed
    // within two seconds, not what the calls return.
    const bool ok = PumpUntil([hWnd] { return ::GetForegroundWindow() == hWnd; }, 2000);
    PumpUntilQuiet();
    return ok;
}

void PumpUntilQuiet(int nMaxMillis)
{
    const DWORD start = ::GetTickCount();
    int quietRounds = 0;
    // Quiet means three rounds in a row without a message. Each round waits up to 20 ms and wakes
    // early for new input. Subtracting unsigned ticks stays right when the tick count wraps.
    while (quietRounds < 3 && (int)(::GetTickCount() - start) < nMaxMillis) {
        const bool any = PumpPending() > 0;
        quietRounds = any ? 0 : quietRounds + 1;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Pumps and tests at least once, even with a limit of zero. The condition is tested again at least
// about every 20 ms, so it may depend on things that send no message.
bool PumpUntil(const std::function<bool()>& done, int nMaxMillis)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpPending();
        if (done())
            return true;
        const DWORD spent = ::GetTickCount() - start;
        if ((int)spent >= nMaxMillis)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void RunLater(std::function<void()> step)
{
    ::PostMessageA(StepWindow(), kRunStep, 0, (LPARAM) new std::function<void()>(std::move(step)));
}

namespace {

struct TimerStep {
    std::function<bool()> step;
    bool running = false;
};
// Keyed by timer id and not locked, so timers belong on one thread.
std::map<UINT_PTR, TimerStep> g_timerSteps;

void CALLBACK RunTimerStep(HWND, UINT, UINT_PTR id, DWORD)
{
    auto found = g_timerSteps.find(id);
    // A tick already queued when its timer was killed can still arrive, after the entry is gone.
    if (found == g_timerSteps.end()) {
        ::KillTimer(nullptr, id);
        return;
    }
    // A step that pumps messages can be re-entered by its own timer; such ticks are dropped.
    if (found->second.running)
        return;
    found->second.running = true;
    // The step may add timers of its own: the map's entry stays where it is.
    bool done = found->second.step();
    found->second.running = false;
    if (done) {
        ::KillTimer(nullptr, id);
        g_timerSteps.erase(id);
    }
}

} // namespace

// Repeats the step every nMillis until it returns true. The thread must keep dispatching messages,
// since the callback runs from WM_TIMER.
void RunOnTimer(std::function<bool()> step, UINT nMillis)
{
    UINT_PTR id = ::SetTimer(nullptr, 0, nMillis, RunTimerStep);
    if (id)
        g_timerSteps[id].step = std::move(step);
}

// Moves the real mouse through a drag, one step per 30 ms tick, so it also advances inside a modal
// drag loop. Nothing here presses the button: the caller does that. The returned flag turns true
// when the drag has ended or been given up.
std::shared_ptr<bool> StepRealDrag(POINT from, POINT to, std::function<bool()> running, std::function<void()> arrived)
{
    auto over = std::make_shared<bool>(false);
    RunOnTimer(
        [over, from, to, running = std::move(running), arrived = std::move(arrived), step = 0, started = false,
         ticks = 0]() mutable -> bool {
            auto letGo = [&] {
                // Releases only a button that is still down, so no stray button-up follows a drag
                // that has already ended.
                if (::GetAsyncKeyState(VK_LBUTTON) & 0x8000)
                    SendMouseUp(to);
                *over = true;
                return true;
            };
            // Gives up after 200 ticks, about 6 seconds: Escape cancels the drag, then the button
            // is let go.
            if (++ticks > 200) {
                SendKeyChord({VK_ESCAPE});
                return letGo();
            }
            if (step == 0) {
                SendMouseMove(POINT{from.x + 8, from.y + 8});
                step = 1;
                return false;
            }
            // Until the drag has started, step stays at 1 and only the tick limit ends the wait.
            // Once started, a stop means it is finished.
            if (!running()) {
                if (started)
                    return letGo();
                return false;
            }
            started = true;
            // Steps 1 to 6 cover the way in sixths: from x = 0 to 60 they visit 10, 20 and so on
            // to 60. Steps 7 to 12 wobble by one pixel, so the target keeps getting moves, and
            // step 13 lets go.
            if (step <= 6)
                SendMouseMove(POINT{from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6});
            else if (step <= 12)
                SendMouseMove(POINT{to.x + (step & 1), to.y});
            else
                return letGo();
            if (step == 7 && arrived)
                arrived();
            ++step;
            return false;
        },
        30);
    return over;
}

void RunWhenShown(LPCSTR lpszCaption, std::function<void(HWND)> step, int nTries)
{
    // The caption is copied because the step outlives this call. Each try is one more trip through
    // the message queue, not a fixed delay; with nTries 0 it looks just once.
    RunLater([caption = std::string(lpszCaption), step = std::move(step), nTries]() mutable {
        if (HWND found = FindTopWindow("#32770", caption.c_str()))
            step(found);
        else if (nTries > 0)
            RunWhenShown(caption.c_str(), std::move(step), nTries - 1);
    });
}

int PumpPending(int nMaxMessages)
{
    int n = 0;
    MSG msg;
    while (n < nMaxMessages && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is posted again so that the thread's own loop still sees it and ends.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        ++n;
        CWinThread* t = AfxGetThread();
        // Messages take the same route as in the framework's loop, so accelerators and dialog keys
        // work. Without a thread object the windows' own chain is walked.
        if (t ? t->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(nullptr, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return n;
}

std::string UnixToWindowsPath(const std::string& unixPath)
{
    // Relies on Wine's usual mapping of drive Z: to the Unix root, so the path must be absolute:
    // /tmp/a.png becomes Z:\tmp\a.png.
    std::string p = "Z:" + unixPath;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

// A capture in a single flat colour gives 1, one without pixels 0.
size_t Screenshot::DistinctColours() const { return std::set<uint32_t>(pixels.begin(), pixels.end()).size(); }

// Runs a shell command line as a Unix process and returns its exit status
// (-1 when it could not run). Such a process gives Wine no handle to wait
// on: its status goes to the marker file, watched while the thread keeps
// answering its messages (at most about 30 s).
static int RunUnixCommand(const std::string& command, const std::string& marker)
{
    const std::string markerWin = UnixToWindowsPath(marker);
    ::DeleteFileA(markerWin.c_str());
    // The status is written to a .part file and then renamed, so the marker never appears half
    // written. The command stands inside double quotes and must use only single quotes itself.
    const std::string line =
        "/bin/sh -c \"" + command + "; echo $? > '" + marker + ".part' && mv '" + marker + ".part' '" + marker + "'\"";
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    for (int i = 0; i < 600 && !FileExists(markerWin); ++i) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        PumpPending();
    }
    FILE* f = std::fopen(markerWin.c_str(), "r");
    int status = -1;
    if (f) {
        if (std::fscanf(f, "%d", &status) != 1)
            status = -1;
        std::fclose(f);
    }
    ::DeleteFileA(markerWin.c_str());
    return status;
}

Screenshot CaptureScreenshot(HWND hWnd, LPCSTR lpszName)
{
    Screenshot shot;
    const char* dirEnv = std::getenv("KIV_SCREENSHOT_DIR");
    // An unset or empty variable falls back to /tmp.
    const std::string dir = dirEnv && *dirEnv ? dirEnv : "/tmp";
    const std::string base = dir + "/" + lpszName;
    shot.pngPath = base + ".png";
    const std::string bmp = base + ".bmp", done = base + ".done";

    // Everything painted and flushed to the display first.
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpPending();
    ::GdiFlush();

    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    // The X window behind Wine's desktop; screen coordinates are relative to it.
    const auto xid = (UINT_PTR)::GetPropA(::GetDesktopWindow(), "__wine_x11_whole_window");
    char window[32];
    if (xid)
        std::snprintf(window, sizeof window, "0x%llx", (unsigned long long)xid);
    else
        std::snprintf(window, sizeof window, "root");
    char cmd[2048];
    std::snprintf(cmd, sizeof cmd,
                  "mkdir -p '%s' && /usr/bin/import -window %s -crop %ldx%ld+%ld+%ld +repage '%s' && "
                  "/usr/bin/convert '%s' -type TrueColor bmp3:'%s'",
                  dir.c_str(), window, rc.right - rc.left, rc.bottom - rc.top, rc.left, rc.top, shot.pngPath.c_str(),
                  shot.pngPath.c_str(), bmp.c_str());
    const int status = RunUnixCommand(cmd, done);
    // The BMP is read only if the command succeeded; pngPath is set either way, so check ok first.
    shot.ok = status == 0 && ReadBmp(UnixToWindowsPath(bmp), shot);
    // Only the PNG stays as the run's artifact.
    ::DeleteFileA(UnixToWindowsPath(bmp).c_str());
    return shot;
}

// Sends the key through the X server, so it reaches Wine as a real key press would, unlike
// SendKeyDown, which enters at SendInput. Each key pressed down needs its own release call.
bool SendXKey(LPCSTR lpszKeysym, bool bDown)
{
    const char* dirEnv = std::getenv("KIV_SCREENSHOT_DIR");
    const std::string done = std::string(dirEnv && *dirEnv ? dirEnv : "/tmp") + "/xkey.done";
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "/usr/bin/xdotool %s %s", bDown ? "keydown" : "keyup", lpszKeysym);
    return RunUnixCommand(cmd, done) == 0;
}

} // namespace guidriver
