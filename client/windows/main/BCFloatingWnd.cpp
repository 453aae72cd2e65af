// Creation, painting, dragging and the commands of the floating windows.
#include "BCFloatingWnd.h"
#include "BCContact.h"
#include "BCMainWnd.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "ContactRows.h"
#include "Contacts.h"
#include "CoreState.h"
#include "ListFacts.h"
#include "Openers.h"
#include "PeriodicWork.h"
#include "ProgramMenus.h"
#include "SharedGdiResources.h"
#include <windowsx.h>

namespace {

// Both kinds of window answer the first id by closing themselves; the second is handled by contact
// windows and closes all of them.
constexpr UINT CMD_FLOATING_OFF = 61383;
constexpr UINT CMD_ALL_FLOATING_OFF = 61387;

int TextWidth(CFont* font, const char* text)
{
    // The screen's DC is enough to measure with, so this works without a window. A missing font
    // leaves the DC's default one in use.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = font && font->GetSafeHandle() ? ::SelectObject(dc, font->GetSafeHandle()) : nullptr;
    SIZE size = {};
    ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size.cx;
}

// Draws the text centred vertically at x.
void DrawLine(HDC dc, CFont* font, int x, int height, const char* text)
{
    HGDIOBJ old = font && font->GetSafeHandle() ? ::SelectObject(dc, font->GetSafeHandle()) : nullptr;
    // A 13-pixel font in a height of 18 starts at y = (18 - 13) / 2 = 2. The transparent mode
    // keeps the background already filled by OnPaint, and the colour is the one PrepareColours
    // set.
    TEXTMETRICA metrics = {};
    ::GetTextMetricsA(dc, &metrics);
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, x, (height - metrics.tmHeight) / 2, text, lstrlenA(text));
    if (old)
        ::SelectObject(dc, old);
}

void DrawImage(HDC dc, int index, int height)
{
    // An index of -1 means no image and draws nothing. The 16-pixel image starts at x = 2 and ends
    // at 18, leaving a gap before the text at 22.
    if (CImageList* images = GetSharedImageList(); images && index >= 0)
        ImageList_Draw(images->GetSafeHandle(), index, dc, 2, (height - 16) / 2, ILD_TRANSPARENT);
}

} // namespace

BEGIN_MESSAGE_MAP(BCFloatingWnd, CWnd)
    ON_WM_NCHITTEST()
    ON_WM_CLOSE()
    ON_WM_EXITSIZEMOVE()
    ON_WM_PAINT()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_MESSAGE(B_MSG_CLOSE_WINDOW, OnDestroyRequest)
END_MESSAGE_MAP()

void BCFloatingWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT measure)
{
    if (!MeasureProgramMenuItem(measure))
        Default();
}

void BCFloatingWnd::OnDrawItem(int, LPDRAWITEMSTRUCT draw)
{
    if (!DrawProgramMenuItem(draw))
        Default();
}

