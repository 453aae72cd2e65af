// Docking, floating, hiding, sliding and the shell's notices of the main
// window's dialog base; the tray icon's holder.
#include "BCAppBarDialog.h"
#include "BCClock.h"
#include "Registry.h"
#include <cstdlib>
#include <cstring>
#include <windowsx.h>

namespace {

// The message map stores the address of the variable for a registered message, not its value, so
// both numbers need variables of their own.
UINT g_appBarNotify = AppBarNotifyMessage();
UINT g_trayMessage = APPBAR_TRAY_MESSAGE;

constexpr uint64_t kSlideTime = 500;
// A frozen clock must still end a slide.
constexpr int kMaxSlideSteps = 50;

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

// Relies on the four edge states being consecutive, from left to bottom.
bool IsEdge(int state) { return state >= APPBAR_LEFT && state <= APPBAR_BOTTOM; }
bool IsVerticalEdge(int state) { return state == APPBAR_LEFT || state == APPBAR_RIGHT; }

// The words LoadState reads back. The top and bottom edges are written as "None", for which
// LoadState answers 0.
const char* StateName(int state)
{
    switch (state) {
    case APPBAR_LEFT:
        return "LeftBar";
    case APPBAR_RIGHT:
        return "RightBar";
    case APPBAR_FLOATING:
        return "Floating";
    default:
        return "None";
    }
}

} // namespace

UINT AppBarNotifyMessage()
{
    // Windows gives the same number for the same text throughout the session, so asking once is
    // enough.
    static UINT message = ::RegisterWindowMessageA("AppBarNotify");
    return message;
}

BEGIN_MESSAGE_MAP(BCAppBarDialog, CDialog)
    ON_REGISTERED_MESSAGE(g_appBarNotify, OnAppBarNotify)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SHOWWINDOW()
    ON_WM_TIMER()
    ON_WM_ACTIVATE()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_ENTERSIZEMOVE()
    ON_WM_MOVING()
    ON_WM_EXITSIZEMOVE()
    ON_WM_NCHITTEST()
    ON_WM_NCMOUSEMOVE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONUP()
    ON_WM_NCPAINT()
    ON_WM_NCACTIVATE()
    ON_WM_GETMINMAXINFO()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_WM_SETTINGCHANGE()
    ON_REGISTERED_MESSAGE(g_trayMessage, OnTrayNotify)
END_MESSAGE_MAP()

BCAppBarDialog::BCAppBarDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    std::memset(&m_state, 0, sizeof m_state);
    // SetAppBarState reads this size to tell how much of a block it may copy.
    m_state.size = sizeof m_state;
    m_state.state = APPBAR_NONE;
    APPBARDATA data = {};
    data.cbSize = sizeof data;
    // The starting point for OnAppBarNotify, which compares each later report with the last known
    // bits.
    m_taskbarState = uint32_t(::SHAppBarMessage(ABM_GETSTATE, &data));
}

BCAppBarDialog::~BCAppBarDialog() { delete m_tray; }

// Fills in the fields common to the shell's messages; the caller sets the edge, rectangle or
// callback. It uses the current m_hWnd, so the window must exist. The shell may change the
// caller's data, as ABM_SETPOS does with the rectangle.
UINT_PTR BCAppBarDialog::AppBarMessage(DWORD message, APPBARDATA* data)
{
    data->cbSize = sizeof(APPBARDATA);
    data->hWnd = m_hWnd;
    return ::SHAppBarMessage(message, data);
}

// While OwnerLoaded answers false, OnTimer does not hide the window, so the wait of 0 has no
// effect by itself.
uint32_t BCAppBarDialog::AutoHideWait() const { return 0; }
bool BCAppBarDialog::OwnerLoaded() const { return false; }
int BCAppBarDialog::OwnerAutoHide() const { return 0; }
bool BCAppBarDialog::CanShowTrayPopup() const { return true; }
void BCAppBarDialog::ShowTrayMenuAt(POINT) {}

