// The history window: its tabs and lists, deleting, the export and the
// row stepping that the event details ask for.
#include "BCHistoryDialog.h"
#include "BCContact.h"
#include "AddressBook.h"
#include "BCEvent.h"
#include "BCEventDetailsDialog.h"
#include "BCFindDialog.h"
#include "Contacts.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "HistoryDialogIds.h"
#include "EventTextParts.h"
#include "HistoryLog.h"
#include "HistoryNotices.h"
#include "ListBoxRows.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include <cstdio>
#include <cstring>
#include <memory>
#include <shellapi.h>

namespace {

constexpr int kHistoryIcon = 19;
constexpr UINT kHistoryHelp = 90;
constexpr int kSendNowErrorCode = 126;
// The event menu's commands.
constexpr UINT kCommandCopy = 61379;
constexpr UINT kCommandShowSavedDirectory = 61402;
constexpr UINT kCommandViewUrl = 61357;
constexpr UINT kCommandAddBookmark = 61358;
constexpr UINT kCommandAddToContacts = 61215;
constexpr UINT kCommandAddToAddressBook = 61250;
// The position in this array is the tab number in owner mode, with the outbox last. For a contact,
// lists 0 and 1 are used and tab 2 shows the conversation instead.
const int kListIds[4] = {IDC_HISTORY_LIST_0, IDC_HISTORY_LIST_1, IDC_HISTORY_LIST_2, IDC_HISTORY_LIST_OUTBOX};
// The controls that keep their distance from the bottom edge.
const int kBottomIds[7] = {IDOK,
                           IDC_HISTORY_DELETE,
                           IDC_HISTORY_DELETE_ALL,
                           IDC_HISTORY_SAVE_AS,
                           IDC_HISTORY_FIND,
                           IDC_HISTORY_LAST_FIRST,
                           IDC_HISTORY_SEND_NOW};

// GetWindowRect answers in screen coordinates, while MoveWindow and the margins need the parent's
// client coordinates, so both corners are converted.
RECT ChildRect(CWnd* parent, int id)
{
    RECT r{};
    HWND child = ::GetDlgItem(parent->m_hWnd, id);
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int AskYesNo(CWnd* window, const char* question)
{
    return ShowMessageText(question, "Are you sure?", MB_YESNO | MB_ICONQUESTION, window);
}

// Copies the event pointers out of the rows. Callers that delete do this first, because the
// pointers can no longer be read from the list once its rows are gone.
void CollectRows(CListCtrl* list, BCPtrArray& events)
{
    for (int row = 0; row < list->GetItemCount(); ++row)
        events.Add(reinterpret_cast<void*>(list->GetItemData(row)));
}

} // namespace

// The list ranges work only while the outbox id is the lowest of the four and the id of list 2 the
// highest. Header notices are taken from every id, in both their ANSI and wide forms. Some message
// names do not tell their use here: BC_MSG_REGISTER_REPLY carries a search request,
// B_WM_CHAT_KICK_REQUEST asks for the next event and BC_MSG_CHAT_CLOSE for the previous one.
BEGIN_MESSAGE_MAP(BCHistoryDialog, BCDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_HISTORY_TABS, OnTabChange)
    ON_NOTIFY_RANGE(LVN_ITEMCHANGED, IDC_HISTORY_LIST_OUTBOX, IDC_HISTORY_LIST_2, OnListChanged)
    ON_NOTIFY_RANGE(NM_DBLCLK, IDC_HISTORY_LIST_OUTBOX, IDC_HISTORY_LIST_2, OnListDoubleClick)
    ON_LBN_SELCHANGE(IDC_HISTORY_MESSAGES, OnMessagesChanged)
    ON_LBN_DBLCLK(IDC_HISTORY_MESSAGES, OnConversationDoubleClick)
    ON_NOTIFY_RANGE(HDN_ENDTRACKA, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_ENDTRACKW, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_DIVIDERDBLCLICKA, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_DIVIDERDBLCLICKW, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_TRACKA, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_TRACKW, 0, 0xFFFF, OnHeaderChange)
    ON_BN_CLICKED(IDC_HISTORY_FIND, OnFind)
    ON_MESSAGE(BC_MSG_REGISTER_REPLY, OnFindRequest)
    ON_MESSAGE(BC_MSG_PAGE_ENTER, OnSelectionMessage)
    ON_MESSAGE(BC_MSG_ADDRESS_USER_DELETED, OnDeleteKey)
    ON_MESSAGE(B_WM_CHAT_KICK_REQUEST, OnNext)
    ON_MESSAGE(BC_MSG_CHAT_CLOSE, OnPrevious)
    ON_MESSAGE(BC_MSG_PAGE_CHECK, OnHasNext)
    ON_MESSAGE(BC_MSG_PAGE_CHECK_BACK, OnHasPrevious)
    ON_BN_CLICKED(IDC_HISTORY_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_HISTORY_DELETE_ALL, OnDeleteAll)
    ON_BN_CLICKED(IDC_HISTORY_SAVE_AS, OnSaveAs)
    ON_BN_CLICKED(IDC_HISTORY_SEND_NOW, OnSendNow)
    ON_BN_CLICKED(IDC_HISTORY_LAST_FIRST, OnLastFirst)
    ON_COMMAND(kCommandCopy, OnCopy)
    ON_COMMAND(kCommandShowSavedDirectory, OnShowSavedDirectory)
    ON_COMMAND(kCommandViewUrl, OnViewUrl)
    ON_COMMAND(kCommandAddBookmark, OnAddBookmark)
    ON_COMMAND(kCommandAddToContacts, OnAddToContacts)
    ON_COMMAND(kCommandAddToAddressBook, OnAddToAddressBook)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

BCHistoryDialog::BCHistoryDialog(int mode, BCContact* user, int initialTab, CWnd* parent)
    : BCDialog(user, IDD_HISTORY, GetIcon(kHistoryIcon), "History", kHistoryHelp, parent), m_mode(mode),
      m_initialTab(initialTab)
{
}

// The order matters: the controls are attached, placed and filled, then the margins are measured
// from that layout, and last the opening tab is chosen and its buttons are set.
BOOL BCHistoryDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    int newestFirst = g_owner && g_owner->m_preferences.m_historyLastFirst ? 1 : 0;
    CheckDlgButton(IDC_HISTORY_LAST_FIRST, newestFirst ? BST_CHECKED : BST_UNCHECKED);
    m_tabs.SubclassDlgItem(IDC_HISTORY_TABS, this);
    for (int i = 0; i < 4; ++i)
        m_lists[i].SubclassDlgItem(UINT(kListIds[i]), this);
    m_messages.SubclassDlgItem(IDC_HISTORY_MESSAGES, this);

