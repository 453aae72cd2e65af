// The history's event details, find and column widths on a real display:
// stepping through a list, a new event that the core files while the
// details are open, the conversation's search both ways, and a header drag.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCEventDetailsDialog.h"
#include "BCFindDialog.h"
#include "BCHistoryDialog.h"
#include "BCOwner.h"
#include "CoreState.h"
#include "OwnerEventFiles.h"
#include "ClientMessages.h"
#include "GuiDriver.h"
#include "HistoryDialogIds.h"
#include "Openers.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>

using namespace guidriver;

namespace {

// Each test builds a contact with stored events, opens a real history dialog over it and drives it
// with the messages its controls would send, then reads the controls back. Store files events
// through the contact, and Open also files the dialog among the contact's windows, so events
// stored later reach the open history. Modal dialogs are handled by a callback given to
// RunWhenShown before the message that opens them. The last test builds an owner and a dialog of
// its own and cleans them up itself.
class HistoryDetails : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        // The C runtime reads TZ again only on _tzset, so both calls are needed before any local
        // time is formatted.
        _putenv("TZ=UTC0");
        _tzset();
        ASSERT_TRUE(CreateSharedGdiResources());
        InstallHistoryWindowMaker();
        m_user = new BCContact(LIST_STATE_OFFLINE, 1002, "Bob", "Robert", "Smith", "bob@example.org", AUTH_ALWAYS);
        m_user->UpdateDisplayName();
    }
    // The window goes first and its pending messages are worked off while the contact and its
    // events still exist. The events are freed before the contact that holds them.
    void TearDown() override
    {
        // A null or already destroyed handle fails this check, so a test that never got as far as
        // a window can be torn down too.
        if (::IsWindow(m_window))
            ::DestroyWindow(m_window);
        PumpPending();
        m_user->m_windows.ForgetAll();
        m_user->FreeStoredEvents();
        delete m_user;
    }
    // The time is set before the event is filed, because an open history may show it at once. The
    // contact keeps the event and TearDown frees it; the returned pointer is only for looking.
    BCEvent* Store(int16_t kind, int32_t time, const char* text)
    {
        auto* event = new BCEvent(kind, 1002, text);
        event->m_time.SetTime(time);
        m_user->AddStoredEvent(event);
        return event;
    }
    void Open(int tab)
    {
        m_dialog = new BCHistoryDialog(HISTORY_MODE_CONTACT, m_user, tab, nullptr);
        ASSERT_TRUE(m_dialog->CreateModeless(IDD_HISTORY));
        // The handle is kept apart from the dialog object, so TearDown can ask whether the window
        // still exists without touching the object.
        m_window = m_dialog->m_hWnd;
        // Filed as the opener files it, so that the core finds it.
        m_user->m_windows.Add(m_dialog, KIND_HISTORY, -1000);
        m_dialog->ShowWindow(SW_SHOW);
        PumpPending();
    }
    BCContact* m_user = nullptr;
    BCHistoryDialog* m_dialog = nullptr;
    HWND m_window = nullptr;
};

std::string Text(HWND dialog, int id) { return GetText(::GetDlgItem(dialog, id)); }

// The command goes straight to the dialog, past the button itself, so it arrives even when the
// button is disabled.
void Press(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id));
}

// Waits until painting has settled, then requires more than two colours, which a blank window
// would not have.
void Shoot(HWND window, const char* name)
{
    PumpUntilQuiet(300);
    Screenshot shot = CaptureScreenshot(window, name);
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    EXPECT_GT(shot.DistinctColours(), 2u) << name;
}

