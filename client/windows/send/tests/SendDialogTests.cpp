// The send dialogs on the X display, against the core's real request
// wrappers: what is checked and sent, the results and the peer's answers,
// the "Can't Send" choice, the close question and the multi-recipient
// pass; the file, chat, contacts and external requests with what reaches
// the sockets thread; screenshots of every template and every row mark.
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCFileList.h"
#include "BCOwner.h"
#include "BCPeerBody.h"
#include "BCSendChatDialog.h"
#include "BCSendContactsDialog.h"
#include "BCSendExternalDialog.h"
#include "BCSendFileDialog.h"
#include "BCProtocolPacket.h"
#include "BCSendMessageDialog.h"
#include "BCSendURLDialog.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "ContactRows.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "GuiDriver.h"
#include "NetworkThreads.h"
#include "Openers.h"
#include "PeerCodes.h"
#include "PrefsDialogIds.h"
#include "PendingRequests.h"
#include "SendDialogIds.h"
#include "SessionCodes.h"
#include "SendOpeners.h"
#include "SharedGdiResources.h"
#include "TextHelpers.h"
#include "SessionEvents.h"
#include "TestApp.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

// The cast is unchecked: it relies on the running application object being the CTestApp, whose
// recorded boxes and preset boxAnswer the tests read and set.
CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::string TextOf(HWND dialog, int id) { return GetText(::GetDlgItem(dialog, id)); }

using SentRequest = SentSessionEvent;

std::vector<SentRequest> TakeSessionRequests() { return TakeSessionEvents(); }

// Requests that Pump set aside and Sent has not handed out yet. It is shared by the tests of this
// program, so TearDown calls Sent once more to empty it; otherwise a leftover would count in the
// next test.
std::vector<SentRequest> g_sent;

// Dispatches what is queued, keeping the session's requests aside first
// (a dispatch of a thread message would drop them).
void Pump()
{
    // One message is dispatched per round, with the session's requests taken before each, because
    // a handler may make a new request that the next dispatch would lose. The bound of 2000 rounds
    // keeps a window that goes on posting messages from hanging the test.
    for (int round = 0; round < 2000; ++round) {
        for (const SentRequest& request : TakeSessionRequests())
            g_sent.push_back(request);
        if (PumpPending(1) == 0)
            break;
    }
    // Picks up what the last dispatch caused when the loop ran out of rounds, as no further round
    // is left to take it.
    for (const SentRequest& request : TakeSessionRequests())
        g_sent.push_back(request);
}

// What the session was asked since the last call.
std::vector<SentRequest> Sent()
{
    // Nothing is dispatched here, so a test may call this straight after a synchronous press. What
    // was set aside earlier stays in front of what is taken now, which keeps the order of sending.
    for (const SentRequest& request : TakeSessionRequests())
        g_sent.push_back(request);
    std::vector<SentRequest> sent;
    // The swap leaves the shared list empty, so that the next call returns only newer requests.
    sent.swap(g_sent);
    return sent;
}

// The modal dialog with that caption over the send dialog, once it is up:
// the step looks at it and presses a button; it waits for it otherwise.
void AnswerWhenShown(const char* caption, std::function<void(HWND)> look, int button)
{
    // The step is copied each time it is queued again, so the count sits behind a shared pointer;
    // a plain captured number would not be shared between the copies.
    auto tries = std::make_shared<int>(0);
    std::function<void()> step;
    // The step has to queue itself again, so it is reached through a holder that outlives this
    // call. It captures by value because it runs after this function has returned; locals that the
    // look callback refers to must still be alive then.
    auto stepHolder = std::make_shared<std::function<void()>>();
    *stepHolder = [=]() {
        // "#32770" is the window class Windows gives to dialog boxes, so an ordinary window with
        // the same caption is not matched.
        HWND found = FindTopWindow("#32770", caption);
        if (!found) {
            // The 200th miss gives up without a word. The test then fails on the values its look
            // callback never filled in, not here.
            if (++*tries < 200)
                RunLater(*stepHolder);
            return;
        }
        // Looking comes before pressing, since the press may close the dialog and take its
        // controls with it.
        if (look)
            look(found);
        // A button of 0 presses nothing and leaves the dialog open. The click is sent, not posted,
        // so its handler has run by the next statement.
        if (button)
            ::SendMessageA(found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(::GetDlgItem(found, button)));
    };
    RunLater(*stepHolder);
}

// Gives the captions in the order 1024, 1023, 1026, 1027, with "-" for a button that is hidden or
// absent. The same id means different things by case: 1024 is "Send Thru Server" for an on-line
// recipient but "Send Later" for an off-line one, so the presses in the tables must be read
// against these rows.
std::vector<std::string> ChoiceButtons(HWND choice)
{
    std::vector<std::string> texts;
    for (int id : {1024, 1023, 1026, 1027}) {
        HWND button = ::GetDlgItem(choice, id);
        texts.push_back(button && IsVisible(button) ? GetText(button) : "-");
    }
    return texts;
}

// Opens real dialogs over the core's globals, which SetUp builds anew for each test and TearDown
// takes down again. Results and answers are posted to a dialog the way the network side would
// deliver them, and the requests it makes are read back from the session's queue.
class SendDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The dialog templates can only be created once the window classes of their common
        // controls, the animation included, are registered.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_ANIMATE_CLASS | ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CreateSharedGdiResources();
        InstallSendWindowMakers();
    }

    void SetUp() override
    {
        App().Reset();
        // With the clock standing still, nothing that depends on the time differs from run to run.
        BCClock::Freeze(1000000000, 5000000);
        ClearCoreState();
        g_pendingRequests.ForgetAll();
        // New proxies for every test; TearDown deletes them, after the windows that may still use
        // them are gone.
        g_sessionProxy = new BCSessionProxy;
        g_socketsProxy = new BCSocketsProxy;
        g_owner = new BCOwner(1000);
        g_owners.Add(g_owner);
        g_connectionState = CONNECTION_ONLINE;
    }

    void TearDown() override
    {
        // Windows go first, while the proxies, the owner and the contacts they refer to still
        // exist. Many tests have closed theirs already, hence the check of each handle.
        for (HWND window : m_windows)
            if (::IsWindow(window))
                ::DestroyWindow(window);
        // Lets whatever the destroyed windows left in the queue run before the globals it may need
        // are cleared.
        PumpUntilQuiet(100);
        Sent();
        g_pendingRequests.ForgetAll();
        ClearCoreState();
        delete g_sessionProxy;
        delete g_socketsProxy;
        g_sessionProxy = nullptr;
        g_socketsProxy = nullptr;
        g_connectionState = CONNECTION_OFFLINE;
        BCClock::Release();
    }

    // State 0 makes an on-line contact and 2 an off-line one; this decides between "Send Online
    // Message", sent directly to the peer, and "Send Offline Message", sent through the server.
    // The contact is appended to g_contacts, which the transient case relies on to find it again.
    BCContact* AddContact(uint32_t uin, int32_t state, const char* nick)
    {
        auto* contact = new BCContact(state, uin, nick, "First", "Last", "", AUTH_AUTHORIZE);
        contact->UpdateDisplayName();
        g_contacts.Add(contact);
        return contact;
    }

    // Takes a dialog fresh from new and never deletes it. The returned pointer is good only while
    // the window lives, so a test that expects the dialog to close takes the handle beforehand and
    // asks IsWindow before touching the pointer again.
    template <typename Dialog>
    Dialog* Open(Dialog* dialog, UINT templateId)
    {
        EXPECT_TRUE(dialog->CreateModeless(templateId));
        dialog->ShowWindow(SW_SHOWNORMAL);
        m_windows.push_back(dialog->GetSafeHwnd());
        // Work that a dialog posts to itself on opening is done by the time this returns; dialogs
        // made with a prepared request have sent it by then.
        PumpUntilQuiet(200);
        return dialog;
    }

    BCSendMessageDialog* OpenMessage(BCContact* contact)
    {
        return Open(new BCSendMessageDialog(contact, 0, nullptr), IDD_SEND_MESSAGE);
    }

    // The click is sent as a command, so the checks, the recorded boxes and the sending are over
    // on return. Where the press can bring up a modal dialog, its answer has to be arranged with
    // AnswerWhenShown beforehand.
    static void PressSend(CWnd* dialog)
    {
        ::SendMessageA(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SEND_SEND, BN_CLICKED),
                       LPARAM(::GetDlgItem(dialog->GetSafeHwnd(), IDC_SEND_SEND)));
    }

    // Posts the code with the sequence cut to 16 bits and sign-extended again, so the negative
    // numbers of direct requests survive: -3 arrives as -3, and 65537 would arrive as 1.
    static void Result(HWND dialog, int code, int sequence)
    {
        ::PostMessageA(dialog, B_WM_TRANSFER_COMMAND, WPARAM(code), LPARAM(int16_t(sequence)));
        Pump();
    }

    // Plays the peer's answer: the status goes into the event's outcome, and the sequence tells
    // the dialog which request is meant. The event is handed over with the message and must not be
    // touched or freed here afterwards.
    static void Answer(HWND dialog, int status, const char* text, int sequence)
    {
        auto* answer = new BCEvent(EVENT_MESSAGE, 0, text);
        answer->m_outcome = status;
        answer->m_sequence = sequence;
        ::PostMessageA(dialog, BC_MSG_PEER_ANSWER, 0, LPARAM(answer));
        Pump();
    }

    // Handles and not dialog pointers, because a handle can still be asked about after its dialog
    // has gone.
    std::vector<HWND> m_windows;
};

} // namespace