    bool contact = m_mode == HISTORY_MODE_CONTACT;
    m_tabs.ShowWindow(SW_SHOW);
    GetDlgItem(IDC_HISTORY_FIND)->ShowWindow(contact ? SW_SHOW : SW_HIDE);
    static const char* const kContactTabs[] = {"Incoming", "Outgoing", "MessageDialog"};
    static const char* const kOwnerTabs[] = {"System", "Skybell", "Postflare"};
    for (int i = 0; i < 3; ++i)
        m_tabs.InsertItem(i, contact ? kContactTabs[i] : kOwnerTabs[i]);

    RECT area = ChildRect(this, IDC_HISTORY_TABS);
    m_tabs.AdjustRect(FALSE, &area);
    // The lists sit inside the tab's page with 3 pixels free at each side and 5 above and below. A
    // page from (10, 30) to (410, 330) gives x 13, y 35, width 394 and height 290. The lists and
    // the conversation share this place, and OnTabChange shows one of them.
    int x = area.left + 3, y = area.top + 5, w = area.right - area.left - 6, h = area.bottom - area.top - 10;
    for (int i = 0; i < 4; ++i)
        m_lists[i].MoveWindow(x, y, w, h);
    m_messages.MoveWindow(x, y, w, h);

    // A contact's messages appear twice, in the list of their direction and in the conversation.
    // AddEvent and the delete handlers must keep the two in step.
    if (contact) {
        m_lists[0].SetupColumns(HISTORY_COLUMNS_CONTACT, 0);
        m_lists[1].SetupColumns(HISTORY_COLUMNS_CONTACT, 1);
        m_lists[0].Fill(m_owner, newestFirst);
        m_lists[1].Fill(m_owner, newestFirst);
        CString caption = "History Events Of : ";
        caption += m_owner && m_owner->GetDisplayName() ? m_owner->GetDisplayName() : "";
        SetWindowText(caption);
        m_messages.Setup(m_owner, newestFirst);
    } else {
        m_lists[0].SetupColumns(HISTORY_COLUMNS_OWNER, 0);
        m_lists[1].SetupColumns(HISTORY_COLUMNS_OWNER, EVENT_SKYBELL);
        m_lists[2].SetupColumns(HISTORY_COLUMNS_OWNER, EVENT_POSTFLARE);
        for (int i = 0; i < 3; ++i)
            m_lists[i].Fill(m_owner, newestFirst);
        m_tabs.InsertItem(3, "OutBox");
        m_lists[3].SetupColumns(HISTORY_COLUMNS_OUTBOX, 0);
        m_lists[3].Fill(nullptr, newestFirst);
    }

    // The distances to the right and bottom edges are taken once, from the dialog's first layout,
    // and OnSize keeps them. For the buttons it is the distance from the bottom edge to their top.
    RECT client{};
    GetClientRect(&client);
    RECT list = ChildRect(this, IDC_HISTORY_LIST_0);
    m_listRightMargin = client.right - list.right;
    m_listBottomMargin = client.bottom - list.bottom;
    RECT tabs = ChildRect(this, IDC_HISTORY_TABS);
    m_tabRightMargin = client.right - tabs.right;
    m_tabBottomMargin = client.bottom - tabs.bottom;
    for (int i = 0; i < 7; ++i)
        m_buttonBottomMargin[i] = client.bottom - ChildRect(this, kBottomIds[i]).top;
    GetWindowRect(&m_initialRect);
    // OnSize and OnGetMinMaxInfo do nothing until this is set, since such messages can arrive
    // while the margins and the first rectangle are still unknown.
    m_initialised = true;

