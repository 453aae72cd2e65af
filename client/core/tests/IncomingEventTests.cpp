// The acceptance rules of incoming events through the server and from
// peers, the answers the rules give by themselves, and the peers' answers
// to the owner's own requests.
#include "BCPeerPacket.h"
#include "BCSocketsProxy.h"
#include "Contacts.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "EventsRig.h"
#include "IncomingEvents.h"
#include "Openers.h"
#include "PeerCodes.h"
#include "PendingRequests.h"
#include "SessionCodes.h"
#include "SessionRig.h"

namespace {

// The list stands outside the fixture because the player lambda captures nothing. It therefore
// outlives each test and has to be emptied in SetUp.
std::vector<std::string> g_sounds;

class IncomingEvents : public CoreEventsTest {
protected:
    void SetUp() override
    {
        // The base class builds the state first; the recording player is installed on top of it.
        CoreEventsTest::SetUp();
        g_sounds.clear();
        SetEventSoundPlayer([](const char* name) { g_sounds.push_back(name); });
    }
    // A server event (260) of a kind from a sender.
    void FromServer(uint32_t uin, uint16_t kind, const std::string& text = "hello")
    {
        // The body is the sender in four bytes, the kind in two and then the text, in the order in
        // which the event reads them.
        Bytes body;
        Append(body, {uin}, 4);
        Append(body, {kind}, 2);
        Bytes t = StreamString(text);
        body.insert(body.end(), t.begin(), t.end());
        DispatchSessionEvent(B_SESS_PACKET, LPARAM(ServerPacket(260, 0, body)));
    }
    // A direct event of a peer with its request sequence; chat requests
    // carry a chat name and ports before it.
    void FromPeer(uint32_t uin, uint16_t kind, uint32_t flags, int16_t sequence, uint16_t command = B_PEER_REQUEST)
    {
        // The order of the fields is fixed: sender, kind, text, two addresses and a port, one
        // byte, the flags, the chat block if there is one, and the sequence last. Leaving the chat
        // block out of a chat request would make its reader take the sequence for something else.
        Bytes body;
        Append(body, {uin}, 4);
        Append(body, {kind}, 2);
        Bytes t = StreamString("peer text");
        body.insert(body.end(), t.begin(), t.end());
        Append(body, {0x0100007F, 0x0100007F, 4200}, 4);
        body.push_back(4);
        Append(body, {flags}, 4);
        if (kind == EVENT_CHAT) {
            Bytes n = StreamString("");
            body.insert(body.end(), n.begin(), n.end());
            Append(body, {0, 0}, 4);
        }
        // The sequence is widened with its sign: -3 goes out as 0xFFFFFFFD, not as 0x0000FFFD.
        Append(body, {uint32_t(int32_t(sequence))}, 4);
        auto* packet = ServerPacket(command, 0, body, uin);
        DispatchSocketsEvent(BC_SOCK_PACKET, LPARAM(packet));
    }
    // The replies the sockets thread was handed, by peer command.
    int Replies() const
    {
        int n = 0;
        // The close message is ruled out before the cast, so its lParam is never read as a packet.
        // Posted messages stay in the list until Clear, so the count adds up over a test.
        for (const PostedMessage& p : m_socketsWindow.posted)
            n += p.message == B_MSG_SOCKETS && p.wParam != BC_SOCK_CLOSE_UIN
                 && reinterpret_cast<BCProtocolPacket*>(p.lParam)->m_command == B_PEER_ACK;
        return n;
    }
    // There is no range or type check here, so callers assert the number of pending events first.
    BCEvent* Pending(int index) const { return static_cast<BCEvent*>(g_pendingEvents[index]); }
};

TEST_F(IncomingEvents, ServerEventsByKind)
{
    // Each row sends one event to an owner who has the single contact 2002. It tells who must get
    // the event and which sound must play; a null setup keeps the default preferences, and a null
    // sound means silence.
    struct Case {
        const char* name;
        std::function<void(BCOwner&)> setup;
        uint32_t sender;
        uint16_t kind;
        int queuedFor; // 0 none, 1 the owner, 2 the contact 2002, 3 a new temporary user
        const char* sound;
    };
    const Case cases[] = {
        {"message from a contact", nullptr, 2002, 1, 2, "KivMessage"},
        {"message from a stranger", nullptr, 3000, 1, 3, "KivMessage"},
        {"stranger, only from the list", [](BCOwner& o) { o.m_preferences.m_acceptOnlyFromList = 1; }, 3000, 1, 0,
         nullptr},
        {"from UIN 10", nullptr, 10, 1, 0, nullptr},
        {"pager refused", [](BCOwner& o) { o.m_preferences.m_refusePagerAndMail = 1; }, 2002, 13, 0, nullptr},
        {"pager", nullptr, 2002, 14, 1, "KivMessage"},
        {"mail notice", nullptr, 3000, 15, 1, "KivEMail"},
        {"administrator's broadcast", nullptr, 1, 20, 1, "KivBroadcast"},
        {"a contact's broadcast", nullptr, 2002, 20, 2, "KivBroadcast"},
        {"authorization request", nullptr, 3000, 6, 1, "KivSystem"},
        {"authorization request while away", [](BCOwner& o) { o.m_statusFlags = STATUS_AWAY; }, 3000, 6, 1, nullptr},
        {"answer for a contact not awaiting", nullptr, 2002, 8, 0, nullptr},
        {"unknown kind", nullptr, 2002, 999, 0, nullptr},
        {"sounds off", [](BCOwner& o) { o.m_preferences.m_allOptions = 0; }, 2002, 1, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs fresh state. The framework has already called SetUp once and will call
        // TearDown once at the end, so taking down first and setting up again keeps the pairs
        // balanced.
        TearDown();
        SetUp();
        // The contact is added after the rebuild, and before the row's setup and the event, so
        // that the acceptance rules find it.
        BCContact* contact = AddContact(2002, LIST_STATE_OFFLINE);
        if (c.setup)
            c.setup(*g_owner);
        FromServer(c.sender, c.kind);
        int expected = c.queuedFor ? 1 : 0;
        // This is an ASSERT because Pending(0) is read below. It leaves the whole test, so rows
        // after a failing one do not run.
        ASSERT_EQ(g_pendingEvents.GetCount(), expected);
        EXPECT_EQ(g_owner->HasNewEvents(), c.queuedFor == 1);
        EXPECT_EQ(contact->HasNewEvents(), c.queuedFor == 2);
        // Only a stranger whose message is accepted adds a user. It comes after 2002, at index 1,
        // and is marked temporary.
        EXPECT_EQ(g_contacts.GetCount(), c.queuedFor == 3 ? 2 : 1);
        if (c.queuedFor == 3)
            EXPECT_EQ(static_cast<BCContact*>(g_contacts[1])->GetState(), LIST_STATE_TEMPORARY);
        if (expected)
            EXPECT_TRUE(Pending(0)->m_flags & EVENT_FLAG_ORDINARY);
        // EXPECT goes on after a failure, so the next line checks again that the list is not empty
        // before reading it.
        EXPECT_EQ(g_sounds.size(), c.sound ? 1u : 0u);
        if (c.sound && !g_sounds.empty())
            EXPECT_EQ(g_sounds[0], c.sound);
    }
}

TEST_F(IncomingEvents, AnAuthorizationAnswerCountsOnceForAnAwaitingContact)
{
    // The awaiting state matters: the table above shows that an answer from a contact who is not
    // awaiting is dropped.
    BCContact* contact = AddContact(2002, LIST_STATE_AWAITING);
    FromServer(2002, EVENT_AUTH_ACCEPTED);
    // The same answer comes a second time and must add nothing: one pending event, one new event
    // for the contact and one sound.
    FromServer(2002, EVENT_AUTH_ACCEPTED);
    EXPECT_EQ(g_pendingEvents.GetCount(), 1);
    EXPECT_EQ(contact->m_newEvents->GetCount(), 1);
    EXPECT_EQ(g_sounds, std::vector<std::string>{"KivPIN"});
}

TEST_F(IncomingEvents, PeersGetAnAnswerEvenWhenDropped)
{
    AddContact(2002, LIST_STATE_ONLINE);
    g_owner->m_preferences.m_acceptOnlyFromList = 1;
    // Sender 3000 is not on the list, so the event is dropped, but the peer waits for an answer
    // and must still get one.
    FromPeer(3000, EVENT_MESSAGE, 0, -3);
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);
    // Replies travel as posted messages, so the queue is pumped before they are counted.
    PumpPending();
    EXPECT_EQ(Replies(), 1);

    // Asked for the away text: answered, nothing kept.
    FromPeer(2002, B_PEER_TYPE_AWAY_QUERY, 0, -4);
    PumpPending();
    // The count runs on from the step before, as nothing clears the posted list: one reply more
    // for each request.
    EXPECT_EQ(Replies(), 2);
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);

