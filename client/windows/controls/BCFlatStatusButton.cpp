// Painting, hover, animation and the status menu of the status button.
#include "BCFlatStatusButton.h"

#include "MenuTable.h"
#include "ProgramMenus.h"
#include "SharedGdiResources.h"

// Draws a button with an icon and a status text, and opens a menu when it is pressed. SetStatus
// stores the image and text and measures the text; OnPaint stores the client rectangle and works
// out the hover state from the cursor. The mouse and timer handlers mostly just invalidate,
// leaving the drawing to OnPaint.
BEGIN_MESSAGE_MAP(BCFlatStatusButton, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR TRAY_TICK = 12345;

HFONT NormalFont()
{
    CFont* font = GetNormalFont();
    return font ? (HFONT)font->GetSafeHandle() : nullptr;
}
} // namespace

BCFlatStatusButton::BCFlatStatusButton(CImageList* images) : m_images(images) {}

void BCFlatStatusButton::SetStatus(int imageIndex, UINT textId, int frameCount)
{
    m_currentImage = imageIndex;
    m_frameCount = frameCount;
    m_statusText.LoadString(textId);
    // The width is measured in the font OnPaint uses, since it decides there whether the text
    // fits. Without a window it stays 0.
    m_textWidth = 0;
    if (m_hWnd) {
        HDC dc = ::GetDC(m_hWnd);
        HFONT font = NormalFont();
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, m_statusText, m_statusText.GetLength(), &size);
        m_textWidth = size.cx;
        if (old)
            SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

int BCFlatStatusButton::GetTipText(char* buffer, int size)
{
    // A tip is given only when the text is too wide: in a 100-pixel button a width of 90 gives one
    // and 50 returns 0. The rectangle is the one the last OnPaint stored.
    if (!buffer || size <= 0 || m_clientRect.left + m_textWidth + 17 < m_clientRect.right)
        return 0;
    lstrcpynA(buffer, m_statusText, size);
    return 1;
}

// OnPaint covers the whole client area from its bitmap, so erasing first would only cause flicker.
BOOL BCFlatStatusButton::OnEraseBkgnd(CDC*) { return TRUE; }

void BCFlatStatusButton::OnPaint()
{
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    ::GetClientRect(m_hWnd, &m_clientRect);
    RECT r = m_clientRect;
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width > 0 ? width : 1, height > 0 ? height : 1);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = NormalFont();
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    POINT cursor;
    GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
    // The pressed look wins over hover, and m_hovered keeps its value meanwhile.
    if (m_pressed) {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED);
    } else if (PtInRect(&r, cursor)) {
        m_hovered = 1;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    } else {
        m_hovered = 0;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    // Text that does not fit is left out, not cut off: in 100 pixels a width of 81 is drawn and 82
    // is not.
    if (r.left + m_textWidth + 18 < r.right) {
        TEXTMETRICA metrics;
        GetTextMetricsA(dc, &metrics);
        int oldMode = SetBkMode(dc, TRANSPARENT);
        ExtTextOutA(dc, 18, (height - metrics.tmHeight) / 2, ETO_CLIPPED, &r, m_statusText,
                    (UINT)m_statusText.GetLength(), nullptr);
        SetBkMode(dc, oldMode);
    }
    if (m_images && m_images->GetSafeHandle())
        ImageList_Draw(*m_images, m_currentImage, dc, 1, 1, ILD_TRANSPARENT);
    BitBlt(screen, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    if (oldFont)
        SelectObject(dc, oldFont);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ::EndPaint(m_hWnd, &ps);
}

void BCFlatStatusButton::OnTimer(UINT_PTR id)
{
    if (id == TRAY_TICK) {
        if (m_frameCount > 1) {
            m_currentImage = GetConnectingFrame();
            ::InvalidateRect(m_hWnd, &m_clientRect, FALSE);
        }
    } else if (m_hovered) {
        ::InvalidateRect(m_hWnd, &m_clientRect, FALSE);
        // Clearing the flag makes the coming paint decide afresh: it is set again if the cursor is
        // still inside, else the flat face returns.
        m_hovered = 0;
    }
}

void BCFlatStatusButton::OnMouseMove(UINT, CPoint)
{
    // Once a paint has set the flag, further moves cause no repaint.
    if (!m_hovered)
        ::InvalidateRect(m_hWnd, &m_clientRect, FALSE);
}

POINT GetStatusMenuPoint(const RECT& button, int screenWidth)
{
    int menuHeight = GetSystemMetrics(SM_CYMENUSIZE);
    int m = menuHeight < 16 ? 16 : menuHeight;
    POINT at;
    // Places the menu's estimated height above the button. With a menu size of 20, a frame of 3
    // and an item height of 24, a top of 600 gives 456, while a top of 100 gives -44 and so moves
    // the menu below.
    at.y = button.top - 2 * GetSystemMetrics(SM_CYDLGFRAME) - 5 * m - menuHeight - GetMenuItemHeight(61573) + 6;
    if (at.y < 0)
        at.y = button.bottom + 1;
    at.x = button.left;
    if (button.left + GetMenuItemWidth(61425) + 2 * GetSystemMetrics(SM_CXEDGE) + 13 >= screenWidth)
        at.x = button.right;
    return at;
}

void BCFlatStatusButton::OnLButtonDown(UINT, CPoint)
{
    if (m_pressed)
        return;
    m_pressed = 1;
    ::InvalidateRect(m_hWnd, &m_clientRect, TRUE);
    RECT button;
    ::GetWindowRect(m_hWnd, &button);
    POINT at = GetStatusMenuPoint(button, GetSystemMetrics(SM_CXSCREEN));
    ShowTrayMenu(GetParent(), at.x, at.y, -1);
    // The flag stays set until ShowTrayMenu returns, so a click handled during that call is
    // ignored.
    m_pressed = 0;
    ::InvalidateRect(m_hWnd, &m_clientRect, TRUE);
}
