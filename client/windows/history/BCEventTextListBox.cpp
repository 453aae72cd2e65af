// The conversation view: layout of its columns, wrapped rows, order,
// selection memory and its search.
#include "BCEventTextListBox.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "ConversationText.h"
#include "CoreState.h"
#include "ProgramMenus.h"
#include <algorithm>
#include <vector>

namespace {

// Both names are first measured over at most this many characters; Setup may then let the narrower
// one show more.
constexpr int kNameCount = 10;
constexpr int kColorNotify = 4;
constexpr int kColorOffline = 2;

// A DC of the window with the window's font selected for as long as it lives.
class FontDC {
public:
    // Text must be measured in the font the list draws with, or the columns and wrapped rows would
    // not match what appears. The window is kept because ReleaseDC needs it again.
    explicit FontDC(HWND window) : m_window(window), m_dc(::GetDC(window))
    {
        // A null reply means the window uses the system font, which a fresh DC already has.
        // Nothing is selected then, and the destructor has nothing to put back.
        HFONT font = (HFONT)::SendMessage(window, WM_GETFONT, 0, 0);
        m_old = font ? ::SelectObject(m_dc, font) : nullptr;
    }
    ~FontDC()
    {
        if (m_old)
            ::SelectObject(m_dc, m_old);
        ::ReleaseDC(m_window, m_dc);
    }
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

SIZE Extent(HDC dc, const char* text, int n)
{
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, n, &size);
    return size;
}

// The returned function keeps the DC handle, so it may be called only while that DC is alive and
// has the list's font selected.
BCTextWidth WidthIn(HDC dc)
{
    return [dc](const char* text, int n) { return int(Extent(dc, text, n).cx); };
}

std::string LocalDate(const BCDateTime& time)
{
    char text[64] = "";
    return time.FormatDate(text, sizeof text, LOCAL_TIME_ZONE);
}

std::string LocalTime(const BCDateTime& time)
{
    char text[64] = "";
    return time.FormatTime(text, sizeof text, LOCAL_TIME_ZONE);
}

} // namespace

BEGIN_MESSAGE_MAP(BCEventTextListBox, CListBox)
    ON_CONTROL_REFLECT(LBN_KILLFOCUS, OnKillFocusReflect)
    ON_CONTROL_REFLECT(LBN_SETFOCUS, OnSetFocusReflect)
    ON_WM_RBUTTONDOWN()
    ON_WM_SYSKEYDOWN()
END_MESSAGE_MAP()

void BCEventTextListBox::Setup(BCContact* user, int newestFirst)
{
    m_newestFirst = newestFirst;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Room for the vertical scroll bar is taken off before any row exists, so the bar does not
    // cover wrapped text when it appears later.
    m_textAreaWidth = client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL);
    m_contactName = user && user->GetDisplayName() ? user->GetDisplayName() : "";
    m_ownerName = g_owner && g_owner->GetDisplayName() ? g_owner->GetDisplayName() : "";

    FontDC dc(m_hWnd);
    // A sample with two digits in the month, hour, minute and second, so that the columns measured
    // from it have room for the wider values.
    BCDateTime moment(1999, 12, 7, 12, 59, 59, -1);
    // Locales without a leading zero write later days wider.
    BCDateTime twoDigitDay(1999, 12, 27, 12, 59, 59, -1);
    std::string date = LocalDate(moment) + ", ";
    std::string wideDate = LocalDate(twoDigitDay) + ", ";
    if (wideDate.size() > date.size())
        date = wideDate;
    std::string time = LocalTime(moment);
    SIZE dateSize = Extent(dc.Get(), date.c_str(), int(date.size()));
    m_dateColumn = dateSize.cx;
    m_headerHeight = dateSize.cy;
    m_timeColumn = Extent(dc.Get(), time.c_str(), int(time.size())).cx + 1;
    m_lineHeight = Extent(dc.Get(), "aa", 2).cy;

    // A name longer than ten characters counts with its first ten here, so a long name can't push
    // the text column away.
    m_contactNameLength = std::min(int(m_contactName.size()), kNameCount);
    m_ownerNameLength = std::min(int(m_ownerName.size()), kNameCount);
    int contactWidth = Extent(dc.Get(), m_contactName.c_str(), m_contactNameLength).cx;
    int ownerWidth = Extent(dc.Get(), m_ownerName.c_str(), m_ownerNameLength).cx;
    int wider = std::max(contactWidth, ownerWidth);
    m_nameColumn = wider + 1;
    // The narrower name shows as many characters as fit the wider one's width.
    std::string& narrow = contactWidth < ownerWidth ? m_contactName : m_ownerName;
    int& narrowLength = contactWidth < ownerWidth ? m_contactNameLength : m_ownerNameLength;
    // If the contact's ten characters take 80 pixels and the owner's take 60, the owner's name
    // gains characters until one more would pass 80. A name already shown whole stays as it is.
    while (narrowLength < int(narrow.size()) && Extent(dc.Get(), narrow.c_str(), narrowLength + 1).cx <= wider)
        ++narrowLength;
    // The text gets what the other columns leave. This must be set before the first AddEvent,
    // because MeasureItem wraps each row's text against it.
    m_textColumn = m_textAreaWidth - m_nameColumn - m_dateColumn - m_timeColumn;

    if (user && user->m_storedEvents) {
        for (int i = 0; i < user->m_storedEvents->GetCount(); ++i) {
            auto* event = static_cast<BCEvent*>(user->m_storedEvents->GetAt(i));
            if (event && event->m_kind == EVENT_MESSAGE)
                AddEvent(event);
        }
    }
    // SetOrder returns at once when the order is unchanged, so the flag is turned over to make it
    // run. Its pass reverses the rows just filled: with newestFirst set, stored events A, B, C
    // first give the rows C, B, A and end as A, B, C.
    m_newestFirst = !newestFirst;
    SetOrder(newestFirst);
}

