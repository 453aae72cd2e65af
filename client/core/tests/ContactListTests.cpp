// The contact list operations, transient users, user cards, and the
// sockets thread's and the mail check's reports.
#include "AddressBook.h"
#include "BCSocketsProxy.h"
#include "Contacts.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "EventsRig.h"
#include "Openers.h"
#include "PendingRequests.h"
#include "PeriodicWork.h"
#include "SessionRig.h"
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using ContactList = CoreEventsTest;

TEST_F(ContactList, InsertKeepsUinOrderAndStatusMovesAnnounce)
{
    RecorderWindow list;
    ASSERT_TRUE(list.CreateHidden());
    // The owner's window list is where the announcements go, so the recorder gets what a contact
    // list window would get.
    g_owner->m_windows.Add(&list, 1, WINDOW_NO_SUBKEY);
    // Inserted out of order on purpose: the positions 0 and 2 hold the smallest and the largest
    // uin only if insertion sorts.
    for (uint32_t uin : {3005u, 3001u, 3003u})
        InsertContact(new BCContact(LIST_STATE_OFFLINE, uin), 0, 0);
    ASSERT_EQ(g_contacts.GetCount(), 3);
    EXPECT_EQ(static_cast<BCContact*>(g_contacts[0])->GetUin(), 3001u);
    EXPECT_EQ(static_cast<BCContact*>(g_contacts[2])->GetUin(), 3005u);
    EXPECT_EQ(list.Count(BC_MSG_ADDRESS_NODE_ADDED), 3);
    BCContact* contact = FindContactByUin(3003);
    SetContactStatus(contact, LIST_STATE_ONLINE);
    ASSERT_EQ(list.Count(BC_MSG_LIST_STATE_CHANGED), 1);
    // The message carries the state the contact had before; the new one is already in the record.
    EXPECT_EQ(list.Last(BC_MSG_LIST_STATE_CHANGED)->wParam, WPARAM(LIST_STATE_OFFLINE));
    EXPECT_EQ(FindAnyUserByUin(2001), g_owner);
    EXPECT_EQ(FindUserOrOwner(3003, LIST_STATE_ONLINE), nullptr);
    // The recorder is a local, so the owner must drop its pointer before the window goes out of
    // scope.
    g_owner->m_windows.ForgetAll();
    list.posted.clear();
}

TEST_F(ContactList, AddingATemporaryUserAwaitingAuthorization)
{
    // A temporary sender added with state 3 reports a change only when its
    // authorization mode was not already 3.
    for (uint8_t mode : {AUTH_AUTHORIZE, AUTH_FIXED}) {
        SCOPED_TRACE(int(mode));
        // The mode is added to the uin, so the user of the second round does not meet the one left
        // by the first.
        auto* user = new BCContact(LIST_STATE_TEMPORARY, 3100u + mode);
        user->m_authorization = mode;
        InsertContact(user, 0, 0);
        // Neither expected value is -1, so a call that leaves the variable alone fails in both
        // rounds.
        int changed = -1;
        AddUserToContacts(user, LIST_STATE_AWAITING, &changed);
        EXPECT_EQ(changed, mode == AUTH_FIXED ? 0 : 1);
        EXPECT_EQ(user->GetState(), LIST_STATE_AWAITING);
        EXPECT_EQ(user->m_authorization, AUTH_FIXED);
    }
}