    // For a contact only tab 2 can be asked for, and for the owner tabs 0 to 2. Other values open
    // tab 0 with no row chosen.
    int tab = 0;
    if (contact && m_initialTab == 2) {
        tab = 2;
        if (m_messages.GetCount() > 0) {
            // The newest event is row 0 or the last row, depending on the order: of five rows it
            // is row 4 when the oldest come first.
            int newest = newestFirst ? 0 : m_messages.GetCount() - 1;
            m_messages.SetCurrent(newest);
            m_messages.SendMessage(LB_SETTOPINDEX, (WPARAM)newest);
        }
    } else if (!contact && m_initialTab >= 0 && m_initialTab <= 2) {
        tab = m_initialTab;
        BCHistoryListCtrl& shown = m_lists[tab];
        if (shown.GetItemCount() > 0) {
            int newest = newestFirst ? 0 : shown.GetItemCount() - 1;
            shown.SetItemState(newest, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            shown.EnsureVisible(newest, FALSE);
        }
    }
    m_tabs.SetCurSel(tab);
    LRESULT ignored = 0;
    // Setting the tab from code sends no TCN_SELCHANGE, so the handler is called directly to show
    // the right list and set the buttons.
    OnTabChange(nullptr, &ignored);
    return TRUE;
}

// Before the tab control is attached the answer is 0, so callers need no check of their own.
int BCHistoryDialog::GetCurrentTab() const { return m_tabs.m_hWnd ? m_tabs.GetCurSel() : 0; }

bool BCHistoryDialog::OnConversationTab() const { return m_mode == HISTORY_MODE_CONTACT && GetCurrentTab() == 2; }

// Null means that the tab has no list: it is a contact's conversation, or the number is out of
// range, such as -1 when no tab is selected.
BCHistoryListCtrl* BCHistoryDialog::GetList(int tab)
{
    if (tab < 0 || tab > 3 || (m_mode == HISTORY_MODE_CONTACT && tab > 1))
        return nullptr;
    return &m_lists[tab];
}

BCHistoryListCtrl* BCHistoryDialog::CurrentList() { return GetList(GetCurrentTab()); }

int BCHistoryDialog::RowCount()
{
    if (OnConversationTab())
        return m_messages.GetCount();
    BCHistoryListCtrl* list = CurrentList();
    return list ? list->GetItemCount() : 0;
}

// The Delete button follows this answer through UpdateSelectionButtons.
bool BCHistoryDialog::HasSelection()
{
    if (OnConversationTab())
        return m_messages.GetSelCount() > 0;
    BCHistoryListCtrl* list = CurrentList();
    return list && list->GetSelectedCount() > 0;
}

void BCHistoryDialog::Enable(int id, bool enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable ? TRUE : FALSE);
}

void BCHistoryDialog::UpdateSelectionButtons() { Enable(IDC_HISTORY_DELETE, HasSelection()); }

// The pointer is set while the details are running, but their window may not exist yet or may
// already be gone, so the handle is checked too.
void BCHistoryDialog::PostToDetails(UINT message)
{
    if (m_details && m_details->m_hWnd)
        m_details->PostMessage(message);
}

// The one place that brings the visible list and the buttons in line with the tab. For a contact's
// tab 2 GetList gives null, so all four lists are hidden and the conversation is shown. It also
// turns "Send Now" on again whenever the outbox has rows.
void BCHistoryDialog::OnTabChange(NMHDR*, LRESULT* result)
{
    int tab = GetCurrentTab();
    bool contact = m_mode == HISTORY_MODE_CONTACT;
    for (int i = 0; i < 4; ++i)
        m_lists[i].ShowWindow(GetList(tab) == &m_lists[i] ? SW_SHOW : SW_HIDE);
    m_messages.ShowWindow(OnConversationTab() ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_HISTORY_SEND_NOW)->ShowWindow(!contact && tab == 3 ? SW_SHOW : SW_HIDE);
    bool rows = RowCount() > 0;
    Enable(IDC_HISTORY_DELETE_ALL, rows);
    Enable(IDC_HISTORY_SAVE_AS, rows);
    UpdateSelectionButtons();
    if (contact)
        Enable(IDC_HISTORY_FIND, OnConversationTab() && rows);
    if (!contact && tab == 3)
        Enable(IDC_HISTORY_SEND_NOW, rows);
    *result = 0;
}

void BCHistoryDialog::OnListChanged(UINT, NMHDR*, LRESULT* result)
{
    UpdateSelectionButtons();
    *result = 0;
}

void BCHistoryDialog::OnListDoubleClick(UINT, NMHDR*, LRESULT* result)
{
    *result = 0;
    OpenDetails(SelectedEvent());
    // The details ran their own message loop, in which this window may have been destroyed, so the
    // handle is checked before its controls are touched.
    if (m_hWnd)
        UpdateSelectionButtons();
}

void BCHistoryDialog::OnConversationDoubleClick()
{
    OpenDetails(m_messages.GetSelectedEvent());
    if (m_hWnd)
        UpdateSelectionButtons();
}

// Repeats a close that was refused earlier, once the modal work is over. It is posted so that the
// running handler can return before the window goes.
void BCHistoryDialog::CloseIfRequested()
{
    if (m_closeRefused)
        PostMessage(B_MSG_CLOSE_WINDOW);
}

