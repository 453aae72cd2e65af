// The group bar's cells, tabs, painting, clicks and tooltips.
#include "BCGroupBar.h"
#include "BCMainContactListBox.h"
#include "ClientMessages.h"
#include "Registry.h"
#include <commctrl.h>

namespace {

// A caption tab is as wide as its text plus this: 22 pixels before the text, where OnPaint starts
// writing, and 6 after it.
constexpr int kCaptionPad = 28;
constexpr int kMaxCaption = 50;

// The caption is kept only as the list window's text, so painting reads it back from there.
// Anything past 50 characters is cut off.
CString ListCaption(CWnd* list)
{
    char text[kMaxCaption + 1] = "";
    ::GetWindowTextA(list->m_hWnd, text, sizeof text);
    return CString(text);
}

} // namespace

BEGIN_MESSAGE_MAP(BCGroupBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BCGroupBar::BCGroupBar()
{
    LOGFONTA font = {};
    HDC screen = ::GetDC(nullptr);
    // A negative height asks for character height, not cell height. At 96 dots per inch, 8 points
    // give 8 * 96 / 72, which MulDiv rounds to 11.
    font.lfHeight = -::MulDiv(8, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    font.lfWeight = FW_NORMAL;
    lstrcpynA(font.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    m_font = ::CreateFontIndirectA(&font);
}

BCGroupBar::~BCGroupBar()
{
    // The bar owns its lists. A list whose window is already gone is only deleted; otherwise the
    // window goes before the object does.
    for (int i = 0; i < m_cells.GetCount(); ++i) {
        auto* list = static_cast<BCMainContactListBox*>(m_cells.GetAt(i));
        if (list->m_hWnd)
            list->DestroyWindow();
        delete list;
    }
    m_cells.RemoveAll();
    if (m_font)
        ::DeleteObject(m_font);
}

BOOL BCGroupBar::CreateBar(CWnd* parent, const RECT& rect, UINT id)
{
    // WS_CLIPCHILDREN keeps the background fill in OnPaint off the lists.
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int BCGroupBar::OnCreate(LPCREATESTRUCT)
{
    m_tooltip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
    // The bar works without a tooltip: each send to it tests the handle first, and the 0 returned
    // lets window creation go on.
    if (m_tooltip)
        ::SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
    return 0;
}

// Call this before AddCell: it also sets the count of shown cells back to zero, and AddCell then
// adds one per cell. The image list is borrowed; the destructor leaves it alone.
void BCGroupBar::SetImageList(CImageList* images)
{
    m_images = images;
    m_shown = 0;
}

RECT BCGroupBar::ListRect(int shown) const
{
    RECT r = {};
    ::GetClientRect(m_hWnd, &r);
    r.left += 1;
    r.right -= 1;
    r.bottom -= 1;
    // With tabs the lists start at 19, so they cover the last three pixels of the 22 pixel tabs. A
    // bar of 200 by 300 gives 1, 19, 199, 299 for two cells; for one, the top is 1.
    r.top += shown >= 2 ? kTabStrip : 1;
    return r;
}

// A cell has the same index in m_cells, both tab arrays, m_icons and m_tips, so these must grow
// together. When the window can't be made, null is returned before any of them is touched. The
// returned list stays the bar's property.
BCMainContactListBox* BCGroupBar::AddCell(const char* caption, const char* tip, int icon, int listKind)
{
    auto* list = new BCMainContactListBox(listKind);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    RECT place = {1, kTabStrip, client.right - 1, client.bottom - 1};
    UINT id = kFirstListId + UINT(m_cells.GetCount());
    // The list starts disabled and hidden; SelectCell enables and shows the one in use.
    if (!list->CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", nullptr,
                        WS_CHILD | WS_DISABLED | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY
                            | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT,
                        place, this, id)) {
        delete list;
        return nullptr;
    }
    ::SetWindowTextA(list->m_hWnd, caption ? caption : "");
    int textWidth = 0;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
        SIZE size = {};
        ::GetTextExtentPoint32A(dc, caption ? caption : "", caption ? lstrlenA(caption) : 0, &size);
        textWidth = size.cx;
        if (old)
            ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    m_captionSum += textWidth + kCaptionPad;
    // Tabs start at 2 and keep a gap of 2. Icon tabs run 2 to 24, then 26 to 48; captions 20 and
    // 40 pixels wide give 2 to 50, then 52 to 120.
    int iconLeft = m_iconTabs.empty() ? 2 : m_iconTabs.back().right + 2;
    int captionLeft = m_captionTabs.empty() ? 2 : m_captionTabs.back().right + 2;
    m_iconTabs.push_back(RECT{iconLeft, 0, iconLeft + 22, kTabHeight});
    m_captionTabs.push_back(RECT{captionLeft, 0, captionLeft + textWidth + kCaptionPad, kTabHeight});
    m_icons.push_back(icon);
    m_cells.Add(list);
    m_tips.emplace_back(tip ? tip : "");
    ++m_shown;
    // Makes the first cell current as soon as it is added, m_current being -1 until then. While
    // cell 0 is current, adding more changes nothing.
    SelectCell(0);
    if (m_tooltip) {
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        // Tool ids count from 1, and TipFor takes the 1 off again. The rectangle is the icon tab's
        // because the caption tabs show no tips.
        tool.uId = UINT_PTR(m_cells.GetCount());
        tool.rect = m_iconTabs.back();
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        ::SendMessageA(m_tooltip, TTM_ADDTOOLA, 0, LPARAM(&tool));
    }
    return list;
}

void BCGroupBar::SetLayout(int shown)
{
    if (shown == m_shown)
        return;
    RECT r = ListRect(shown);
    // Set before SelectCell, which may repaint at once: OnPaint reads this count to decide whether
    // to draw tabs.
    m_shown = shown;
    if (shown <= 1) {
        if (BCMainContactListBox* first = GetCell(0))
            ::MoveWindow(first->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        SelectCell(0);
        if (m_tooltip)
            ::SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
    } else {
        for (int i = 0; i < 2 && i < GetCellCount(); ++i)
            ::MoveWindow(GetCell(i)->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        SelectCell(0);
        if (m_tooltip)
            ::SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BCMainContactListBox* BCGroupBar::GetCell(int index) const
{
    return index >= 0 && index < m_cells.GetCount() ? static_cast<BCMainContactListBox*>(m_cells.GetAt(index))
                                                    : nullptr;
}

BCMainContactListBox* BCGroupBar::GetCurrentList() const { return GetCell(m_current); }

// An index that names no cell leaves the selection alone. The next list is enabled before it is
// given the focus, which a disabled window can't take, and the old one is hidden and disabled only
// after the focus has moved.
void BCGroupBar::SelectCell(int index)
{
    if (index == m_current)
        return;
    BCMainContactListBox* next = GetCell(index);
    if (!next)
        return;
    ::EnableWindow(next->m_hWnd, TRUE);
    ::ShowWindow(next->m_hWnd, SW_SHOW);
    ::SetFocus(next->m_hWnd);
    if (BCMainContactListBox* previous = GetCell(m_current)) {
        ::ShowWindow(previous->m_hWnd, SW_HIDE);
        ::EnableWindow(previous->m_hWnd, FALSE);
    }
    m_current = index;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

void BCGroupBar::SelectCellByKind(int listKind)
{
    for (int i = 0; i < GetCellCount(); ++i)
        if (GetCell(i)->GetListKind() == listKind)
            SelectCell(i);
}

bool BCGroupBar::IsWideMode() const
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // Captions 20 and 40 pixels wide add up to 48 + 68 = 116, so the caption tabs are used from a
    // client width of 123 up.
    return m_captionSum < client.right - 6;
}

int BCGroupBar::HitTestTab(CPoint point) const
{
    if (point.y < 0 || point.y > kTabHeight)
        return -1;
    // The same choice as in OnPaint, so a click is tested against the tabs that are drawn.
    const std::vector<RECT>& tabs = IsWideMode() ? m_captionTabs : m_iconTabs;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (point.x >= tabs[i].left && point.x <= tabs[i].right)
            return int(i);
    return -1;
}

void BCGroupBar::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    if (m_shown >= 2) {
        bool wide = IsWideMode();
        const std::vector<RECT>& tabs = wide ? m_captionTabs : m_iconTabs;
        HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        auto drawTab = [&](int i) {
            RECT tab = tabs[size_t(i)];
            ::DrawFrameControl(dc, &tab, DFC_BUTTON, DFCS_BUTTONPUSH | (i == m_current ? DFCS_PUSHED : 0));
            if (m_images && m_images->GetSafeHandle())
                ImageList_Draw(m_images->GetSafeHandle(), m_icons[size_t(i)], dc, tab.left + 3, tab.top + 2,
                               ILD_TRANSPARENT);
            if (wide) {
                CString caption = ListCaption(GetCell(i));
                ::TextOutA(dc, tab.left + 22, tab.top + 2, caption.GetString(), caption.GetLength());
            }
        };
        for (int i = 0; i < int(tabs.size()); ++i)
            if (i != m_current)
                drawTab(i);
        if (m_current >= 0 && m_current < int(tabs.size()))
            drawTab(m_current);
        if (oldFont)
            ::SelectObject(dc, oldFont);
    }
    ::EndPaint(m_hWnd, &paint);
}

void BCGroupBar::OnLButtonDown(UINT, CPoint point)
{
    if (m_shown < 2) {
        Default();
        return;
    }
    int hit = HitTestTab(point);
    if (hit < 0 || hit == m_current) {
        Default();
        return;
    }
    SelectCell(hit);
    // SelectCell has run, so this is the list just switched to. The message is posted, so the
    // parent handles it after this click is done.
    if (BCMainContactListBox* list = GetCurrentList(); list && list->GetSelectedContact())
        if (CWnd* parent = GetParent())
            ::PostMessageA(parent->m_hWnd, BC_MSG_CHOOSE_FILES, 0, 0);
}

void BCGroupBar::OnSize(UINT, int, int)
{
    RECT r = ListRect(m_shown);
    // Hidden lists are resized too, so SelectCell has no placing to do; only the current one is
    // redrawn.
    for (int i = 0; i < GetCellCount(); ++i)
        ::SetWindowPos(GetCell(i)->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | (i == m_current ? 0 : SWP_NOREDRAW));
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

const char* BCGroupBar::TipFor(UINT toolId) const
{
    if (IsWideMode() || toolId < 1 || toolId > m_tips.size())
        return nullptr;
    return m_tips[toolId - 1].c_str();
}

BOOL BCGroupBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->hwndFrom == m_tooltip && header->code == TTN_NEEDTEXTA) {
        auto* need = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        const char* tip = TipFor(UINT(header->idFrom));
        // The tooltip gets a pointer into m_tips, not a copy, so the string has to stay in place
        // while the tip is up.
        need->lpszText = const_cast<char*>(tip ? tip : "");
        need->szText[0] = '\0';
        *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

BOOL BCGroupBar::PreTranslateMessage(MSG* msg)
{
    if (m_tooltip)
        ::SendMessageA(m_tooltip, TTM_RELAYEVENT, 0, LPARAM(msg));
    return CWnd::PreTranslateMessage(msg);
}

void BCGroupBar::SaveSelectedCell(const char* ownerKey, const char* subkey) const
{
    // With no cell current, -1 is stored as 0xFFFFFFFF, which LoadSelectedCell turns into 0.
    WriteRegDword(HKEY_CURRENT_USER, ownerKey, subkey, "SelectedCell", DWORD(m_current));
}

// Returns 0 and leaves the selection alone when no value can be read, else 1.
int BCGroupBar::LoadSelectedCell(const char* ownerKey, const char* subkey)
{
    DWORD stored = 0;
    if (!ReadRegDword(HKEY_CURRENT_USER, ownerKey, subkey, "SelectedCell", &stored))
        return 0;
    // Stored as a DWORD: a negative index names no cell, so the first is taken.
    int cell = int(stored);
    if (cell < 0)
        cell = 0;
    // A stored 7 selects cell 1. If the bar has only one cell, SelectCell ignores that.
    if (cell > 1)
        cell = 1;
    SelectCell(cell);
    return 1;
}