    // An ordinary message while busy from a contact without "accept in
    // do not disturb": refused with the busy text.
    g_owner->m_statusFlags = STATUS_AWAY | STATUS_DND;
    // The contact is on the list here, so the refusal comes from the owner's status and not from
    // the list rule.
    FromPeer(2002, EVENT_MESSAGE, EVENT_FLAG_ORDINARY, -5);
    PumpPending();
    EXPECT_EQ(Replies(), 3);
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);
}

TEST_F(IncomingEvents, ABusyOwnersUrgentContactGoesFirst)
{
    BCContact* contact = AddContact(2002, LIST_STATE_ONLINE);
    AddContact(2003, LIST_STATE_ONLINE);
    // This message arrives while the owner is not yet busy, so it is already waiting when the chat
    // request comes.
    FromServer(2003, EVENT_MESSAGE, "older");
    g_owner->m_statusFlags = STATUS_AWAY | STATUS_DND;
    contact->m_options.acceptInDnd = 1;
    // The request is sent as ordinary. Because the contact may get through in do not disturb, it
    // is marked urgent on arrival and placed ahead of the older message.
    FromPeer(2002, EVENT_CHAT, EVENT_FLAG_ORDINARY, -7);
    ASSERT_EQ(g_pendingEvents.GetCount(), 2);
    EXPECT_EQ(Pending(0)->m_kind, EVENT_CHAT);
    EXPECT_TRUE(Pending(0)->m_flags & EVENT_FLAG_URGENT);
    // Getting through is not an answer: the request still waits for the owner to accept or
    // decline.
    EXPECT_EQ(Pending(0)->m_outcome, OUTCOME_UNANSWERED);
    EXPECT_EQ(contact->m_ip, 0x0100007Fu) << "the peer's address is taken";
}