// The recipient is off line, so an accepted text goes through the session and shows up in Sent.
// Each case gets a new dialog, since an accepted one is left waiting for its result.
TEST_F(SendDialogs, MessageAndUrlChecksAndTheTextSent)
{
    BCContact* off = AddContact(2001, 2, "Off");
    struct Case {
        const char* name;
        bool url;
        std::string text, address;
        const char* box; // null: accepted
        std::string sent;
    };
    const std::string long2000(2000, 'm');
    // The byte 0xFE separates description from address in a URL event, so a typed text may not
    // contain it; a single quote is barred from the address alone. In these literals the escape
    // ends only because the next character, 'x' or 'h', is no hex digit; an address starting with
    // "a" would be swallowed by it.
    const Case cases[] = {
        {"only blanks are empty", false, "   \r\n  ", "", "Can't send an empty message", ""},
        {"leading blanks cut, trailing kept", false, "  hi there  ", "", nullptr, "hi there  "},
        {"2000 characters", false, long2000, "", nullptr, long2000},
        {"a separator byte", false, "abc\xFEx", "", "The field 'Message' can't contain escape chars", ""},
        {"a quote in a message", false, "it's", "", nullptr, "it's"},
        {"description and address", true, "abc", "x", nullptr, "abc\xFEx"},
        {"a quote in the address", true, "d", "http://a'b", "The field 'URL' can't contain the char \"'\" ", ""},
        {"a quote in the description", true, "it's", "http://h", nullptr, "it's\xFEhttp://h"},
        {"no address", true, "d", "   ", "You must enter a URL", ""},
    };
    for (const Case& c : cases) {
        // The application object gathers boxes across cases, and the check below wants exactly one
        // from this case.
        App().boxes.clear();
        CWnd* dialog = c.url ? static_cast<CWnd*>(Open(new BCSendURLDialog(off, nullptr, nullptr), IDD_SEND_URL))
                             : static_cast<CWnd*>(OpenMessage(off));
        HWND h = dialog->GetSafeHwnd();
        ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), c.text.c_str());
        if (c.url)
            ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_URL), c.address.c_str());
        PressSend(dialog);
        std::vector<SentRequest> sent = Sent();
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u) << c.name;
            EXPECT_EQ(App().boxes[0].text, c.box) << c.name;
            EXPECT_TRUE(sent.empty()) << c.name;
            // After a refusal the user must be able to correct the text and press again; after an
            // accepted send the button stays disabled until the request is settled.
            EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEND_SEND))) << c.name;
        } else {
            EXPECT_TRUE(App().boxes.empty()) << c.name;
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(sent[0].uin, 2001u) << c.name;
            EXPECT_EQ(sent[0].type, c.url ? EVENT_URL : EVENT_MESSAGE) << c.name;
            EXPECT_EQ(sent[0].text, c.sent) << c.name;
            EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_SEND_SEND))) << c.name;
        }
        ::DestroyWindow(h);
        PumpUntilQuiet(100);
    }
    // The edits take no more than their limits.
    CWnd* message = OpenMessage(off);
    // The limit of 2000 matches the longest text accepted above; in the URL dialog the same
    // control holds the description and takes only 100.
    EXPECT_EQ(::SendDlgItemMessageA(message->GetSafeHwnd(), IDC_SEND_TEXT, EM_GETLIMITTEXT, 0, 0), 2000);
    EXPECT_EQ(GetText(message->GetSafeHwnd()), "Send Offline Message");
    EXPECT_EQ(TextOf(message->GetSafeHwnd(), IDC_SEND_NICK), "Off");
    EXPECT_EQ(TextOf(message->GetSafeHwnd(), IDC_SEND_UIN), "2001");
    CaptureScreenshot(message->GetSafeHwnd(), "send_143");
    // An address passed to the constructor is there from the start, as when an opener supplies
    // one.
    CWnd* url = Open(new BCSendURLDialog(off, "http://127.0.0.1/page", nullptr), IDD_SEND_URL);
    EXPECT_EQ(TextOf(url->GetSafeHwnd(), IDC_SEND_URL), "http://127.0.0.1/page");
    EXPECT_EQ(::SendDlgItemMessageA(url->GetSafeHwnd(), IDC_SEND_TEXT, EM_GETLIMITTEXT, 0, 0), 100);
    CaptureScreenshot(url->GetSafeHwnd(), "send_152");
}