TEST_F(ContactList, RemovedContactsStayKnownDeletedOnesGo)
{
    BCContact* kept = AddContact(3201, LIST_STATE_OFFLINE);
    // Set to a mode other than the expected one, so that the change to AUTH_FIXED on removal can
    // be seen.
    kept->m_authorization = AUTH_ALWAYS;
    RemoveFromContactList(kept);
    EXPECT_EQ(FindContactByUin(3201), nullptr);
    EXPECT_EQ(kept->GetState(), LIST_STATE_NOT_LISTED);
    EXPECT_EQ(kept->m_authorization, AUTH_FIXED);
    // The same object moves from the contacts to the other users; it is not copied, so pointers to
    // it stay good.
    EXPECT_EQ(FindOtherUser(3201), kept);
    EXPECT_EQ(FindAnyUserByUin(3201), kept);
    // Taking the user out of the list does not free it. The test does that itself, and in this
    // order, so the list holds no dead pointer.
    RemoveOtherUser(kept, 0);
    delete kept;

    BCContact* gone = AddContact(3202, LIST_STATE_OFFLINE);
    auto* event = new BCEvent(EVENT_MESSAGE, 3202, "x");
    // The event hangs in two places, the user's new events and the global pending list. Deleting
    // the user must clear the second too, or it would keep a pointer to an event of a user who is
    // gone.
    gone->AddNewEvent(event);
    g_pendingEvents.Add(event);
    // What follows looks the user up by number and leaves the pointer alone.
    DeleteContact(gone, 1, 0);
    EXPECT_EQ(FindAnyUserByUin(3202), nullptr);
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);
}

TEST_F(ContactList, ClosingAUsersWindowsDeclinesButAuthorizes)
{
    BCContact* contact = AddContact(3301, LIST_STATE_AWAITING);
    auto* accepted = new BCEvent(EVENT_AUTH_ACCEPTED, 3301, "");
    auto* request = new BCChatRequestEvent(3301, "chat?");
    // The casts give both elements one type, which a braced list in a range loop needs.
    for (BCEvent* e : {static_cast<BCEvent*>(accepted), static_cast<BCEvent*>(request)}) {
        contact->AddNewEvent(e);
        g_pendingEvents.Add(e);
    }
    // One call, two outcomes: the acceptance takes effect, moving the user from awaiting to
    // offline, while the open chat request is turned down.
    CloseUserWindowsAndSave(contact, 1);
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);
    EXPECT_EQ(contact->GetState(), LIST_STATE_OFFLINE) << "the acceptance lists the user";
    EXPECT_EQ(contact->m_authorization, AUTH_ALWAYS);
    // The request is still read after the pending list was emptied, so closing the windows must
    // not delete the event.
    EXPECT_EQ(request->m_outcome, EVENT_STATE_DECLINED);
    // The answer is a posted message; it reaches the recorder when the queue is pumped, so
    // counting earlier would give 0.
    PumpPending();
    EXPECT_EQ(m_socketsWindow.Count(B_MSG_SOCKETS), 1) << "the chat request is answered";
}

TEST_F(ContactList, TransientUsersLiveWhileReferencedOrShown)
{
    BCPeerAddress record;
    record.m_uin = 3401;
    record.m_port = 4300;
    BCContact* user = AcquireTransientUser(&record);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetState(), LIST_STATE_ONLINE);
    // A second call for the same uin returns the same user and takes a further reference, so one
    // release is not enough.
    EXPECT_EQ(AcquireTransientUser(&record), user);
    EXPECT_FALSE(ReleaseTransientUser(3401));
    RecorderWindow shown;
    ASSERT_TRUE(shown.CreateHidden());
    // The window is added between two releases, so the next refusal is due to the window and not
    // to the reference.
    user->m_windows.Add(&shown, KIND_USER_INFO, WINDOW_NO_SUBKEY);
    EXPECT_FALSE(ReleaseTransientUser(3401)) << "a window still shows it";
    EXPECT_EQ(FindTransientUser(3401), user);
    // Forgetting drops the list's entry without destroying the window, which is a local of this
    // test.
    user->m_windows.ForgetAll();
    // The user is freed here. The last check therefore searches by uin, as the pointer is no
    // longer valid.
    EXPECT_TRUE(ReleaseTransientUser(3401));
    EXPECT_EQ(FindTransientUser(3401), nullptr);
}

