// The incoming-event viewer and its pages on the X display: the caption's
// count, pages reused and replaced, consuming only the shown event, the
// answers pages give when the user leaves, the file page's folders and
// space check, requests that can no longer be answered, and a request's
// program that never runs; a screenshot of every page.
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCEventPage.h"
#include "BCEventViewerDialog.h"
#include "BCExternalApp.h"
#include "BCOwner.h"
#include "BCPeerRequestPage.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "EventDialogIds.h"
#include "EventOpeners.h"
#include "NoticeDialogIds.h"
#include "GuiDriver.h"
#include "NetworkThreads.h"
#include "Openers.h"
#include "PeerCodes.h"
#include "PendingRequests.h"
#include "PrefsDialogIds.h"
#include "Registry.h"
#include "SessionCodes.h"
#include "SharedGdiResources.h"
#include "TextHelpers.h"
#include "SessionEvents.h"
#include "TestApp.h"
#include "TestFiles.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

// The cast needs the running application to be a CTestApp. Its boxes list is where the tests read
// the message boxes that were shown.
CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

// What the pages asked of the core's links.
class ViewerLinks : public BCCoreLinks {
public:
    // Reads the globals at each call, so it follows the proxies that SetUp creates and TearDown
    // deletes.
    BCSessionProxy* SessionProxy() override { return g_sessionProxy; }
    BCSocketsProxy* SocketsProxy() override { return g_socketsProxy; }
    uint32_t PrepareFileReceive(BCContact*, BCEvent*, const char* folder, bool) override
    {
        // A null folder is recorded as an empty string, because a std::string must not be built
        // from null.
        folders.push_back(folder ? folder : "");
        return 4321;
    }
    int OpenUrlInBrowser(const char* url) override
    {
        urls.push_back(url ? url : "");
        // BCURLPage::OnGo takes only 1 for success, so the URL test follows the path that sets
        // outcome 3.
        return 1;
    }
    std::vector<std::string> folders, urls;
};

using SentNotice = SentSessionEvent;

// SetUp and TearDown call this and drop the result, so that notices of one test are not counted in
// the next.
std::vector<SentNotice> TakeNotices() { return TakeSessionEvents(); }

// The peer answers the sockets proxy posted: their count, and the bytes of
// the last one.
std::string g_lastReply;
// Stands behind the sockets proxy as its window. The count of replies is kept as a window
// property, so it starts at zero with the new window of each test.
LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == B_MSG_SOCKETS) {
        auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
        if (wParam == BC_SOCK_REPLY) {
            ::SetPropA(window, "replies", HANDLE(INT_PTR(::GetPropA(window, "replies")) + 1));
            // The bytes are copied because the packet is deleted below. The string is global and
            // outlives a test, so a test that reads it clears it first.
            if (packet)
                g_lastReply.assign(reinterpret_cast<const char*>(packet->GetBuffer()), size_t(packet->GetCapacity()));
        }
        // The message hands the packet over, so it is freed here for every code, not only for
        // replies.
        delete packet;
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// The test sets this before the click whose space check should see it.
uint64_t g_freeBytes = 0;
bool FakeFreeSpace(const char*, uint64_t* bytes)
{
    *bytes = g_freeBytes;
    // True tells the page that the volume could be asked; the folder itself is ignored.
    return true;
}

std::string UserFields(const char* nick, const char* email, char authorization)
{
    // Every field ends with the byte 0xFE. The literal is split after the first one because the F
    // of "First" is a hex digit and would be read as part of the escape. An empty email still
    // leaves its separator, so the field count stays the same.
    return std::string(nick)
           + "\xFE"
             "First\xFE"
             "Last\xFE"
           + email + "\xFE" + authorization + "\xFE";
}

// Every test starts with an online owner numbered 1000, no contacts, a frozen clock and fresh
// proxies whose posts end in RecorderProc. Tests put events in with Arrive, show them with Open,
// and then check the controls, the recorded replies and the events' outcomes.
class EventViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CreateSharedGdiResources();
        // Without the viewer's row in the openers table OpenUserEventWindow would have no maker
        // for the viewer.
        InstallEventViewerMaker();
        WNDCLASSA recorder{};
        recorder.lpfnWndProc = RecorderProc;
        recorder.hInstance = ::GetModuleHandleA(nullptr);
        // SetUp creates its window by this same name, so the two strings have to match.
        recorder.lpszClassName = "ViewerTestSockets";
        ::RegisterClassA(&recorder);
    }

    void SetUp() override
    {
        App().Reset();
        _putenv("TZ=UTC0");
        // The C library takes up the changed TZ only when _tzset runs after it.
        _tzset();
        // With a fixed time, whatever depends on the clock comes out the same on every run.
        BCClock::Freeze(1000000000, 5000000);
        ClearCoreState();
        g_pendingRequests.ForgetAll();
        // The links are set before any page can exist, since the pages reach the browser and the
        // file receiver through them.
        SetCoreLinks(&m_links);
        g_sessionProxy = new BCSessionProxy;
        g_socketsProxy = new BCSocketsProxy;
        // A message-only window is never visible and is not found among the top windows, yet it
        // still receives what the proxy posts.
        m_sockets = ::CreateWindowA("ViewerTestSockets", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        g_socketsProxy->Attach(m_sockets);
        g_owner = new BCOwner(1000);
        g_owners.Add(g_owner);
        // Both warnings are off so that no extra dialog interrupts a test; the warning test
        // switches its own on again.
        g_owner->m_preferences.m_warnings[WARN_MORE_EVENTS] = 0;
        g_owner->m_preferences.m_warnings[WARN_FILE_TRANSFER] = 0;
        g_connectionState = CONNECTION_ONLINE;
        TakeNotices();
    }

    void TearDown() override
    {
        // Many tests have already closed the viewer. One that is still open goes first, while the
        // proxies and the links that its page may use on leaving still exist.
        if (::IsWindow(m_window))
            ::DestroyWindow(m_window);
        // Lets messages still in the queue be handled before the objects they may need are
        // deleted.
        PumpUntilQuiet(100);
        TakeNotices();
        // The query is global, so the volume's own answer is put back even if the file test
        // stopped early.
        SetFreeSpaceQuery(nullptr);
        g_pendingRequests.ForgetAll();
        ClearCoreState();
        // This list held the same event pointers as the contacts, and none of them may be carried
        // into the next test.
        g_pendingEvents.RemoveAll();
        delete g_sessionProxy;
        delete g_socketsProxy;
        g_sessionProxy = nullptr;
        g_socketsProxy = nullptr;
        ::DestroyWindow(m_sockets);
        // The links are a member of the fixture, which is destroyed after this; no pointer to them
        // may stay behind.
        SetCoreLinks(nullptr);
        g_connectionState = CONNECTION_OFFLINE;
        BCClock::Release();
    }

    BCContact* AddContact(uint32_t uin, const char* nick)
    {
        auto* contact = new BCContact(LIST_STATE_OFFLINE, uin, nick, "First", "Last", "bob@example.org", AUTH_ALWAYS);
        contact->UpdateDisplayName();
        g_contacts.Add(contact);
        return contact;
    }
    BCEvent* Arrive(BCContact* holder, BCEvent* event, int32_t time)
    {
        // Later times are given to later events, so the order of arrival and the order of times
        // agree.
        event->m_time.SetTime(time);
        holder->AddNewEvent(event);
        // One event object is entered both with its holder and in the pending list. The holder is
        // the contact, or the owner when the sender is a stranger.
        g_pendingEvents.Add(event);
        return event;
    }
    BCEventViewerDialog* Open(BCContact* holder)
    {
        OpenUserEventWindow(holder, 0, 0);
        // The viewer is found again through the holder's own windows; null means that none was
        // opened.
        auto* viewer = dynamic_cast<BCEventViewerDialog*>(holder->m_windows.FindWindowByKey(KIND_EVENT_VIEWER));
        // The handle is kept before pumping because a viewer whose only event cannot be answered
        // closes itself during the pump. The returned pointer is then good only for a null check,
        // and IsWindow on the handle tells whether the viewer lives.
        m_window = viewer ? viewer->m_hWnd : nullptr;
        PumpUntilQuiet(200);
        return viewer;
    }
    // The page is asked for at each call, since Read Next can replace it when the kind changes.
    HWND PageItem(BCEventViewerDialog* viewer, int id) { return ::GetDlgItem(viewer->GetPage()->m_hWnd, id); }
    // Sends the command straight to the page, so the handler runs even if the button is disabled.
    // The tests use this to show that a handler itself refuses, not only its button.
    void ClickPage(BCEventViewerDialog* viewer, int id)
    {
        ::SendMessageA(viewer->GetPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)PageItem(viewer, id));
        PumpUntilQuiet(200);
    }
    // The total since the test began, so later checks count the earlier replies too.
    int SocketReplies() { return int(INT_PTR(::GetPropA(m_sockets, "replies"))); }
    // A file in the temporary folder that does not exist yet.
    static std::string FreshTempFile(const char* name)
    {
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        // GetTempPath returns a path that ends in a backslash, so the name can follow directly.
        std::string path = std::string(temp) + name;
        ::DeleteFileA(path.c_str());
        return path;
    }
    static BCExternalRequestEvent* ExternalRequest(int32_t type, const char* name, const char* text)
    {
        auto* request = new BCExternalRequestEvent;
        request->m_kind = EVENT_EXTERNAL;
        // The sender is fixed, so these requests belong to the contact that the tests add as 1002.
        request->m_uin = 1002;
        request->SetText(text);
        request->m_applicationType = type;
        request->m_applicationName = DupString(name);
        return request;
    }
    void Shoot(const char* name)
    {
        PumpUntilQuiet(300);
        Screenshot shot = CaptureScreenshot(m_window, name);
        EXPECT_TRUE(shot.ok) << shot.pngPath;
        // A window left blank or painted in one or two colours fails here, even though the capture
        // itself worked.
        EXPECT_GT(shot.DistinctColours(), 2u) << name;
    }

    // The test framework builds a new fixture for each test, so the recorded folders and addresses
    // start empty.
    ViewerLinks m_links;
    HWND m_sockets = nullptr;
    // Set by Open and destroyed by TearDown if the test leaves it open.
    HWND m_window = nullptr;
};

