// The history's event lists: columns, cell texts, filters and sorting.
#include "BCHistoryListCtrl.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "ClientMessages.h"
#include "HistoryLog.h"
#include "OwnerEventFiles.h"
#include "ProgramMenus.h"
#include "SharedGdiResources.h"
#include "StringUtil.h"
#include <cstdio>

namespace {

// Fills a report list with event pointers and draws, sorts and selects rows through them.
// SetupColumns must run first, because the column mode and filter it stores decide which events
// Fill lets in through Takes, which cells AddEvent sets and which text GetCellText returns.
// Sorting by time (SetOrder) or by a clicked column hands the stored pointers to plain comparison
// functions. An event must therefore outlive its row.
constexpr int kImageToSend = 25;
constexpr int kImageToSendWithFiles = 23;

int Compare(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A missing name sorts before a present one and two missing names are equal: null against "x"
// gives 0 - 1 = -1.
int CompareNames(const char* a, const char* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return CompareStrings(a, b);
}

std::string SenderName(const BCEvent* event)
{
    // Starts empty, so the result is a valid string even when no name is written.
    char name[256] = "";
    event->GetSenderName(name, sizeof name);
    return name;
}

// The sort parameter is the column mode in the high word, the column in the low.
int CALLBACK CompareByColumn(LPARAM first, LPARAM second, LPARAM parameter)
{
    auto* a = reinterpret_cast<BCEvent*>(first);
    auto* b = reinterpret_cast<BCEvent*>(second);
    int mode = int(parameter >> 16), column = int(parameter & 0xFFFF);
    enum { Kind, Sender, Status, User, Time, Date, None } order = None;
    // Rows are indexed by column mode and must keep the column order of the heading tables in
    // SetupColumns and GetCellText. Info maps to None, so a click on it compares the rows as
    // equal.
    static const int kOrders[3][6] = {
        {Kind, Sender, Time, Date, None, None},
        {Kind, Time, Date, None, None, None},
        {Kind, Status, User, Time, Date, None},
    };
    if (mode >= 0 && mode < 3 && column >= 0 && column < 6)
        order = decltype(order)(kOrders[mode][column]);
    switch (order) {
    case Kind:
        return Compare(a->m_kind, b->m_kind);
    case Sender:
        return CompareNames(SenderName(a).c_str(), SenderName(b).c_str());
    case Status:
        // Online-only requests (direction 3) before those that may go offline.
        return Compare(b->m_direction, a->m_direction);
    // Compares the names the User cell shows, not the numbers, and looks both up again on each
    // comparison.
    case User:
        return CompareNames(OutboxUserName(a->m_uin).c_str(), OutboxUserName(b->m_uin).c_str());
    case Time:
        return a->m_time.CompareTime(b->m_time, LOCAL_TIME_ZONE, LOCAL_TIME_ZONE);
    case Date:
        return a->m_time.CompareDate(b->m_time, LOCAL_TIME_ZONE, LOCAL_TIME_ZONE);
    default:
        return 0;
    }
}

// Compares the whole moment, unlike the Time and Date columns, which each compare one part.
// Negating the result reverses the order and leaves ties at 0.
int CALLBACK CompareRowEventTimes(LPARAM first, LPARAM second, LPARAM newestFirst)
{
    int order = reinterpret_cast<BCEvent*>(first)->m_time.Compare(reinterpret_cast<BCEvent*>(second)->m_time);
    return newestFirst ? -order : order;
}

} // namespace

BEGIN_MESSAGE_MAP(BCHistoryListCtrl, BCReportListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_WM_KEYUP()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

void BCHistoryListCtrl::SetupColumns(int columnMode, int filter)
{
    m_columnMode = columnMode;
    m_filter = filter;
    if (CImageList* images = GetSharedImageList())
        SetImageList(images, LVSIL_SMALL);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    // Room for the vertical scroll bar is set aside up front, so its appearance in a long list
    // does not push the last column out of view.
    int w = r.right - r.left - ::GetSystemMetrics(SM_CXVSCROLL);
    struct Column {
        const char* heading;
        double share;
    };
    static const Column kOwner[] = {{"Type", 0.16}, {"User", 0.2}, {"Time", 0.1}, {"Date", 0.13}, {"Info", 0}};
    static const Column kContact[] = {{"Type", 0.16}, {"Time", 0.1}, {"Date", 0.13}, {"Info", 0}};
    static const Column kOutbox[] = {{"Type", 0.16}, {"Status", 0.16}, {"User", 0.2},
                                     {"Time", 0.1},  {"Date", 0.13},   {"Info", 0}};
    const Column* columns = columnMode == HISTORY_COLUMNS_CONTACT  ? kContact
                            : columnMode == HISTORY_COLUMNS_OUTBOX ? kOutbox
                                                                   : kOwner;
    // Must match the number of entries in the table chosen above, since the loop below indexes by
    // it.
    int count = columnMode == HISTORY_COLUMNS_CONTACT ? 4 : columnMode == HISTORY_COLUMNS_OUTBOX ? 6 : 5;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        // The last column takes what is left, including the pixels lost to truncation. With w =
        // 383 the contact columns get 61, 38 and 49, and Info gets 383 - 148 = 235.
        int width = i < count - 1 ? int(w * columns[i].share) : w - used;
        used += width;
        InsertColumnTracked(columns[i].heading, LVCFMT_LEFT, width, i == 0 ? -1 : i);
    }
}

// Puts the event at the top or the bottom without comparing it with the rows already there, so the
// list stays in time order only if events arrive oldest first. Fill sorts afterwards for that
// reason.
void BCHistoryListCtrl::AddEvent(BCEvent* event)
{
    int row = SetRowItem(m_newestFirst ? 0 : GetItemCount(), 0, event, GetEventIconIndex(event->m_kind));
    if (row < 0)
        return;
    int columns = GetTrackedCount();
    // The further cells carry the same event pointer, from which GetCellText later derives their
    // text.
    for (int column = 1; column < columns; ++column)
        SetRowItem(row, column, event, -1);
}

bool BCHistoryListCtrl::Takes(const BCEvent* event) const
{
    switch (m_columnMode) {
    case HISTORY_COLUMNS_OUTBOX:
        return true;
    case HISTORY_COLUMNS_CONTACT:
        // Filter 1 takes the sent events; with another filter the list takes those that were not
        // sent.
        return (event->m_direction == EVENT_SENT) == (m_filter == 1);
    default:
        // Skybell and Postflare each have a filter of their own, and another filter value takes
        // the remaining kinds. An owner event thus belongs to exactly one of these three groups.
        if (m_filter == EVENT_SKYBELL || m_filter == EVENT_POSTFLARE)
            return event->m_kind == m_filter;
        return event->m_kind != EVENT_SKYBELL && event->m_kind != EVENT_POSTFLARE;
    }
}

// Adds to the rows already present; it does not clear them. The outbox comes from the global array
// and ignores the user, while the other modes add nothing for a null user or a user without stored
// events.
void BCHistoryListCtrl::Fill(BCContact* user, int newestFirst)
{
    m_newestFirst = newestFirst;
    BCPtrArray* source =
        m_columnMode == HISTORY_COLUMNS_OUTBOX ? g_sendLaterEvents : (user ? user->m_storedEvents : nullptr);
    if (source) {
        for (int i = 0; i < source->GetCount(); ++i) {
            auto* event = static_cast<BCEvent*>(source->GetAt(i));
            if (event && Takes(event))
                AddEvent(event);
        }
    }
    // SetOrder returns early when the order is unchanged, so the flag is set to the opposite first
    // to force the sort. For newestFirst = 1 the flag becomes 0, differs from the request, and the
    // rows are sorted.
    m_newestFirst = !newestFirst;
    SetOrder(newestFirst);
}

void BCHistoryListCtrl::SetOrder(int newestFirst)
{
    // Compared as truth values, so two different non-zero values count as the same order.
    if ((m_newestFirst != 0) == (newestFirst != 0))
        return;
    m_newestFirst = newestFirst;
    // Windows lets only one window be locked at a time. The result is kept because unlocking after
    // a failed call could release a lock held for another window.
    BOOL locked = ::LockWindowUpdate(m_hWnd);
    SortItems(CompareRowEventTimes, (DWORD_PTR)newestFirst);
    if (locked)
        ::LockWindowUpdate(nullptr);
}

// Most texts are built in m_cellText, which the cells share, so a caller must use or copy the
// result before asking for the next cell.
const char* BCHistoryListCtrl::GetCellText(void* itemData, int column)
{
    auto* event = static_cast<BCEvent*>(itemData);
    if (!event)
        return nullptr;
    static const char* const kOwner[] = {"Type", "User", "Time", "Date", "Info"};
    static const char* const kContact[] = {"Type", "Time", "Date", "Info"};
    static const char* const kOutbox[] = {"Type", "Status", "User", "Time", "Date", "Info"};
    const char* heading = nullptr;
    if (m_columnMode == HISTORY_COLUMNS_CONTACT && column < 4)
        heading = kContact[column];
    else if (m_columnMode == HISTORY_COLUMNS_OUTBOX && column < 6)
        heading = kOutbox[column];
    else if (m_columnMode == HISTORY_COLUMNS_OWNER && column < 5)
        heading = kOwner[column];
    if (!heading || column < 0)
        return nullptr;
    std::string text;
    // Chosen by heading and not by number, because the same field moves between modes: Time is
    // column 2 for the owner, 1 for a contact and 3 in the outbox.
    if (!strcmp(heading, "Type")) {
        return event->GetKindName();
    } else if (!strcmp(heading, "User")) {
        text = m_columnMode == HISTORY_COLUMNS_OUTBOX ? OutboxUserName(event->m_uin) : SenderName(event);
    } else if (!strcmp(heading, "Status")) {
        return event->m_direction == EVENT_TO_SEND ? "Online Or Offline" : "Online Only";
    } else if (!strcmp(heading, "Time")) {
        return event->m_time.FormatTime(m_cellText, sizeof m_cellText, LOCAL_TIME_ZONE);
    } else if (!strcmp(heading, "Date")) {
        return event->m_time.FormatDate(m_cellText, sizeof m_cellText, LOCAL_TIME_ZONE);
    } else {
        m_cellText[0] = '\0';
        return event->GetSummaryText(m_cellText, sizeof m_cellText);
    }
    // The local string dies on return, so its text is copied into the member buffer, cut to 1023
    // characters if longer.
    snprintf(m_cellText, sizeof m_cellText, "%s", text.c_str());
    return m_cellText;
}

int BCHistoryListCtrl::GetCellImage(void* itemData, int column)
{
    auto* event = static_cast<BCEvent*>(itemData);
    if (!event)
        return -1;
    if (column == 0)
        return GetEventIconIndex(event->m_kind);
    // Column 1 is Status in the outbox. The mode is not checked here; the direction alone decides
    // whether an image appears.
    if (column == 1 && event->m_direction == EVENT_TO_SEND)
        return kImageToSend;
    if (column == 1 && event->m_direction == EVENT_TO_SEND_WITH_FILES)
        return kImageToSendWithFiles;
    return -1;
}

void BCHistoryListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    // The comparison function has no access to the list, so the mode travels with the column:
    // outbox column 3 becomes 0x20003. m_newestFirst stays as it was.
    SortItems(CompareByColumn, (DWORD_PTR)((m_columnMode << 16) | column));
    *result = 0;
}

void BCHistoryListCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The control handles the key first, so the code below sees its updated state.
    Default();
    (void)nRepCnt;
    (void)nFlags;
    // VK_DECIMAL is the keypad's Del key while Num Lock is on. The message is posted, not sent, so
    // this handler finishes before the parent acts on it.
    if (nChar == VK_DELETE || nChar == VK_DECIMAL) {
        if (CWnd* parent = GetParent())
            parent->PostMessage(BC_MSG_ADDRESS_USER_DELETED);
    } else if (nChar == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        for (int i = GetItemCount() - 1; i >= 0; --i)
            SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
}

BCEvent* GetSelectedEvent(CListCtrl* list)
{
    int row = list->GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<BCEvent*>(list->GetItemData(row));
}

int GetSelectedEvents(CListCtrl* list, BCPtrArray& events)
{
    // The search starts behind the row passed in, so -1 begins at row 0 and each found row leads
    // to the next.
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED))
        events.Add(reinterpret_cast<void*>(list->GetItemData(row)));
    return events.GetCount();
}

void BCHistoryListCtrl::OnRButtonDown(UINT, CPoint point)
{
    // The control must process the click first, since it may change the selection that is read
    // next. With several rows selected, the menu gets the first selected event, which need not be
    // the one under the pointer.
    Default();
    BCEvent* event = GetSelectedEvent(this);
    if (!event)
        return;
    // The mouse point is relative to the list, while the menu is given screen coordinates.
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    ShowEventTextMenu(GetParent(), screen.x, screen.y, event);
}