TEST_F(ContactList, UserCardsNeedAUinAboveOneThousand)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // The process id keeps test runs at the same time out of each other's folder.
    std::filesystem::path dir = std::filesystem::path(folder) / ("kiv-cards-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* uin;
        bool imported;
    };
    // 1000 is the highest number still refused, abc gives no number, and 2147483647 is the largest
    // signed 32-bit value, refused as well. The last entry shows that blanks and a stray CR around
    // the digits do no harm.
    const Case cases[] = {{"1000", false}, {"abc", false}, {"2147483647", false}, {" 3501 \r", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uin);
        std::filesystem::path file = dir / "card.uin";
        // The stream is a temporary, closed at the end of this statement, so the import finds a
        // complete file. Binary mode keeps each CR LF as written, and the junk line shows that the
        // section need not come first.
        std::ofstream(file, std::ios::binary)
            << "junk\r\n[Kiv User]\r\nNickName=Nick\r\nEmail=n@x\r\nUIN=" << c.uin << "\r\n";
        // Counted anew for each case, so users already in the list do not matter.
        size_t before = size_t(g_otherUsers.GetCount());
        ImportUserFile(file.string().c_str(), 0);
        EXPECT_EQ(size_t(g_otherUsers.GetCount()), before + (c.imported ? 1 : 0));
    }
    BCContact* imported = FindOtherUser(3501);
    ASSERT_NE(imported, nullptr);
    EXPECT_STREQ(imported->m_nick, "Nick");
    // A folder is not a user file.
    ImportUserFile(dir.string().c_str(), 0);
    RemoveOtherUser(imported, 0);
    delete imported;
    imported = nullptr;
    std::filesystem::remove_all(dir);
}

