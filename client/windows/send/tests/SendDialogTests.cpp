// The message and URL send dialogs on the X display, against the core's
// real request wrappers: what is checked and sent, the results and the
// peer's answers, the "Can't Send" choice, the close question and the
// multi-recipient pass; screenshots of both templates and every row mark.
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSendMessageDialog.h"
#include "BCSendURLDialog.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "ContactRows.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "NetworkThreads.h"
#include "Openers.h"
#include "PendingRequests.h"
#include "SendDialogIds.h"
#include "SessionCodes.h"
#include "SendOpeners.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::string TextOf(HWND dialog, int id) { return GetText(::GetDlgItem(dialog, id)); }

// A request the session proxy handed on (it has no session window here).
struct SentRequest {
    uint32_t uin;
    int16_t type;
    std::string text;
};

// Takes the requests the session proxy posted to its (absent) command
// window; they are thread messages.
std::vector<SentRequest> TakeSessionRequests()
{
    std::vector<SentRequest> sent;
    MSG msg;
    while (::PeekMessageA(&msg, (HWND)-1, B_MSG_SESSION, B_MSG_SESSION, PM_REMOVE)) {
        // Only the proxy's "not connected" hand-backs carry a packet.
        if (msg.wParam != B_SESS_NOT_CONNECTED || !msg.lParam)
            continue;
        auto* packet = reinterpret_cast<BCProtocolPacket*>(msg.lParam);
        packet->Seek(0);
        SentRequest request;
        request.uin = uint32_t(packet->ReadInt());
        request.type = packet->ReadShort();
        char* text = packet->ReadNewString();
        request.text = text ? text : "";
        delete[] text;
        delete packet;
        sent.push_back(request);
    }
    return sent;
}

std::vector<SentRequest> g_sent;

// Dispatches what is queued, keeping the session's requests aside first
// (a dispatch of a thread message would drop them).
void Pump()
{
    for (int round = 0; round < 2000; ++round) {
        for (const SentRequest& request : TakeSessionRequests())
            g_sent.push_back(request);
        if (PumpPending(1) == 0)
            break;
    }
    for (const SentRequest& request : TakeSessionRequests())
        g_sent.push_back(request);
}

// What the session was asked since the last call.
std::vector<SentRequest> Sent()
{
    for (const SentRequest& request : TakeSessionRequests())
        g_sent.push_back(request);
    std::vector<SentRequest> sent;
    sent.swap(g_sent);
    return sent;
}

// The modal dialog with that caption over the send dialog, once it is up:
// the step looks at it and presses a button; it waits for it otherwise.
void AnswerWhenShown(const char* caption, std::function<void(HWND)> look, int button)
{
    auto tries = std::make_shared<int>(0);
    std::function<void()> step;
    auto stepHolder = std::make_shared<std::function<void()>>();
    *stepHolder = [=]() {
        HWND found = FindTopWindow("#32770", caption);
        if (!found) {
            if (++*tries < 200)
                RunLater(*stepHolder);
            return;
        }
        if (look)
            look(found);
        if (button)
            ::SendMessageA(found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(::GetDlgItem(found, button)));
    };
    RunLater(*stepHolder);
}

std::vector<std::string> ChoiceButtons(HWND choice)
{
    std::vector<std::string> texts;
    for (int id : {1024, 1023, 1026, 1027}) {
        HWND button = ::GetDlgItem(choice, id);
        texts.push_back(button && IsVisible(button) ? GetText(button) : "-");
    }
    return texts;
}

class SendDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_ANIMATE_CLASS | ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CreateSharedGdiResources();
        InstallSendWindowMakers();
    }

    void SetUp() override
    {
        App().Reset();
        BCClock::Freeze(1000000000, 5000000);
        ClearCoreState();
        g_pendingRequests.ForgetAll();
        g_sessionProxy = new BCSessionProxy;
        g_socketsProxy = new BCSocketsProxy;
        g_owner = new BCOwner(1000);
        g_owners.Add(g_owner);
        g_connectionState = CONNECTION_ONLINE;
    }

    void TearDown() override
    {
        for (HWND window : m_windows)
            if (::IsWindow(window))
                ::DestroyWindow(window);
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

    BCContact* AddContact(uint32_t uin, int32_t state, const char* nick)
    {
        auto* contact = new BCContact(state, uin, nick, "First", "Last", "", AUTH_AUTHORIZE);
        contact->UpdateDisplayName();
        g_contacts.Add(contact);
        return contact;
    }

    template <typename Dialog>
    Dialog* Open(Dialog* dialog, UINT templateId)
    {
        EXPECT_TRUE(dialog->CreateModeless(templateId));
        dialog->ShowWindow(SW_SHOWNORMAL);
        m_windows.push_back(dialog->GetSafeHwnd());
        PumpUntilQuiet(200);
        return dialog;
    }

    BCSendMessageDialog* OpenMessage(BCContact* contact)
    {
        return Open(new BCSendMessageDialog(contact, 0, nullptr), IDD_SEND_MESSAGE);
    }

    static void PressSend(CWnd* dialog)
    {
        ::SendMessageA(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SEND_SEND, BN_CLICKED),
                       LPARAM(::GetDlgItem(dialog->GetSafeHwnd(), IDC_SEND_SEND)));
    }

    static void Result(HWND dialog, int code, int sequence)
    {
        ::PostMessageA(dialog, B_WM_TRANSFER_COMMAND, WPARAM(code), LPARAM(int16_t(sequence)));
        Pump();
    }

    static void Answer(HWND dialog, int status, const char* text, int sequence)
    {
        auto* answer = new BCEvent(EVENT_MESSAGE, 0, text);
        answer->m_outcome = status;
        answer->m_sequence = sequence;
        ::PostMessageA(dialog, BC_MSG_PEER_ANSWER, 0, LPARAM(answer));
        Pump();
    }

    std::vector<HWND> m_windows;
};

} // namespace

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
    EXPECT_EQ(::SendDlgItemMessageA(message->GetSafeHwnd(), IDC_SEND_TEXT, EM_GETLIMITTEXT, 0, 0), 2000);
    EXPECT_EQ(GetText(message->GetSafeHwnd()), "Send Offline Message");
    EXPECT_EQ(TextOf(message->GetSafeHwnd(), IDC_SEND_NICK), "Off");
    EXPECT_EQ(TextOf(message->GetSafeHwnd(), IDC_SEND_UIN), "2001");
    CaptureScreenshot(message->GetSafeHwnd(), "send_143");
    CWnd* url = Open(new BCSendURLDialog(off, "http://127.0.0.1/page", nullptr), IDD_SEND_URL);
    EXPECT_EQ(TextOf(url->GetSafeHwnd(), IDC_SEND_URL), "http://127.0.0.1/page");
    EXPECT_EQ(::SendDlgItemMessageA(url->GetSafeHwnd(), IDC_SEND_TEXT, EM_GETLIMITTEXT, 0, 0), 100);
    CaptureScreenshot(url->GetSafeHwnd(), "send_152");
}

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
    int sequence = idle->GetSequence();
    ASSERT_NE(sequence, 0);
    Result(idle->GetSafeHwnd(), 113, sequence + 1);
    Result(idle->GetSafeHwnd(), 114, sequence - 65536 + 1);
    EXPECT_TRUE(idle->IsSending());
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
        BCContact* user = AddContact(3000 + uint32_t(&c - cases), c.state, "User");
        if (c.transient) {
            g_contacts.RemoveAt(g_contacts.GetCount() - 1);
            g_transientUsers.Add(user);
        }
        BCSendMessageDialog* dialog = OpenMessage(user);
        HWND h = dialog->GetSafeHwnd();
        ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), "hello");
        PressSend(dialog);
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
        Result(h, c.code, dialog->GetSequence());
        EXPECT_EQ(buttons, c.buttons) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        std::vector<SentRequest> again = Sent();
        bool alive = ::IsWindow(h) != FALSE;
        EXPECT_EQ(!alive, c.closes) << c.name;
        if (alive) {
            EXPECT_EQ(dialog->IsSending() != 0, c.sendsAgain) << c.name;
            EXPECT_EQ(IsEnabled(::GetDlgItem(h, IDC_SEND_SEND)), !c.sendsAgain) << c.name;
        }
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
        Result(h, 114, sequence);
        ASSERT_TRUE(dialog->IsSending()) << c.name;
        // An answer to another request changes nothing.
        Answer(h, c.status, c.text, sequence - 1);
        ASSERT_TRUE(::IsWindow(h) && dialog->IsSending()) << c.name;
        bool urgentEnabled = false;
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
        if (c.status == 4) {
            EXPECT_TRUE(peer->m_statusFlags & STATUS_AWAY) << c.name;
        }
        if (c.status == 9 || c.status == 10) {
            EXPECT_EQ(urgentEnabled, c.status == 9) << c.name;
            EXPECT_STREQ(peer->m_awayText, "meeting") << c.name;
        }
        if (c.stays) {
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

TEST_F(SendDialogs, ClosingWhileSendingAsksOnce)
{
    BCContact* off = AddContact(2001, 2, "Off");
    BCSendMessageDialog* dialog = OpenMessage(off);
    HWND h = dialog->GetSafeHwnd();
    ::SetWindowTextA(::GetDlgItem(h, IDC_SEND_TEXT), "hello");
    PressSend(dialog);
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
    for (BCContact* chosen : {ann, bob, cat})
        list.SetEntryFlags(chosen->GetUin(), ENTRY_CHOSEN);

    // Nothing chosen refuses with a box; here three are.
    // Cat stops being a contact before its turn: skipped without a mark.
    PressSend(dialog);
    EXPECT_EQ(TextOf(h, IDC_SEND_GROUP), "Sending...");
    EXPECT_EQ(list.GetCount(), 2 + 3) << "the unticked row left; two headings";
    int annSequence = dialog->GetSequence();
    EXPECT_LT(annSequence, 0) << "Ann is on line: directly";
    Result(h, 114, annSequence);
    EXPECT_EQ(dialog->GetSequence(), annSequence) << "a direct 114 waits for the peer";
    Answer(h, 4, "away", annSequence);
    std::vector<SentRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].uin, 5002u) << "Bob's through the server";
    for (int i = 0; i < g_contacts.GetCount(); ++i)
        if (g_contacts.GetAt(i) == cat)
            g_contacts.RemoveAt(i);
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
    delete cat;

    // Every mark, for the picture.
    auto* marks = Open(new BCSendMessageDialog("", nullptr), IDD_SEND_MESSAGE);
    const int32_t shown[] = {ENTRY_CHOSEN, ENTRY_NOT_CHOSEN, 9, 17, 33, 129, 257};
    for (int i = 0; i < 7; ++i) {
        BCContact* row = AddContact(6001 + uint32_t(i), i % 2 ? 2 : 0, ("Row" + std::to_string(i)).c_str());
        marks->GetRecipientList().AddItem(row);
        marks->GetRecipientList().SetEntryFlags(row->GetUin(), shown[i]);
    }
    PumpUntilQuiet(200);
    CaptureScreenshot(marks->GetSafeHwnd(), "send_multi");
}