// The details live on this function's stack, and m_details is valid only while DoModal runs. In
// that time they call back into this window for their neighbours, and AddEvent or RemoveEvent may
// reach them.
void BCHistoryDialog::OpenDetails(BCEvent* event)
{
    if (!event)
        return;
    BCEventDetailsDialog details(m_mode, m_owner, event, this);
    m_details = &details;
    details.DoModal();
    // The pointer is cleared before a refused close is repeated, so that CanClose no longer finds
    // a dialog in the way.
    m_details = nullptr;
    if (m_closeRefused)
        PostMessage(B_MSG_CLOSE_WINDOW);
    else
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void BCHistoryDialog::OnFind()
{
    // The search dialog is given the message with which it asks for each search. OnFindRequest
    // answers it while DoModal is still running.
    BCFindDialog find(m_owner, BC_MSG_REGISTER_REPLY, this);
    m_find = &find;
    find.DoModal();
    m_find = nullptr;
    CloseIfRequested();
}

// The answer is the row found, or -1 when the request is incomplete or another tab is showing. The
// request is read through a pointer, so its sender has to keep it alive until the answer is back.
LRESULT BCHistoryDialog::OnFindRequest(WPARAM, LPARAM request)
{
    auto* find = reinterpret_cast<const BCFindRequest*>(request);
    if (!find || !find->text || !OnConversationTab())
        return -1;
    return m_messages.Find(find->text, find->matchCase != 0, find->down != 0);
}

void BCHistoryDialog::OnHeaderChange(UINT, NMHDR* header, LRESULT* result)
{
    FollowHeaderChange(CurrentList(), header, result);
}

void BCHistoryDialog::OnMessagesChanged() { UpdateSelectionButtons(); }

LRESULT BCHistoryDialog::OnSelectionMessage(WPARAM, LPARAM)
{
    UpdateSelectionButtons();
    return 0;
}

// The Delete key takes the same path as a click on the button. The command is sent even when the
// button is disabled, and OnDelete then returns because nothing is selected.
LRESULT BCHistoryDialog::OnDeleteKey(WPARAM, LPARAM)
{
    if (CWnd* button = GetDlgItem(IDC_HISTORY_DELETE)) {
        button->SetFocus();
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HISTORY_DELETE, BN_CLICKED), (LPARAM)button->m_hWnd);
    }
    return 0;
}

// Puts an arriving event into each view it belongs to, whichever tab is showing. Buttons change
// only if the visible tab gained the row. Open details are then told, as their event may now have
// a neighbour.
void BCHistoryDialog::AddEvent(BCEvent* event)
{
    if (!event || !m_hWnd)
        return;
    int tab = GetCurrentTab();
    if (m_mode == HISTORY_MODE_CONTACT) {
        int target = event->m_direction == EVENT_SENT ? 1 : 0;
        m_lists[target].AddEvent(event);
        if (target == tab) {
            Enable(IDC_HISTORY_DELETE_ALL, true);
            Enable(IDC_HISTORY_SAVE_AS, true);
            PostToDetails(BC_MSG_ADDRESS_NODE_ADDED);
        }
        if (event->m_kind == EVENT_MESSAGE) {
            m_messages.AddEvent(event);
            if (tab == 2) {
                Enable(IDC_HISTORY_DELETE_ALL, true);
                Enable(IDC_HISTORY_FIND, true);
                Enable(IDC_HISTORY_SAVE_AS, true);
                PostToDetails(BC_MSG_ADDRESS_NODE_ADDED);
            }
        }
        return;
    }
    // The direction is tested before the kind, so an event still waiting to be sent goes to the
    // outbox: an EVENT_SKYBELL with the direction EVENT_TO_SEND lands in list 3, not in list 1.
    int target = event->m_direction == EVENT_TO_SEND || event->m_direction == EVENT_TO_SEND_WITH_FILES ? 3
                 : event->m_kind == EVENT_SKYBELL                                                      ? 1
                 : event->m_kind == EVENT_POSTFLARE                                                    ? 2
                                                                                                       : 0;
    m_lists[target].AddEvent(event);
    if (target == tab) {
        Enable(IDC_HISTORY_DELETE_ALL, true);
        Enable(IDC_HISTORY_SAVE_AS, true);
        if (target == 3)
            Enable(IDC_HISTORY_SEND_NOW, true);
        PostToDetails(BC_MSG_ADDRESS_NODE_ADDED);
    }
}

// Takes an event out of the outbox list; the other lists are not touched.
void BCHistoryDialog::RemoveEvent(BCEvent* event)
{
    if (!event || !m_hWnd)
        return;
    bool outboxShown = m_mode == HISTORY_MODE_OWNER && GetCurrentTab() == 3;
    // This is sent, not posted, so the details are asked to close before the row is taken away.
    if (outboxShown && m_details && m_details->m_hWnd)
        m_details->SendMessage(B_MSG_CLOSE_WINDOW);
    ListCtrlDeleteByData(&m_lists[3], event);
    if (outboxShown) {
        bool rows = m_lists[3].GetItemCount() > 0;
        Enable(IDC_HISTORY_DELETE_ALL, rows);
        Enable(IDC_HISTORY_SAVE_AS, rows);
        Enable(IDC_HISTORY_DELETE, rows);
        // A disabled button is left as it is, because OnSendNow may have turned it off while rows
        // remain.
        if (GetDlgItem(IDC_HISTORY_SEND_NOW)->IsWindowEnabled())
            Enable(IDC_HISTORY_SEND_NOW, rows);
    }
}