TEST_F(ContactList, SocketsAndMailReports)
{
    // 1028: a session window registers with a record that stays its own,
    // and is forgotten by key.
    BCProtocolPacket record(0, 0);
    record.WriteLong(77);
    // The handle travels as a 32-bit value; Windows keeps window handles within 32 bits, also in
    // 64-bit programs.
    record.WriteLong(int32_t(intptr_t(m_waiting.m_hWnd)));
    OnSocketsEvent(4, LPARAM(&record));
    ASSERT_EQ(g_sessionWindows.GetCount(), 1);
    // Unlike the record above, this packet is made with new and not deleted here: the handler
    // takes it over.
    auto* relay = new BCProtocolPacket(0, 0);
    // 77 is the key registered above and picks the window; the 555 in the packet arrives there as
    // lParam, under command 12.
    relay->m_requestSequence = 77;
    relay->WriteLong(555);
    OnSocketsEvent(11, LPARAM(relay));
    PumpPending();
    ASSERT_EQ(m_waiting.Count(B_MSG_LISTENER_COMMAND), 1);
    EXPECT_EQ(m_waiting.Last(B_MSG_LISTENER_COMMAND)->wParam, 12u);
    EXPECT_EQ(m_waiting.Last(B_MSG_LISTENER_COMMAND)->lParam, 555);
    auto* other = new BCProtocolPacket(0, 0);
    // Three different values, so a mix-up in the order of the arguments would show in the recorded
    // call.
    for (int32_t v : {1, 2, 3})
        other->WriteLong(v);
    OnSocketsEvent(9, LPARAM(other));
    EXPECT_EQ(m_links.Count("RequestServerRelay 1 2 3"), 1);
    // This event carries the key itself in lParam, not a pointer to a packet.
    OnSocketsEvent(3, 77);
    EXPECT_EQ(g_sessionWindows.GetCount(), 0);

    // 1100: the listening port of the settings order; a failed connect-back
    // goes to the server's relay; deliveries complete the request.
    g_listenerSequence = uint16_t(-2);
    // uint16_t(-2) is 65534. The packet below writes -2 as a short, the same 16 bits, so the
    // answer matches both the waiting request and g_listenerSequence.
    Wait(uint16_t(-2));
    auto* port = new BCProtocolPacket(0, 0);
    port->WriteShort(-2);
    // The port follows the sequence number, and the handler reads them in that order before it
    // sets the owner's port.
    port->WriteLong(4555);
    DispatchSocketsEvent(103, LPARAM(port));
    EXPECT_EQ(g_owner->m_port, 4555u);
    EXPECT_TRUE(m_sockets->IsListening());
    PumpPending();
    EXPECT_EQ(m_waiting.Count(B_MSG_SOCKETS), 1);
    m_waiting.posted.clear();
    struct Delivery {
        WPARAM code;
        uint16_t command;
        const char* call;
    };
    // The code alone does not decide. 122 asks for a relay to user 3600 when the packet's command
    // is 2020, but completes the request when it is 2030. 123 completes as 114, not as 123, and
    // with 2020 does nothing; 142 is passed on unchanged.
    const Delivery deliveries[] = {
        {122, 2020, "RequestServerRelay 3600 0 0"}, {122, 2030, "CompleteMessageRequest 122"},
        {123, 2030, "CompleteMessageRequest 114"},  {123, 2020, nullptr},
        {142, 2030, "CompleteMessageRequest 142"},
    };
    for (const Delivery& d : deliveries) {
        SCOPED_TRACE(d.code);
        // Cleared in each round, so that a count of 1, or no call at all, speaks for this case
        // alone.
        m_links.calls.clear();
        auto* packet = new BCProtocolPacket(d.command, 0);
        packet->WriteLong(3600);
        DispatchSocketsEvent(d.code, LPARAM(packet));
        // A null call stands for silence: no call of any kind may be recorded.
        if (d.call)
            EXPECT_EQ(m_links.Count(d.call), 1);
        else
            EXPECT_TRUE(m_links.calls.empty());
    }

    // 1101: working keeps the entry; the result drops it.
    Wait(30);
    // The order matters: 147 comes first and must leave the entry of request 30 in place, or 144
    // would find nobody waiting for it.
    for (int32_t code : {147, 144}) {
        auto* mail = new BCProtocolPacket(0, 0);
        mail->m_requestSequence = 30;
        mail->WriteLong(code);
        mail->WriteLong(3);
        OnMailResult(mail);
        PumpPending();
        EXPECT_EQ(g_pendingRequests.ContainsKeyAndSubkey(0, 30), code == 147);
    }
    // Both reports reach the window, also the one that keeps the request open; the last holds code
    // 144 and the second value, 3.
    ASSERT_EQ(m_waiting.Count(BC_MSG_MAIL_CHECK_RESULT), 2);
    EXPECT_EQ(m_waiting.Last(BC_MSG_MAIL_CHECK_RESULT)->wParam, 144u);
    EXPECT_EQ(m_waiting.Last(BC_MSG_MAIL_CHECK_RESULT)->lParam, 3);
}

TEST_F(ContactList, MailResultsBecomeANoticeOrStopTheCheck)
{
    // The flag is global and outlives a test, so it is set to a known value before each part that
    // depends on it.
    g_mailSeen = false;
    OnMailCheckResult(144, 2);
    // The notice comes by way of the message queue, so the test pumps until it is there, for 3000
    // milliseconds at most.
    PumpUntil([] { return g_owner->HasNewEvents(); }, 3000);
    ASSERT_TRUE(g_owner->HasNewEvents()) << "the notice arrives as a server event";
    EXPECT_EQ(g_owner->FirstNewEvent()->m_kind, EVENT_EMAIL);
    // The same count of 2 again: the owner must still have one notice, not two.
    OnMailCheckResult(144, 2);
    PumpPending();
    EXPECT_EQ(g_owner->m_newEvents->GetCount(), 1) << "a notice shows that count already";

    g_mailSeen = false;
    m_links.loggedIn = true;
    OnMailCheckResult(102, 1);
    EXPECT_EQ(m_links.Count("ShowMessage Error connecting to e-mail server.  Please check e-mail server name."), 1);
    // An error also ends the check: the state goes to 0, beside the message shown.
    EXPECT_EQ(g_mailCheckState, 0);
    g_mailCheckState = 1;
    OnMailCheckResult(112, 3);
    EXPECT_EQ(m_links.Count(
                  "ShowMessage Authentication failed.  Make sure your server account name and password are correct."),
              1);
    // Set to 1 again so that a stop would be visible; with g_mailSeen true the same error must
    // leave it at 1.
    g_mailCheckState = 1;
    g_mailSeen = true;
    OnMailCheckResult(112, 3);
    EXPECT_EQ(g_mailCheckState, 1) << "after mail was seen errors are quiet";
    // Put back so that later tests do not start with errors silenced.
    g_mailSeen = false;
}

} // namespace