BOOL BCAppBarDialog::OnInitDialog()
{
    HDC screen = ::GetDC(nullptr);
    // 120 dots per inch is the "large fonts" setting, against the normal 96. HideButtonRect makes
    // the button taller for it.
    m_largeFonts = ::GetDeviceCaps(screen, LOGPIXELSY) == 120;
    ::ReleaseDC(nullptr, screen);
    return CDialog::OnInitDialog();
}

int BCAppBarDialog::OnCreate(LPCREATESTRUCT)
{
    Default();
    // The window handle already exists during WM_CREATE, and both the shell and the tray icon need
    // it.
    Register();
    m_tray = new BCTrayIcon;
    m_tray->Attach(m_hWnd, APPBAR_TRAY_MESSAGE);
    // Capturing this is sound because the dialog owns the icon and deletes it in its destructor.
    m_tray->onMenu = [this](POINT point) { ShowTrayMenuAt(point); };
    return 0;
}

void BCAppBarDialog::Register()
{
    if (m_registered)
        return;
    APPBARDATA data = {};
    data.uCallbackMessage = g_appBarNotify;
    // Stays false when the shell refuses, so a later call tries again.
    m_registered = AppBarMessage(ABM_NEW, &data) != 0;
}

void BCAppBarDialog::Unregister()
{
    APPBARDATA data = {};
    AppBarMessage(ABM_REMOVE, &data);
    m_registered = false;
}

void BCAppBarDialog::OnDestroy()
{
    if (m_state.state != APPBAR_NONE)
        Unregister();
    Default();
}

// A strip along the whole screen edge, as thick as the size remembered for that edge: on a 1024 by
// 768 screen, a right bar of 200 gives 824, 0, 1024, 768. It ignores the taskbar; SetState lets
// the shell adjust it. Floating and no state give the floating rectangle.
RECT BCAppBarDialog::EdgeRect(int state) const
{
    RECT r = {0, 0, ScreenWidth(), ScreenHeight()};
    switch (state) {
    case APPBAR_LEFT:
        r.right = m_state.dockedSize[APPBAR_LEFT];
        break;
    case APPBAR_RIGHT:
        r.left = r.right - m_state.dockedSize[APPBAR_RIGHT];
        break;
    case APPBAR_TOP:
        r.bottom = m_state.dockedSize[APPBAR_TOP];
        break;
    case APPBAR_BOTTOM:
        r.top = r.bottom - m_state.dockedSize[APPBAR_BOTTOM];
        break;
    default:
        return m_state.floating;
    }
    return r;
}

void BCAppBarDialog::MoveTo(const RECT& r, UINT extraFlags)
{
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | extraFlags);
}