// The row's data is the event pointer itself, which GetEvent reads back, so the event must outlive
// its row. With the newest first a new event goes in at row 0, otherwise it is added as the list
// box adds strings.
void BCEventTextListBox::AddEvent(BCEvent* event)
{
    if (m_newestFirst)
        SendMessage(LB_INSERTSTRING, 0, (LPARAM)event);
    else
        SendMessage(LB_ADDSTRING, 0, (LPARAM)event);
}

void BCEventTextListBox::SetOrder(int newestFirst)
{
    // The flags are compared as truth values, so two different nonzero values count as the same
    // order.
    if ((m_newestFirst != 0) == (newestFirst != 0))
        return;
    // Windows lets one window at a time be locked this way. The lock is lifted below only if it
    // was obtained here, so another window's lock is left alone.
    BOOL locked = ::LockWindowUpdate(m_hWnd);
    std::vector<BCEvent*> events;
    int count = GetCount();
    // The events are gathered so that AddEvent turns them round. Rows A, B, C going to newest
    // first are read from the top and each put in at row 0, giving C, B, A; the way back reads
    // from the bottom and appends. This has to happen before ResetContent drops the pointers.
    for (int i = 0; i < count; ++i)
        events.push_back(GetEvent(newestFirst ? i : count - 1 - i));
    m_newestFirst = newestFirst;
    ResetContent();
    for (BCEvent* event : events)
        AddEvent(event);
    if (locked)
        ::LockWindowUpdate(nullptr);
}

// A row outside the list gives LB_ERR, which is turned into null here so that it is never used as
// a pointer.
BCEvent* BCEventTextListBox::GetEvent(int row) const
{
    LRESULT data = SendMessage(LB_GETITEMDATA, (WPARAM)row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<BCEvent*>(data);
}

int BCEventTextListBox::GetFirstSelected() const
{
    int row = -1;
    return GetSelItems(1, &row) == 1 ? row : -1;
}

BCEvent* BCEventTextListBox::GetSelectedEvent() const
{
    int row = GetFirstSelected();
    return row < 0 ? nullptr : GetEvent(row);
}

// Events are added to what the array already holds and its total is returned, so a caller who
// wants the number selected must pass an empty array.
int BCEventTextListBox::GetSelectedEvents(BCPtrArray& events) const
{
    int count = GetSelCount();
    if (count > 0) {
        std::vector<int> rows(static_cast<size_t>(count), 0);
        count = GetSelItems(count, rows.data());
        for (int i = 0; i < count; ++i)
            events.Add(GetEvent(rows[size_t(i)]));
    }
    return events.GetCount();
}

// A remembered row wins over the selection. This lets the event details step through the rows
// while the list is without focus.
int BCEventTextListBox::GetCurrent() const { return m_currentRow != -1 ? m_currentRow : GetFirstSelected(); }

// Passing -1 clears both the selection and the remembered row. DrawItem takes the highlight from
// m_currentRow, so the whole list is redrawn after the change.
void BCEventTextListBox::SetCurrent(int row)
{
    SendMessage(LB_SETSEL, FALSE, -1);
    if (row != -1)
        SendMessage(LB_SETSEL, TRUE, row);
    m_currentRow = row;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The search starts from the first selected row, and its result becomes the current row. A result
// of -1 therefore leaves nothing selected.
int BCEventTextListBox::Find(const char* text, bool matchCase, bool forward)
{
    int found = FindTextRow(
        GetCount(), GetFirstSelected(),
        [this](int row) {
            BCEvent* event = GetEvent(row);
            return event ? event->GetText() : nullptr;
        },
        text, matchCase, forward);
    SetCurrent(found);
    return found;
}

int BCEventTextListBox::LinesOf(HDC dc, const char* text) const
{
    return CountLines(text ? text : "", m_textColumn, WidthIn(dc));
}

// The height is the number of wrapped lines times the font's line height. DrawItem must split with
// the same column width and font, or text would be cut off or run into the next row.
void BCEventTextListBox::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    auto* event = reinterpret_cast<BCEvent*>(measure->itemData);
    FontDC dc(m_hWnd);
    m_lineHeight = Extent(dc.Get(), "aa", 2).cy;
    measure->itemHeight = UINT(m_lineHeight * LinesOf(dc.Get(), event ? event->GetText() : ""));
}

void BCEventTextListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    auto* event = reinterpret_cast<BCEvent*>(draw->itemData);
    // The item number is -1 when an empty list is asked to draw its focus, so there is no event to
    // show.
    if (!event || int(draw->itemID) < 0)
        return;
    HDC dc = draw->hDC;
    int row = int(draw->itemID);
    // While a row is remembered it alone is highlighted, even if several are selected. Without
    // one, each selected row is.
    bool highlighted = row == m_currentRow || ((draw->itemState & ODS_SELECTED) && m_currentRow == -1);
    bool sent = event->m_direction == EVENT_SENT;
    COLORREF background = ::GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF header = highlighted ? ::GetSysColor(COLOR_HIGHLIGHTTEXT)
                      : g_owner   ? g_owner->m_preferences.GetColor(sent ? kColorNotify : kColorOffline)
                                  : ::GetSysColor(COLOR_WINDOWTEXT);
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(dc, &draw->rcItem, brush);
    ::DeleteObject(brush);
    COLORREF oldColor = ::SetTextColor(dc, header);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    int top = draw->rcItem.top;
    std::string date = LocalDate(event->m_time) + ", ";
    std::string time = LocalTime(event->m_time);
    ::TextOutA(dc, 0, top, date.c_str(), int(date.size()));
    ::TextOutA(dc, m_dateColumn, top, time.c_str(), int(time.size()));
    const std::string& name = sent ? m_ownerName : m_contactName;
    int nameLength = std::min(int(name.size()), sent ? m_ownerNameLength : m_contactNameLength);
    ::TextOutA(dc, m_dateColumn + m_timeColumn, top, name.c_str(), nameLength);
    if (!highlighted)
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    int x = m_dateColumn + m_timeColumn + m_nameColumn;
    const char* text = event->GetText() ? event->GetText() : "";
    std::string line;
    BCTextWidth width = WidthIn(dc);
    // NextLine returns how many characters it used, which moves the text on. The first line shares
    // the row of the date, time and name. An empty line draws nothing but still counts in n, so
    // blank lines keep their height.
    for (int n = 0; *text; ++n) {
        text += NextLine(text, line, m_textColumn, width);
        if (!line.empty())
            ::TextOutA(dc, x, top + n * m_headerHeight, line.c_str(), int(line.size()));
    }
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColor);
}