BOOL BCFloatingWnd::Create(int x, int y, int alignX, int alignY, CWnd* parent)
{
    // The extra 2 pixels are the one-pixel border above and below, which is why the text is
    // centred in m_height - 2.
    m_height = GetSharedRowHeight() + 2;
    // No background brush is given, so Windows erases nothing and OnPaint must fill the whole
    // client area.
    const char* className = AfxRegisterWndClass(CS_NOCLOSE | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    // Created hidden with a provisional width of 50; it is measured, placed and only then shown,
    // so the user doesn't see it jump.
    if (!CreateEx(WS_EX_TOOLWINDOW, className, "", WS_POPUP | WS_BORDER, x, y, 50, m_height,
                  parent ? parent->m_hWnd : nullptr, nullptr))
        return FALSE;
    m_width = ComputeWidth();
    // With x = 100 and a width of 60, alignment 0 puts the left edge at 70, -1 at 100 and anything
    // else at 40. The vertical axis works the same way.
    int left = alignX == 0 ? x - m_width / 2 : alignX == -1 ? x : x - m_width;
    int top = alignY == 0 ? y - m_height / 2 : alignY == -1 ? y : y - m_height;
    // Without the preference SWP_NOZORDER makes the null insert-after handle ignored. Neither this
    // call nor the show activates the strip, so the keyboard focus stays where it was.
    bool onTop = g_owner && g_owner->m_preferences.m_floatTop;
    ::SetWindowPos(m_hWnd, onTop ? HWND_TOPMOST : nullptr, left, top, m_width, m_height,
                   SWP_NOACTIVATE | (onTop ? 0 : SWP_NOZORDER));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(m_hWnd);
    return TRUE;
}

// Runs as the window's last message, so objects of these classes must come from new, and pointers
// to them end with the window.
void BCFloatingWnd::PostNcDestroy() { delete this; }

// Calling every point a caption lets Windows drag the strip by itself. It also turns mouse input
// into non-client messages, which is why the derived classes handle the NC button messages.
LRESULT BCFloatingWnd::OnNcHitTest(CPoint) { return HTCAPTION; }

// Replaces the default handling, which would destroy the window directly as OnDestroyRequest does.
void BCFloatingWnd::OnClose() { CloseFloatingWindow(this); }

LRESULT BCFloatingWnd::OnDestroyRequest(WPARAM, LPARAM)
{
    // The object has deleted itself when this returns, so no member may be used afterwards.
    DestroyWindow();
    return 0;
}

bool BCFloatingWnd::ClosesWhenDroppedAt(POINT screen) const
{
    if (!g_mainDialog || !g_mainDialog->m_hWnd || !::IsWindowVisible(g_mainDialog->m_hWnd)
        || !g_mainDialog->GetAppBarState().alwaysOnTop)
        return false;
    RECT main = {};
    ::GetWindowRect(g_mainDialog->m_hWnd, &main);
    // The right and bottom edges don't count as inside: with right = 200, x = 199 closes the
    // window and x = 200 doesn't.
    return ::PtInRect(&main, screen) != 0;
}

void BCFloatingWnd::OnExitSizeMove()
{
    Default();
    // WM_EXITSIZEMOVE carries no position, so the last message's is used. The signed macros keep
    // coordinates right on monitors left of or above the primary one, where they are negative.
    DWORD at = ::GetMessagePos();
    POINT screen = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (ClosesWhenDroppedAt(screen))
        CloseFloatingWindow(this);
}

void BCFloatingWnd::PrepareColours(HDC dc, int32_t state, bool lastStatus)
{
    // Without an owner there are no preferences, and the state's own colour is used even for a
    // last status.
    BCPreferences* prefs = g_owner ? &g_owner->m_preferences : nullptr;
    ::SetTextColor(dc, lastStatus && prefs ? prefs->GetColor(8) : GetStateTextColor(state));
}

void BCFloatingWnd::OnPaint()
{
    PAINTSTRUCT paint;
    HDC target = ::BeginPaint(m_hWnd, &paint);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // Everything is drawn into a memory bitmap and copied in one step, which avoids flicker. The
    // old bitmap goes back into the DC before ours is deleted, since a selected bitmap can't be.
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HBRUSH back = ::CreateSolidBrush(GetListBackColor());
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    Paint(dc);
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &paint);
}

// The owner's window.

BEGIN_MESSAGE_MAP(BCFloatingOwnerWnd, BCFloatingWnd)
    ON_WM_NCRBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
    ON_MESSAGE(BC_MSG_REGISTER_REPLY, OnIconChange)
END_MESSAGE_MAP()

int BCFloatingOwnerWnd::ComputeWidth() { return TextWidth(GetItalicFont(), "Kiv") + 26; }

void BCFloatingOwnerWnd::Paint(HDC dc)
{
    PrepareColours(dc, LIST_STATE_OWNER, false);
    DrawImage(dc, m_icon, m_height);
    DrawLine(dc, GetNormalFont(), 22, m_height - 2, "Kiv");
}

void BCFloatingOwnerWnd::OnNcRButtonDown(UINT, CPoint point)
{
    // Non-client mouse messages give screen coordinates, so the point needs no conversion for the
    // menu.
    if (g_mainDialog)
        ShowTrayMenu(g_mainDialog, point.x, point.y, 0);
}

void BCFloatingOwnerWnd::OnNcLButtonDblClk(UINT, CPoint)
{
    // Posted, so this handler is finished before the main window acts on the command.
    if (g_mainDialog && g_mainDialog->m_hWnd)
        ::PostMessageA(g_mainDialog->m_hWnd, WM_COMMAND, BCTrayIcon::kOpenCommand, 0);
}