// Follows a request from its result code to what the dialog does: ignore it, close, wait for the
// peer, or offer the "Can't Send" choice. Codes other than 114 stand for failures here.
TEST_F(SendDialogs, ResultsOfTheRequest)
{
    BCContact* off = AddContact(2001, 2, "Off");
    BCContact* on = AddContact(2002, 0, "On");

    // Before any Send, a result changes nothing.
    BCSendMessageDialog* idle = OpenMessage(off);
    Result(idle->GetSafeHwnd(), 113, 0);
    EXPECT_TRUE(::IsWindow(idle->GetSafeHwnd()));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(idle->GetSafeHwnd(), IDC_SEND_SEND)));
    EXPECT_EQ(FindTopWindow("#32770", "Can't Send Offline Message"), nullptr);

    // Through the server: another sequence is ignored, 114 closes.
    ::SetWindowTextA(::GetDlgItem(idle->GetSafeHwnd(), IDC_SEND_TEXT), "hello");
    PressSend(idle);
    ASSERT_EQ(Sent().size(), 1u);
    // Sequence 0 is what the core hands back for a request it could not take, so a request that is
    // really out has another number.
    int sequence = idle->GetSequence();
    ASSERT_NE(sequence, 0);
    // Both results belong to another request. With sequence 5 the first carries 6, and the second
    // 5 - 65536 + 1 = -65530, which cut to 16 bits is 6 again. Neither the failure nor the success
    // may end the sending.
    Result(idle->GetSafeHwnd(), 113, sequence + 1);
    Result(idle->GetSafeHwnd(), 114, sequence - 65536 + 1);
    EXPECT_TRUE(idle->IsSending());
    // The handle is kept because the next result closes the window, after which the dialog must
    // not be asked for it.
    HWND closing = idle->GetSafeHwnd();
    Result(closing, 114, sequence);
    EXPECT_FALSE(::IsWindow(closing)) << "114 through the server closes";
    EXPECT_EQ(g_owner->m_preferences.m_stats[EVENT_MESSAGE][STAT_SUCCEEDED], 1);

    // Directly: 114 waits for the peer.
    BCContact* onToo = AddContact(2003, 0, "OnToo");
    BCSendMessageDialog* direct = OpenMessage(onToo);
    EXPECT_EQ(GetText(direct->GetSafeHwnd()), "Send Online Message");
    ::SetWindowTextA(::GetDlgItem(direct->GetSafeHwnd(), IDC_SEND_TEXT), "hello");
    PressSend(direct);
    int directSequence = direct->GetSequence();
    // The sign tells the two routes apart: requests straight to a peer have negative sequences.
    // For those 114 only means the request got out, and the dialog goes on waiting for the peer's
    // own answer.
    EXPECT_LT(directSequence, 0) << "a direct request's sequence";
    Result(direct->GetSafeHwnd(), 114, directSequence);
    EXPECT_TRUE(::IsWindow(direct->GetSafeHwnd()));
    EXPECT_TRUE(direct->IsSending());

    // Failures offer the choice whose buttons follow offer-server and
    // transient; each answer does its part.
    struct Case {
        const char* name;
        int32_t state; // the recipient's at Send
        bool transient;
        int code;
        const char* caption;
        const char* text;
        std::vector<std::string> buttons;
        int press;
        bool sendsAgain, closes, stored;
    };
    // The presses follow the button rows: 1027 is Cancel in the full row of four, 1026 is Cancel
    // for a transient user, 1023 is Retry for an off-line one. Of the five, "Send Later" alone
    // closes the dialog and leaves the event stored with the contact.
    const Case cases[] = {
        {"on line, gone off line",
         0,
         false,
         113,
         "Can't Send Online Message",
         "User has gone offline\n",
         {"Send Thru Server", "Send Later", "Retry", "Cancel"},
         1027,
         false,
         false,
         false},
        {"on line, thru server",
         0,
         false,
         122,
         "Can't Send Online Message",
         "Can't establish a direct connection to user\n",
         {"Send Thru Server", "Send Later", "Retry", "Cancel"},
         1024,
         true,
         false,
         false},
        {"on line, transient",
         0,
         true,
         110,
         "Can't Send Message",
         "Connection to Kiv Server lost !  Try to Reconnect",
         {"-", "Retry", "Cancel", "-"},
         1026,
         false,
         false,
         false},
        {"off line, retry",
         2,
         false,
         126,
         "Can't Send Offline Message",
         "You are not connected to the Kiv network.",
         {"Send Later", "Retry", "Cancel", "-"},
         1023,
         true,
         false,
         false},
        {"off line, later",
         2,
         false,
         112,
         "Can't Send Offline Message",
         "",
         {"Send Later", "Retry", "Cancel", "-"},
         1024,
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        // The place in the table makes the number, 3000 to 3004, so that no case meets a contact
        // left over from the one before.
        BCContact* user = AddContact(3000 + uint32_t(&c - cases), c.state, "User");
        if (c.transient) {
            // AddContact has just appended this user, so the last entry is the right one. He moves
            // from the contacts to the transient users, which is what takes the server and the
            // storing for later off his choice.
            g_contacts.RemoveAt(g_contacts.GetCount() - 1);
            g_transientUsers.Add(user);
        }
        BCSendMessageDialog* dialog = OpenMessage(user);
        HWND h = dialog->GetSafeHwnd();
        ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), "hello");
        PressSend(dialog);
        // Throws away the first request, so that what is read after the choice is only what the
        // choice caused.
        Sent();
        ASSERT_TRUE(dialog->IsSending()) << c.name;
        std::string text;
        std::vector<std::string> buttons;
        AnswerWhenShown(
            c.caption,
            [&](HWND choice) {
                text = TextOf(choice, 1025);
                buttons = ChoiceButtons(choice);
            },
            c.press);
        // This does not return before the choice has been answered, as the modal dialog runs
        // inside the dispatch. That is why the answer is arranged first, and why its callback may
        // refer to the locals of this round.
        Result(h, c.code, dialog->GetSequence());
        EXPECT_EQ(buttons, c.buttons) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        std::vector<SentRequest> again = Sent();
        bool alive = ::IsWindow(h) != FALSE;
        EXPECT_EQ(!alive, c.closes) << c.name;
        // After "Send Later" the window is gone and the dialog pointer must not be used, so its
        // state is read only while the window exists.
        if (alive) {
            EXPECT_EQ(dialog->IsSending() != 0, c.sendsAgain) << c.name;
            EXPECT_EQ(IsEnabled(::GetDlgItem(h, IDC_SEND_SEND)), !c.sendsAgain) << c.name;
        }
        // The first attempt went directly to the peer and never showed in the session's queue; the
        // one request found now proves that the route has changed, as does the mode.
        if (c.name == std::string("on line, thru server")) {
            ASSERT_EQ(again.size(), 1u) << "through the server now";
            EXPECT_EQ(dialog->GetMode(), SEND_MODE_SERVER);
        }
        EXPECT_EQ(user->HasStoredEvents(), c.stored) << c.name;
        if (alive)
            ::DestroyWindow(h);
        PumpUntilQuiet(100);
    }

    // A recipient gone off line before Send: the choice, nothing sent.
    BCSendMessageDialog* gone = Open(new BCSendMessageDialog(on, 0, nullptr), IDD_SEND_MESSAGE);
    on->SetState(2);
    ::SetWindowTextA(::GetDlgItem(gone->GetSafeHwnd(), IDC_SEND_TEXT), "hello");
    bool shown = false;
    AnswerWhenShown(
        "Can't Send Online Message", [&](HWND) { shown = true; }, 1027);
    PressSend(gone);
    Pump();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Sent().empty());
}