TEST_F(EventViewer, CaptionCountsTheEventsLeftAndPagesFollowTheKind)
{
    BCContact* bob = AddContact(1002, "Bob");
    Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "first"), 1000);
    Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "second"), 2000);
    // The separator 0xFE parts the description from the address. The h that follows is no hex
    // digit, so the escape ends there.
    Arrive(bob, new BCEvent(EVENT_URL, 1002, "site\xFEhttp://127.0.0.1/"), 3000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);

    // The count leaves out the event on show: three have arrived, one is shown, two are left.
    EXPECT_EQ("Incoming Message [2 Event(s) Left]", GetText(m_window));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT)));
    EXPECT_EQ("Bob", GetText(::GetDlgItem(m_window, IDC_VIEWER_NICK)));
    EXPECT_EQ("1002", GetText(::GetDlgItem(m_window, IDC_VIEWER_UIN)));
    EXPECT_EQ("bob@example.org", GetText(::GetDlgItem(m_window, IDC_VIEWER_EMAIL)));
    EXPECT_EQ("first", GetText(PageItem(viewer, IDC_MESSAGE_TEXT)));
    // Kept to prove below that the second message is shown by the same page object.
    BCEventPage* messagePage = viewer->GetPage();
    // The page sits inside the frame.
    RECT frame{}, page{};
    ::GetWindowRect(::GetDlgItem(m_window, IDC_VIEWER_FRAME), &frame);
    ::GetWindowRect(messagePage->m_hWnd, &page);
    // All four edges are compared in screen coordinates, so a page placed relative to the wrong
    // window would be caught.
    EXPECT_TRUE(page.left >= frame.left && page.right <= frame.right && page.top >= frame.top
                && page.bottom <= frame.bottom);
    Shoot("viewer_139");

    Click(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT));
    PumpUntilQuiet(200);
    EXPECT_EQ("Incoming Message [1 Event(s) Left]", GetText(m_window));
    EXPECT_EQ(messagePage, viewer->GetPage()) << "two messages share one page";
    EXPECT_EQ("second", GetText(PageItem(viewer, IDC_MESSAGE_TEXT)));
    // The first left the new events for history.
    ASSERT_EQ(2, bob->m_newEvents->GetCount());
    ASSERT_TRUE(bob->m_storedEvents);
    EXPECT_EQ(1, bob->m_storedEvents->GetCount());

    Click(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT));
    PumpUntilQuiet(200);
    EXPECT_EQ("Incoming URL Message [No More Events]", GetText(m_window));
    // The change of kind replaced the page, so messagePage must not be used from here on.
    EXPECT_EQ(EVENT_URL, viewer->GetPageKind());
    EXPECT_FALSE(IsEnabled(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT)));
    EXPECT_EQ("site", GetText(PageItem(viewer, IDC_URL_DESCRIPTION)));
    EXPECT_EQ("http://127.0.0.1/", GetText(PageItem(viewer, IDC_URL_ADDRESS)));
    Shoot("viewer_1");

    // "Go To URL" goes through the browser link; with "Add To Bookmark"
    // still open the page stays.
    ClickPage(viewer, IDC_URL_GO);
    ASSERT_EQ(1u, m_links.urls.size());
    EXPECT_EQ("http://127.0.0.1/", m_links.urls[0]);
    // Outcome 3 is what the page records for an opened address.
    EXPECT_EQ(3, viewer->GetPage()->GetEvent()->m_outcome);
    EXPECT_TRUE(::IsWindow(m_window));

    // A new event while the viewer is open: Read Next again, the count grows.
    Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "late"), 4000);
    ::SendMessageA(m_window, BC_MSG_ADDRESS_NODE_ADDED, 1, 0);
    PumpUntilQuiet(200);
    // The URL event is still on show, so the late message is the one event left.
    EXPECT_EQ("Incoming URL Message [1 Event(s) Left]", GetText(m_window));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT)));
}

