// The request wrappers, the reply functions, the sweep of the pending list
// and the owner's send-later queue.
#include "Requests.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPeerAddress.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "BCWindowList.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "NetworkThreads.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "SignIn.h"
#include "TextHelpers.h"
#include "BCClock.h"
#include <cstring>
#include <string>

// Sends requests through the session or sockets proxy, files the asking window in
// g_pendingRequests, and later posts the outcome to it. A request's sequence number is the link:
// the proxy returns it, the entry stores it as its subkey, and the reply carries it back. Entries
// with key 0 are the ones that a lost connection or the sweep may end. Events in g_sendLaterEvents
// have no waiting window; their m_sequence is 0 while they wait and holds the request's sequence
// while they are under way.
int32_t g_requestExpiry = 120;

namespace {

// Milliseconds gathered towards the next sweep.
uint32_t g_sweepCounter = 0;

constexpr uint32_t SWEEP_PERIOD_MS = 30000;

// Called with the proxy's send as its argument, so the request has already gone out when the
// window is filed; the sequence is not known any earlier.
uint16_t Registered(uint16_t sequence, CWnd* window)
{
    RegisterPendingRequest(window, 0, sequence);
    return sequence;
}

bool HasSession() { return g_sessionProxy != nullptr; }

BCWindowEntry* FindEntry(int32_t key, uint16_t sequence, int* index)
{
    for (int i = 0; i < g_pendingRequests.GetCount(); ++i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        // The subkey is stored sign-extended, so it is cut back to 16 bits before comparing.
        // Sequence 40000 is kept as -25536, and the cast gives 40000 again.
        if (entry && entry->m_key == key && uint16_t(entry->m_subkey) == sequence) {
            if (index)
                *index = i;
            return entry;
        }
    }
    return nullptr;
}

// Posts to the entry (key, sequence); whether one was found. The entry is
// forgotten (its window stays open) when drop is set.
bool PostToEntry(int32_t key, uint16_t sequence, UINT message, WPARAM code, LPARAM value, bool drop)
{
    int index = -1;
    BCWindowEntry* entry = FindEntry(key, sequence, &index);
    if (!entry)
        return false;
    // The result of Post is not looked at: true from this function means that an entry was found,
    // not that its window got the message.
    entry->Post(message, code, value);
    if (drop)
        g_pendingRequests.ForgetByKeyAndSubkey(key, int32_t(int16_t(sequence)));
    return true;
}

} // namespace

// The sequence goes through int16_t here and in each ForgetByKeyAndSubkey call of this file; both
// must widen it the same way or high sequences would not be found for removal. Without a window
// the request still runs, but its reply finds no entry.
void RegisterPendingRequest(CWnd* window, int32_t key, uint16_t sequence)
{
    if (window)
        g_pendingRequests.Add(window, key, int32_t(int16_t(sequence)));
}

uint16_t RequestLogin(CWnd* window)
{
    if (!HasSession() || !g_owner)
        return 0;
    BCLoginDetails login;
    login.uin = g_owner->GetUin();
    login.password = g_owner->m_currentPassword ? g_owner->m_currentPassword : "";
    login.listeningPort = int32_t(g_owner->m_port);
    login.realIp = g_owner->m_realIp;
    login.connectionType = uint8_t(g_owner->m_connectionType);
    login.status = g_owner->m_statusFlags;
    login.publishedAddress = g_proxyAddress;
    // The proxy learns the owner's number before the login goes out, and both take it from the
    // same login.uin.
    g_sessionProxy->SetOwnerUin(login.uin);
    return Registered(g_sessionProxy->SendLogin(login), window);
}

uint16_t RequestCheckPassword(uint32_t uin, const char* password, CWnd* window)
{
    return HasSession() ? Registered(g_sessionProxy->SendCheckPassword(uin, password), window) : 0;
}

// Needs a parameter named window in the function that uses it and returns from that function. The
// call is evaluated only when there is a session proxy; otherwise the wrapper returns 0 and
// registers nothing.
#define KIV_WRAP(call) return HasSession() ? Registered(g_sessionProxy->call, window) : 0