// The recipients are on line, so each message goes directly and the peer decides its fate. Every
// outcome in the table but the urgent resend ends the dialog; the hold, tried at the end, keeps it
// waiting.
TEST_F(SendDialogs, PeerAnswersToADirectRequest)
{
    struct Case {
        const char* name;
        int status;
        const char* text;
        const char* notice; // the modal shown, null for none
        int press;          // its button
        const char* box;    // the message box, null for none
        bool stays;
    };
    // Statuses 9 and 10 show the same notice with the same text and differ in whether button 3 is
    // enabled. Pressing it sends the message again as urgent, so the dialog stays. An empty reason
    // for a refusal is shown as "No reason given".
    const Case cases[] = {
        {"accepted", 0, "", nullptr, 0, nullptr, false},
        {"refused with a reason", 1, "busy now", nullptr, 0, "busy now", false},
        {"refused without one", 1, "", nullptr, 0, "No reason given", false},
        {"kept in the inbox", 12, "", nullptr, 0, nullptr, false},
        {"away", 4, "out for lunch", "User Peer Is Away", IDCANCEL, nullptr, false},
        {"do not disturb, urgent allowed, sent urgent", 9, "meeting", "User Peer is in DND mode", 3, nullptr, true},
        {"do not disturb, cancelled", 10, "meeting", "User Peer is in DND mode", IDCANCEL, nullptr, false},
    };
    for (const Case& c : cases) {
        App().boxes.clear();
        BCContact* peer = AddContact(4000 + uint32_t(&c - cases), 0, "Peer");
        BCSendMessageDialog* dialog = OpenMessage(peer);
        HWND h = dialog->GetSafeHwnd();
        ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), "hello");
        PressSend(dialog);
        int sequence = dialog->GetSequence();
        // The transport's success has to leave the dialog waiting, or the peer's answer that
        // follows would find nothing to answer.
        Result(h, 114, sequence);
        ASSERT_TRUE(dialog->IsSending()) << c.name;
        // An answer to another request changes nothing.
        Answer(h, c.status, c.text, sequence - 1);
        ASSERT_TRUE(::IsWindow(h) && dialog->IsSending()) << c.name;
        bool urgentEnabled = false;
        // Arranged before the real answer is posted, because the notice is modal and opens while
        // that answer is handled. Button 3 is looked at before the press closes the notice.
        if (c.notice)
            AnswerWhenShown(
                c.notice, [&](HWND notice) { urgentEnabled = IsEnabled(::GetDlgItem(notice, 3)); }, c.press);
        Answer(h, c.status, c.text, sequence);
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u) << c.name;
            EXPECT_EQ(App().boxes[0].text, c.box) << c.name;
            EXPECT_EQ(App().boxes[0].caption, "User refused your request") << c.name;
        }
        EXPECT_EQ(::IsWindow(h) != FALSE, c.stays) << c.name;
        // What the answer tells about the peer is kept on his contact: away sets a status flag, do
        // not disturb stores the text he gave.
        if (c.status == 4) {
            EXPECT_TRUE(peer->m_statusFlags & STATUS_AWAY) << c.name;
        }
        if (c.status == 9 || c.status == 10) {
            EXPECT_EQ(urgentEnabled, c.status == 9) << c.name;
            EXPECT_STREQ(peer->m_awayText, "meeting") << c.name;
        }
        if (c.stays) {
            // The flags hold the urgent bit and nothing else, and the same dialog is sending again
            // without a second press of Send.
            EXPECT_EQ(dialog->GetFlags(), EVENT_FLAG_URGENT) << c.name;
            EXPECT_TRUE(dialog->IsSending()) << c.name;
            ::DestroyWindow(h);
        }
        PumpUntilQuiet(100);
    }

    // Hold: a second hold answer replaces the open dialog's text.
    BCContact* held = AddContact(4100, 0, "Held");
    BCSendMessageDialog* dialog = OpenMessage(held);
    HWND h = dialog->GetSafeHwnd();
    ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), "hello");
    PressSend(dialog);
    int sequence = dialog->GetSequence();
    std::string first, second;
    int holds = 0;
    // The look callback runs while the Hold dialog is open and sends a second hold answer into the
    // same request. It is sent, not posted, so control 1025 shows the new text when read right
    // after. A count of one shows that no second Hold dialog was stacked on the first.
    AnswerWhenShown(
        "Hold",
        [&](HWND hold) {
            first = TextOf(hold, 1025);
            ++holds;
            auto* answer = new BCEvent(EVENT_MESSAGE, 0, "still busy");
            answer->m_outcome = 13;
            answer->m_sequence = sequence;
            ::SendMessageA(h, BC_MSG_PEER_ANSWER, 0, LPARAM(answer));
            second = TextOf(hold, 1025);
        },
        1024);
    Answer(h, 13, "one moment", sequence);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(first, "one moment");
    EXPECT_EQ(second, "still busy");
    EXPECT_TRUE(::IsWindow(h) && dialog->IsSending()) << "Wait keeps it waiting";
}