TEST_F(EventViewer, MoreEventsWarningShowsOnceAndCanBeTurnedOff)
{
    g_owner->m_preferences.m_warnings[WARN_MORE_EVENTS] = 1;
    BCContact* bob = AddContact(1002, "Bob");
    Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "first"), 1000);
    Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "second"), 2000);
    int shown = 0;
    // The reaction is set up before Open because the warning appears while the messages of the
    // viewer are pumped. It ticks the box that turns the warning off and confirms.
    RunWhenShown("More Events Arrived", [&](HWND warning) {
        ++shown;
        EXPECT_NE(std::string::npos, GetText(::GetDlgItem(warning, IDC_WARNING_TEXT)).find("Read Next"));
        ::SendMessageA(::GetDlgItem(warning, IDC_WARNING_CHECK), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageA(warning, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Open(bob);
    // Ends as soon as the warning has been handled and gives up after 3000 milliseconds, so a
    // missing warning fails the check below instead of hanging.
    PumpUntil([&] { return shown > 0; }, 3000);
    EXPECT_EQ(1, shown);
    // The ticked box has to reach the owner's preferences, not just close the dialog.
    EXPECT_EQ(0, g_owner->m_preferences.GetWarning(WARN_MORE_EVENTS));
    // A later arrival warns no more in this viewer.
    g_owner->m_preferences.m_warnings[WARN_MORE_EVENTS] = 1;
    Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "third"), 3000);
    ::SendMessageA(m_window, BC_MSG_ADDRESS_NODE_ADDED, 1, 0);
    PumpUntilQuiet(300);
    // The preference was switched on again above, so the silence comes from the viewer having
    // warned already.
    EXPECT_EQ(nullptr, FindTopWindow("#32770", "More Events Arrived"));
    // Three events have arrived and the first is still shown, which leaves two.
    EXPECT_EQ("Incoming Message [2 Event(s) Left]", GetText(m_window));
}

TEST_F(EventViewer, CloseConsumesOnlyTheShownEvent)
{
    BCContact* bob = AddContact(1002, "Bob");
    BCEvent* first = Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "first"), 1000);
    BCEvent* second = Arrive(bob, new BCEvent(EVENT_MESSAGE, 1002, "second"), 2000);
    Open(bob);
    ASSERT_TRUE(::IsWindow(m_window));
    // Marks that the head of the new events is on show; closing has to bring it back to 0.
    EXPECT_EQ(1, bob->m_headShown);

    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    PumpUntilQuiet(200);
    EXPECT_FALSE(::IsWindow(m_window));
    ASSERT_TRUE(bob->HasNewEvents());
    EXPECT_EQ(1, bob->m_newEvents->GetCount());
    // The second event was never shown, so it stays new and becomes the first in line.
    EXPECT_EQ(second, bob->FirstNewEvent());
    ASSERT_TRUE(bob->m_storedEvents);
    // The pointers are compared, so this also proves that the event moved into the history instead
    // of being copied.
    EXPECT_EQ(first, bob->m_storedEvents->GetAt(0));
    EXPECT_EQ(0, bob->m_headShown);
}

TEST_F(EventViewer, StrangersDetailsComeFromTheEventText)
{
    // The sender's fields come first and the reason follows the last separator; the viewer takes
    // its caption fields from the former and the page shows the latter.
    std::string text = UserFields("Stranger", "s@example.org", '1') + "Please add me";
    // 1003 is nobody's contact, so the event is held by the owner and the text is the only source
    // for the name and the email.
    Arrive(g_owner, new BCEvent(EVENT_AUTH_REQUEST, 1003, text.c_str()), 1000);
    BCEventViewerDialog* viewer = Open(g_owner);
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ("Stranger", GetText(::GetDlgItem(m_window, IDC_VIEWER_NICK)));
    EXPECT_EQ("s@example.org", GetText(::GetDlgItem(m_window, IDC_VIEWER_EMAIL)));
    EXPECT_EQ("1003", GetText(::GetDlgItem(m_window, IDC_VIEWER_UIN)));
    EXPECT_EQ("Please add me", GetText(PageItem(viewer, IDC_AUTH_REASON)));
    EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_AUTH_ADD)));
    Shoot("viewer_140");

    // Leaving it unanswered refuses it through the server, with no reason.
    // (The proxy's hand-back is taken before a pump would drop it.)
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    std::vector<SentNotice> sent = TakeNotices();
    PumpUntilQuiet(200);
    // Exactly one denial: closing must not send a second one after the page's own answer.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1003u, sent[0].uin);
    EXPECT_EQ(EVENT_AUTH_DENIED, sent[0].type);
    EXPECT_EQ("", sent[0].text);
    ASSERT_TRUE(g_owner->m_storedEvents);
    // The event is in the history with outcome 1, the mark of a request that was refused by
    // leaving.
    EXPECT_EQ(1, static_cast<BCEvent*>(g_owner->m_storedEvents->GetAt(0))->m_outcome);
}