int BCEventTextListBox::CompareItem(LPCOMPAREITEMSTRUCT compare)
{
    auto* a = reinterpret_cast<BCEvent*>(compare->itemData1);
    auto* b = reinterpret_cast<BCEvent*>(compare->itemData2);
    if (!a || !b)
        return 0;
    return a->m_time.Compare(b->m_time);
}

// The first selected row is remembered when focus leaves, for example to the event details, so
// that it stays highlighted and GetCurrent still has a starting point.
void BCEventTextListBox::OnKillFocusReflect() { m_currentRow = GetFirstSelected(); }

void BCEventTextListBox::OnSetFocusReflect()
{
    if (m_currentRow == -1)
        return;
    int row = m_currentRow;
    // This is cleared before the row is selected again, so that drawing follows the list's real
    // selection from here on.
    m_currentRow = -1;
    SendMessage(LB_SETSEL, FALSE, -1);
    SendMessage(LB_SETSEL, TRUE, row);
}

int BCEventTextListBox::VKeyToItem(UINT key, UINT)
{
    if (key == VK_DELETE) {
        // The request is posted, so the deletion and its question run after this key has been
        // dealt with.
        if (CWnd* parent = GetParent())
            parent->PostMessage(BC_MSG_ADDRESS_USER_DELETED);
    } else if (key == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        int count = GetCount();
        if (count > 0)
            SendMessage(LB_SELITEMRANGEEX, 0, count - 1);
    }
    // This value tells the list box to do nothing more with the key, so its built-in key handling
    // does not run.
    return -2;
}

void BCEventTextListBox::OnRButtonDown(UINT, CPoint point)
{
    Default();
    // The high word is set when the point is outside the client area. The row check also covers an
    // empty list, where no row can be hit.
    LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(hit) || int(LOWORD(hit)) >= GetCount())
        return;
    // The clicked row becomes the sole selection, so the menu's commands act on the event under
    // the mouse. The parent is then told, so that it can refresh its Delete button.
    SendMessage(LB_SETSEL, FALSE, -1);
    SendMessage(LB_SETSEL, TRUE, LOWORD(hit));
    CWnd* parent = GetParent();
    if (!parent)
        return;
    parent->PostMessage(BC_MSG_PAGE_ENTER);
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    ShowEventTextMenu(parent, screen.x, screen.y, GetSelectedEvent());
}

void BCEventTextListBox::OnSysKeyDown(UINT key, UINT, UINT)
{
    // Shift+F10 is turned into a right click at the mouse position, so both ways open the menu
    // through OnRButtonDown. It is not passed to Default, which would treat F10 as the menu bar
    // key.
    if (key == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000)) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(m_hWnd, &cursor);
        PostMessage(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(cursor.x, cursor.y));
        return;
    }
    Default();
}