uint16_t RequestFetchUser(uint32_t uin, CWnd* window) { KIV_WRAP(SendFetchUser(uin)); }
uint16_t RequestChangePassword(const char* password, CWnd* window) { KIV_WRAP(SendChangePassword(password)); }
uint16_t RequestConnectionTest(CWnd* window) { KIV_WRAP(SendConnectionTest()); }
uint16_t RequestDeleteUser(uint32_t uin, const char* password, CWnd* window)
{
    KIV_WRAP(SendDeleteUser(uin, password));
}
uint16_t RequestUpdateMainInfo(const char* nick, const char* firstName, const char* lastName, const char* email,
                               CWnd* window)
{
    KIV_WRAP(SendUpdateMainInfo(nick, firstName, lastName, email));
}
uint16_t RequestSetAuthorization(uint8_t mode, CWnd* window) { KIV_WRAP(SendSetAuthorization(mode)); }
uint16_t RequestSetRandomGroup(int32_t group, CWnd* window) { KIV_WRAP(SendSetRandomGroup(group)); }
uint16_t RequestFindRandomUser(int32_t group, CWnd* window) { KIV_WRAP(SendFindRandomUser(group)); }
uint16_t RequestUpdateHomePage(const char* text, CWnd* window) { KIV_WRAP(SendUpdateHomePage(text)); }
uint16_t RequestUpdateNotes(const char* text, CWnd* window) { KIV_WRAP(SendUpdateNotes(text)); }
uint16_t RequestGetNotes(uint32_t uin, CWnd* window) { KIV_WRAP(SendGetNotes(uin)); }
uint16_t RequestUpdateWorkPage(const char* text, CWnd* window) { KIV_WRAP(SendUpdateWorkPage(text)); }
uint16_t RequestRegistrationQuery(CWnd* window) { KIV_WRAP(SendRegistrationQuery()); }
uint16_t RequestRegistration(const BCOwner& owner, const char* reason, CWnd* window)
{
    KIV_WRAP(SendRegistration(owner, reason));
}
uint16_t RequestGetUserInfo(uint32_t uin, CWnd* window) { KIV_WRAP(SendGetUserInfo(uin)); }
uint16_t RequestUpdateHomeInfo(const BCContact& details, CWnd* window) { KIV_WRAP(SendUpdateHomeInfo(details)); }
uint16_t RequestUpdateWorkInfo(const BCContact& details, CWnd* window) { KIV_WRAP(SendUpdateWorkInfo(details)); }
uint16_t RequestSearch(const std::vector<const BCSearchCriterion*>& criteria, CWnd* window)
{
    KIV_WRAP(SendSearch(criteria));
}
uint16_t RequestBroadcast(int kind, int32_t department, const char* subject, const char* text, const char* link,
                          const char* caption, CWnd* window)
{
    KIV_WRAP(SendBroadcast(kind, department, subject, text, link, caption));
}

#undef KIV_WRAP

// No window is registered, so nobody is told how this request ends. The proxy is used without a
// check of its own: IsLoggedIn must imply that it exists.
void SendVisibilityIfOnline()
{
    if (IsLoggedIn() && g_owner)
        g_sessionProxy->SendVisibility(g_owner->m_preferences.m_visibility);
}

void RequestServerRelay(int32_t first, int32_t second, int32_t third)
{
    if (HasSession())
        g_sessionProxy->SendRelayRequest(first, second, third);
}

void RequestExternals(int32_t number)
{
    if (!g_owner || !HasSession())
        return;
    // Stored before asking, because the handler for incoming externals asks onward from
    // m_externalsVersion.
    g_owner->m_preferences.m_externalsVersion = number;
    g_sessionProxy->SendGetExternals(number);
}