TEST_F(EventViewer, LeavingNoticesAnswersThemByKind)
{
    // A registered future user is added; a "you were added" is only left.
    std::string future = UserFields("Newcomer", "n@example.org", '1');
    Arrive(g_owner, new BCEvent(EVENT_FUTURE_USER, 1004, future.c_str()), 1000);
    Arrive(g_owner, new BCEvent(EVENT_ADDED, 1005, UserFields("Adder", "", '1').c_str()), 2000);
    BCEventViewerDialog* viewer = Open(g_owner);
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ(std::string("This user,who was on your \"Future Users Watch List\" has registered to the Kiv"),
              GetText(PageItem(viewer, IDC_ADDED_TEXT)));
    EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_ADDED_ADD)));
    Shoot("viewer_148");

    Click(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT));
    PumpUntilQuiet(200);
    // Read Next counts as leaving the page, so the future user is in the contact list by now
    // without any button having been pressed.
    BCContact* added = FindContactByUin(1004);
    ASSERT_NE(nullptr, added);
    EXPECT_STREQ("Newcomer", added->m_nick);
    EXPECT_EQ(std::string("The user added you to his/her contact list"), GetText(PageItem(viewer, IDC_ADDED_TEXT)));
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    PumpUntilQuiet(200);
    // The same way of leaving adds nobody for the other kind.
    EXPECT_EQ(nullptr, FindContactByUin(1005));
    ASSERT_TRUE(g_owner->m_storedEvents);
    ASSERT_EQ(2, g_owner->m_storedEvents->GetCount());
    // Outcome 0 belongs to the user who was added and 1 to the notice that was merely left.
    EXPECT_EQ(0, static_cast<BCEvent*>(g_owner->m_storedEvents->GetAt(0))->m_outcome);
    EXPECT_EQ(1, static_cast<BCEvent*>(g_owner->m_storedEvents->GetAt(1))->m_outcome);
}

TEST_F(EventViewer, FilePageSavesIntoTheSendersFolderAfterTheSpaceCheck)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    std::string root = std::string(temp) + "kiv_viewer_files";
    ::CreateDirectoryA(root.c_str(), nullptr);
    g_owner->m_preferences.SetDefaultFileDir(root.c_str());
    // With this preference on, the page saves into a folder of the sender's own below the default
    // one.
    g_owner->m_preferences.m_saveUserFile = 1;
    BCContact* bob = AddContact(1002, "Robert");
    // The alias differs from the nick so that the test can tell which of them names the folder: it
    // is "Bob", not "Robert".
    bob->SetAlias("Bob");
    auto* request = new BCFileRequestEvent(1002, "holiday pictures", "pictures.zip", nullptr);
    request->m_totalSize = 5000;
    Arrive(bob, request, 1000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    auto* page = dynamic_cast<BCFileRequestPage*>(viewer->GetPage());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ("holiday pictures", GetText(PageItem(viewer, IDC_FILE_DESCRIPTION)));
    EXPECT_EQ("pictures.zip", GetText(PageItem(viewer, IDC_FILE_NAME)));
    std::string folder = root + "\\Bob";
    EXPECT_STREQ(folder.c_str(), page->GetSaveFolder());
    // The folder is there as soon as the page is shown, before anything is accepted.
    DWORD attributes = ::GetFileAttributesA(folder.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_STREQ(root.c_str(), g_owner->m_preferences.m_defaultFileDir) << "the default folder stays";
    Shoot("viewer_149");

    // Less room than the request: the box, and nothing is answered.
    g_freeBytes = 4999;
    // The room is set to 4999 bytes for a request of 5000, one byte short.
    SetFreeSpaceQuery(FakeFreeSpace);
    ClickPage(viewer, IDC_FILE_SAVE);
    ASSERT_EQ(1u, App().boxes.size());
    EXPECT_EQ("Error: Disk is full", App().boxes[0].text);
    EXPECT_EQ("There is not enough space on the disk", App().boxes[0].caption);
    EXPECT_TRUE(m_links.folders.empty());
    EXPECT_EQ(0, SocketReplies());
    // The failed check leaves the request open, and Save can be pressed again.
    EXPECT_EQ(OUTCOME_UNANSWERED, request->m_outcome);
    EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_FILE_SAVE)));

    // Beyond 4 GiB of room the check still lets it through.
    g_freeBytes = 5ull << 30;
    ClickPage(viewer, IDC_FILE_SAVE);
    // The links only record the folder and write no file, so both directories are still empty when
    // they are removed at the end.
    ASSERT_EQ(1u, m_links.folders.size());
    EXPECT_EQ(folder, m_links.folders[0]);
    EXPECT_EQ(1, SocketReplies());
    EXPECT_EQ(0, request->m_outcome);
    // The chosen folder is also kept in the event; the test can still read it after the viewer has
    // closed because the event has moved to the history.
    EXPECT_STREQ(folder.c_str(), request->m_savedPath);
    EXPECT_FALSE(::IsWindow(m_window)) << "the only event is done";
    ::RemoveDirectoryA(folder.c_str());
    ::RemoveDirectoryA(root.c_str());
}

TEST_F(EventViewer, RequestsThatCanNoLongerBeAnsweredSayWhy)
{
    // Each row is an outcome that an event got before it was shown, with the text and caption the
    // page has to give for it.
    struct Case {
        int32_t outcome;
        const char* text;
        const char* caption;
    } cases[] = {
        {EVENT_STATE_WITHDRAWN, "Other side has canceled request", "Can't respond to request"},
        {EVENT_STATE_CANCELLED, "You were disconnected after this request arrived.", "Can't respond to request"},
        {EVENT_STATE_FAILED, "Other side has disconnected", "Can't respond to request"},
        {EVENT_STATE_AUTO_DECLINED, "This request was sent while you were away", "Request Aborted"},
    };
    for (const Case& c : cases) {
        // Empties the recorded boxes, so the count of one below belongs to this round.
        App().Reset();
        // Each round gets a contact of its own, numbered from 1002 to 1005, because the contacts
        // of earlier rounds stay in the list.
        BCContact* bob = AddContact(1002 + uint32_t(&c - cases), "Bob");
        auto* chat = new BCChatRequestEvent(bob->GetUin(), "let us talk");
        // Set before the event arrives, so the page meets it already decided.
        chat->m_outcome = c.outcome;
        Arrive(bob, chat, 1000);
        BCEventViewerDialog* viewer = Open(bob);
        ASSERT_NE(nullptr, viewer);
        ASSERT_EQ(1u, App().boxes.size()) << c.text;
        EXPECT_EQ(c.text, App().boxes[0].text);
        EXPECT_EQ(c.caption, App().boxes[0].caption);
        // The notice is for the owner alone; the sender gets no reply in any of the rounds.
        EXPECT_EQ(0, SocketReplies());
        // The page finished with its only event: the viewer closed.
        EXPECT_FALSE(::IsWindow(m_window)) << c.text;
    }
}