TEST_F(IncomingEvents, AwayOwnerDeclinesChatWithTheAwayText)
{
    BCContact* contact = AddContact(2002, LIST_STATE_ONLINE);
    g_owner->m_statusFlags = STATUS_AWAY;
    g_owner->m_preferences.SetAwayMessage("gone fishing");
    // No automatic accept is set for this contact, so being away alone decides the outcome.
    FromPeer(2002, EVENT_CHAT, 0, -8);
    PumpPending();
    ASSERT_EQ(g_pendingEvents.GetCount(), 1) << "the user still sees it";
    EXPECT_EQ(Pending(0)->m_outcome, EVENT_STATE_AUTO_DECLINED);
    // The peer has its answer already, so the event left in the queue is there to be read and not
    // to be answered again.
    EXPECT_EQ(Replies(), 1);
    (void)contact;
}

// An automatic accept answers with the hosted chat's port; a chat that
// could not be opened (-1 no window, -2 no port) is declined.
TEST_F(IncomingEvents, AnAutomaticallyAcceptedChatAnswersItsPortOrDeclines)
{
    BCContact* contact = AddContact(2002, LIST_STATE_ONLINE);
    contact->m_options.autoAcceptChat = 1;
    // The first value is what opening the chat returns; the others are the status and port sent to
    // the peer and the outcome kept in the history. A failed opening sends port 0, never the
    // negative code.
    const struct {
        int32_t opened;
        uint32_t status;
        uint32_t port;
        int32_t outcome;
    } cases[] = {{4321, ANSWER_ACCEPT, 4321, EVENT_STATE_ACCEPTED},
                 {-2, ANSWER_DECLINE, 0, EVENT_STATE_DECLINED},
                 {-1, ANSWER_DECLINE, 0, EVENT_STATE_DECLINED}};
    int16_t sequence = -20;
    for (const auto& c : cases) {
        m_links.chatResult = c.opened;
        // Older posts are removed so that the search below can only find this round's reply.
        m_socketsWindow.Clear();
        // Each round takes a new sequence, -20, -21 and -22, so no request looks like a repeat of
        // the one before.
        FromPeer(2002, EVENT_CHAT, 0, sequence--);
        PumpPending();
        BCProtocolPacket* reply = nullptr;
        for (const PostedMessage& p : m_socketsWindow.posted)
            if (p.message == B_MSG_SOCKETS && p.wParam == BC_SOCK_REPLY)
                reply = reinterpret_cast<BCProtocolPacket*>(p.lParam);
        ASSERT_NE(reply, nullptr) << c.opened;
        // The reply is read back with the event class itself, which checks the bytes that the peer
        // would receive and not just the values in memory.
        BCChatRequestEvent answer(*reply, 1);
        EXPECT_EQ(uint32_t(answer.m_outcome), c.status) << c.opened;
        EXPECT_EQ(answer.m_chatPort, c.port) << c.opened;
        ASSERT_NE(contact->m_storedEvents, nullptr);
        // The history grows by one each round, so the last entry belongs to this one.
        auto* stored = static_cast<BCEvent*>(contact->m_storedEvents->GetAt(contact->m_storedEvents->GetCount() - 1));
        EXPECT_EQ(stored->m_outcome, c.outcome) << c.opened;
    }
    // The opening is tried every time, including the rounds that end in a decline.
    EXPECT_EQ(m_links.Count("HostAcceptedChat"), 3);
    // An automatic answer goes straight to the history and leaves nothing for the user to open.
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);
}