int SendUserEvent(BCContact* user, uint16_t type, const char* text, int mode, uint32_t flags, CWnd* window)
{
    if (!user || !HasSession())
        return 0;
    int32_t state = user->GetState();
    // These cases go through SendMessageThroughServer whatever the mode. Otherwise mode 0 goes
    // straight to the peer and other modes use SendNoticeThroughServer. So mode 2 to an awaiting
    // user is a message, while mode 2 to a listed one with another connection type is a notice.
    bool viaServer = mode == 1 || state == LIST_STATE_TEMPORARY || state == LIST_STATE_AWAITING
                     || state == LIST_STATE_REPLY || user->m_connectionType == 6;
    if (!viaServer && mode == 0) {
        if (!g_socketsProxy)
            return 0;
        int sequence = g_socketsProxy->SendText(PeerAddressOf(*user), type, text, flags);
        // A direct request is filed under the peer's key and not under 0, since its reply is
        // looked up by peer. The caller gets the whole int, while the entry keeps the low 16 bits.
        // The flags travel on this route only.
        RegisterPendingRequest(window, PeerRequestKey(user), uint16_t(sequence));
        return sequence;
    }
    uint16_t sequence = viaServer ? g_sessionProxy->SendMessageThroughServer(user->GetUin(), type, text)
                                  : g_sessionProxy->SendNoticeThroughServer(user->GetUin(), type, text);
    RegisterPendingRequest(window, 0, sequence);
    return sequence;
}

int SendTypedMessage(BCContact* user, uint16_t type, const char* text, int mode, CWnd* window)
{
    if (!g_owner)
        return 0;
    char fields[1024];
    std::string full = g_owner->FormatUserFields(fields, sizeof fields);
    // The 0xFE byte divides the owner's fields from the text. A null text leaves a string that
    // ends with this byte.
    full += char(0xFE);
    full += text ? text : "";
    return SendUserEvent(user, type, full.c_str(), mode, 0x100000, window);
}

bool NotifyWaitingWindow(uint16_t sequence, UINT message, WPARAM code)
{
    // The sequence itself goes in lParam, so a window with several requests can tell which one was
    // answered. The entry is dropped, so a second answer to the same sequence returns false unless
    // another entry matches.
    return PostToEntry(0, sequence, message, code, LPARAM(sequence), true);
}

bool NotifyWaitingWindowWith(uint16_t sequence, UINT message, WPARAM code, LPARAM value)
{
    return PostToEntry(0, sequence, message, code, value, true);
}

void ForwardReplyPacket(const BCProtocolPacket& packet, UINT message, WPARAM code, bool drop)
{
    int index = -1;
    BCWindowEntry* entry = FindEntry(0, packet.m_requestSequence, &index);
    if (!entry)
        return;
    // The window gets its own copy, because the caller keeps the packet. If the post fails nobody
    // else will free the copy, so it is deleted here.
    auto* copy = new BCProtocolPacket(packet);
    if (!entry->Post(message, code, LPARAM(copy)))
        delete copy;
    // Callers pass drop as false to keep the entry for further packets under the same sequence.
    if (drop)
        g_pendingRequests.ForgetByKeyAndSubkey(0, int32_t(int16_t(packet.m_requestSequence)));
}

void RejectWaitingRequest(const BCProtocolPacket& packet)
{
    // A command for which ReplyCodeToMessage gives 0 has no message to send, and its entry stays
    // in the list.
    if (UINT message = ReplyCodeToMessage(packet.m_command))
        NotifyWaitingWindow(packet.m_requestSequence, message, REPLY_BUSY);
}

// Commands with a message of their own return from the switch; the rest reach the common post at
// the end. Command 1000 does both: OnLoginUnanswered runs first, then the waiting window is told.
void FailRequest(BCProtocolPacket& packet, WPARAM code)
{
    UINT message = ReplyCodeToMessage(packet.m_command);
    switch (packet.m_command) {
    case 270:
    case 1110:
        CompleteMessageRequest(packet, code, 2);
        return;
    case 1260:
        // The caller's code is replaced here, so a failed search looks the same to its window
        // whatever the cause.
        NotifyWaitingWindow(packet.m_requestSequence, BC_MSG_SEARCH_REPLY, REPLY_TEST_FAILED);
        return;
    case 1380:
        NotifyWaitingWindow(packet.m_requestSequence, WM_USER + 47, code);
        return;
    case 1390:
        NotifyWaitingWindow(packet.m_requestSequence, WM_USER + 51, code);
        return;
    case 1000:
        OnLoginUnanswered();
        break;
    default:
        break;
    }
    if (message)
        NotifyWaitingWindow(packet.m_requestSequence, message, code);
}