TEST_F(EventViewer, ChatPageRefusesFromItsMenuAndOnLeaving)
{
    BCContact* bob = AddContact(1002, "Bob");
    Arrive(bob, new BCChatRequestEvent(1002, "let us talk"), 1000);
    auto* invitation = new BCChatRequestEvent(1002, "join us");
    // The chat's name is what sets this request apart as an invitation to join a session, and the
    // page then uses the other label.
    invitation->SetChatName("Lounge");
    Arrive(bob, invitation, 2000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ("Chat Reason:", GetText(PageItem(viewer, IDC_CHAT_LABEL)));
    EXPECT_EQ("let us talk", GetText(PageItem(viewer, IDC_CHAT_TEXT)));
    EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_CHAT_ACCEPT)));
    Shoot("viewer_137");

    auto* page = dynamic_cast<BCPeerRequestPage*>(viewer->GetPage());
    ASSERT_NE(nullptr, page);
    // The answer is given directly, since the menu of the Refuse button would wait for a choice in
    // its own loop.
    page->AnswerRefusal(ID_REFUSE_BUSY);
    PumpUntilQuiet(200);
    EXPECT_EQ(1, SocketReplies());
    // The page is still the current one here, so its event can be read from it.
    EXPECT_EQ(1, page->GetEvent()->m_outcome);
    EXPECT_FALSE(IsEnabled(PageItem(viewer, IDC_CHAT_ACCEPT)));
    EXPECT_FALSE(IsEnabled(PageItem(viewer, IDC_CHAT_REFUSE)));
    ASSERT_TRUE(::IsWindow(m_window)) << "another event waits";

    Click(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT));
    PumpUntilQuiet(200);
    // Leaving refuses only a request that has no answer yet, so the count stays at one.
    EXPECT_EQ(1, SocketReplies()) << "an answered request is not answered again";
    EXPECT_EQ("Chat Session Join Reason:", GetText(PageItem(viewer, IDC_CHAT_LABEL)));
    EXPECT_FALSE(IsEnabled(PageItem(viewer, IDC_CHAT_ADD_SESSION)));
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    PumpUntilQuiet(200);
    // One reply from the menu item and one from closing the viewer.
    EXPECT_EQ(2, SocketReplies()) << "leaving refuses";
    EXPECT_EQ(1, invitation->m_outcome);
}

TEST_F(EventViewer, ARequestsOwnProgramNeverRuns)
{
    std::string marker = FreshTempFile("kiv_viewer_marker.txt");
    // The list of the owner's programs is global; emptied, it can hold no definition for "Marker".
    g_externalApps.DeleteAll();
    BCContact* bob = AddContact(1002, "Bob");
    auto* request = ExternalRequest(EXTERNAL_COMMAND, "Marker", "play a game");
    request->m_path = DupString("C:\\windows\\system32\\cmd.exe");
    // If the request's command were ever run, it would create the marker file, so the missing file
    // is the proof.
    request->m_commandLine = DupString(("/c echo ran > \"" + marker + "\"").c_str());
    Arrive(bob, request, 1000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ("play a game", GetText(PageItem(viewer, IDC_EXT_TEXT)));
    EXPECT_EQ("Marker", GetText(PageItem(viewer, IDC_EXT_NAME_EDIT)));
    // Without the owner's own definition Accept waits for his program.
    EXPECT_FALSE(IsEnabled(PageItem(viewer, IDC_EXT_ACCEPT)));
    EXPECT_EQ("", GetText(PageItem(viewer, IDC_EXT_LOCATION))) << "the request's path is not offered";
    Shoot("viewer_174");

    // Accept is disabled, but the click is sent to the page anyway, so its handler has to refuse
    // as well.
    ClickPage(viewer, IDC_EXT_ACCEPT);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(marker.c_str()));
    // The refused Accept must not have put the request's program into the owner's list either.
    EXPECT_EQ(0, g_externalApps.GetCount());
    EXPECT_EQ(0, SocketReplies());
    EXPECT_EQ(OUTCOME_UNANSWERED, request->m_outcome);

    ClickPage(viewer, IDC_EXT_MISSING);
    EXPECT_EQ(1, SocketReplies());
    // Answering that the program is missing has an outcome of its own, 2, apart from the 1 of a
    // refusal.
    EXPECT_EQ(2, request->m_outcome);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(marker.c_str()));
}