void BCAppBarDialog::SetZOrder()
{
    HWND after = HWND_NOTOPMOST;
    // Even an always-on-top bar goes to the bottom while a full-screen program is open, so as not
    // to cover it.
    if (m_state.alwaysOnTop)
        after = m_fullScreenOpen ? HWND_BOTTOM : HWND_TOPMOST;
    ::SetWindowPos(m_hWnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    APPBARDATA data = {};
    AppBarMessage(ABM_ACTIVATE, &data);
}

// The one place where a state takes effect: it records the state, tells the shell, moves the
// window, sets the z-order and then calls OnAppBarStateChange. For a docked or floating state the
// window must be registered first, or the shell ignores ABM_SETPOS.
void BCAppBarDialog::SetState(int state)
{
    m_state.state = state;
    if (state == APPBAR_FLOATING) {
        // An empty rectangle gives back the screen space a docked bar had reserved.
        APPBARDATA data = {};
        AppBarMessage(ABM_SETPOS, &data);
        MoveTo(m_state.floating);
    } else if (state == APPBAR_NONE) {
        // The window itself is not moved or hidden here; it only stops being an app bar, and
        // Register must run before it can dock again.
        Unregister();
    } else {
        APPBARDATA data = {};
        data.uEdge = UINT(state);
        data.rc = EdgeRect(state);
        AppBarMessage(ABM_SETPOS, &data);
        // Read after the call, because the shell moves the rectangle clear of the taskbar and
        // other bars.
        RECT target = data.rc;
        // An auto-hiding bar sits at the physical edge whatever the shell answered, keeping its
        // size: a left bar answered as 40 to 240 goes to 0 to 200.
        if (m_state.autoHide) {
            int width = target.right - target.left, height = target.bottom - target.top;
            if (state == APPBAR_RIGHT)
                target.left = ScreenWidth() - width;
            else if (state == APPBAR_BOTTOM)
                target.top = ScreenHeight() - height;
            else if (state == APPBAR_LEFT)
                target.left = 0;
            else
                target.top = 0;
            target.right = target.left + width;
            target.bottom = target.top + height;
        }
        SlideWindow(target);
    }
    if (state != APPBAR_NONE)
        SetZOrder();
    // The first argument tells a state that took effect (0) from one only proposed during a drag
    // (1, from OnMoving).
    OnAppBarStateChange(0, state);
}

// During a drag the proposed state wins. Outside one this repeats the current state, so that the
// shell works out the position anew.
void BCAppBarDialog::ApplyState() { SetState(m_proposedState != APPBAR_NONE ? m_proposedState : m_state.state); }

// APPBAR_NONE as the state means "keep the present one". A hidden window has given up its docking,
// so its new state waits in m_restoreState until OnShowWindow applies it; the two flags are stored
// at once in either case.
void BCAppBarDialog::SetDockState(int autoHide, int alwaysOnTop, int state)
{
    m_state.autoHide = autoHide;
    m_state.alwaysOnTop = alwaysOnTop;
    if (m_hWnd && ::IsWindowVisible(m_hWnd)) {
        if (state != APPBAR_NONE)
            m_state.state = state;
        ApplyState();
    } else if (state != APPBAR_NONE) {
        m_restoreState = state;
    }
}

void BCAppBarDialog::SetAppBarState(const BCAppBarState& state)
{
    // A shorter block changes just the leading fields it covers, and the rest keep their values. A
    // size that is zero, negative or too large copies the whole structure.
    size_t length = state.size > 0 && size_t(state.size) < sizeof m_state ? size_t(state.size) : sizeof m_state;
    std::memcpy(&m_state, &state, length);
    // The copy has overwritten the size with the caller's, so it is put back.
    m_state.size = sizeof m_state;
    if (m_hWnd)
        ApplyState();
}

void BCAppBarDialog::ShowOnTop()
{
    if (::IsWindowVisible(m_hWnd)) {
        if (m_state.autoHide)
            ShowHidden(1);
    } else {
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Takes away a topmost position when the owner has not asked for one; the window still lands
    // above the other ordinary windows.
    if (!m_state.alwaysOnTop)
        ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void BCAppBarDialog::UpdateTray(HICON icon, const char* tip)
{
    if (m_tray)
        m_tray->Update(icon, tip);
}

// Slides an auto-hiding docked bar fully in (1) or out (0), and does nothing in any other state.
// Out leaves a strip of two border widths on the screen: a left bar 200 wide with a border of 1
// goes to -198, so 2 pixels stay visible.
void BCAppBarDialog::ShowHidden(int show)
{
    int state = m_state.state;
    if (!IsEdge(state) || !m_state.autoHide)
        return;
    RECT r = {};
    ::GetWindowRect(m_hWnd, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    int borderX = 2 * ::GetSystemMetrics(SM_CXBORDER), borderY = 2 * ::GetSystemMetrics(SM_CYBORDER);
    switch (state) {
    case APPBAR_LEFT:
        r.left = show ? 0 : borderX - width;
        break;
    case APPBAR_RIGHT:
        r.left = show ? ScreenWidth() - width : ScreenWidth() - borderX;
        break;
    case APPBAR_TOP:
        r.top = show ? 0 : borderY - height;
        break;
    default:
        r.top = show ? ScreenHeight() - height : ScreenHeight() - borderY;
        break;
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    SlideWindow(r);
}

// Animates only when the user has Windows show window contents while dragging; otherwise the
// window jumps. Either way the final MoveTo sets the exact target, so rounding in the steps does
// not matter.
void BCAppBarDialog::SlideWindow(const RECT& target)
{
    RECT start = {};
    ::GetWindowRect(m_hWnd, &start);
    BOOL fullDrag = FALSE;
    ::SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
    if (fullDrag && !::EqualRect(&start, &target)) {
        uint64_t begun = BCClock::Milliseconds();
        for (int step = 1; step <= kMaxSlideSteps; ++step) {
            // The difference is unsigned, so a clock set back gives a huge value and ends the
            // slide at once.
            uint64_t elapsed = BCClock::Milliseconds() - begun;
            if (elapsed >= kSlideTime)
                break;
            // The larger of the time's share and the step's, so a slide always ends.
            int64_t part = std::max<int64_t>(int64_t(elapsed), int64_t(step) * int64_t(kSlideTime) / kMaxSlideSteps);
            if (part >= int64_t(kSlideTime))
                break;
            // Each step counts for at least 10 ms: at step 3 after 12 ms the part is 30 of 500,
            // and a move from 0 to -198 stands at -11. The 64-bit part keeps the product from
            // overflowing.
            auto along = [&](LONG from, LONG to) { return LONG(from + (to - from) * part / int64_t(kSlideTime)); };
            int x = along(start.left, target.left), y = along(start.top, target.top);
            int cx = along(start.right - start.left, target.right - target.left);
            int cy = along(start.bottom - start.top, target.bottom - target.top);
            ::SetWindowPos(m_hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            ::UpdateWindow(m_hWnd);
        }
    }
    MoveTo(target, SWP_FRAMECHANGED);
    ::UpdateWindow(m_hWnd);
}

void BCAppBarDialog::OnShowWindow(BOOL show, UINT status)
{
    // A status of 0 means a ShowWindow call. Other values come from the parent window or the
    // system, and docking is left as it is for them.
    if (status == 0) {
        if (!show) {
            // Must be saved before SetState overwrites m_state.state with APPBAR_NONE. Giving up
            // the state frees the reserved screen space while the window is hidden.
            m_restoreState = m_proposedState != APPBAR_NONE ? m_proposedState : m_state.state;
            SetState(APPBAR_NONE);
        } else if (m_state.state == APPBAR_NONE) {
            // Hiding removed the registration, and SetState can dock only a registered bar.
            Register();
            if (m_restoreState != APPBAR_NONE)
                SetState(m_restoreState);
        }
    }
    Default();
    if (show && m_state.autoHide)
        ShowHidden(1);
}

// Runs the auto-hide with one timer: a visible, inactive window is hidden once enough ticks have
// passed, and a hidden one comes back when the pointer reaches its edge. Activity, showing and
// hiding all start the count again.
void BCAppBarDialog::OnTimer(UINT_PTR id)
{
    if (id != APPBAR_TIMER_ID) {
        Default();
        return;
    }
    if (::GetActiveWindow() == m_hWnd) {
        m_inactiveTime = 0;
        return;
    }
    bool visible = ::IsWindowVisible(m_hWnd) != 0;
    if (visible && m_state.autoHide && m_state.state != APPBAR_NONE && OwnerLoaded()) {
        m_inactiveTime += APPBAR_TICK;
        uint32_t wait = AutoHideWait();
        if (m_inactiveTime >= wait) {
            ::ShowWindow(m_hWnd, SW_HIDE);
            m_inactiveTime = 0;
        }
        return;
    }
    if (!visible && m_state.autoHide && IsVerticalEdge(m_restoreState)) {
        POINT last = {};
        ::GetCursorPos(&last);
        int x = last.x;
        RECT r = EdgeRect(m_restoreState);
        int reach = ::GetSystemMetrics(SM_CXDOUBLECLK);
        // The outer side of the bar, at the screen's edge. With a double-click width of 4 on a
        // screen 1024 wide, a right bar returns from x 1020 on. The pointer's height does not
        // count.
        int side = m_restoreState == APPBAR_LEFT ? r.left : r.right;
        if (std::abs(x - side) <= reach) {
            ::ShowWindow(m_hWnd, SW_SHOW);
            m_inactiveTime = 0;
            return;
        }
    }
    m_inactiveTime = 0;
}

void BCAppBarDialog::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
    // The shell expects this from an app bar on every activation, and the next message on every
    // change of position, to keep the order of bars at an edge right.
    APPBARDATA data = {};
    AppBarMessage(ABM_ACTIVATE, &data);
}

void BCAppBarDialog::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
    APPBARDATA data = {};
    AppBarMessage(ABM_WINDOWPOSCHANGED, &data);
}

void BCAppBarDialog::OnEnterSizeMove()
{
    // The starting proposal is the present state. A plain resize sends no WM_MOVING, so the
    // proposal is unchanged in OnExitSizeMove, which then takes the new size.
    m_proposedState = m_state.state;
    Default();
}

// Chooses the state for the pointer's place during a drag. When floating is allowed, Ctrl forces
// it and so does the middle of the screen; near an edge, or without floating, the allowed edge is
// chosen from the pointer's offset from the centre.
int BCAppBarDialog::ProposeState(POINT cursor, bool ctrlDown) const
{
    bool leftRight = (m_flags & APPBAR_ALLOW_LEFTRIGHT) != 0, topBottom = (m_flags & APPBAR_ALLOW_TOPBOTTOM) != 0;
    if (m_flags & APPBAR_ALLOW_FLOAT) {
        if (ctrlDown)
            return APPBAR_FLOATING;
        RECT work = {};
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // Makes a docking zone one scroll bar wide at each side. With a work area of 0 to 1024 and
        // a scroll bar of 16, x from 16 to 1007 floats and x 1010 docks on the right.
        if (leftRight)
            ::InflateRect(&work, -::GetSystemMetrics(SM_CXVSCROLL), 0);
        if (topBottom)
            ::InflateRect(&work, 0, -::GetSystemMetrics(SM_CYHSCROLL));
        if (!leftRight && !topBottom)
            return APPBAR_FLOATING;
        if (leftRight && cursor.x >= work.left && cursor.x < work.right)
            return APPBAR_FLOATING;
        if (topBottom && cursor.y >= work.top && cursor.y < work.bottom)
            return APPBAR_FLOATING;
    }
    int width = ScreenWidth(), height = ScreenHeight();
    int dx = cursor.x - width / 2, dy = cursor.y - height / 2;
    // Compares the offsets as shares of the screen, multiplied crosswise to avoid division. On
    // 1024 by 768, the pointer at 200, 100 has offsets -312 and -284; 239616 is less than 290816,
    // so it is the top. At 100, 300 the products are 316416 and 86016, so it is the left. A tie
    // goes to left or right.
    if (topBottom && (int64_t(height) * std::abs(dx) < int64_t(width) * std::abs(dy) || !leftRight))
        return dy < 0 ? APPBAR_TOP : APPBAR_BOTTOM;
    return dx < 0 ? APPBAR_LEFT : APPBAR_RIGHT;
}

void BCAppBarDialog::OnMoving(UINT, LPRECT rect)
{
    // Where the mouse was for the move being handled, as the Ctrl state is
    // read: the pointer itself may already be further on.
    DWORD position = ::GetMessagePos();
    POINT cursor = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    int before = m_proposedState;
    int proposed = ProposeState(cursor, (::GetKeyState(VK_CONTROL) & 0x8000) != 0);
    m_proposedState = proposed;
    if (proposed == APPBAR_FLOATING) {
        // On leaving an edge the frame gets its floating size back, centred under the pointer with
        // its top at it: a width of 200 at x 500 starts at 400. Later moves while floating keep
        // the rectangle Windows proposes.
        if (IsEdge(before)) {
            int width = m_state.floating.right - m_state.floating.left;
            int height = m_state.floating.bottom - m_state.floating.top;
            rect->left = cursor.x - width / 2;
            rect->top = cursor.y;
            rect->right = rect->left + width;
            rect->bottom = rect->top + height;
        }
    } else {
        *rect = EdgeRect(proposed);
    }
    OnAppBarStateChange(1, proposed);
}

// Ends a move or a resize: keeps the new size or position in m_state, then makes the proposed
// state the real one.
void BCAppBarDialog::OnExitSizeMove()
{
    int proposed = m_proposedState;
    // Cleared before SetState, so that from here on ApplyState goes by m_state.state again.
    m_proposedState = APPBAR_NONE;
    RECT r = {};
    ::GetWindowRect(m_hWnd, &r);
    // The same edge as before means the bar was resized, so its new thickness is kept: the width
    // at left and right, the height at top and bottom. A bar moved to another edge uses the size
    // already stored there.
    if (proposed == m_state.state && IsEdge(proposed))
        m_state.dockedSize[proposed] = IsVerticalEdge(proposed) ? r.right - r.left : r.bottom - r.top;
    // A window that was floating already gives both place and size. One just pulled from an edge
    // gives only its place, so the remembered floating size survives.
    if (proposed == APPBAR_FLOATING) {
        if (m_state.state == APPBAR_FLOATING)
            m_state.floating = r;
        else
            ::OffsetRect(&m_state.floating, r.left - m_state.floating.left, r.top - m_state.floating.top);
    }
    Default();
    SetState(proposed);
}

// In window coordinates, not screen ones. A window 200 wide with frames of 4 has the button from
// 166 to 179, with its top at 6 and its bottom at 17, or 21 with large fonts.
RECT BCAppBarDialog::HideButtonRect() const
{
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    int frameX = ::GetSystemMetrics(SM_CXFRAME), frameY = ::GetSystemMetrics(SM_CYFRAME);
    int width = window.right - window.left;
    RECT r = {width - frameX - 30, frameY + 2, width - frameX - 17, 0};
    r.bottom = r.top + (m_largeFonts ? 15 : 11);
    return r;
}

LRESULT BCAppBarDialog::OnNcHitTest(CPoint point)
{
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    RECT button = HideButtonRect();
    POINT local = {point.x - window.left, point.y - window.top};
    // Tested before the default handling, since this button is drawn by the dialog. The answer
    // HTMINBUTTON is what the three mouse handlers below look for.
    if (::PtInRect(&button, local))
        return HTMINBUTTON;
    LRESULT hit = Default();
    // Reporting the client area as caption while the left button is down lets the window be
    // dragged by its empty inside.
    if (hit == HTCLIENT && (::GetKeyState(VK_LBUTTON) & 0x8000))
        return HTCAPTION;
    if (!IsEdge(m_state.state) || hit < HTLEFT || hit > HTBOTTOMRIGHT)
        return hit;
    // Indexed by the edge state, in the order left, top, right, bottom. A docked bar can be sized
    // only on the side facing the screen: at the left, HTRIGHT stays and HTBOTTOM or a corner
    // becomes HTBORDER, which does not resize.
    static const LRESULT inner[] = {HTRIGHT, HTBOTTOM, HTLEFT, HTTOP};
    return hit == inner[m_state.state] ? hit : HTBORDER;
}

void BCAppBarDialog::DrawHideButton(bool pushed)
{
    // The window DC covers the caption, where the button lies; a client DC would clip it away.
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT r = HideButtonRect();
    ::DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONMIN | (pushed ? DFCS_PUSHED : 0));
    ::ReleaseDC(m_hWnd, dc);
}

void BCAppBarDialog::OnNcMouseMove(UINT hit, CPoint point)
{
    if (m_state.autoHide)
        ShowHidden(1);
    // The mouse is not captured, so the button may be released elsewhere without an up message
    // here. The hold is therefore checked against the real button state on each move, and the
    // picture is redrawn only when it changes.
    if (m_hideButtonHeld) {
        bool down = (::GetKeyState(VK_LBUTTON) & 0x8000) != 0;
        int pressed = hit == HTMINBUTTON && down;
        if (pressed != m_hideButtonPressed) {
            m_hideButtonPressed = pressed;
            DrawHideButton(pressed != 0);
        }
        if (!down)
            m_hideButtonHeld = false;
    }
    (void)point;
    Default();
}

void BCAppBarDialog::OnNcLButtonDown(UINT hit, CPoint)
{
    if (hit == HTMINBUTTON) {
        m_hideButtonHeld = true;
        m_hideButtonPressed = 1;
        DrawHideButton(true);
        // Not passed on: the default handling would start its own minimise tracking and take the
        // button-up that OnNcLButtonUp waits for.
        return;
    }
    Default();
}

void BCAppBarDialog::OnNcLButtonUp(UINT hit, CPoint)
{
    bool wasHeld = m_hideButtonHeld;
    m_hideButtonHeld = false;
    if (m_hideButtonPressed) {
        m_hideButtonPressed = 0;
        DrawHideButton(false);
    }
    // Acts only when the press also began on the button. The window is hidden rather than
    // minimised, and OnShowWindow then gives up its docking.
    if (hit == HTMINBUTTON && wasHeld) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        return;
    }
    Default();
}

void BCAppBarDialog::OnNcPaint()
{
    // The default painting draws the caption over the button's place, so the button must come
    // after it. OnNcActivate keeps the same order.
    Default();
    DrawHideButton(m_hideButtonPressed != 0);
}

BOOL BCAppBarDialog::OnNcActivate(BOOL)
{
    BOOL result = BOOL(Default());
    DrawHideButton(m_hideButtonPressed != 0);
    return result;
}

void BCAppBarDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    Default();
    // The same half-screen limit that FitToScreen puts on the stored widths.
    if (IsVerticalEdge(m_state.state))
        info->ptMaxTrackSize.x = ScreenWidth() / 2;
}

bool BCAppBarDialog::FitToScreen()
{
    int width = ScreenWidth(), height = ScreenHeight();
    bool changed = false;
    RECT& f = m_state.floating;
    // Checks the size and the right and bottom sides, which a smaller screen can cut off.
    if (f.right > width || f.right - f.left > width || f.bottom > height || f.bottom - f.top > height) {
        RECT current = {};
        if (m_hWnd)
            ::GetWindowRect(m_hWnd, &current);
        ::OffsetRect(&current, width - 10 - current.right, 0);
        f = current;
        changed = true;
    }
    for (int edge : {APPBAR_LEFT, APPBAR_RIGHT})
        if (m_state.dockedSize[edge] > width / 2) {
            m_state.dockedSize[edge] = width / 2;
            changed = true;
        }
    return changed;
}

LRESULT BCAppBarDialog::OnDisplayChange(WPARAM, LPARAM)
{
    // The stored sizes must fit the new screen before ApplyState places the window by them.
    FitToScreen();
    ApplyState();
    return Default();
}

void BCAppBarDialog::OnSettingChange(UINT, LPCSTR)
{
    FitToScreen();
    ApplyState();
    Default();
}

LRESULT BCAppBarDialog::OnAppBarNotify(WPARAM notice, LPARAM lParam)
{
    switch (notice) {
    case ABN_STATECHANGE: {
        APPBARDATA data = {};
        uint32_t bits = uint32_t(AppBarMessage(ABM_GETSTATE, &data));
        // The notice does not say what changed, so the new bits are compared with the last ones:
        // from 2 to 3 gives 1, ABS_AUTOHIDE. The new bits are stored afterwards, or the comparison
        // would find no difference.
        OnTaskbarStateChange((bits ^ m_taskbarState) & (ABS_AUTOHIDE | ABS_ALWAYSONTOP), bits);
        m_taskbarState = bits;
        break;
    }
    case ABN_POSCHANGED:
        OnTaskbarPosChanged();
        break;
    case ABN_FULLSCREENAPP:
        OnFullScreenApp(int(lParam));
        break;
    case ABN_WINDOWARRANGE:
        OnWindowArrange(int(lParam));
        break;
    default:
        break;
    }
    return 0;
}

LRESULT BCAppBarDialog::OnTrayNotify(WPARAM id, LPARAM mouse)
{
    // While popups are not allowed, all mouse messages of the icon are dropped, not just those for
    // the menu.
    if (!CanShowTrayPopup() || !m_tray)
        return 0;
    m_tray->OnNotify(UINT(id), UINT(mouse));
    return 0;
}

void BCAppBarDialog::OnAppBarStateChange(int, int) {}

void BCAppBarDialog::OnAppBarForcedToDocked()
{
    char title[128] = "";
    ::GetWindowTextA(m_hWnd, title, sizeof title);
    ::MessageBoxA(m_hWnd,
                  "There is already an auto hidden window on this edge.\nOnly one auto hidden window is allowed on "
                  "each edge.",
                  title, MB_OK | MB_ICONSTOP);
}

void BCAppBarDialog::OnFullScreenApp(int open)
{
    // Kept for SetZOrder, which ApplyState reaches through SetState.
    m_fullScreenOpen = open;
    ApplyState();
}

void BCAppBarDialog::OnTaskbarPosChanged()
{
    // A floating window reserves no space and an auto-hiding bar stays at the physical edge, so
    // neither has to follow the taskbar.
    if (m_state.state != APPBAR_FLOATING && !m_state.autoHide)
        ApplyState();
}

// The taskbar's state is followed only when the shell reports a change:
// some shells answer a constant (Wine's is always 3), which must not
// override the owner's "Auto Hide" and the default placement at creation.
void BCAppBarDialog::OnTaskbarStateChange(uint32_t changed, uint32_t bits)
{
    bool any = false;
    if ((changed & ABS_AUTOHIDE) && (m_flags & APPBAR_FOLLOW_AUTOHIDE)) {
        m_state.autoHide = (bits & ABS_AUTOHIDE) != 0;
        any = true;
    }
    if ((changed & ABS_ALWAYSONTOP) && (m_flags & APPBAR_FOLLOW_ONTOP)) {
        m_state.alwaysOnTop = (bits & ABS_ALWAYSONTOP) != 0;
        any = true;
    }
    // A hidden window has no state to apply; the changed flags take effect when it is shown again.
    if (any && m_hWnd && m_state.state != APPBAR_NONE)
        ApplyState();
}

void BCAppBarDialog::OnWindowArrange(int) {}

void BCAppBarDialog::SaveState(const char* keyPath, const char* subkey)
{
    BCRegKey key;
    if (!key.Create(HKEY_CURRENT_USER, keyPath, subkey))
        return;
    bool visible = m_hWnd && ::IsWindowVisible(m_hWnd);
    key.WriteYesNo("AlwaysOnTop", m_state.alwaysOnTop);
    key.WriteDword("LeftBarWidth", DWORD(m_state.dockedSize[APPBAR_LEFT]));
    key.WriteDword("RightBarWidth", DWORD(m_state.dockedSize[APPBAR_RIGHT]));
    key.WriteRect("FloatBar", m_state.floating);
    // Hiding sets the state to APPBAR_NONE, so a hidden window saves the one it will return to: a
    // right bar closed while hidden still writes "RightBar".
    key.WriteString("State", StateName(visible ? m_state.state : m_restoreState));
}

// Answers 1 when a full set of values was loaded and 0 otherwise. It only fills in the state and
// does not move the window.
int BCAppBarDialog::LoadState(const char* keyPath, const char* subkey)
{
    BCRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, keyPath, subkey))
        return 0;
    // Needed here because the state loaded below is no longer APPBAR_NONE, and OnShowWindow
    // registers only from that state.
    if (m_state.state == APPBAR_NONE && m_proposedState == APPBAR_NONE && m_hWnd)
        Register();
    // Auto-hide comes from the owner's setting, not from this key, and is set even when the values
    // below cannot be read.
    m_state.autoHide = OwnerAutoHide();
    int onTop = 0;
    DWORD left = 0, right = 0;
    RECT floating = {};
    char state[50] = "";
    // All five values are read into locals first, so a missing one leaves the stored sizes,
    // rectangle and state untouched.
    if (!key.ReadYesNo("AlwaysOnTop", &onTop) || !key.ReadDword("LeftBarWidth", &left)
        || !key.ReadDword("RightBarWidth", &right) || !key.ReadRect("FloatBar", &floating)
        || !key.ReadString("State", state, sizeof state))
        return 0;
    int loaded;
    if (std::strcmp(state, "Floating") == 0)
        loaded = APPBAR_FLOATING;
    else if (std::strcmp(state, "LeftBar") == 0)
        loaded = APPBAR_LEFT;
    else if (std::strcmp(state, "RightBar") == 0)
        loaded = APPBAR_RIGHT;
    else
        return 0;
    m_state.alwaysOnTop = onTop;
    m_state.dockedSize[APPBAR_LEFT] = int32_t(left);
    m_state.dockedSize[APPBAR_RIGHT] = int32_t(right);
    m_state.floating = floating;
    m_state.state = loaded;
    m_restoreState = loaded;
    // The values may have been saved on a larger screen.
    FitToScreen();
    return 1;
}