TEST_F(HistoryDetails, DoubleClickOpensDetailsThatStepAndHearOfNewEvents)
{
    Store(EVENT_MESSAGE, 1000, "hello there");
    Store(EVENT_URL, 2000, "our site\xFEhttp://127.0.0.1/");
    Open(0);
    BCHistoryListCtrl* incoming = m_dialog->GetList(0);
    ASSERT_EQ(2, incoming->GetItemCount());
    // The details open on this row. It is row 0 of two, so "Previous" must be disabled and "Next"
    // enabled at first.
    incoming->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    // Set at the end of the callback; it stays false if the details never appear.
    bool looked = false;
    RunWhenShown("Event Details", [&](HWND details) {
        EXPECT_EQ("Message", Text(details, IDC_DETAILS_KIND));
        EXPECT_EQ("From:", Text(details, IDC_DETAILS_PARTY));
        EXPECT_EQ("Bob", Text(details, IDC_DETAILS_NICK));
        EXPECT_EQ("1002", Text(details, IDC_DETAILS_UIN));
        EXPECT_EQ("Robert", Text(details, IDC_DETAILS_FIRST));
        EXPECT_EQ("bob@example.org", Text(details, IDC_DETAILS_EMAIL));
        EXPECT_NE(std::string::npos, Text(details, IDC_DETAILS_TEXT).find("hello there"));
        EXPECT_EQ("Reply", Text(details, IDC_DETAILS_REPLY));
        EXPECT_EQ("Forward", Text(details, IDC_DETAILS_FORWARD));
        EXPECT_FALSE(IsVisible(::GetDlgItem(details, IDC_DETAILS_SEARCH_EMAIL)));
        EXPECT_FALSE(IsEnabled(::GetDlgItem(details, IDC_DETAILS_PREVIOUS)));
        EXPECT_TRUE(IsEnabled(::GetDlgItem(details, IDC_DETAILS_NEXT)));
        Shoot(details, "history_details_message");

        Press(details, IDC_DETAILS_NEXT);
        EXPECT_EQ("URL Message", Text(details, IDC_DETAILS_KIND));
        EXPECT_EQ("URL", Text(details, IDC_DETAILS_REPLY));
        EXPECT_EQ("Bookmark", Text(details, IDC_DETAILS_FORWARD));
        EXPECT_FALSE(IsEnabled(::GetDlgItem(details, IDC_DETAILS_NEXT))) << "the last row";
        EXPECT_TRUE(IsEnabled(::GetDlgItem(details, IDC_DETAILS_PREVIOUS)));
        Shoot(details, "history_details_url");
        // "Next" with nothing after it keeps the event shown.
        Press(details, IDC_DETAILS_NEXT);
        // The button is disabled here, but Press still delivers the command, so the handler itself
        // has to cope with the end of the list.
        EXPECT_EQ("URL Message", Text(details, IDC_DETAILS_KIND));

        // The core files a new event of the user: the history shows it and
        // the details may go on to it.
        Store(EVENT_SYSTEM, 3000,
              "Ann\xFE\xFE\xFE\xFE"
              "1\xFEsystem news");
        PumpUntilQuiet(200);
        // The new row arrives while the details are still open, and "Next" is enabled again
        // without any step having been made.
        EXPECT_EQ(3, m_dialog->GetList(0)->GetItemCount());
        EXPECT_TRUE(IsEnabled(::GetDlgItem(details, IDC_DETAILS_NEXT)));
        Press(details, IDC_DETAILS_NEXT);
        EXPECT_EQ("System Request", Text(details, IDC_DETAILS_KIND));
        EXPECT_FALSE(IsVisible(::GetDlgItem(details, IDC_DETAILS_REPLY)));
        EXPECT_FALSE(IsVisible(::GetDlgItem(details, IDC_DETAILS_FORWARD)));
        looked = true;
        // Closes the details, which lets the double click's SendMessage below return.
        Press(details, IDCANCEL);
    });
    // The list's notification is sent to the dialog by hand instead of a real click. When the send
    // returns, the details have come and gone, so the callback had to be registered before it.
    NMHDR click{::GetDlgItem(m_window, IDC_HISTORY_LIST_0), IDC_HISTORY_LIST_0, UINT(NM_DBLCLK)};
    ::SendMessageA(m_window, WM_NOTIFY, IDC_HISTORY_LIST_0, (LPARAM)&click);
    EXPECT_TRUE(looked);
    EXPECT_EQ(nullptr, m_dialog->GetDetails());
    EXPECT_TRUE(::IsWindow(m_window));
}

TEST_F(HistoryDetails, FindSearchesTheConversationBothWays)
{
    Store(EVENT_MESSAGE, 1000, "apple pie");
    Store(EVENT_MESSAGE, 2000, "banana");
    Store(EVENT_MESSAGE, 3000, "Apple tart");
    Open(2);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(m_window, IDC_HISTORY_FIND)));
    BCEventTextListBox* messages = m_dialog->GetConversation();
    // With no current row the first forward search starts at the top and can find row 0.
    messages->SetCurrent(-1);
    // The order of the cases matters: each search goes on from the row the one before it left
    // current. Forward from 0 passes "banana" and finds 2, the next wraps to 0, and backward from
    // 0 wraps to 2.
    struct Case {
        const char* text;
        int matchCase, down, found;
    } cases[] = {
        {"apple", 0, 1, 0},  {"apple", 0, 1, 2}, {"apple", 0, 1, 0}, // forward, then round to the top
        {"apple", 0, 0, 2},  {"apple", 0, 0, 0},                     // backward, round to the bottom
        {"APPLE", 1, 1, -1},                                         // match case finds nothing
        {"banana", 1, 0, 1},
    };
    for (const Case& c : cases) {
        BCFindRequest request = {c.text, -1, c.matchCase, c.down};
        // The answer is the row found, or -1, so it is compared as a signed int.
        LRESULT found = ::SendMessageA(m_window, BC_MSG_REGISTER_REPLY, 0, (LPARAM)&request);
        EXPECT_EQ(c.found, int(found)) << c.text << " down " << c.down;
        // A hit leaves exactly one row selected; a miss clears the selection.
        EXPECT_EQ(c.found < 0 ? 0 : 1, messages->GetSelCount()) << c.text;
    }
    // The Find button runs the find dialog over the history.
    bool shown = false;
    RunWhenShown("Find", [&](HWND find) {
        shown = true;
        ::SendMessageA(find, WM_CLOSE, 0, 0);
    });
    Press(m_window, IDC_HISTORY_FIND);
    EXPECT_TRUE(shown);
}