TEST_F(EventViewer, ExternalPageEditsItsCopyAndShowsTheParameters)
{
    std::string marker = FreshTempFile("kiv_viewer_edited.txt");
    g_externalApps.DeleteAll();
    BCContact* bob = AddContact(1002, "Bob");
    auto* command = ExternalRequest(EXTERNAL_COMMAND, "Marker", "play a game");
    command->m_ip = 0x0200007F;
    Arrive(bob, command, 1000);
    auto* extension = ExternalRequest(EXTERNAL_SERVER_EXTENSION, "Board", "a round?");
    extension->m_serverText = DupString("10.0.0.9");
    extension->m_parameters = new BCPtrArray;
    // The middle argument says whether the value may be changed: "Map" is fixed with 0, "Level" is
    // open with 1.
    extension->m_parameters->Add(new BCExternalParam("Map", 0, "harbour"));
    extension->m_parameters->Add(new BCExternalParam("Level", 1, "easy"));
    Arrive(bob, extension, 2000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    // A command's program can be edited but has no parameters to show; for the extension below it
    // is the other way round.
    EXPECT_TRUE(::IsWindowVisible(PageItem(viewer, IDC_EXT_EDIT)));
    EXPECT_FALSE(::IsWindowVisible(PageItem(viewer, IDC_EXT_MORE)));

    // The owner names his own program in the editor: the page shows it,
    // Accept starts it, and only then it joins his list.
    std::string cmd = "C:\\windows\\system32\\cmd.exe";
    // Prepared before the click because the editor is modal: ClickPage returns only after the
    // callback has closed it.
    RunWhenShown("Define New External Application", [&](HWND editor) {
        EXPECT_EQ("Marker", GetText(::GetDlgItem(editor, IDC_XE_NAME)));
        EXPECT_EQ("", GetText(::GetDlgItem(editor, IDC_XE_PATH))) << "nothing of the request's";
        ::SetDlgItemTextA(editor, IDC_XE_PATH, cmd.c_str());
        ::SetDlgItemTextA(editor, IDC_XE_COMMAND, ("/c echo ran > \"" + marker + "\"").c_str());
        ::SendMessageA(editor, WM_COMMAND, MAKEWPARAM(IDC_XE_OK, BN_CLICKED), 0);
    });
    ClickPage(viewer, IDC_EXT_EDIT);
    EXPECT_EQ(cmd, GetText(PageItem(viewer, IDC_EXT_LOCATION)));
    EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_EXT_ACCEPT)));
    // The editor works on the page's copy, so the owner's list is still empty until Accept.
    EXPECT_EQ(0, g_externalApps.GetCount());
    ClickPage(viewer, IDC_EXT_ACCEPT);
    EXPECT_EQ(0, command->m_outcome);
    EXPECT_EQ(1, SocketReplies());
    ASSERT_EQ(1, g_externalApps.GetCount());
    EXPECT_STREQ(cmd.c_str(), g_externalApps.At(0)->m_path);
    // The program runs on its own after Accept has returned, so the test waits up to 10 seconds
    // for its file.
    PumpUntil([&] { return ::GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(marker.c_str()));
    ::DeleteFileA(marker.c_str());

    // A server extension's request shows its parameters; only the one the
    // sender lets change can be chosen.
    ASSERT_TRUE(::IsWindow(m_window));
    Click(::GetDlgItem(m_window, IDC_VIEWER_READ_NEXT));
    PumpUntilQuiet(200);
    // The page puts the server's address on a line of its own before the sender's text.
    EXPECT_EQ("Server: 10.0.0.9\r\na round?", GetText(PageItem(viewer, IDC_EXT_TEXT)));
    EXPECT_FALSE(::IsWindowVisible(PageItem(viewer, IDC_EXT_EDIT)));
    EXPECT_TRUE(::IsWindowVisible(PageItem(viewer, IDC_EXT_MORE)));
    bool shown = false;
    RunWhenShown("External Application Parameters", [&](HWND options) {
        shown = true;
        EXPECT_EQ("Map", GetText(::GetDlgItem(options, IDC_XP_GROUP_1)));
        EXPECT_EQ("harbour", GetText(::GetDlgItem(options, IDC_XP_COMBO_1)));
        EXPECT_FALSE(IsEnabled(::GetDlgItem(options, IDC_XP_COMBO_1)));
        EXPECT_TRUE(IsEnabled(::GetDlgItem(options, IDC_XP_COMBO_2)));
        EXPECT_FALSE(IsEnabled(::GetDlgItem(options, IDC_XP_EDIT_2)));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(options, IDC_XP_SERVERS)));
        CaptureScreenshot(options, "viewer_174_options");
        ::SetDlgItemTextA(options, IDC_XP_COMBO_2, "hard");
        ::SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ClickPage(viewer, IDC_EXT_MORE);
    EXPECT_TRUE(shown);
    // The new value is written into the request's own parameter, from where a later Accept can
    // take it.
    EXPECT_STREQ("hard", static_cast<BCExternalParam*>(extension->m_parameters->GetAt(1))->m_value);
    // Looking at the parameters, or changing one, does not answer the request.
    EXPECT_EQ(OUTCOME_UNANSWERED, extension->m_outcome);
    // The list outlives the test, so the definition accepted above must not reach the next one.
    g_externalApps.DeleteAll();
}

// The test's own file type for a server extension's files: the logger
// program opens them. In the classes root (under Wine 8 the shell found
// none registered in HKCU's classes), gone again afterwards.
class LoggerFileType {
public:
    LoggerFileType(const char* extension, const std::string& log) : m_extension(std::string(".") + extension)
    {
        char self[MAX_PATH];
        ::GetModuleFileNameA(nullptr, self, sizeof self);
        std::string logger = self;
        // Keeps the folder with its backslash and changes the program: C:\t\tests.exe leads to
        // C:\t\launch_logger.exe. The logger must therefore lie beside the test program.
        logger = logger.substr(0, logger.find_last_of('\\') + 1) + "launch_logger.exe";
        ::SetEnvironmentVariableA("KIV_LAUNCH_LOG", log.c_str());
        // The extension's key only names the type; the type's key below holds the command that
        // opens the file.
        Set(m_extension, "KivTest.ViewerFile");
        // Both paths are quoted so that a blank in either does not split it into two arguments.
        Set("KivTest.ViewerFile\\shell\\open\\command", "\"" + logger + "\" \"%1\"");
    }
    // The registration is visible to the whole system. As the object is local to the test, it is
    // undone even if an assertion returns early.
    ~LoggerFileType()
    {
        DeleteRegTree(HKEY_CLASSES_ROOT, m_extension.c_str());
        DeleteRegTree(HKEY_CLASSES_ROOT, "KivTest.ViewerFile");
        ::SetEnvironmentVariableA("KIV_LAUNCH_LOG", nullptr);
    }

private:
    static void Set(const std::string& key, const std::string& value)
    {
        HKEY h;
        // A failure here usually means that the classes root cannot be written; the failing key is
        // named in the message.
        EXPECT_EQ(ERROR_SUCCESS,
                  ::RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr))
            << key;
        ::RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
        ::RegCloseKey(h);
    }
    std::string m_extension;
};

// Bytes of a length-counted string as the peer packets carry it.
std::string Counted(const std::string& text)
{
    // The count includes the terminator: "Quiz" gives 5, then its four letters and a zero, seven
    // bytes in all. The two count bytes are in the machine's own order.
    uint16_t length = uint16_t(text.size() + 1);
    return std::string(reinterpret_cast<const char*>(&length), 2) + text + std::string(1, '\0');
}