namespace {

// MakeReason is a plain function without a test object to write to, so it reports the notice kinds
// through this global. Tests clear it before they count.
std::vector<intptr_t> g_reasonKinds;

CWnd* MakeReason(const BCOpenerRequest& request)
{
    g_reasonKinds.push_back(request.value);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a pointer cannot do.
    EXPECT_EQ(request.templateId, 110);
    // Made on the heap because the notice must outlive this call; the user's window list holds it
    // until a test forgets or destroys it.
    auto* window = new RecorderWindow;
    window->CreateHidden();
    return window;
}

// Each add flow shows the reason notice of its outcome; the texts are the
// system's own.
TEST_F(ContactList, AddFlowsShowTheirNotices)
{
    SetWindowMaker(KIND_REASON, MakeReason);
    struct Case {
        int32_t state;
        uint8_t authorization;
        int force;
        intptr_t kind;
        int32_t stateAfter;
    };
    // In order: a user already listed gives 12 and no change; one who must authorize gives 11 and
    // stays unlisted; force set to 1 gives 11 even where the mode would allow the add; without it
    // the user is added, with notice 10, and goes to offline.
    const Case cases[] = {
        {LIST_STATE_OFFLINE, AUTH_ALWAYS, 0, 12, LIST_STATE_OFFLINE},
        {LIST_STATE_NOT_LISTED, AUTH_AUTHORIZE, 0, 11, LIST_STATE_NOT_LISTED},
        {LIST_STATE_NOT_LISTED, AUTH_ALWAYS, 1, 11, LIST_STATE_NOT_LISTED},
        {LIST_STATE_NOT_LISTED, AUTH_ALWAYS, 0, 10, LIST_STATE_OFFLINE},
    };
    uint32_t uin = 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g_reasonKinds.clear();
        // The number goes up before use, 3601 first, so no case meets the user of an earlier one.
        auto* user = new BCContact(c.state, ++uin);
        user->m_authorization = c.authorization;
        // The user has to be in the list that fits its state before the add, since a successful
        // add moves it from one to the other.
        if (c.state == LIST_STATE_NOT_LISTED)
            AddOtherUser(user, 0);
        else
            InsertContact(user, 0, 0);
        AddUserToListInteractive(user, nullptr, nullptr, c.force);
        ASSERT_EQ(g_reasonKinds.size(), 1u);
        EXPECT_EQ(g_reasonKinds[0], c.kind);
        EXPECT_EQ(user->GetState(), c.stateAfter);
        // The notice's entry is dropped before the user may be deleted below.
        user->m_windows.ForgetAll();
        // The second and third case leave the user outside the contacts, and the test frees it. In
        // the other two it is in the contact list, which keeps it.
        if (FindOtherUser(user->GetUin()) == user) {
            RemoveOtherUser(user, 0);
            delete user;
        }
    }
    const char* caption = nullptr;
    const char* text = nullptr;
    ASSERT_TRUE(GetReasonKindTexts(18, &caption, &text));
    EXPECT_STREQ(caption, "Request to Remove User !");
    EXPECT_STREQ(text, "%s refused your request to add him/her to your Contact List");
    // Not every kind has texts: 17 is reported as unknown, and callers must check the result
    // before using the pointers.
    EXPECT_FALSE(GetReasonKindTexts(17, &caption, &text));
    // The maker is global too; null takes this one out again before the next test.
    SetWindowMaker(KIND_REASON, nullptr);
}

