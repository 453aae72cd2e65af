// The history window on a real display: a contact's tabs, the conversation,
// stepping, the order check and the export; deleting that closes or keeps
// the window; the owner's Postflare tab beside the outbox.
#include "BCContact.h"
#include "BCEvent.h"
#include "AddressBook.h"
#include "BCHistoryDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "HistoryDialogIds.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These tests open the history window on a contact's stored events, send it commands and tab
// changes, and check lists, conversation, clipboard, message boxes and the exported file. Events
// are stored before Open, since this fixture does not file the dialog among the contact's windows.
// Message boxes are answered from TestApp's boxAnswer and recorded there, so a test sets the
// answer first and inspects the box afterwards. The clipboard helpers let a test plant a known
// text and see whether "Copy" replaced it. The last test replaces the window maker for fetches to
// watch what an added sender opens.
void PutOnClipboard(const char* text)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // Clipboard memory must be movable, and CF_TEXT ends at its zero byte, hence the extra
    // character. Once SetClipboardData takes the handle the system owns it, so it is not freed
    // here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(::GlobalLock(memory), text, strlen(text) + 1);
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_TEXT, memory);
    ::CloseClipboard();
}

// Answers an empty text both when the clipboard cannot be opened and when it holds no text.
std::string ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE memory = ::GetClipboardData(CF_TEXT)) {
        // Copied before the clipboard is closed, because the handle belongs to the clipboard and
        // may not be used afterwards.
        text = static_cast<const char*>(::GlobalLock(memory));
        ::GlobalUnlock(memory);
    }
    ::CloseClipboard();
    return text;
}

class HistoryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        _putenv("TZ=UTC0");
        _tzset();
        ASSERT_TRUE(CreateSharedGdiResources());
        m_user = new BCContact(LIST_STATE_OFFLINE, 1002);
        m_user->SetNick("Bob");
        // Confirmations are answered "Yes" unless a test changes this, so deletions go through
        // without anyone at the screen.
        TestApp().boxAnswer = IDYES;
    }
    // The window is destroyed and its messages worked off before the events it lists are freed.
    void TearDown() override
    {
        if (m_dialog && ::IsWindow(m_window))
            m_dialog->DestroyWindow();
        guidriver::PumpPending();
        m_user->FreeStoredEvents();
        delete m_user;
        // The outbox queue is global, not part of the contact. It is freed with its events and set
        // back to null, so the next test starts without one.
        if (g_sendLaterEvents) {
            g_sendLaterEvents->DeleteAllObjects<BCEvent>();
            delete g_sendLaterEvents;
            g_sendLaterEvents = nullptr;
        }
    }
    // The direction decides between the incoming and outgoing lists, so it is set, like the time,
    // before the event is filed.
    BCEvent* Store(int16_t kind, int32_t direction, int32_t time, const char* text)
    {
        auto* event = new BCEvent(kind, 1002, text);
        event->m_direction = direction;
        event->m_time.SetTime(time);
        m_user->AddStoredEvent(event);
        return event;
    }
    // The same m_user serves as the record in both modes; in owner mode a plain contact stands in
    // the owner's place.
    void Open(int mode, int tab)
    {
        m_dialog = new BCHistoryDialog(mode, m_user, tab, nullptr);
        ASSERT_TRUE(m_dialog->CreateModeless(IDD_HISTORY));
        m_window = m_dialog->m_hWnd;
        m_dialog->ShowWindow(SW_SHOW);
        guidriver::PumpPending();
    }
    HWND Item(int id) { return ::GetDlgItem(m_window, id); }
    void Command(int id) { ::SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id)); }
    // Selecting a tab by message sends no TCN_SELCHANGE, so the dialog has to be told separately
    // or it would keep showing the old tab.
    void SelectTab(int tab)
    {
        ::SendMessageA(Item(IDC_HISTORY_TABS), TCM_SETCURSEL, (WPARAM)tab, 0);
        NMHDR header{Item(IDC_HISTORY_TABS), IDC_HISTORY_TABS, UINT(TCN_SELCHANGE)};
        ::SendMessageA(m_window, WM_NOTIFY, IDC_HISTORY_TABS, (LPARAM)&header);
    }
    // The wait lets painting finish; a window with no more than two colours counts as not drawn.
    void Shoot(const char* name)
    {
        guidriver::PumpUntilQuiet(300);
        guidriver::Screenshot shot = guidriver::CaptureScreenshot(m_window, name);
        EXPECT_TRUE(shot.ok) << shot.pngPath;
        EXPECT_GT(shot.DistinctColours(), 2u) << name;
    }
    BCContact* m_user = nullptr;
    BCHistoryDialog* m_dialog = nullptr;
    HWND m_window = nullptr;
};