// Closing during a request asks first. The boxes are not cleared between the two attempts, so the
// second question brings the count to two.
TEST_F(SendDialogs, ClosingWhileSendingAsksOnce)
{
    BCContact* off = AddContact(2001, 2, "Off");
    BCSendMessageDialog* dialog = OpenMessage(off);
    HWND h = dialog->GetSafeHwnd();
    ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), "hello");
    PressSend(dialog);
    // Boxes do not appear on screen here; the application object records them and gives this
    // answer back at once.
    App().boxAnswer = IDNO;
    ::SendMessageA(h, WM_CLOSE, 0, 0);
    PumpUntilQuiet(200);
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "Are you sure?\nThis will cancel the event sent to Message");
    EXPECT_EQ(App().boxes[0].caption, "Warning");
    EXPECT_EQ(App().boxes[0].type, UINT(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_TRUE(::IsWindow(h) && dialog->IsSending()) << "No keeps the request going";
    App().boxAnswer = IDYES;
    ::SendMessageA(h, WM_CLOSE, 0, 0);
    PumpUntilQuiet(300);
    EXPECT_EQ(App().boxes.size(), 2u) << "asked again after a No";
    EXPECT_FALSE(::IsWindow(h));
}

// Takes one message round several recipients, one after the other. Ann is on line and gets hers
// directly, Bob's goes through the server, Cat vanishes before her turn and Dan is never ticked;
// then Retry deals with Bob, the only failure.
TEST_F(SendDialogs, MultipleRecipientsPassRetryAndMarks)
{
    BCContact* ann = AddContact(5001, 0, "Ann");
    BCContact* bob = AddContact(5002, 2, "Bob");
    BCContact* cat = AddContact(5003, 2, "Cat");
    AddContact(5004, 2, "Dan");
    // Addressed to the owner: no single recipient, multi-recipient at once.
    auto* dialog = Open(new BCSendMessageDialog("Ann Wrote:\r\nhi", nullptr), IDD_SEND_MESSAGE);
    HWND h = dialog->GetSafeHwnd();
    ASSERT_TRUE(dialog->IsMultiMode());
    EXPECT_EQ(GetText(h), "Send Multiple Recipients Message");
    EXPECT_EQ(TextOf(h, IDC_SEND_UIN), "Multiple");
    EXPECT_EQ(TextOf(h, IDC_SEND_TEXT), "Ann Wrote:\r\nhi");
    BCContactPickerListBox& list = dialog->GetRecipientList();
    // Rows are found by contact number; the four contacts were added before the dialog opened, so
    // its list has them already.
    for (BCContact* chosen : {ann, bob, cat})
        list.SetEntryFlags(chosen->GetUin(), ENTRY_CHOSEN);

    // Nothing chosen refuses with a box; here three are.
    // Cat stops being a contact before its turn: skipped without a mark.
    PressSend(dialog);
    EXPECT_EQ(TextOf(h, IDC_SEND_GROUP), "Sending...");
    // Dan's row is dropped for the pass, leaving Ann, Bob and Cat under the on-line and off-line
    // headings: 3 + 2 = 5.
    EXPECT_EQ(list.GetCount(), 2 + 3) << "the unticked row left; two headings";
    int annSequence = dialog->GetSequence();
    EXPECT_LT(annSequence, 0) << "Ann is on line: directly";
    Result(h, 114, annSequence);
    EXPECT_EQ(dialog->GetSequence(), annSequence) << "a direct 114 waits for the peer";
    // A single message would stop here for the away notice. In a pass the answer settles Ann's row
    // with no modal dialog, and the next recipient's request goes out at once.
    Answer(h, 4, "away", annSequence);
    std::vector<SentRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].uin, 5002u) << "Bob's through the server";
    // Removing an entry while counting upwards skips the one after it, which does no harm because
    // Cat is listed once. The contact is only taken off the list, not deleted, so the test still
    // owns it.
    for (int i = 0; i < g_contacts.GetCount(); ++i)
        if (g_contacts.GetAt(i) == cat)
            g_contacts.RemoveAt(i);
    // Bob's failure moves the pass on to Cat, who is no contact any more, and the pass ends there.
    // With a failed row left, the dialog stays open and offers Retry.
    Result(h, 113, dialog->GetSequence());
    EXPECT_TRUE(Sent().empty()) << "Cat skipped";
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_FALSE(dialog->IsSending());
    EXPECT_EQ(TextOf(h, IDC_SEND_GROUP), "Can't Send");
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEND_RETRY)));

    // Retry sends only the failed row; its success ends the dialog.
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SEND_RETRY, BN_CLICKED), LPARAM(::GetDlgItem(h, IDC_SEND_RETRY)));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].uin, 5002u);
    Result(h, 114, dialog->GetSequence());
    EXPECT_FALSE(::IsWindow(h));
    // Deleted only now that the dialog is closed, because its list still had a row for this
    // contact.
    delete cat;

    // Every mark, for the picture.
    auto* marks = Open(new BCSendMessageDialog("", nullptr), IDD_SEND_MESSAGE);
    const int32_t shown[] = {ENTRY_CHOSEN, ENTRY_NOT_CHOSEN, 9, 17, 33, 129, 257};
    // The dialog is open already, so each new contact is also put into its list by hand. Even rows
    // are on line and odd ones off line, which spreads the marks over both headings.
    for (int i = 0; i < 7; ++i) {
        BCContact* row = AddContact(6001 + uint32_t(i), i % 2 ? 2 : 0, ("Row" + std::to_string(i)).c_str());
        marks->GetRecipientList().AddItem(row);
        marks->GetRecipientList().SetEntryFlags(row->GetUin(), shown[i]);
    }
    PumpUntilQuiet(200);
    CaptureScreenshot(marks->GetSafeHwnd(), "send_multi");
}

namespace {

// A direct request the sockets thread was handed.
struct PeerOrder {
    WPARAM code;
    LPARAM value;
    uint16_t command = 0;
    uint16_t type = 0;
    BCPeerBody body;
};

// Stands for the Sockets Window: keeps each order and frees its packet.
class SocketsRecorder : public CWnd {
public:
    // The window is never shown. It exists from construction on, which lets the fixture hand its
    // handle to the sockets proxy in SetUp.
    SocketsRecorder() { CreateEx(0, nullptr, "sockets", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~SocketsRecorder() override { DestroyWindow(); }
    std::vector<PeerOrder> Take()
    {
        // Orders arrive as messages, so they have to be dispatched first. Pump also saves the
        // session's requests on the way, and they stay available to Sent.
        Pump();
        std::vector<PeerOrder> taken;
        taken.swap(m_orders);
        return taken;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != B_MSG_SOCKETS)
            return CWnd::WindowProc(message, wParam, lParam);
        // The fields not listed keep their defaults, so command and type are 0 for an order
        // without a packet.
        PeerOrder order{wParam, lParam};
        // Only for these two codes is lParam taken as a packet. The receiver owns it, so this
        // window must free it, as the real one would.
        if (wParam == BC_SOCK_REQUEST || wParam == BC_SOCK_CANCEL) {
            auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
            order.command = packet->m_command;
            // The body has to be read before the packet is deleted below; the capacity bounds the
            // reading.
            ReadPeerBody(packet->GetBuffer(), int(packet->GetCapacity()), packet->m_command, order.body);
            order.type = order.body.type;
            delete packet;
        }
        m_orders.push_back(order);
        return 0;
    }

private:
    std::vector<PeerOrder> m_orders;
};

// The core's error boxes and the joining of an accepted chat.
class PeerLinks : public BCCoreLinks {
public:
    // A result such as -2 travels through the unsigned return type as 4294967294, and the chat
    // dialog must still recognise it as a failure.
    uint32_t JoinAcceptedChat(BCContact*, BCEvent*) override { return uint32_t(m_joinResult); }
    // Keeps the list it is given and returns a preset result. On a result of 1 the list has
    // changed hands and the test deletes it; on the others it does not.
    int StartFileSend(BCContact*, BCEvent*, BCFileList* files) override
    {
        m_handedFiles = files;
        return m_sendResult;
    }
    int m_joinResult = 0;
    int m_sendResult = 0;
    BCFileList* m_handedFiles = nullptr;
};

class ErrorWindows : public BCCoreWindows {
public:
    void ShowError(const char* text, const char*, CWnd*) override { m_errors.push_back(text ? text : ""); }
    std::vector<std::string> m_errors;
};

// Adds the direct route: orders to peers end in m_sockets, the core's callbacks in m_links and its
// error messages in m_errors.
class PeerSendDialogs : public SendDialogs {
protected:
    void SetUp() override
    {
        // The base has to come first, because it makes the proxy that the recorder's window is
        // attached to.
        SendDialogs::SetUp();
        g_socketsProxy->Attach(m_sockets.GetSafeHwnd());
        SetCoreLinks(&m_links);
        SetCoreWindows(&m_errors);
    }
    void TearDown() override
    {
        // The base destroys the windows while the recorder and the links are still in place, since
        // closing a dialog may withdraw its request. Only then are late orders taken, which frees
        // their packets, and the links removed.
        SendDialogs::TearDown();
        m_sockets.Take();
        SetCoreLinks(nullptr);
        SetCoreWindows(nullptr);
        // Each path is first tried as a directory; that fails for a file, which is then deleted as
        // one.
        for (const std::string& path : m_made)
            ::RemoveDirectoryA(path.c_str()) || ::DeleteFileA(path.c_str());
    }
    // A reachable contact: on line, same network.
    BCContact* Peer(uint32_t uin, const char* nick)
    {
        // Version 6 with connection type 4 is the pair that the reachability test expects to let a
        // direct request through.
        BCContact* contact = AddContact(uin, 0, nick);
        contact->m_protocolVersion = 6;
        contact->m_connectionType = 4;
        return contact;
    }
    // Creates a real file or directory in the temporary folder. The process number in the name
    // keeps runs at the same time apart, and the five bytes written are the total size that the
    // file request is expected to report.
    std::string Made(const std::string& name, bool directory)
    {
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        std::string path = std::string(temp) + "kivsend" + std::to_string(::GetCurrentProcessId()) + name;
        if (directory) {
            ::CreateDirectoryA(path.c_str(), nullptr);
        } else {
            HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            ::WriteFile(file, "12345", 5, &written, nullptr);
            ::CloseHandle(file);
        }
        m_made.insert(m_made.begin(), path);
        return path;
    }
    void SetText(CWnd* dialog, const char* text)
    {
        ::SetWindowTextA(::GetDlgItem(dialog->GetSafeHwnd(), IDC_SEND_TEXT), text);
    }