// A server extension's Accept writes the owner's format, filled with the
// request's server address and parameters, into a temporary file of the
// owner's extension and opens it through the file type. Without a program
// for the type the launch fails: the box, nothing answered, Accept stays.
// With one: the file reaches it, the answer carries the name and address,
// and the owner's definition is kept as it was, not doubled.
TEST_F(EventViewer, AServerExtensionsAcceptOpensTheFilledFileThroughItsType)
{
    // The logger writes its record here; the path reaches it through the environment variable that
    // the launched program inherits.
    TempFile log("viewer_type6");
    g_externalApps.DeleteAll();
    g_externalApps.Add(new BCExternalApp(EXTERNAL_SERVER_EXTENSION, "Quiz", "server=%i\r\nlevel=%1\r\nfrom=%h", nullptr,
                                         "kivq", nullptr, nullptr, nullptr, -1));
    BCContact* bob = AddContact(1002, "Bob");
    auto* request = ExternalRequest(EXTERNAL_SERVER_EXTENSION, "Quiz", "a round?");
    request->m_serverText = DupString("10.0.0.7");
    // What the request itself names never runs.
    request->m_extension = DupString("kivr");
    // The request names another extension and another format than the owner's, so either of them
    // in the logger's record would show that the request's own were used.
    request->m_commandLine = DupString("evil=%i");
    request->m_parameters = new BCPtrArray;
    request->m_parameters->Add(new BCExternalParam("Level", 1, "hard"));
    Arrive(bob, request, 1000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ("Quiz", GetText(PageItem(viewer, IDC_EXT_NAME)));
    ASSERT_TRUE(IsEnabled(PageItem(viewer, IDC_EXT_ACCEPT)));
    Shoot("viewer_174_type6");

    ClickPage(viewer, IDC_EXT_ACCEPT);
    // No program is registered for kivq yet, so the owner's definition is found but its file
    // cannot be opened.
    ASSERT_EQ(1u, App().boxes.size());
    EXPECT_EQ("Can't launch external application", App().boxes[0].text);
    EXPECT_EQ(UINT(MB_ICONSTOP), App().boxes[0].type & MB_ICONMASK);
    EXPECT_EQ(OUTCOME_UNANSWERED, request->m_outcome);
    EXPECT_EQ(0, SocketReplies());
    // The failure must leave the page usable, because the same Accept is pressed again below.
    EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_EXT_ACCEPT)));

    // Registered only now, so that the first Accept had to fail and the second can work.
    LoggerFileType type("kivq", log.Path());
    // Drops what an earlier test left in the global, so the strings found below can come only from
    // this answer.
    g_lastReply.clear();
    ClickPage(viewer, IDC_EXT_ACCEPT);
    EXPECT_EQ(1u, App().boxes.size()) << "no second box";
    EXPECT_EQ(0, request->m_outcome);
    EXPECT_EQ(1, SocketReplies());
    // The name is searched for with its length and terminator, so a longer name that merely
    // contains it would not match.
    EXPECT_NE(std::string::npos, g_lastReply.find(Counted("Quiz"))) << "the application's name";
    EXPECT_NE(std::string::npos, g_lastReply.find(Counted("10.0.0.7"))) << "the server address";
    // The logger runs as a separate process. Its closing line shows that the record is complete,
    // which the mere existence of the file would not.
    PumpUntil([&] { return log.Read().find("\nend\n") != std::string::npos; }, 10000);
    std::string record = log.Read();
    // The owner's format with its three places filled: the server's address, the first parameter's
    // value and the sender's name.
    EXPECT_NE(std::string::npos, record.find("contents=server=10.0.0.7\r\nlevel=hard\r\nfrom=Bob\n")) << record;
    EXPECT_NE(std::string::npos, record.find(".kivq")) << record;
    EXPECT_EQ(std::string::npos, record.find("evil")) << record;
    // Accept adds a program to the list only if the owner had none for it, so there is still one
    // entry.
    ASSERT_EQ(1, g_externalApps.GetCount());
    EXPECT_STREQ("Quiz", g_externalApps.At(0)->m_name);
    EXPECT_STREQ("kivq", g_externalApps.At(0)->m_extension);
    g_externalApps.DeleteAll();
}

TEST_F(EventViewer, RefuseReasonIsAskedAndItsCancelAnswersNothing)
{
    BCContact* bob = AddContact(1002, "Bob");
    auto* request = new BCFileRequestEvent(1002, "notes", "notes.txt", nullptr);
    Arrive(bob, request, 1000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    auto* page = dynamic_cast<BCPeerRequestPage*>(viewer->GetPage());
    ASSERT_NE(nullptr, page);
    // Cancel has to come first: the confirmed refusal in the second round ends the only event and
    // closes the viewer.
    struct Case {
        bool ok;
        int replies;
        int32_t outcome;
    } cases[] = {{false, 0, OUTCOME_UNANSWERED}, {true, 1, 1}};
    for (const Case& c : cases) {
        bool shown = false;
        RunWhenShown("Refuse User Request", [&](HWND entry) {
            shown = true;
            HWND edit = ::GetDlgItem(entry, IDC_TEXT_ENTRY_EDIT);
            // The same limit that the page passes to the entry as kReasonLimit.
            EXPECT_EQ(500, int(::SendMessageA(edit, EM_GETLIMITTEXT, 0, 0)));
            EXPECT_NE(std::string::npos,
                      GetText(::GetDlgItem(entry, IDC_TEXT_ENTRY_PROMPT)).find("reason for refusal"));
            ::SetWindowTextA(edit, "not today");
            ::SendMessageA(entry, WM_COMMAND, MAKEWPARAM(c.ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
        });
        // Returns after the callback has closed the entry, so the replies can be checked straight
        // away.
        page->AnswerRefusal(ID_REFUSE_REASON);
        PumpUntilQuiet(200);
        EXPECT_TRUE(shown);
        EXPECT_EQ(c.replies, SocketReplies()) << c.ok;
        EXPECT_EQ(c.outcome, request->m_outcome) << c.ok;
        // Cancel leaves the request open; the refusal ends the only event.
        EXPECT_EQ(!c.ok, bool(::IsWindow(m_window))) << c.ok;
        // Asked only in the round with Cancel, since the page no longer exists after the other.
        if (!c.ok)
            EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_FILE_SAVE)));
    }
}