// An acknowledgement completes only the commands listed here. For the others it changes nothing,
// and their windows go on waiting.
void OnRequestAcked(BCProtocolPacket& packet)
{
    switch (packet.m_command) {
    case 270:
    case 1110:
        CompleteMessageRequest(packet, REPLY_SUCCESS, 2);
        break;
    case 1320:
        if (g_owner)
            g_owner->m_preferences.m_visibilityReportTime = time_t(BCClock::Seconds());
        break;
    case 1330:
        if (g_owner) {
            // The counts are cleared only once the server has acknowledged the request. The save
            // comes after the reset so that the stored copy is the cleared one.
            g_owner->m_preferences.ResetStatistics();
            g_owner->m_preferences.SaveStatistics();
        }
        break;
    case 1550:
    case 1560:
        NotifyWaitingWindow(packet.m_requestSequence, B_WM_TRANSFER_COMMAND, REPLY_SUCCESS);
        break;
    case 1260:
        NotifyWaitingWindow(packet.m_requestSequence, BC_MSG_SEARCH_REPLY, REPLY_SUCCESS);
        break;
    default:
        break;
    }
}

void CompleteMessageRequest(BCProtocolPacket& packet, WPARAM code, int mode)
{
    uint16_t sequence = packet.m_requestSequence;
    // In mode 2 the user's number is the first field of the packet, so reading must start from the
    // beginning.
    packet.Seek(0);
    uint32_t uin = mode == 2 ? uint32_t(packet.ReadLong()) : packet.m_uin;
    // An entry under key 1 comes first and ends the matter. It is not dropped here, nor is a peer
    // entry found below; only the server entry of mode 2 is.
    if (PostToEntry(1, sequence, B_WM_TRANSFER_COMMAND, code, LPARAM(sequence), false))
        return;
    bool told =
        PostToEntry(mode == 2 ? 0 : int32_t(uin), sequence, B_WM_TRANSFER_COMMAND, code, LPARAM(sequence), mode == 2);
    // With no window told, the request may belong to the send-later queue. IsPeerRequestPending
    // changes that queue, so it must stay last in the condition. A peer success (mode 0) is left
    // out and touches no queued event here.
    if (!told && (mode == 2 || code != REPLY_SUCCESS) && IsPeerRequestPending(sequence, code))
        SendNextPeerRequest();
}

void AbortServerRequests()
{
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (int i = g_pendingRequests.GetCount() - 1; i >= 0; --i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        if (!entry || entry->m_key != 0)
            continue;
        entry->Post(B_MSG_REQUEST_ABORTED, ABORT_DISCONNECTED, 0);
        // The key is changed before the delete, so the destructor no longer sees a live server
        // request.
        entry->m_key = WINDOW_KEY_FORGOTTEN;
        delete static_cast<BCWindowEntry*>(g_pendingRequests.RemoveAt(i));
    }
}

void SweepPendingRequests(uint32_t elapsedMilliseconds)
{
    g_sweepCounter += elapsedMilliseconds;
    // The sum must exceed the period. With calls of 1000 ms the 30th reaches 30000 and returns,
    // and the 31st sweeps. The counter then restarts at 0 without carrying the excess over.
    if (g_sweepCounter <= SWEEP_PERIOD_MS)
        return;
    g_sweepCounter = 0;
    int32_t now = int32_t(BCClock::Seconds());
    for (int i = 0; i < g_pendingRequests.GetCount();) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        if (!entry || entry->m_key != 0) {
            ++i;
            continue;
        }
        // The first server entry still within its time ends the sweep, and those behind it are not
        // looked at in this round. With an expiry of 120, an entry 120 seconds old stays and one
        // 121 seconds old is told.
        if (now - entry->m_timeStamp.GetTime() <= g_requestExpiry)
            break;
        entry->Post(B_MSG_REQUEST_ABORTED, ABORT_EXPIRED, 0);
        entry->m_key = WINDOW_KEY_FORGOTTEN;
        // The index stays where it is, since the next entry has moved into this place.
        delete static_cast<BCWindowEntry*>(g_pendingRequests.RemoveAt(i));
    }
}