    SocketsRecorder m_sockets;
    PeerLinks m_links;
    ErrorWindows m_errors;
    std::vector<std::string> m_made;
};

// A file dialog whose picker answers with given paths.
class PickingFileDialog : public BCSendFileDialog {
public:
    using BCSendFileDialog::BCSendFileDialog;
    // The picker starts out as cancelled, so a dialog that asks for files on opening gets none
    // until the test sets a choice.
    std::vector<std::string> m_pick;
    bool m_cancel = true;

protected:
    bool PickFiles(std::vector<std::string>& paths) override
    {
        paths = m_pick;
        return !m_cancel;
    }
};

// The chat test uses this answer as well, although the event is of the file type: it is matched to
// the request by its sequence.
BCEvent* Accepted(int sequence, int status = 0)
{
    auto* answer = new BCEvent(EVENT_FILE, 0, "");
    answer->m_outcome = status;
    answer->m_sequence = sequence;
    return answer;
}

} // namespace

// Mixed lists give directories first and then files, as numbers; a single file gives its name
// instead, and an empty list an empty text. The paths exist on disk, so that directories can be
// told from files.
TEST_F(PeerSendDialogs, FileNamesSummaries)
{
    std::string a = Made("a.txt", false), b = Made("b.txt", false), c = Made("c.txt", false);
    std::string d1 = Made("d1", true), d2 = Made("d2", true);
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        const char* summary;
    } cases[] = {
        {"three files and two directories", {a, b, c, d1, d2}, "2 Direcotries ,3 Files"},
        {"one file", {a}, nullptr},
        {"two directories", {d1, d2}, "2 Direcotries"},
        {"two files", {a, b}, "2 Files"},
        {"no file", {}, ""},
    };
    for (const Case& item : cases) {
        BCFileList files;
        for (const std::string& path : item.paths)
            files.AddPath(path.c_str());
        // The name of a single file contains the process number and cannot be written into the
        // table, so it is cut from the path after the last backslash.
        std::string expected = item.summary ? item.summary : a.substr(a.find_last_of('\\') + 1);
        EXPECT_EQ(std::string((const char*)FileNamesSummary(files)), expected) << item.name;
    }
}

// Walks one file request through refusal, sending and withdrawal. The dialog opens without dropped
// files, hence the null drop handle.
TEST_F(PeerSendDialogs, FileRequestChecksSendsAndCancelsWhenClosed)
{
    BCContact* peer = Peer(2101, "Fay");
    auto* dialog = Open(new PickingFileDialog(peer, HDROP(nullptr), nullptr), IDD_SEND_FILE);
    HWND h = dialog->GetSafeHwnd();
    EXPECT_EQ(::SendDlgItemMessageA(h, IDC_SEND_TEXT, EM_GETLIMITTEXT, 0, 0), 180);
    // The picker cancelled: nothing chosen, and Send says so.
    ::SendMessageA(h, BC_MSG_CHOOSE_FILES, 0, 0);
    SetText(dialog, "  the docs ");
    PressSend(dialog);
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "You didn't choose any files");
    EXPECT_EQ(App().boxes[0].type, UINT(MB_ICONEXCLAMATION));
    EXPECT_TRUE(m_sockets.Take().empty());

    std::string file = Made("report.txt", false);
    // Now the picker answers with one path, and the label shows its name without the folder.
    dialog->m_cancel = false;
    dialog->m_pick = {file};
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SEND_SELECT_FILES, BN_CLICKED), 0);
    EXPECT_EQ(TextOf(h, IDC_SEND_FILE_NAMES), file.substr(file.find_last_of('\\') + 1));
    CaptureScreenshot(h, "send_151");
    PressSend(dialog);
    std::vector<PeerOrder> orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].type, EVENT_FILE);
    // The leading blanks were cut and the trailing one kept, by the same rule as for a message.
    EXPECT_EQ(orders[0].body.text, "the docs ");
    EXPECT_EQ(orders[0].body.name, file.substr(file.find_last_of('\\') + 1));
    EXPECT_EQ(orders[0].body.totalSize, 5u);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_SEND_SELECT_FILES)));
    int sequence = dialog->GetSequence();
    ASSERT_LT(sequence, 0);
    // The pending request is filed under the recipient's number and leads back to this dialog.
    EXPECT_EQ(g_pendingRequests.FindWindowByKey(2101), dialog);

    // Closing with the request out withdraws it from the peer.
    App().boxAnswer = IDYES;
    ::SendMessageA(h, WM_CLOSE, 0, 0);
    PumpUntilQuiet(200);
    orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].code, WPARAM(BC_SOCK_CANCEL));
    EXPECT_EQ(orders[0].type, EVENT_FILE);
    // The withdrawal must carry the sequence of the request it cancels, in the 16 bits the packet
    // has for it, or the peer could not tell which request is meant.
    EXPECT_EQ(orders[0].body.sequence, int16_t(sequence));
    EXPECT_FALSE(::IsWindow(h));
}

TEST_F(PeerSendDialogs, AcceptedFileRequestHandsTheListOver)
{
    std::string file = Made("a.bin", false);
    // All three cases read this list, and the successful one deletes the list handed over; that
    // works only because the dialog passes on a list of its own and not this local one.
    BCFileList kept;
    kept.AddPath(file.c_str());
    struct Case {
        int result;
        const char* box;
        // Result 1 means the transfer has started and the dialog may go. With -2 or 0 a box gives
        // the reason and the dialog stays open.
        bool stays;
    } cases[] = {{1, nullptr, false},
                 {-2, "Kiv can\x92t allocate an available TCP listen port for incoming events", true},
                 {0, "Can't open Kiv Cargoway module", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        App().boxes.clear();
        m_links.m_sendResult = c.result;
        BCContact* peer = Peer(2200 + uint32_t(&c - cases), "Gus");
        // A kept request is sent at once.
        auto* dialog = Open(new BCSendFileDialog(peer, "again", &kept, nullptr), IDD_SEND_FILE);
        HWND h = dialog->GetSafeHwnd();
        ASSERT_TRUE(dialog->IsSending());
        ASSERT_EQ(m_sockets.Take().size(), 1u);
        ::PostMessageA(h, BC_MSG_PEER_ANSWER, 0, LPARAM(Accepted(dialog->GetSequence())));
        Pump();
        EXPECT_NE(m_links.m_handedFiles, nullptr);
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u);
            EXPECT_EQ(App().boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(App().boxes.empty());
            delete m_links.m_handedFiles; // the transfer's now
        }
        EXPECT_EQ(::IsWindow(h) != FALSE, c.stays);
        // Without this reset the next round would find the old pointer and pass even if no list
        // were handed over.
        m_links.m_handedFiles = nullptr;
    }
}

