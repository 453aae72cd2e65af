// Drawing the user list and its per-contact menu.
#include "BCChatUserList.h"
#include "BCChatRoom.h"
#include "ClientMessages.h"

// Draws the room's members as rows of a list box whose item data is the participant pointer
// itself. Names, colours and away state are read from the member at each draw, so a change needs
// only a repaint. The list does not own the participants, so a member must be removed before it is
// destroyed. What it does own are the brush and the away font, released here.
BCChatUserList::~BCChatUserList()
{
    if (m_brush)
        ::DeleteObject(m_brush);
    if (m_awayFont)
        ::DeleteObject(m_awayFont);
}

BOOL BCChatUserList::CreateIn(CWnd* parent)
{
    // There is no LBS_HASSTRINGS, so the box stores the value given to AddString as item data and
    // never reads it as text.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
    if (!CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", nullptr, style, CRect(0, 0, 10, 10), parent, 10))
        return FALSE;
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfItalic = TRUE;
    font.lfUnderline = TRUE;
    m_awayFont = ::CreateFontIndirectA(&font);
    // Makes the brush that rows and empty space are filled with.
    SetBackground(m_room->GetBackColor());
    return TRUE;
}

void BCChatUserList::SetBackground(COLORREF color)
{
    if (m_brush)
        ::DeleteObject(m_brush);
    m_brush = ::CreateSolidBrush(color);
    if (m_hWnd)
        Invalidate();
}

int BCChatUserList::FindMember(BCChatParticipant* member) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetItemDataPtr(i) == member)
            return i;
    return -1;
}

void BCChatUserList::AddMember(BCChatParticipant* member)
{
    // A member has one row at most; adding it again does nothing.
    if (FindMember(member) >= 0)
        return;
    const int index = AddString(reinterpret_cast<LPCSTR>(member));
    // A failed AddString returns a negative index, which must not be used.
    if (index >= 0)
        SetItemDataPtr(index, member);
}

void BCChatUserList::RemoveMember(BCChatParticipant* member)
{
    const int index = FindMember(member);
    if (index >= 0)
        DeleteString(index);
}

void BCChatUserList::RepaintMember(BCChatParticipant* member)
{
    const int index = FindMember(member);
    CRect r;
    if (index >= 0 && GetItemRect(index, &r) != LB_ERR)
        InvalidateRect(&r);
}

void BCChatUserList::MeasureItem(LPMEASUREITEMSTRUCT measure) { measure->itemHeight = 20; }

void BCChatUserList::DrawItem(LPDRAWITEMSTRUCT draw)
{
    // Windows sends -1 when there is no item to draw, as in an empty list that has the focus.
    if (draw->itemID == UINT(-1))
        return;
    auto* member = reinterpret_cast<BCChatParticipant*>(draw->itemData);
    HDC dc = draw->hDC;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &draw->rcItem, selected ? ::GetSysColorBrush(COLOR_HIGHLIGHT) : m_brush);
    if (!member)
        return;
    // The room's own row is never shown as away, whatever its focus state.
    const bool away = member != m_room && !member->m_hasFocus;
    // The previous font is kept and selected again at the end, because the away font cannot be
    // deleted while a device context holds it.
    HGDIOBJ oldFont = ::SelectObject(dc, away ? m_awayFont : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, selected ? RGB(255, 255, 255) : member->GetPenColor());
    const char* nick =
        member == m_room && m_room->GetSettings() ? m_room->GetSettings()->GetDisplayName() : member->GetNick();
    RECT text = draw->rcItem;
    // Two pixels of margin. DT_NOPREFIX below keeps an ampersand in a nick as it is.
    text.left += 2;
    ::DrawTextA(dc, nick, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, oldFont);
}

void BCChatUserList::OnRightButton(CPoint at)
{
    BOOL outside = TRUE;
    const UINT index = ItemFromPoint(at, outside);
    // ItemFromPoint names the nearest row even for a point below the last one, so the flag decides
    // whether a row was really hit.
    if (outside || int(index) >= GetCount())
        return;
    // A list box does not select on a right click by itself; this shows whose menu is open.
    SetCurSel(int(index));
    auto* member = static_cast<BCChatParticipant*>(GetItemDataPtr(int(index)));
    if (!member || member == m_room || !m_ownerWindow || !member->GetAddress())
        return;
    // The owner gets screen coordinates. The send waits for its handler, so the local point stays
    // valid throughout.
    POINT screen = at;
    ClientToScreen(&screen);
    ::SendMessageA(m_ownerWindow, BC_MSG_USER_MENU, WPARAM(&screen), LPARAM(member->GetAddress()));
}

LRESULT BCChatUserList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RBUTTONDOWN:
        OnRightButton(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
        return 0;
    case WM_ERASEBKGND: {
        CRect r;
        GetClientRect(&r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, m_brush);
        // Tells Windows that the background is done, so the default colour is not painted over it.
        return 1;
    }
    default:
        return CListBox::WindowProc(message, wParam, lParam);
    }
}