TEST_F(HistoryWindow, ContactTabsConversationStepsOrderAndExport)
{
    Store(EVENT_MESSAGE, EVENT_RECEIVED, 1000, "first");
    Store(EVENT_MESSAGE, EVENT_SENT, 2000, "second");
    Store(EVENT_URL, EVENT_RECEIVED, 3000, "site\xFEhttp://127.0.0.1/");
    Store(EVENT_MESSAGE, EVENT_RECEIVED, 4000, "third\r\nwith a second paragraph");
    Open(HISTORY_MODE_CONTACT, 2);

    EXPECT_EQ("History Events Of : Bob", guidriver::GetText(m_window));
    EXPECT_EQ(2, m_dialog->GetCurrentTab());
    // Of the four events three were received and one sent, giving 3 and 1 rows. The conversation
    // takes messages only, so it leaves out the URL and also has 3.
    EXPECT_EQ(3, m_dialog->GetList(0)->GetItemCount());
    EXPECT_EQ(1, m_dialog->GetList(1)->GetItemCount());
    BCEventTextListBox* messages = m_dialog->GetConversation();
    ASSERT_EQ(3, messages->GetCount());
    // Opened on the conversation: the newest message is selected.
    EXPECT_STREQ("third\r\nwith a second paragraph", messages->GetEvent(messages->GetCurrent())->GetText());
    EXPECT_TRUE(guidriver::IsVisible(Item(IDC_HISTORY_MESSAGES)));
    EXPECT_FALSE(guidriver::IsVisible(Item(IDC_HISTORY_LIST_0)));
    for (int id : {IDC_HISTORY_FIND, IDC_HISTORY_DELETE_ALL, IDC_HISTORY_SAVE_AS})
        EXPECT_TRUE(guidriver::IsEnabled(Item(id))) << id;
    Shoot("history_contact");

    // Stepping as the event details ask: no next row, one before it.
    EXPECT_EQ(0, ::SendMessageA(m_window, BC_MSG_PAGE_CHECK, 0, 0));
    // These two only ask whether a neighbour exists; they do not move the current row.
    EXPECT_NE(0, ::SendMessageA(m_window, BC_MSG_PAGE_CHECK_BACK, 0, 0));
    // This one does step: it answers the previous event and makes it current, which is why a next
    // row exists afterwards and "Copy" yields "second". The event still belongs to the contact.
    auto* previous = reinterpret_cast<BCEvent*>(::SendMessageA(m_window, BC_MSG_CHAT_CLOSE, 0, 0));
    ASSERT_NE(nullptr, previous);
    EXPECT_STREQ("second", previous->GetText());
    EXPECT_NE(0, ::SendMessageA(m_window, BC_MSG_PAGE_CHECK, 0, 0));
    Command(61379); // "Copy" of the current message
    EXPECT_EQ("second", ClipboardText());

    // "Display Last Event First" turns the conversation at once.
    ::SendMessageA(Item(IDC_HISTORY_LAST_FIRST), BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK changes the mark without a click notice, so the command is sent as well.
    Command(IDC_HISTORY_LAST_FIRST);
    // The order is now third, second, first, in rows 0 to 2.
    EXPECT_STREQ("third\r\nwith a second paragraph", messages->GetEvent(0)->GetText());
    EXPECT_STREQ("first", messages->GetEvent(2)->GetText());

    char dir[MAX_PATH];
    ::GetTempPathA(sizeof dir, dir);
    // GetTempPath's answer ends in a backslash, so the name can be appended directly.
    std::string path = std::string(dir) + "kiv_history_export.txt";
    ASSERT_TRUE(m_dialog->ExportCurrentTab(path.c_str()));
    // Text mode turns the file's "\r\n" back into "\n", which the expected strings use.
    FILE* in = fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, in);
    std::string text;
    for (int c; (c = fgetc(in)) != EOF;)
        text += char(c);
    fclose(in);
    // Removed before the contents are checked, so a failed expectation leaves no file behind.
    remove(path.c_str());
    EXPECT_EQ(0u, text.find("--------------------------------------\n"
                            "          Kiv Messages Log For:       \n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("1002  Bob\n"));
    // Newest first, as the view shows them.
    EXPECT_LT(text.find("third"), text.find("first"));
    EXPECT_NE(std::string::npos, text.find("with a second paragraph\n"));

    // The window keeps its width and goes no lower than 150.
    MINMAXINFO limits{};
    ::SendMessageA(m_window, WM_GETMINMAXINFO, 0, (LPARAM)&limits);
    RECT r{};
    ::GetWindowRect(m_window, &r);
    EXPECT_EQ(r.right - r.left, limits.ptMinTrackSize.x);
    EXPECT_EQ(r.right - r.left, limits.ptMaxTrackSize.x);
    EXPECT_EQ(150, limits.ptMinTrackSize.y);
}

TEST_F(HistoryWindow, DeletingTheLastEventClosesAContactsHistory)
{
    Store(EVENT_MESSAGE, EVENT_RECEIVED, 1000, "only one");
    Open(HISTORY_MODE_CONTACT, 0);
    // Nothing is selected yet, so there is nothing to delete; "Find" is disabled because this tab
    // is a list and not the conversation.
    EXPECT_FALSE(guidriver::IsEnabled(Item(IDC_HISTORY_DELETE)));
    EXPECT_FALSE(guidriver::IsEnabled(Item(IDC_HISTORY_FIND)));
    m_dialog->GetList(0)->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(guidriver::IsEnabled(Item(IDC_HISTORY_DELETE)));
    // Esc closes; it never deletes.
    EXPECT_NE(IDCANCEL, IDC_HISTORY_DELETE);
    Command(IDC_HISTORY_DELETE);
    ASSERT_EQ(1u, TestApp().boxes.size());
    EXPECT_EQ("Permanently delete selected messages?", TestApp().boxes[0].text);
    EXPECT_EQ("Are you sure?", TestApp().boxes[0].caption);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), TestApp().boxes[0].type);
    // The event is gone as soon as the command returns, while the window may close only later,
    // through the message queue; hence the pumping below.
    EXPECT_FALSE(m_user->HasStoredEvents());
    EXPECT_TRUE(guidriver::PumpUntil([&] { return !::IsWindow(m_window); }));
    // The window is gone, so TearDown has nothing left to destroy.
    m_dialog = nullptr;
}