TEST_F(HistoryDetails, ColumnWidthsFollowTheHeader)
{
    Store(EVENT_MESSAGE, 1000, "one");
    Open(0);
    BCHistoryListCtrl* list = m_dialog->GetList(0);
    HWND header = ListView_GetHeader(list->m_hWnd);
    ASSERT_NE(nullptr, header);
    int before = list->GetTrackedWidth(1);
    // Any change would do, as long as the new width differs from the one tracked before.
    ListView_SetColumnWidth(list->m_hWnd, 1, before + 37);
    NMHEADERA drag{};
    // Stands for the end of a mouse drag on column 1. The header is a child of the list, but the
    // notice is sent directly to the dialog, under the header's own id.
    drag.hdr = {header, UINT_PTR(::GetDlgCtrlID(header)), UINT(HDN_ENDTRACKA)};
    drag.iItem = 1;
    ::SendMessageA(m_window, WM_NOTIFY, drag.hdr.idFrom, (LPARAM)&drag);
    PumpUntilQuiet(200);
    EXPECT_EQ(before + 37, list->GetTrackedWidth(1));
}

TEST_F(HistoryDetails, TheCoreTellsTheOwnersHistoryOfItsOutbox)
{
    auto* owner = new BCOwner(1000);
    // The global points at this owner only for the test; it is cleared before the owner is
    // deleted, so it is not left dangling.
    g_owner = owner;
    auto* waiting = new BCEvent(EVENT_MESSAGE, 1003, "waits to go");
    waiting->m_direction = EVENT_TO_SEND;
    // Queued before the dialog exists, so this row comes from filling the list, while the later
    // one comes from the core's notice.
    owner->AddSendLaterEvent(waiting);
    auto* history = new BCHistoryDialog(HISTORY_MODE_OWNER, owner, 0, nullptr);
    ASSERT_TRUE(history->CreateModeless(IDD_HISTORY));
    HWND window = history->m_hWnd;
    owner->m_windows.Add(history, KIND_HISTORY, -1000);
    ::SendMessageA(::GetDlgItem(window, IDC_HISTORY_TABS), TCM_SETCURSEL, 3, 0);
    // TCM_SETCURSEL does not notify the parent, so the change of tab has to be announced by hand.
    NMHDR change{::GetDlgItem(window, IDC_HISTORY_TABS), IDC_HISTORY_TABS, UINT(TCN_SELCHANGE)};
    ::SendMessageA(window, WM_NOTIFY, IDC_HISTORY_TABS, (LPARAM)&change);
    ASSERT_EQ(1, history->GetList(3)->GetItemCount());

    // Queued: a row of the outbox; sent (it leaves the queue): the row goes.
    auto* later = new BCEvent(EVENT_URL, 1004, "site\xFEhttp://127.0.0.1/");
    later->m_direction = EVENT_TO_SEND_WITH_FILES;
    owner->AddSendLaterEvent(later);
    // No messages are pumped in between: the row must be there when AddSendLaterEvent returns.
    EXPECT_EQ(2, history->GetList(3)->GetItemCount());
    EXPECT_TRUE(IsEnabled(::GetDlgItem(window, IDC_HISTORY_SEND_NOW)));
    // The owner's own stored events go to their tab.
    auto* notice = new BCEvent(EVENT_SYSTEM, 1005,
                               "Ann\xFE\xFE\xFE\xFE"
                               "1\xFEnews");
    owner->AddStoredEvent(notice);
    EXPECT_EQ(1, history->GetList(0)->GetItemCount());
    // Removing index 0 moves the second event up to index 0, so the same call twice empties the
    // queue of two.
    RemoveSendLaterEvent(0);
    RemoveSendLaterEvent(0);
    EXPECT_EQ(0, history->GetList(3)->GetItemCount());
    // The incoming tab still has its notice, so the buttons go by the current tab, the now empty
    // outbox.
    EXPECT_FALSE(IsEnabled(::GetDlgItem(window, IDC_HISTORY_DELETE_ALL)));
    EXPECT_FALSE(IsEnabled(::GetDlgItem(window, IDC_HISTORY_SEND_NOW)));

    ::DestroyWindow(window);
    PumpPending();
    owner->m_windows.ForgetAll();
    owner->FreeStoredEvents();
    g_owner = nullptr;
    delete owner;
}

} // namespace