// A refusal for lack of reach comes as one core error, recorded by m_errors, and no order reaches
// the sockets thread.
TEST_F(PeerSendDialogs, ReachabilityRefusesBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        uint16_t version;
        int32_t connectionType;
        const char* error;
    } cases[] = {
        {"older version behind a firewall", 1, 1,
         "The other party is using an older version.\nThis type of event cannot be executed."},
        {"basic version", 6, 6,
         "Other user is using a basic version of Kiv which doesn't support the function you are using."},
        {"reachable", 6, 4, nullptr},
    };
    for (const Case& c : cases) {
        m_errors.m_errors.clear();
        BCContact* peer = Peer(2300 + uint32_t(&c - cases), "Hal");
        peer->m_protocolVersion = c.version;
        peer->m_connectionType = c.connectionType;
        // The address is the same in every case, so that only the version and the connection type
        // decide.
        peer->m_ip = 0x0A000001;
        auto* dialog = Open(new BCSendChatDialog(peer, nullptr, nullptr), IDD_SEND_CHAT);
        SetText(dialog, "talk?");
        PressSend(dialog);
        std::vector<PeerOrder> orders = m_sockets.Take();
        if (c.error) {
            ASSERT_EQ(m_errors.m_errors.size(), 1u) << c.name;
            EXPECT_EQ(m_errors.m_errors[0], c.error) << c.name;
            EXPECT_TRUE(orders.empty()) << c.name;
        } else {
            EXPECT_TRUE(m_errors.m_errors.empty()) << c.name;
            ASSERT_EQ(orders.size(), 1u) << c.name;
            EXPECT_EQ(orders[0].type, EVENT_CHAT) << c.name;
            EXPECT_EQ(orders[0].body.text, "talk?") << c.name;
        }
        ::DestroyWindow(dialog->GetSafeHwnd());
        PumpUntilQuiet(100);
    }
}

// A text given to the constructor makes the chat dialog send without a press, whereas the null
// text of the reachability test left it waiting for one. On acceptance the links' result is either
// the port joined, here 4100, or a failure shown in a box.
TEST_F(PeerSendDialogs, ChatRequestSendsAtOnceWhenPreparedAndJoinsOnAcceptance)
{
    struct Case {
        int join;
        const char* box;
    } cases[] = {{4100, nullptr},
                 {-2, "Kiv can\x92t allocate an available TCP listen port for incoming events"},
                 {0, "Can't open Kiv Talkline module"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        App().boxes.clear();
        m_links.m_joinResult = c.join;
        BCContact* peer = Peer(2400 + uint32_t(&c - cases), "Ida");
        auto* dialog = Open(new BCSendChatDialog(peer, "shall we?", nullptr), IDD_SEND_CHAT);
        HWND h = dialog->GetSafeHwnd();
        EXPECT_EQ(::SendDlgItemMessageA(h, IDC_SEND_TEXT, EM_GETLIMITTEXT, 0, 0), 180);
        std::vector<PeerOrder> orders = m_sockets.Take();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].body.text, "shall we?");
        EXPECT_EQ(orders[0].body.tailPort, 0u) << "a new chat";
        if (&c == cases)
            CaptureScreenshot(h, "send_150");
        ::PostMessageA(h, BC_MSG_PEER_ANSWER, 0, LPARAM(Accepted(dialog->GetSequence())));
        Pump();
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u);
            EXPECT_EQ(App().boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(App().boxes.empty());
        }
        // Unlike the file dialog, this one closes after a failed join as well.
        EXPECT_FALSE(::IsWindow(h));
    }
    // An invitation carries the running chat's port.
    BCContact* peer = Peer(2450, "Jo");
    // An open chat's port makes this an invitation, which is also sent on opening; the name goes
    // along with it.
    auto* invite = Open(new BCSendChatDialog(peer, 4321, "Room", nullptr), IDD_SEND_CHAT);
    std::vector<PeerOrder> orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].body.tailPort, 4321u);
    EXPECT_EQ(orders[0].body.name, "Room");
    EXPECT_EQ(invite->GetChatPort(), 4321u);
}

// Covers moving contacts from one list to the other and the size of the block they are packed
// into, where one byte too many must stop the send.
TEST_F(PeerSendDialogs, ContactsListsAndTheBlockLimit)
{
    BCContact* peer = Peer(2500, "Kim");
    AddContact(2501, 0, "Al");
    AddContact(2502, 2, "Bea");
    AddContact(2503, LIST_STATE_AWAITING, "Waits");
    auto* dialog = Open(new BCSendContactsDialog(peer, 0, nullptr), IDD_SEND_CONTACTS);
    HWND h = dialog->GetSafeHwnd();
    BCSendListBox& own = dialog->OwnList();
    // On-line and off-line contacts only (the recipient is one of them).
    ASSERT_EQ(own.GetCount(), 3);
    for (int i = 0; i < own.GetCount(); ++i) {
        CString name;
        own.GetText(i, name);
        if (name == "Al" || name == "Bea")
            own.SetSel(i, TRUE);
    }
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SEND_SELECT, BN_CLICKED), 0);
    EXPECT_EQ(dialog->ChosenList().GetCount(), 2);
    EXPECT_EQ(own.GetCount(), 1);
    CaptureScreenshot(h, "send_1590");
    PressSend(dialog);
    // The block takes 2 bytes and then 7 plus the length of the name for each of these contacts: 2
    // + (7 + 2) for Al + (7 + 3) for Bea = 21.
    EXPECT_EQ(dialog->GetBodySize(), 21u);
    std::vector<PeerOrder> orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].type, EVENT_CONTACTS);
    ASSERT_EQ(orders[0].body.contacts.size(), 2u);
    EXPECT_EQ(orders[0].body.contacts[0].nickname, "Al");
    ::DestroyWindow(h);
    PumpUntilQuiet(100);

    // One byte over what a receiver takes is refused with a box.
    BCContact* other = Peer(2600, "Lou");
    // Al and Bea are on the list too: 2 + 9 + 10 bytes.
    uint32_t size = 21;
    // A 19-letter name costs 26 bytes. The loop adds contacts while room for two more such entries
    // is left: 17 of them, numbers 2601 to 2617, bring the size from 21 to 463.
    for (uint32_t uin = 2601; size + 2 * 26 <= 512; ++uin, size += 26)
        AddContact(uin, 2, std::string(19, char('a' + uin % 26)).c_str());
    // The last name fills the block to one byte over: 512 - 463 - 7 + 1 = 43 letters make an entry
    // of 50 bytes, and 463 + 50 = 513.
    AddContact(2700, 2, std::string(512 - size - 7 + 1, 'z').c_str());
    auto* big = Open(new BCSendContactsDialog(other, 0, nullptr), IDD_SEND_CONTACTS);
    // All but the two recipients.
    for (int i = 0; i < big->OwnList().GetCount(); ++i) {
        // Each row carries its contact's pointer, so the two recipients are told apart by address
        // and not by name.
        void* row = big->OwnList().GetItemDataPtr(i);
        big->OwnList().SetSel(i, row != other && row != peer);
    }
    ::SendMessageA(big->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SEND_SELECT, BN_CLICKED), 0);
    App().boxes.clear();
    PressSend(big);
    EXPECT_EQ(big->GetBodySize(), 513u);
    EXPECT_EQ(App().boxes.size(), 1u);
    EXPECT_TRUE(m_sockets.Take().empty());
    EXPECT_FALSE(big->IsSending());
}