TEST_F(HistoryWindow, OwnersPostflareDeleteAllSparesTheOutboxAndStaysOpen)
{
    Store(EVENT_POSTFLARE, EVENT_RECEIVED, 1000, "mail notice");
    // Five fields, each ended by \xFE, precede the text. The literal is split because a hex escape
    // swallows every hex digit after it: "\xFEA" would be read as one longer number.
    Store(EVENT_POSTFLARE, EVENT_RECEIVED, 2000,
          "Ann\xFE"
          "A\xFE"
          "B\xFE"
          "a@b\xFE"
          "1\xFE"
          "You have mail");
    // The queue is filled directly, without an owner; TearDown frees it together with the event.
    g_sendLaterEvents = new BCPtrArray;
    auto* queued = new BCEvent(EVENT_MESSAGE, 1003, "waits to go");
    queued->m_direction = EVENT_TO_SEND;
    g_sendLaterEvents->Add(queued);
    Open(HISTORY_MODE_OWNER, 2);
    EXPECT_EQ("History Of Events: The Kiv Server", guidriver::GetText(m_window));
    EXPECT_EQ(0, m_dialog->GetList(0)->GetItemCount());
    EXPECT_EQ(2, m_dialog->GetList(2)->GetItemCount());
    EXPECT_EQ(1, m_dialog->GetList(3)->GetItemCount());
    EXPECT_FALSE(guidriver::IsVisible(Item(IDC_HISTORY_FIND)));

    // "Copy": the text after the user fields; without them nothing.
    BCHistoryListCtrl* notices = m_dialog->GetList(2);
    // A known text, so that a "Copy" which does nothing can be told from one that empties the
    // clipboard.
    PutOnClipboard("untouched");
    notices->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Command(61379);
    EXPECT_EQ("untouched", ClipboardText());
    // Row 0 is deselected first, so that only row 1 is selected for the second "Copy".
    notices->SetItemState(0, 0, LVIS_SELECTED);
    notices->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Command(61379);
    EXPECT_EQ("You have mail", ClipboardText());

    TestApp().boxAnswer = IDNO; // "No" keeps everything
    Command(IDC_HISTORY_DELETE_ALL);
    EXPECT_EQ(2, m_dialog->GetList(2)->GetItemCount());
    TestApp().boxAnswer = IDYES;
    Command(IDC_HISTORY_DELETE_ALL);
    // The box answered "No" was recorded too, so the second confirmation is at index 1.
    ASSERT_EQ(2u, TestApp().boxes.size());
    EXPECT_EQ("Permanently delete ALL messages?", TestApp().boxes[1].text);
    EXPECT_EQ(0, m_dialog->GetList(2)->GetItemCount());
    EXPECT_FALSE(m_user->HasStoredEvents());
    // "Delete all" on this tab must leave both the queue and its waiting event alone.
    ASSERT_NE(nullptr, g_sendLaterEvents);
    EXPECT_EQ(1, g_sendLaterEvents->GetCount());
    // Gives a posted close the chance to take effect; without pumping, the window would seem to
    // survive even if it were about to close.
    guidriver::PumpPending();
    EXPECT_TRUE(::IsWindow(m_window)); // events still wait in the outbox

    SelectTab(3);
    EXPECT_TRUE(guidriver::IsVisible(Item(IDC_HISTORY_SEND_NOW)));
    EXPECT_TRUE(guidriver::IsEnabled(Item(IDC_HISTORY_SEND_NOW)));
    EXPECT_EQ(1, m_dialog->GetList(3)->GetItemCount());
    EXPECT_STREQ("Online Or Offline", m_dialog->GetList(3)->GetCellText(queued, 1));
    // Nobody with this UIN has been set up, so the user column falls back to the number.
    EXPECT_STREQ("1003", m_dialog->GetList(3)->GetCellText(queued, 2));
    Shoot("history_owner");
}

} // namespace