// An open details or search dialog runs a message loop on this window's stack, so this window must
// not go first. The dialog is asked to close and the refusal is returned; OpenDetails and OnFind
// ask again when theirs has ended.
BOOL BCHistoryDialog::CanClose()
{
    CWnd* sub = m_details ? m_details : m_find;
    if (sub && sub->m_hWnd) {
        sub->PostMessage(B_MSG_CLOSE_WINDOW);
        return FALSE;
    }
    return TRUE;
}

// Open dialogs hold the contact too, so they get the new one before this window does. The cast
// gives null for a dialog that is not open.
void BCHistoryDialog::SetOwner(BCContact* owner)
{
    for (CWnd* sub : {m_details, m_find})
        if (auto* dialog = dynamic_cast<BCDialog*>(sub))
            dialog->SetOwner(owner);
    BCDialog::SetOwner(owner);
}

// Closes the window when nothing is left to show; in owner mode, pending events keep it open.
// WM_CLOSE is sent at once, so the window may be gone on return and callers must make this their
// last step.
void BCHistoryDialog::CloseWhenEmpty()
{
    if (!m_owner || m_owner->HasStoredEvents())
        return;
    if (m_mode == HISTORY_MODE_OWNER && m_owner->CountPending(1))
        return;
    SendMessage(WM_CLOSE);
}

// The rows are taken out of every view before the events are deleted, since each row holds a bare
// pointer that a redraw or a sort would follow.
void BCHistoryDialog::OnDelete()
{
    if (!m_owner)
        return;
    BCPtrArray events;
    int tab = GetCurrentTab();
    bool outbox = m_mode == HISTORY_MODE_OWNER && tab == 3;
    if (OnConversationTab()) {
        if (m_messages.GetSelectedEvents(events) == 0
            || AskYesNo(this, "Permanently delete selected messages?") != IDYES)
            return;
        for (int i = 0; i < events.GetCount(); ++i) {
            auto* event = static_cast<BCEvent*>(events.GetAt(i));
            ListBoxDeleteByData(m_messages.m_hWnd, event);
            // The same message also has a row in the list of its direction: list 1 if it was sent,
            // otherwise list 0.
            ListCtrlDeleteByData(&m_lists[event->m_direction == EVENT_SENT ? 1 : 0], event);
        }
        // The remembered row may now be past the end or mean another event, so it is dropped.
        m_messages.SetCurrent(-1);
        m_owner->DeleteStoredEvents(events);
        Enable(IDC_HISTORY_FIND, m_messages.GetCount() > 0);
    } else if (BCHistoryListCtrl* list = CurrentList()) {
        if (GetSelectedEvents(list, events) == 0 || AskYesNo(this, "Permanently delete selected messages?") != IDYES)
            return;
        for (int i = 0; i < events.GetCount(); ++i) {
            auto* event = static_cast<BCEvent*>(events.GetAt(i));
            ListCtrlDeleteByData(list, event);
            // Only messages have a second row in the conversation; other kinds appear in the
            // direction list alone.
            if (m_mode == HISTORY_MODE_CONTACT && event->m_kind == EVENT_MESSAGE)
                ListBoxDeleteByData(m_messages.m_hWnd, event);
        }
        list->SetCurrentItem(-1);
        // Outbox events are not the contact's stored events, so they are deleted through their own
        // function.
        if (outbox)
            DeleteSendLaterEvents(events);
        else
            m_owner->DeleteStoredEvents(events);
        if (outbox && GetDlgItem(IDC_HISTORY_SEND_NOW)->IsWindowEnabled())
            Enable(IDC_HISTORY_SEND_NOW, list->GetItemCount() > 0);
    } else {
        return;
    }
    // The deleted rows were the selection, so there is nothing left for this button to act on.
    Enable(IDC_HISTORY_DELETE, false);
    bool rows = RowCount() > 0;
    Enable(IDC_HISTORY_DELETE_ALL, rows);
    Enable(IDC_HISTORY_SAVE_AS, rows);
    CloseWhenEmpty();
}