// More than a question: a match is also settled. Success removes the event from the queue; any
// other code sets its sequence to 0, which returns it to the waiting ones. Events already at 0 are
// skipped, so sequence 0 matches nothing.
bool IsPeerRequestPending(uint16_t sequence, WPARAM code)
{
    if (!g_sendLaterEvents || g_sendLaterEvents->GetCount() == 0)
        return false;
    for (int i = 0; i < g_sendLaterEvents->GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(g_sendLaterEvents->GetAt(i));
        if (!event || event->m_sequence == 0 || uint16_t(event->m_sequence) != sequence)
            continue;
        if (code == REPLY_SUCCESS)
            RemoveSendLaterEvent(i);
        else
            event->m_sequence = 0;
        return true;
    }
    return false;
}

// Starts one event per call, the first that waits and is to be sent. CompleteMessageRequest calls
// this again when a queued event has been settled, which moves the queue along.
void SendNextPeerRequest()
{
    if (!IsLoggedIn() || !g_sendLaterEvents)
        return;
    for (int i = 0; i < g_sendLaterEvents->GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(g_sendLaterEvents->GetAt(i));
        if (!event || event->m_sequence != 0 || event->m_direction != EVENT_TO_SEND)
            continue;
        BCContact* contact = nullptr;
        for (int c = 0; c < g_contacts.GetCount() && !contact; ++c) {
            auto* candidate = static_cast<BCContact*>(g_contacts[c]);
            if (candidate->GetUin() == event->m_uin)
                contact = candidate;
        }
        const char* text = event->GetText() ? event->GetText() : "";
        uint16_t kind = uint16_t(event->m_kind);
        // Only kinds 1 and 4 can go directly, and only to a listed contact in state 0. Anything
        // else goes through the server, which needs just the number, so the contact may be null
        // there.
        if ((kind == 1 || kind == 4) && contact && contact->GetState() == 0 && g_socketsProxy)
            event->m_sequence = g_socketsProxy->SendText(PeerAddressOf(*contact), kind, text, 0x200000);
        else
            event->m_sequence = g_sessionProxy->SendNoticeThroughServer(event->m_uin, kind, text);
        return;
    }
}

int RequestMailCheck(const char* server, const char* account, const char* password, CWnd* window)
{
    if (!g_socketsProxy)
        return 0;
    int sequence = g_socketsProxy->StartMailCheck(server, account, password);
    // Filed under key 0 although the sockets proxy does the work, so a dropped connection or the
    // sweep ends the wait for this window as well.
    RegisterPendingRequest(window, 0, uint16_t(sequence));
    return sequence;
}

int RequestMailQuit(CWnd* window)
{
    if (!g_socketsProxy)
        return 0;
    int sequence = g_socketsProxy->StopMailCheck();
    RegisterPendingRequest(window, 0, uint16_t(sequence));
    return sequence;
}

// Events of kinds 1 and 4 are sent one at a time: the first one ends the call and the later ones
// wait. The other known kinds are handed to a dialog and leave the queue at once, so several may
// open in one call.
void ResumePeerRequests(BCContact* contact)
{
    if (!contact || !g_sendLaterEvents || !g_socketsProxy)
        return;
    for (int i = 0; i < g_sendLaterEvents->GetCount();) {
        auto* event = static_cast<BCEvent*>(g_sendLaterEvents->GetAt(i));
        if (!event || event->m_uin != contact->GetUin() || event->m_sequence != 0) {
            ++i;
            continue;
        }
        if (event->m_kind == 1 || event->m_kind == 4) {
            event->m_sequence = g_socketsProxy->SendText(PeerAddressOf(*contact), uint16_t(event->m_kind),
                                                         event->GetText() ? event->GetText() : "", 0x200000);
            return;
        }
        bool reopened = true;
        if (event->m_kind == 2 && event->m_direction == 3)
            OpenChatRequestDialog(contact, event);
        else if (event->m_kind == 10)
            OpenExternalRequestDialog(contact, event);
        else if (event->m_kind == 3)
            OpenFileRequestDialog(contact, event);
        else
            reopened = false;
        // After a removal the next event sits at the same index; only an event left in the queue
        // moves the index on.
        if (reopened)
            RemoveSendLaterEvent(i);
        else
            ++i;
    }
}

void ResumeAllPeerRequests()
{
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        if (contact->GetState() == 0)
            ResumePeerRequests(contact);
    }
    // Follows the contacts' own events, so that an event for a user who is not on line can go
    // through the server.
    SendNextPeerRequest();
}