TEST_F(IncomingEvents, PeerAnswersReachTheWaitingWindowAndHistory)
{
    BCContact* contact = AddContact(2002, LIST_STATE_ONLINE);
    // The event is handed to the queue and later turns up in the contact's history, so the test
    // does not delete it.
    auto* queued = new BCEvent(EVENT_MESSAGE, 2002, "hi");
    queued->m_sequence = -9;
    g_queuedEvents.Add(queued);
    // The waiting window is registered under the sequence as an unsigned 16-bit number, 65527 for
    // -9. The peer's answer brings the same number with its sign, and the two must still match.
    Wait(uint16_t(-9), 2002);
    FromPeer(2002, EVENT_MESSAGE, 0, -9, B_PEER_ACK);
    PumpPending();
    // One answer has three effects: the window is told, the event moves from the queue to the
    // history, and the waiting request is forgotten.
    ASSERT_EQ(m_waiting.Count(BC_MSG_PEER_ANSWER), 1);
    EXPECT_EQ(g_queuedEvents.GetCount(), 0);
    ASSERT_NE(contact->m_storedEvents, nullptr);
    EXPECT_EQ(contact->m_storedEvents->GetCount(), 1);
    EXPECT_FALSE(g_pendingRequests.ContainsKey(2002));

    // Acknowledged by the sockets thread: the queued send is done.
    auto* second = new BCEvent(EVENT_URL, 2002, "u");
    second->m_sequence = -10;
    g_queuedEvents.Add(second);
    auto* sent = new BCPeerPacket(2002, B_PEER_REQUEST);
    sent->WriteLong(2001);
    sent->WriteShort(EVENT_URL);
    // This number ties the packet to the queued event. No window waits this time and no peer
    // answers; the sent packet itself comes back and completes the event.
    sent->m_requestSequence = uint16_t(-10);
    DispatchSocketsEvent(BC_SOCK_CANCEL, LPARAM(sent));
    EXPECT_EQ(g_queuedEvents.GetCount(), 0);
    EXPECT_EQ(contact->m_storedEvents->GetCount(), 2);
    EXPECT_EQ(static_cast<BCEvent*>(contact->m_storedEvents->GetAt(1))->m_outcome, EVENT_STATE_ACKNOWLEDGED);
}