// The four branches are a contact's direction list, a contact's conversation, an owner list and
// the outbox. As in OnDelete, the rows go first and the events after them.
void BCHistoryDialog::OnDeleteAll()
{
    if (!m_owner || AskYesNo(this, "Permanently delete ALL messages?") != IDYES)
        return;
    int tab = GetCurrentTab();
    if (m_mode == HISTORY_MODE_CONTACT && tab <= 1) {
        bool sent = tab == 1;
        for (int row = m_lists[tab].GetItemCount() - 1; row >= 0; --row) {
            auto* event = reinterpret_cast<BCEvent*>(m_lists[tab].GetItemData(row));
            // The kind is read while the events still exist. Messages must also leave the
            // conversation, where they would otherwise point at deleted events.
            if (event && event->m_kind == EVENT_MESSAGE)
                ListBoxDeleteByData(m_messages.m_hWnd, event);
        }
        m_lists[tab].DeleteAllItems();
        // The tab number decides the direction: tab 1 removes what was sent, tab 0 what was
        // received.
        m_owner->RemoveStoredEventsByDirection(sent);
    } else if (m_mode == HISTORY_MODE_CONTACT) {
        BCPtrArray events;
        // The pointers are saved before ResetContent, because the direction lists and the deletion
        // below still need them.
        for (int row = 0; row < m_messages.GetCount(); ++row)
            events.Add(m_messages.GetEvent(row));
        m_messages.ResetContent();
        for (int i = 0; i < events.GetCount(); ++i) {
            // The direction is not looked at here, so each event is searched for in both lists.
            ListCtrlDeleteByData(&m_lists[0], events.GetAt(i));
            ListCtrlDeleteByData(&m_lists[1], events.GetAt(i));
        }
        m_owner->DeleteStoredEvents(events);
        Enable(IDC_HISTORY_FIND, false);
    } else if (tab <= 2) {
        BCPtrArray events;
        CollectRows(&m_lists[tab], events);
        m_lists[tab].DeleteAllItems();
        m_owner->DeleteStoredEvents(events);
    } else {
        BCPtrArray events;
        CollectRows(&m_lists[3], events);
        m_lists[3].DeleteAllItems();
        DeleteSendLaterEvents(events);
        Enable(IDC_HISTORY_SEND_NOW, false);
    }
    Enable(IDC_HISTORY_DELETE, false);
    Enable(IDC_HISTORY_DELETE_ALL, false);
    Enable(IDC_HISTORY_SAVE_AS, false);
    CloseWhenEmpty();
}

// Writes the visible tab in its present row order. A step runs only if the one before it
// succeeded, and the result is true only if every write and the closing of the file succeeded.
bool BCHistoryDialog::ExportCurrentTab(const char* path)
{
    // An existing file is emptied at this point, so a later failure can't bring back its old
    // contents. OnSaveAs has the file dialog ask before overwriting.
    FILE* file = fopen(path, "w");
    if (!file)
        return false;
    BCHistoryLog log(file);
    int tab = GetCurrentTab();
    bool owner = m_mode == HISTORY_MODE_OWNER;
    const char* name = m_owner && m_owner->GetDisplayName() ? m_owner->GetDisplayName() : "";
    bool written = log.WriteLogHeader(HistoryLogTitle(owner, tab), m_owner ? m_owner->GetUin() : 0, name);
    BCHistoryLogWidths widths = MeasureHistoryLogWidths();
    BCPtrArray events;
    if (written && OnConversationTab()) {
        for (int row = 0; row < m_messages.GetCount(); ++row)
            events.Add(m_messages.GetEvent(row));
        const char* ownerName = g_owner && g_owner->GetDisplayName() ? g_owner->GetDisplayName() : "";
        written = log.WriteMessagesLog(events, name, ownerName, widths);
    } else if (written) {
        if (BCHistoryListCtrl* list = CurrentList()) {
            CollectRows(list, events);
            written = log.WriteListLog(events, owner, owner && tab == 3, widths);
        }
    }
    events.RemoveAll();
    // The file is closed first, so it happens even after a failed write. Output is buffered, so a
    // full disk may show up only here, which is why the result of fclose counts.
    return fclose(file) == 0 && written;
}