namespace {

// The windows the core's flows asked for, each a hidden one of its own.
std::vector<BCContact*> g_fetchedFor;
// Stands in for the real fetch window: notes whose details were asked for and answers a tiny popup
// that is never shown, since WS_VISIBLE is not given.
CWnd* MakeFetch(const BCOpenerRequest& request)
{
    g_fetchedFor.push_back(request.user);
    auto* window = new CWnd;
    window->CreateEx(0, AfxRegisterWndClass(0), "fetch", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    return window;
}

} // namespace

// 61215 on a sender without names fetches his details on a copy that
// stays alive while the fetch runs; 61250 files him in the address book.
TEST_F(HistoryWindow, AddingAnEventsSenderKeepsWhatItsFlowOpens)
{
    SetWindowMaker(WINDOW_KIND_FETCH, MakeFetch);
    // The vector outlives a single run of the test, so earlier entries are dropped first.
    g_fetchedFor.clear();
    Store(EVENT_MESSAGE, EVENT_RECEIVED, 1000,
          "\xFE\xFE\xFE\xFE"
          "1\xFEhello");
    Open(HISTORY_MODE_CONTACT, 0);
    m_dialog->GetList(0)->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Command(61215);
    guidriver::PumpPending();
    ASSERT_EQ(1u, g_fetchedFor.size());
    BCContact* fetched = g_fetchedFor[0];
    // The fetch works on a copy, not on the history's own contact, so the two lives do not depend
    // on each other.
    EXPECT_NE(m_user, fetched);
    ASSERT_EQ(1, g_handedRecords.GetCount());
    // The list of handed records keeps the copy alive after the command has returned, as long as
    // its window is open.
    EXPECT_EQ(fetched, g_handedRecords[0]);
    EXPECT_EQ(1002u, fetched->GetUin());
    ASSERT_EQ(1, fetched->m_windows.GetCount()) << "the fetch window stays open";

    Command(61250);
    BCContact* filed = FindOtherUser(1002);
    ASSERT_NE(nullptr, filed);
    EXPECT_EQ(LIST_STATE_NOT_LISTED, filed->GetState());
    // Taken out of the address book before the delete, so the book keeps no pointer to a freed
    // contact.
    RemoveOtherUser(filed, 0);
    delete filed;
    // The windows must go first: a record is let go once nothing is open on it, and the count of 0
    // below depends on that.
    fetched->m_windows.DestroyAll();
    ReleaseHandedRecords();
    EXPECT_EQ(0, g_handedRecords.GetCount());
    // The maker is global, so it is taken back for the tests that follow.
    SetWindowMaker(WINDOW_KIND_FETCH, nullptr);
}