namespace {

// What the openers were asked for, each a hidden window of its own.
std::vector<std::pair<int32_t, BCContact*>> g_opened;
// Takes the place of the real window makers, so the test sees which kind was asked for and on
// which record.
CWnd* RecordOpened(const BCOpenerRequest& request)
{
    g_opened.emplace_back(request.kind, request.user);
    auto* window = new CWnd;
    window->CreateEx(0, AfxRegisterWndClass(0), "opened", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    // The opener gets a real window back and can keep it with the user's other windows, as it
    // would a dialog.
    return window;
}

} // namespace

TEST_F(EventViewer, ContactsPageButtonsFollowTheSelectedUser)
{
    // The makers are global, so the last lines of the test take these out again.
    for (int32_t kind : {KIND_USER_INFO, KIND_SEND_MESSAGE, KIND_REASON})
        SetWindowMaker(kind, RecordOpened);
    // The record is global as well, and the checks below go by position.
    g_opened.clear();
    BCContact* bob = AddContact(1002, "Bob");
    // Bob (a contact), Al (a stranger) and the owner.
    std::string block("\x03\x00"
                      "\xEA\x03\x00\x00\x04\x00"
                      "Bob\x00"
                      "\xF2\x03\x00\x00\x03\x00"
                      "Al\x00"
                      "\xE8\x03\x00\x00\x03\x00"
                      "Me\x00",
                      30);
    auto* event = new BCEvent(EVENT_CONTACTS, 1002, "");
    // The block contains zero bytes, so both the string and this call work with an explicit length
    // of 30; a plain C string would stop at the first zero.
    event->SetBlock(block.data(), int(block.size()));
    Arrive(bob, event, 1000);
    BCEventViewerDialog* viewer = Open(bob);
    ASSERT_NE(nullptr, viewer);
    HWND list = PageItem(viewer, IDC_CONTACTS_LIST);
    ASSERT_EQ(3, ListView_GetItemCount(list));
    // Finds the row by the record it carries, not by its position, so the test does not depend on
    // how the list is sorted.
    auto select = [&](uint32_t uin) {
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            LVITEMA item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            ::SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
            bool chosen = reinterpret_cast<BCContact*>(item.lParam)->GetUin() == uin;
            // The mask names both states, so each row that was not chosen loses its old selection
            // and exactly one stays selected.
            ListView_SetItemState(list, row, chosen ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
        }
        PumpUntilQuiet(100);
    };
    // The contact can be written to but not added again, the stranger allows both, and the owner's
    // own row allows neither.
    struct Case {
        uint32_t uin;
        bool add, message;
    } cases[] = {{1002, false, true}, {1010, true, true}, {1000, false, false}};
    for (const Case& c : cases) {
        select(c.uin);
        EXPECT_TRUE(IsEnabled(PageItem(viewer, IDC_CONTACTS_INFO))) << c.uin;
        EXPECT_EQ(c.add, IsEnabled(PageItem(viewer, IDC_CONTACTS_ADD))) << c.uin;
        EXPECT_EQ(c.message, IsEnabled(PageItem(viewer, IDC_CONTACTS_MESSAGE))) << c.uin;
    }

    // A contact's windows open on his own record, a stranger's on a copy
    // the core holds: the page's rows go with the page.
    select(1002);
    ClickPage(viewer, IDC_CONTACTS_MESSAGE);
    select(1010);
    ClickPage(viewer, IDC_CONTACTS_INFO);
    ASSERT_EQ(2u, g_opened.size());
    EXPECT_EQ(KIND_SEND_MESSAGE, g_opened[0].first);
    // The message window was opened on the very record in the contact list, not on the one that
    // the page's row carries.
    EXPECT_EQ(bob, g_opened[0].second);
    EXPECT_EQ(KIND_USER_INFO, g_opened[1].first);
    BCContact* held = g_opened[1].second;
    // Only the stranger needed a record held by the core; the contact's window added none.
    ASSERT_EQ(1, g_handedRecords.GetCount());
    EXPECT_EQ(held, g_handedRecords[0]);

    // Add To ContactList: the stranger becomes a contact of his own record.
    ClickPage(viewer, IDC_CONTACTS_ADD);
    BCContact* al = FindContactByUin(1010);
    ASSERT_NE(nullptr, al);
    EXPECT_STREQ("Al", al->m_nick);

    // The viewer goes; the details window keeps a live record until it goes.
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    PumpUntilQuiet(200);
    // Reading the number after the viewer has gone shows that the record did not belong to the
    // page.
    EXPECT_EQ(1010u, held->GetUin());
    // The window goes first, because a handed record is kept as long as windows are open on it;
    // only then can the release empty the list.
    held->m_windows.DestroyAll();
    ReleaseHandedRecords();
    EXPECT_EQ(0, g_handedRecords.GetCount());
    for (int32_t kind : {KIND_USER_INFO, KIND_SEND_MESSAGE, KIND_REASON})
        SetWindowMaker(kind, nullptr);
}

TEST_F(EventViewer, EveryOtherPageShowsItsEvent)
{
    std::string contacts("\x02\x00\xEA\x03\x00\x00\x04\x00"
                         "Bob\x00\xEB\x03\x00\x00\x03\x00"
                         "Al\x00",
                         21);
    // Four fields in the order subject, body, address and button caption. None of the letters
    // after an 0xFE is a hex digit, so the literal needs no splitting.
    std::string broadcast = "Maintenance\xFEThe server restarts at noon.\xFEhttp://127.0.0.1/\xFERead more";
    // The control id and its text are filled in where a page has a caption to check; the other
    // rows rely on the blocks for their kind below.
    struct Case {
        int16_t kind;
        const char* name;
        int id;
        const char* shown;
    } cases[] = {
        {EVENT_CONTACTS, "viewer_1591", 0, nullptr},
        {EVENT_EMAIL, "viewer_1560", 0, nullptr},
        {EVENT_BROADCAST, "viewer_1606", IDC_BROADCAST_BUTTON, "Read more"},
        {EVENT_SKYBELL, "viewer_readonly", IDC_MESSAGE_REPLY, nullptr},
    };
    for (const Case& c : cases) {
        // The number follows the kind, so every round has a sender of its own and no events left
        // from the round before.
        BCContact* bob = AddContact(2000 + uint32_t(c.kind), "Bob");
        auto* event = new BCEvent(c.kind, bob->GetUin(), c.kind == EVENT_BROADCAST ? broadcast.c_str() : "text");
        if (c.kind == EVENT_CONTACTS)
            event->SetBlock(contacts.data(), int(contacts.size()));
        Arrive(bob, event, 1000);
        BCEventViewerDialog* viewer = Open(bob);
        ASSERT_NE(nullptr, viewer) << c.name;
        if (c.kind == EVENT_CONTACTS) {
            auto* list = reinterpret_cast<CListCtrl*>(CWnd::FromHandle(PageItem(viewer, IDC_CONTACTS_LIST)));
            EXPECT_EQ(2, list->GetItemCount());
            // Nothing is selected yet, and without a selection there is nobody to add.
            EXPECT_FALSE(IsEnabled(PageItem(viewer, IDC_CONTACTS_ADD)));
        }
        if (c.kind == EVENT_BROADCAST) {
            // The page joins subject and body into one text, while the caption goes onto the
            // button.
            EXPECT_EQ("Subject: Maintenance\r\nThe server restarts at noon.",
                      GetText(PageItem(viewer, IDC_BROADCAST_TEXT)));
            EXPECT_EQ(c.shown, GetText(PageItem(viewer, c.id)));
            EXPECT_TRUE(IsEnabled(PageItem(viewer, c.id)));
        }
        if (c.kind == EVENT_SKYBELL) {
            // A kind without a page: read only on the message page.
            EXPECT_EQ(EVENT_SKYBELL, viewer->GetPageKind());
            for (int id : {IDC_MESSAGE_REPLY, IDC_MESSAGE_FORWARD, IDC_MESSAGE_CHAT, IDC_MESSAGE_HISTORY})
                EXPECT_FALSE(IsEnabled(PageItem(viewer, id)));
        }
        Shoot(c.name);
        ::SendMessageA(m_window, WM_CLOSE, 0, 0);
        // The viewer has to be gone before the next round, because m_window remembers only the
        // latest one for TearDown.
        PumpUntilQuiet(200);
    }
}

} // namespace