void BCHistoryDialog::OnSaveAs()
{
    // The dialog must not change the current directory, since relative paths in the program depend
    // on it. No default extension is given, so none is added to a typed name.
    CFileDialog dialog(FALSE, nullptr, nullptr,
                       OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                       "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != IDOK)
        return;
    if (!ExportCurrentTab(dialog.GetPathName()))
        ShowMessageText("Can't write history file.", "Kiv File Output Error", MB_OK | MB_ICONSTOP, this);
}

// After a successful start the button stays off until a new outbox event arrives or the tab is
// changed, so a second click does not resume the same requests.
void BCHistoryDialog::OnSendNow()
{
    if (IsLoggedIn()) {
        ResumeAllPeerRequests();
        Enable(IDC_HISTORY_SEND_NOW, false);
    } else {
        ShowConnectionError(kSendNowErrorCode, this);
    }
}

// The choice is saved for the next window and then applied to every list, not just the visible
// one, so the tabs agree when the user changes between them.
void BCHistoryDialog::OnLastFirst()
{
    int newestFirst = IsDlgButtonChecked(IDC_HISTORY_LAST_FIRST) == BST_CHECKED ? 1 : 0;
    if (g_owner)
        g_owner->m_preferences.SetHistoryLastFirst(newestFirst);
    for (int i = 0; i < 4; ++i)
        if (m_lists[i].m_hWnd && m_lists[i].GetTrackedCount() > 0)
            m_lists[i].SetOrder(newestFirst);
    if (m_mode == HISTORY_MODE_CONTACT)
        m_messages.SetOrder(newestFirst);
}

BCEvent* BCHistoryDialog::SelectedEvent()
{
    if (OnConversationTab())
        return m_messages.GetSelectedEvent();
    BCHistoryListCtrl* list = CurrentList();
    return list ? GetSelectedEvent(list) : nullptr;
}

// Messages are copied whole; for EVENT_SKYBELL and EVENT_POSTFLARE the leading user fields are
// left out. Other kinds leave the text empty.
void BCHistoryDialog::OnCopy()
{
    BCEvent* event = SelectedEvent();
    if (!event || !event->GetText())
        return;
    std::string text;
    if (event->m_kind == EVENT_MESSAGE)
        text = event->GetText();
    else if (event->m_kind == EVENT_SKYBELL || event->m_kind == EVENT_POSTFLARE)
        text = SkipUserFields(event->GetText()); // empty without all four fields
    // An empty text stops here, before EmptyClipboard, so what the user had on the clipboard is
    // kept.
    if (text.empty() || !::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    // The clipboard needs movable memory, and CF_TEXT needs the closing zero, hence the extra
    // byte.
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (void* bytes = ::GlobalLock(memory)) {
            memcpy(bytes, text.c_str(), text.size() + 1);
            ::GlobalUnlock(memory);
            // Once this succeeds the system owns the memory and it must not be freed here. After a
            // failure it is still ours.
            if (!::SetClipboardData(CF_TEXT, memory))
                ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void BCHistoryDialog::OnShowSavedDirectory()
{
    // The cast gives null both for no selection and for an event of another class.
    auto* event = dynamic_cast<BCFileRequestEvent*>(SelectedEvent());
    if (!event || event->m_kind != EVENT_FILE || !event->m_savedPath || !*event->m_savedPath)
        return;
    // A folder is opened, never the received file itself.
    std::string folder = event->m_savedPath;
    DWORD attributes = ::GetFileAttributesA(folder.c_str());
    // If the saved path is not an existing folder, its last part is cut off: C:\Files\a.txt opens
    // C:\Files. This also works when the file itself has since been moved or deleted.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        size_t slash = folder.find_last_of("\\/");
        // A bare name has no folder to open, so nothing happens.
        if (slash == std::string::npos)
            return;
        folder.resize(slash);
    }
    ::ShellExecuteA(m_hWnd, "open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {
// The description and the address of a URL event; no address without a separator.
bool SplitUrl(const BCEvent* event, std::string& description, std::string& address)
{
    return event && event->m_kind == EVENT_URL && SplitUrlText(event->GetText(), description, address);
}
} // namespace

void BCHistoryDialog::OnViewUrl()
{
    std::string description, address;
    if (SplitUrl(SelectedEvent(), description, address))
        CoreLinks().OpenUrlInBrowser(address.c_str());
}

void BCHistoryDialog::OnAddBookmark()
{
    std::string description, address;
    if (SplitUrl(SelectedEvent(), description, address))
        CoreLinks().AddBookmark(GetOwnerRecord(), address.c_str(), description.c_str(), true);
}

// The caller owns the returned record and must delete it. The answer is null on any tab but the
// first and when nothing is selected.
BCContact* BCHistoryDialog::SenderOfSelectedEvent()
{
    if (GetCurrentTab() != 0)
        return nullptr;
    BCEvent* event = GetSelectedEvent(&m_lists[0]);
    if (!event)
        return nullptr;
    // A record for this answer only: the core gets a copy when it adds.
    auto* sender = new BCContact(LIST_STATE_REPLY, event->m_uin);
    // The rest of the record is filled from the event's text; the number comes from the event
    // itself.
    sender->SetFromAuthText(event->GetText());
    return sender;
}

void BCHistoryDialog::OnAddToContacts()
{
    std::unique_ptr<BCContact> sender(SenderOfSelectedEvent());
    if (!sender)
        return;
    // A record that is already known is used instead of the one built from the event, which holds
    // no more than the event tells.
    if (BCContact* known = FindOtherUser(sender->GetUin()))
        AddUserToListInteractive(known, this, nullptr, 0);
    else
        // Without a known record the core fetches the details first.
        AddShownUserToList(sender.get(), this, 0, true);
    CloseIfRequested();
}

void BCHistoryDialog::OnAddToAddressBook()
{
    BCContact* sender = SenderOfSelectedEvent();
    if (!sender)
        return;
    AddUserToAddressBook(sender, this, nullptr);
    // The temporary record is ours to free once the call has returned.
    delete sender;
    CloseIfRequested();
}

// Finds the neighbour of the current row, with direction 1 for the row below and -1 for the row
// above. Without move it only looks; with it, the neighbour also becomes current and is scrolled
// into view. At either end the answer is null and the current row stays: of three rows, row 2 plus
// 1 is 3, which is past the end.
BCEvent* BCHistoryDialog::Step(int direction, bool move)
{
    if (OnConversationTab()) {
        int row = m_messages.GetCurrent() + direction;
        // The current row needs its own test: with none it is -1, and a step down would give 0,
        // which looks like a valid row.
        if (row < 0 || row >= m_messages.GetCount() || m_messages.GetCurrent() < 0)
            return nullptr;
        if (move) {
            m_messages.SetCurrent(row);
            m_messages.SendMessage(LB_SETTOPINDEX, (WPARAM)row);
        }
        return m_messages.GetEvent(row);
    }
    BCHistoryListCtrl* list = CurrentList();
    if (!list || list->GetCurrentItem() < 0)
        return nullptr;
    int row = list->GetCurrentItem() + direction;
    if (row < 0 || row >= list->GetItemCount())
        return nullptr;
    if (move) {
        list->SetCurrentItem(row);
        list->EnsureVisible(row, FALSE);
    }
    return reinterpret_cast<BCEvent*>(list->GetItemData(row));
}

// The answer is the event pointer itself, or 0 at the end of the list, so these two messages must
// be sent, not posted. The two checks below leave the current row where it is.
LRESULT BCHistoryDialog::OnNext(WPARAM, LPARAM) { return (LRESULT)Step(1, true); }
LRESULT BCHistoryDialog::OnPrevious(WPARAM, LPARAM) { return (LRESULT)Step(-1, true); }
LRESULT BCHistoryDialog::OnHasNext(WPARAM, LPARAM) { return Step(1, false) ? 1 : 0; }
LRESULT BCHistoryDialog::OnHasPrevious(WPARAM, LPARAM) { return Step(-1, false) ? 1 : 0; }

void BCHistoryDialog::OnClose()
{
    // The rows go before the events they point at.
    for (int i = 0; i < 4; ++i)
        if (m_lists[i].m_hWnd)
            m_lists[i].DeleteAllItems();
    if (m_messages.m_hWnd)
        m_messages.ResetContent();
    if (m_owner)
        m_owner->FreeStoredEvents();
    BCDialog::OnClose();
}

// The lists and tabs keep their top left corner and stretch to the saved margins, while the
// buttons move only up or down.
void BCHistoryDialog::OnSize(UINT type, int cx, int cy)
{
    BCDialog::OnSize(type, cx, cy);
    // A minimised window reports a size of zero, from which the margins would give negative widths
    // and heights.
    if (!m_initialised || type == SIZE_MINIMIZED)
        return;
    RECT list = ChildRect(this, IDC_HISTORY_LIST_0);
    // For a client width of 500, a right margin of 12 and a left edge at 13, the width is 475.
    int width = cx - m_listRightMargin - list.left, height = cy - m_listBottomMargin - list.top;
    for (int i = 0; i < 4; ++i)
        m_lists[i].MoveWindow(list.left, list.top, width, height);
    m_messages.MoveWindow(list.left, list.top, width, height);
    RECT tabs = ChildRect(this, IDC_HISTORY_TABS);
    m_tabs.MoveWindow(tabs.left, tabs.top, cx - m_tabRightMargin - tabs.left, cy - m_tabBottomMargin - tabs.top);
    for (int i = 0; i < 7; ++i) {
        // The left edge is read afresh and kept. The top is the new height less the saved
        // distance, so a button 40 pixels above the bottom stays there.
        RECT r = ChildRect(this, kBottomIds[i]);
        ::SetWindowPos(::GetDlgItem(m_hWnd, kBottomIds[i]), nullptr, r.left, cy - m_buttonBottomMargin[i], 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

void BCHistoryDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (!m_initialised)
        return;
    int width = m_initialRect.right - m_initialRect.left;
    // The smallest and largest width are both the first width, so dragging the frame changes only
    // the height, which can't go below 150.
    info->ptMinTrackSize.x = width;
    info->ptMaxTrackSize.x = width;
    info->ptMinTrackSize.y = 150;
}

void BCHistoryDialog::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure)
{
    if (measure->CtlType == ODT_LISTVIEW) {
        CListCtrl list;
        // The object borrows the handle of the real list so that the row can be measured through
        // it.
        list.m_hWnd = ::GetDlgItem(m_hWnd, id);
        MeasureReportRow(&list, measure);
        // The handle is taken back before the object ends, or its destructor could destroy the
        // real list.
        list.m_hWnd = nullptr;
        return;
    }
    Default();
}

// Loads the user's events and opens the window on them. Null means that no user was given or the
// window could not be created; the dialog is deleted in the second case.
CWnd* MakeHistoryWindow(BCContact* user, int initialTab)
{
    if (!user)
        return nullptr;
    // The lists point at the stored events: they are read before the window.
    user->LoadStoredEvents();
    // The owner's own record gets the system tabs and the outbox; any other user gets the
    // contact's tabs.
    int mode = user->GetState() == LIST_STATE_OWNER ? HISTORY_MODE_OWNER : HISTORY_MODE_CONTACT;
    auto* dialog = new BCHistoryDialog(mode, user, initialTab, nullptr);
    if (!dialog->CreateModeless(IDD_HISTORY)) {
        delete dialog;
        return nullptr;
    }
    return dialog;
}

namespace {
CWnd* MakeFromRequest(const BCOpenerRequest& request) { return MakeHistoryWindow(request.user, int(request.value)); }
} // namespace

namespace {
// A window that is null or of another class is ignored, so the caller need not check what it
// passes.
void TellHistory(CWnd* window, BCEvent* event, bool added)
{
    auto* history = dynamic_cast<BCHistoryDialog*>(window);
    if (!history)
        return;
    if (added)
        history->AddEvent(event);
    else
        history->RemoveEvent(event);
}
} // namespace

// This must run before a history window is asked for. It hands over the function that makes one
// and the function that tells an open one about added and removed events.
void InstallHistoryWindowMaker()
{
    SetWindowMaker(KIND_HISTORY, MakeFromRequest);
    SetHistoryNotifier(TellHistory);
}