// The peer's acceptance names the server to join, and the program is launched only if that address
// is well formed. Each case sends a request of its own and answers it with one address.
TEST_F(PeerSendDialogs, ExternalServerAddressesOfTheAnswer)
{
    char here[MAX_PATH];
    ::GetModuleFileNameA(nullptr, here, sizeof here);
    // The program to launch is looked for beside the test's own executable, so an accepted address
    // starts something harmless that is part of the build.
    std::string logger = std::string(here).substr(0, std::string(here).find_last_of('\\') + 1) + "launch_logger.exe";
    auto* app = new BCExternalApp(EXTERNAL_CLIENT_SERVER, "Game", "-join %i", "-host", nullptr, logger.c_str(),
                                  logger.c_str(), nullptr, -1);
    g_externalApps.Add(app);
    struct Case {
        const char* address;
        bool launches;
    } cases[] = {
        {"10.0.0.7", true},         {"game.example-1.org:27015", true},
        {"10.0.0.7:65535", true},   {"10.0.0.7:65536", false},
        {"10.0.0.7 & calc", false}, {"a\"b", false},
        {"host;rm", false},         {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        App().boxes.clear();
        BCContact* peer = Peer(2800 + uint32_t(&c - cases), "Max");
        // The number 2040 is the window kind of this application; the request carries it to the
        // peer as its external value.
        auto* dialog = Open(new BCSendExternalDialog(peer, *app, 2040, nullptr), IDD_SEND_EXTERNAL);
        HWND h = dialog->GetSafeHwnd();
        if (&c == cases) {
            EXPECT_EQ(TextOf(h, IDC_SEND_APP_NAME), "Game");
            EXPECT_EQ(::SendDlgItemMessageA(h, IDC_SEND_SERVER, CB_GETCOUNT, 0, 0), 2);
            CaptureScreenshot(h, "send_173");
        }
        SetText(dialog, "play");
        PressSend(dialog);
        std::vector<PeerOrder> orders = m_sockets.Take();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].type, EVENT_EXTERNAL);
        EXPECT_EQ(orders[0].body.externalValue, 2040u);
        // A plain event has no place for the server's address, so the answer is an external
        // request event.
        auto* answer = new BCExternalRequestEvent();
        answer->m_outcome = 0;
        answer->m_sequence = dialog->GetSequence();
        answer->m_serverText = DupString(c.address);
        ::PostMessageA(h, BC_MSG_PEER_ANSWER, 0, LPARAM(answer));
        Pump();
        if (c.launches) {
            EXPECT_TRUE(App().boxes.empty());
        } else {
            ASSERT_EQ(App().boxes.size(), 1u);
            EXPECT_EQ(App().boxes[0].text, "Can't launch external application");
        }
    }
    // Deletes the application made above, which no open dialog may use from here on.
    g_externalApps.DeleteAll();
}

namespace {

// A server extension with two parameters of three and two choices.
BCExternalApp* ServerExtension()
{
    auto* app = new BCExternalApp(EXTERNAL_SERVER_EXTENSION, "Board", "[game]\r\nserver=%i\r\nmap=%1\r\nlevel=%2\r\n",
                                  nullptr, "brd", nullptr, nullptr, nullptr, -1);
    app->SetServers("10.0.0.9");
    const char* names[] = {"Map", "Level"};
    const std::vector<std::vector<const char*>> choices = {{"harbour", "forest", "desert"}, {"easy", "hard"}};
    for (int i = 0; i < 2; ++i) {
        auto* def = new BCExternalParamDef;
        def->m_name = DupString(names[i]);
        def->m_canOtherChange = i;
        for (const char* choice : choices[size_t(i)])
            def->m_values.Add(DupString(choice));
        app->m_paramDefs.Add(def);
    }
    return app;
}

} // namespace

// The application is held here and not in g_externalApps; it has to outlive both dialogs, which
// are closed before the test ends.
TEST_F(PeerSendDialogs, MoreOptionsChoosesTheParametersSent)
{
    std::unique_ptr<BCExternalApp> app(ServerExtension());
    BCContact* peer = Peer(2900, "Max");
    auto* dialog = Open(new BCSendExternalDialog(peer, *app, 2041, nullptr), IDD_SEND_EXTERNAL);
    HWND h = dialog->GetSafeHwnd();
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(h, IDC_SEND_MORE_OPTIONS)));

    // The parameters dialog opens on the dialog's own list: the chosen
    // values go with the request, the definition keeps its choices.
    bool shown = false;
    // Registered before the button is pressed, since the press does not return until the options
    // dialog has been closed with OK.
    RunWhenShown("External Application Parameters", [&](HWND options) {
        shown = true;
        EXPECT_EQ(GetText(::GetDlgItem(options, IDC_XP_GROUP_1)), "Map");
        EXPECT_EQ(GetText(::GetDlgItem(options, IDC_XP_GROUP_2)), "Level");
        // There are only two parameters, so the controls of the third place are hidden.
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(options, IDC_XP_COMBO_3)));
        EXPECT_FALSE(IsEnabled(::GetDlgItem(options, IDC_XP_EDIT_1))) << "the lists are not edited here";
        CaptureScreenshot(options, "send_173_options");
        ::SendDlgItemMessageA(options, IDC_XP_COMBO_1, CB_SELECTSTRING, WPARAM(-1), LPARAM("forest"));
        ::SetDlgItemTextA(options, IDC_XP_COMBO_2, "nightmare");
        ::SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SEND_MORE_OPTIONS, BN_CLICKED), 0);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(::IsWindow(h));

    SetText(dialog, "a round?");
    PressSend(dialog);
    std::vector<PeerOrder> orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(orders[0].body.params.size(), 2u);
    EXPECT_EQ(orders[0].body.params[0].name, "Map");
    EXPECT_EQ(orders[0].body.params[0].value, "forest");
    // "nightmare" was typed and is not among the choices of Level; it is sent as typed.
    EXPECT_EQ(orders[0].body.params[1].value, "nightmare");
    // The definition still has its three maps, so choosing worked on the dialog's own copy.
    EXPECT_EQ(app->GetParamDef(0)->m_values.GetCount(), 3);
    ::DestroyWindow(h);
    Pump();

    // A close asked for while the options are open comes after them.
    auto* closing = Open(new BCSendExternalDialog(Peer(2901, "Ann"), *app, 2042, nullptr), IDD_SEND_EXTERNAL);
    HWND c = closing->GetSafeHwnd();
    // The options run inside a handler of the dialog, so destroying it now would pull it from
    // under that handler. The close is therefore kept until the options have returned, and the
    // wait below allows it three seconds.
    RunWhenShown("External Application Parameters", [&](HWND options) {
        ::SendMessageA(c, B_MSG_CLOSE_WINDOW, 0, 0);
        EXPECT_TRUE(::IsWindow(c)) << "the close waits for the options";
        ::SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ::SendMessageA(c, WM_COMMAND, MAKEWPARAM(IDC_SEND_MORE_OPTIONS, BN_CLICKED), 0);
    PumpUntil([&] { return !::IsWindow(c); }, 3000);
    EXPECT_FALSE(::IsWindow(c));
}