TEST_F(IncomingEvents, LostConnectionsFailTheUsersRequests)
{
    AddContact(2002, LIST_STATE_ONLINE);
    Wait(uint16_t(-11), 2002);
    // Here lParam is the contact's UIN itself and not a packet.
    DispatchSocketsEvent(BC_SOCK_LOST, 2002);
    PumpPending();
    // A lost connection must not leave the window waiting for ever: it gets one abort naming the
    // contact, and the request is removed.
    ASSERT_EQ(m_waiting.Count(B_MSG_REQUEST_ABORTED), 1);
    EXPECT_EQ(m_waiting.Last(B_MSG_REQUEST_ABORTED)->wParam, 105u);
    EXPECT_EQ(m_waiting.Last(B_MSG_REQUEST_ABORTED)->lParam, 2002);
    EXPECT_FALSE(g_pendingRequests.ContainsKey(2002));
}

} // namespace

namespace {

int g_alertsMade = 0;

// This stands in for the real alert window and counts how often one is asked for. It must be a
// plain function to be set as a window maker, so the counter is global. The window it makes is
// deleted by the test.
CWnd* MakeAlert(const BCOpenerRequest& request)
{
    EXPECT_EQ(request.templateId, 188);
    ++g_alertsMade;
    auto* window = new RecorderWindow;
    window->CreateHidden();
    return window;
}

// The on-line alert opens only when more than 40 seconds passed since the
// contact last came on line, on the injected clock; going off line closes it.
TEST_F(IncomingEvents, OnlineAlertsOnTheClock)
{
    FrozenClientClock clock;
    // The counter outlives a test, so it starts again from zero here.
    g_alertsMade = 0;
    SetWindowMaker(KIND_ONLINE_ALERT, MakeAlert);
    BCContact* contact = AddContact(2002, LIST_STATE_OFFLINE);
    contact->m_options.onlineAlert = 1;
    // The same report is used every time, so only the clock and the owner's status can change the
    // result.
    auto online = [&] { ReportUserOnline(2002, 0x0100007F, 4100, 0, 4, 0, 2, 0); };
    auto offline = [&] {
        // The alert is looked up before the contact goes off line, since its entry is gone
        // afterwards and the pointer would be lost. When no alert was opened the lookup gives
        // null, and deleting null does nothing.
        CWnd* alert = contact->m_windows.FindWindowByKey(KIND_ONLINE_ALERT);
        SetContactOffline(contact);
        PumpPending();
        delete alert; // the alert closes itself on the close request it was posted
    };
    online();
    EXPECT_EQ(g_alertsMade, 1);
    EXPECT_EQ(g_sounds, std::vector<std::string>{"KivOnline"});
    offline();
    EXPECT_FALSE(contact->m_windows.ContainsKey(KIND_ONLINE_ALERT));
    // Exactly 40 seconds is still too soon, as the rule asks for more than 40.
    clock.AdvanceSeconds(40);
    online();
    EXPECT_EQ(g_alertsMade, 1) << "not again within 40 s";
    offline();
    // The silent report at 40 seconds restarted the count, so this one comes at 81 seconds, 41
    // after it.
    clock.AdvanceSeconds(41); // counted from the last report
    online();
    EXPECT_EQ(g_alertsMade, 2);
    // Away with "Disable Online Alert": none.
    offline();
    // The wait is well over the limit, so only the away status can hold the alert back.
    clock.AdvanceSeconds(100);
    g_owner->m_statusFlags = STATUS_AWAY;
    online();
    EXPECT_EQ(g_alertsMade, 2);
    contact->m_windows.ForgetAll();
    // The maker is registered outside the fixture and is taken out again so that later tests do
    // not get this one.
    SetWindowMaker(KIND_ONLINE_ALERT, nullptr);
}

} // namespace