// A record made for one reply goes to the core as a copy: kept as the new
// contact, or merged into the record the core already has, or asking for
// authorization; a copy not kept lives only while its notice shows.
TEST_F(ContactList, AShownUsersCopyIsKeptMergedOrHeldByItsNotice)
{
    SetWindowMaker(KIND_REASON, MakeReason);
    // A local record on purpose: if the core kept this pointer and not a copy, the contact would
    // die with the test's scope.
    BCContact stranger(LIST_STATE_REPLY, 3701, "Stranger", "", "", "", AUTH_ALWAYS);
    AddShownUserToList(&stranger, nullptr, 0, false);
    BCContact* added = FindContactByUin(3701);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &stranger);
    EXPECT_EQ(stranger.GetState(), LIST_STATE_REPLY) << "the shown record stays its window's";
    // The copy itself became the contact, so nothing is left waiting for release.
    EXPECT_EQ(g_handedRecords.GetCount(), 0);

    // Known from the address book: that record becomes the contact.
    auto* known = new BCContact(LIST_STATE_NOT_LISTED, 3702);
    AddOtherUser(known, 0);
    BCContact found(LIST_STATE_REPLY, 3702, "Found", "", "", "", AUTH_ALWAYS);
    AddShownUserToList(&found, nullptr, 0, false);
    // The address book's own record moves to the contacts, so older pointers to it stay good, and
    // it takes over the nick of the reply.
    EXPECT_EQ(FindContactByUin(3702), known);
    EXPECT_STREQ(known->m_nick, "Found");
    // The merged copy lives while its "added" notice shows, then goes.
    ASSERT_EQ(g_handedRecords.GetCount(), 1);
    auto* merged = static_cast<BCContact*>(g_handedRecords[0]);
    EXPECT_NE(merged, known);
    // The window goes first: a copy whose notice is still shown is kept by ReleaseHandedRecords.
    // After that call merged must not be used.
    merged->m_windows.DestroyAll();
    ReleaseHandedRecords();
    EXPECT_EQ(g_handedRecords.GetCount(), 0);

    // Authorization needed: the notice holds the copy until it is gone,
    // and a copy the answer made a contact stays one.
    for (bool request : {true, false}) {
        SCOPED_TRACE(request);
        uint32_t uin = request ? 3703 : 3704;
        // The adds above have recorded kinds of their own; without this the count of 1 would be
        // wrong.
        g_reasonKinds.clear();
        BCContact careful(LIST_STATE_REPLY, uin, "Careful", "", "", "", AUTH_AUTHORIZE);
        AddShownUserToList(&careful, nullptr, 0, false);
        ASSERT_EQ(g_reasonKinds.size(), 1u);
        EXPECT_EQ(g_reasonKinds[0], 11);
        ASSERT_EQ(g_handedRecords.GetCount(), 1);
        auto* copy = static_cast<BCContact*>(g_handedRecords[0]);
        // This window is what keeps the copy alive while the user has not answered.
        EXPECT_GT(copy->m_windows.GetCount(), 0);
        // In the first round the user asks for authorization and the copy turns into a contact. In
        // the second the notice is just closed, as if the request had been dropped.
        if (request)
            AuthorizeUserFromDialog(copy, 21, "please");
        copy->m_windows.DestroyAll();
        // The handed list is emptied in both rounds, but the copy is freed only in the second. A
        // contact has to survive this, or g_contacts would hold a dead pointer.
        ReleaseHandedRecords();
        EXPECT_EQ(g_handedRecords.GetCount(), 0);
        // In the second round copy is already freed, so it is left out of the comparison and null
        // is expected.
        EXPECT_EQ(FindContactByUin(uin), request ? copy : nullptr);
        if (request)
            EXPECT_EQ(copy->GetState(), LIST_STATE_AWAITING);
    }
    SetWindowMaker(KIND_REASON, nullptr);
}

} // namespace