LRESULT BCFloatingOwnerWnd::OnIconChange(WPARAM icon, LPARAM)
{
    // The new image index arrives as the message's first parameter; the repaint fills the
    // background itself and needs no erase.
    m_icon = int(icon);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

BOOL BCFloatingOwnerWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == CMD_FLOATING_OFF) {
        // Returns at once afterwards, because closing may already have deleted this object.
        CloseFloatingWindow(this);
        return TRUE;
    }
    return BCFloatingWnd::OnCommand(wParam, lParam);
}

// A contact's window.

BCContact* BCFloatingDropTarget::TargetAt(CWnd*, int, int, int) { return m_window->GetContact(); }

BEGIN_MESSAGE_MAP(BCFloatingContactWnd, BCFloatingWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_NCRBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
END_MESSAGE_MAP()

int BCFloatingContactWnd::OnCreate(LPCREATESTRUCT)
{
    // The default handling goes first. If it or the drop registration fails, -1 makes the window's
    // creation fail, and Create returns FALSE.
    if (Default() == -1 || !m_dropTarget.Register(this))
        return -1;
    return 0;
}

int BCFloatingContactWnd::ComputeWidth()
{
    const char* name = m_contact->GetName() ? m_contact->GetName() : "";
    // A 70-pixel name gives 98: less the border 96 remain, and text from 22 to 92 leaves 4 pixels
    // on the right, room for the second, shifted drawing in Paint.
    return TextWidth(GetItalicFont(), name) + 28;
}

void BCFloatingContactWnd::Paint(HDC dc)
{
    // The last-status colour applies only to contacts who are online and while the list shows it.
    bool last = ListFacts().ShowsLastStatus() && m_contact->GetState() == LIST_STATE_ONLINE;
    PrepareColours(dc, m_contact->GetState(), last);
    // Starting at -1 means an icon that isn't filled in is skipped. The overlay is drawn second,
    // at the same place, so it lies on top.
    int icon = -1, overlay = -1;
    GetContactIcons(m_contact, &icon, &overlay);
    DrawImage(dc, icon, m_height);
    DrawImage(dc, overlay, m_height);
    CFont* font = m_contact->m_options.awayToUser ? GetItalicFont() : GetNormalFont();
    const char* name = m_contact->GetName() ? m_contact->GetName() : "";
    DrawLine(dc, font, 22, m_height - 2, name);
    // Drawing the name again one pixel to the right makes it look bold while history is unseen.
    if (m_contact->m_unseenHistory)
        DrawLine(dc, font, 23, m_height - 2, name);
}

// Any timer on this window just repaints it, so Paint reads the contact's current icon, name and
// state.
void BCFloatingContactWnd::OnTimer(UINT_PTR) { ::InvalidateRect(m_hWnd, nullptr, FALSE); }

void BCFloatingContactWnd::OnNcRButtonDown(UINT, CPoint point)
{
    ShowContactMenu(this, point.x, point.y, m_contact, true);
}

void BCFloatingContactWnd::OnNcLButtonDblClk(UINT, CPoint) { OpenUserEventWindow(m_contact, 0, 0); }

BOOL BCFloatingContactWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    if (id == CMD_FLOATING_OFF) {
        CloseFloatingWindow(this);
        return TRUE;
    }
    if (id == CMD_ALL_FLOATING_OFF) {
        // This window is of that subkey too, so nothing of the object is used after the call.
        g_floatingWindows.CloseAllWithSubkey(FLOATING_SUBKEY_CONTACT);
        return TRUE;
    }
    // The main window gets the id together with this window's contact, so the menu acts on him;
    // ids it refuses go to the base class.
    if (g_mainDialog && g_mainDialog->RunContactCommand(id, m_contact))
        return TRUE;
    return BCFloatingWnd::OnCommand(wParam, lParam);
}

CWnd* CreateFloatingWindow(BCContact* user, int subkey, int x, int y)
{
    BCFloatingWnd* window = nullptr;
    // For this subkey the user must really be a BCOwner, as the cast isn't checked; any other
    // subkey makes a contact window. Image 25 stands in while there is no main window to ask.
    if (subkey == FLOATING_SUBKEY_OWNER) {
        int icon = g_mainDialog ? g_mainDialog->GetTrayIconIndex() : 25;
        window = new BCFloatingOwnerWnd(static_cast<BCOwner*>(user), icon);
    } else {
        window = new BCFloatingContactWnd(user);
    }
    // The object deletes itself once its window is gone; a failed create leaves it to us.
    if (!window->Create(x, y, 0, 0, g_helperWnd)) {
        if (!window->m_hWnd)
            delete window;
        return nullptr;
    }
    return window;
}
