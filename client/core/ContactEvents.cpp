// The unread incoming events, the direct sends waiting for the peer, and
// what happens to a user's events when requests are declined, cancelled or
// filed into history.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "IncomingEvents.h"
#include "Openers.h"
#include "PeriodicWork.h"
#include "PendingRequests.h"

namespace {

// Tracks events from arrival or sending until they reach history or are freed. An unread incoming
// event can sit both in its user's own list and in g_pendingEvents, which spans all users, so code
// that takes it from the first must drop it from the second before deleting it. Direct sends wait
// in g_queuedEvents until they are taken, cancelled or failed. Unread requests are marked
// declined, cancelled or failed only while still unanswered, so a request that already has an
// outcome keeps it.
bool LogsHistory() { return g_owner && g_owner->m_preferences.m_logHistoryEvents; }

// Authorization kinds are left out, so cancelling or failing a user's requests does not touch
// them.
bool IsPeerRequest(int kind) { return kind == EVENT_CHAT || kind == EVENT_FILE || kind == EVENT_EXTERNAL; }

// Drops the pointer without freeing the event, and does nothing when the event is not listed. It
// stops at the first match, so it relies on an event being listed at most once.
void RemovePending(BCEvent* event)
{
    for (int i = 0; i < g_pendingEvents.GetCount(); ++i)
        if (g_pendingEvents[i] == event) {
            g_pendingEvents.RemoveAt(i);
            return;
        }
}

// The user's unanswered chat, file and external requests take the state;
// the first unread one tells its event window.
void SetRequestStates(BCContact* user, int32_t state, bool tell, WPARAM code, LPARAM value)
{
    if (!user->m_newEvents)
        return;
    bool first = true;
    for (int i = 0; i < user->m_newEvents->GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(user->m_newEvents->GetAt(i));
        if (!IsPeerRequest(event->m_kind) || event->m_outcome != OUTCOME_UNANSWERED)
            continue;
        event->m_outcome = state;
        // Only a request at the very front of the list is announced. With a message at index 0 and
        // a chat request at index 1, the chat request takes the state but nothing is posted.
        if (first && i == 0 && tell)
            user->m_windows.PostToKey(WINDOW_KIND_EVENT_VIEWER, B_WM_TRANSFER_COMMAND, code, value);
        first = false;
    }
}

// Every queued direct event of the user takes the state and goes to history.
void SettleQueuedEvents(BCContact* user, int32_t state)
{
    // Runs from the end so that RemoveAt does not shift entries still to be visited.
    for (int i = g_queuedEvents.GetCount() - 1; i >= 0; --i) {
        auto* event = static_cast<BCEvent*>(g_queuedEvents[i]);
        if (event->m_uin != user->GetUin())
            continue;
        // The event leaves the queue first because AddEventToHistory may delete it.
        g_queuedEvents.RemoveAt(i);
        event->m_outcome = state;
        AddEventToHistory(user, event);
    }
}

} // namespace

// Takes ownership of the event: without a user, or with history logging off, it is deleted at
// once. Callers must not use the pointer afterwards.
void AddEventToHistory(BCContact* user, BCEvent* event)
{
    if (!LogsHistory() || !user) {
        delete event;
        return;
    }
    user->AddStoredEvent(event);
    // A declined event is stored but does not mark the contact as having unseen history.
    if (event->m_outcome != EVENT_STATE_DECLINED) {
        user->m_unseenHistory = 1;
        CoreLinks().RedrawContact(user);
    }
}

void AddPendingEvent(BCContact* user, BCEvent* event)
{
    // Keeps the list in time order. The test passes over equal times, so ties stay in order of
    // arrival: adding time 20 to 10, 20, 20 gives index 3.
    int index = 0;
    while (index < g_pendingEvents.GetCount()
           && CompareEventTimes(static_cast<BCEvent*>(g_pendingEvents[index]), event) <= 0)
        ++index;
    g_pendingEvents.InsertAt(index, event);
    if (!g_owner)
        return;
    bool awayOrBusy = IsOwnerAway() || IsOwnerBusy();
    // Quiet holds back the main window and the automatic event window; the contact is still
    // updated and selected if the options ask for it.
    bool quiet = awayOrBusy || IsScreenSaverRunning();
    if ((g_owner->m_options.messagePopup || user->m_options.messagePopup) && !quiet
        && !HasFloatingWindow(user->GetUin()))
        CoreLinks().ShowMainOnTop();
    // The options are bits: 1 opens the event window, 2 selects the contact, 8 updates it. A value
    // of 10 updates and selects but opens nothing.
    int32_t options = g_owner->m_preferences.m_allOptions;
    if (options & 8)
        CoreLinks().UpdateContact(user);
    if (options & 2)
        CoreLinks().SelectContact(user);
    if (!quiet && (options & 1)) {
        // Opening the event window can move the keyboard focus, so it is put back where the user
        // was typing. GetFocus gives null when no window of this thread has it.
        HWND focus = GetFocus();
        OpenUserEventWindow(user, 0, 0);
        if (focus)
            SetFocus(focus);
    }
}

void QueueSystemNotice(uint32_t uin, int type, BCProtocolPacket& packet)
{
    if (type < EVENT_AUTH_REQUEST || type > EVENT_AUTH_ACCEPTED || !g_owner)
        return;
    auto* event = new BCEvent(packet, 0);
    event->m_direction = EVENT_TO_SEND;
    // The notice is stored with the owner's events, so this number is what still ties it to the
    // other user.
    event->m_uin = uin;
    g_owner->AddStoredEvent(event);
}

void StoreOutgoingEvent(BCEvent* event, BCContact* user, int32_t state)
{
    int32_t listState = user->GetState();
    // Temporary and awaiting users fall back to the plain outgoing state; other users keep the
    // state asked for.
    if (state == EVENT_TO_SEND_WITH_FILES && (listState == LIST_STATE_TEMPORARY || listState == LIST_STATE_AWAITING))
        state = EVENT_TO_SEND;
    event->m_direction = state;
    event->m_uin = user->GetUin();
    user->AddStoredEvent(event);
}

// The events searched are the owner's, matched by the user's number, and only those marked
// EVENT_TO_SEND_WITH_FILES go. Scanning from the end keeps the remaining indexes right as entries
// are taken out.
void PurgeUserEvents(BCContact* user)
{
    if (!g_owner || !g_owner->m_storedEvents)
        return;
    BCPtrArray& stored = *g_owner->m_storedEvents;
    for (int i = stored.GetCount() - 1; i >= 0; --i) {
        auto* event = static_cast<BCEvent*>(stored[i]);
        if (event->m_uin == user->GetUin() && event->m_direction == EVENT_TO_SEND_WITH_FILES)
            delete g_owner->TakeStoredEvent(i);
    }
}

int FindQueuedEvent(uint32_t uin, int32_t sequence, int type)
{
    for (int i = 0; i < g_queuedEvents.GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(g_queuedEvents[i]);
        // Sequences are compared by their low 16 bits, so a stored 0x10005 matches 5, and 65535
        // matches -1.
        if (event->m_uin == uin && int16_t(event->m_sequence) == int16_t(sequence) && event->m_kind == type)
            return i;
    }
    return -1;
}

// The event leaves the queue and the caller becomes its owner; null means nothing matched.
BCEvent* TakeQueuedEvent(uint32_t uin, int32_t sequence, int type)
{
    int index = FindQueuedEvent(uin, sequence, type);
    return index < 0 ? nullptr : static_cast<BCEvent*>(g_queuedEvents.RemoveAt(index));
}

void CancelQueuedEventsForUser(BCContact* user) { SettleQueuedEvents(user, EVENT_STATE_CANCELLED); }

// Covers both directions: queued sends go to history as failed, and unanswered incoming requests
// are marked failed but stay in the unread list.
void FailQueuedEventsForUser(BCContact* user)
{
    SettleQueuedEvents(user, EVENT_STATE_FAILED);
    SetRequestStates(user, EVENT_STATE_FAILED, true, 105, LPARAM(user->GetUin()));
}

// A nonzero quiet holds back only the message to the event window; the states change either way.
void CancelUserSends(BCContact* user, int quiet)
{
    CancelQueuedEventsForUser(user);
    SetRequestStates(user, EVENT_STATE_CANCELLED, !quiet, 104, 0);
}

// Works from the number alone, so pending requests are aborted even when no contact or transient
// record exists for it.
void CancelUserRequests(uint32_t uin)
{
    BCContact* user = FindContactByUin(uin);
    if (!user)
        user = FindTransientUser(uin);
    if (user)
        SettleQueuedEvents(user, EVENT_STATE_FAILED);
    // The index is looked up afresh on each pass because forgetting an entry can shift the others.
    // The entry is told before it is forgotten, and the loop ends once the number has no entry
    // left.
    while (g_pendingRequests.ContainsKey(int32_t(uin))) {
        int index = g_pendingRequests.IndexOfKey(int32_t(uin));
        g_pendingRequests.EntryAt(index)->Post(B_MSG_REQUEST_ABORTED, 105, LPARAM(uin));
        g_pendingRequests.ForgetByKeyAndSubkey(int32_t(uin), g_pendingRequests.EntryAt(index)->m_subkey);
    }
    if (user)
        SetRequestStates(user, EVENT_STATE_FAILED, true, 105, LPARAM(uin));
}

void CancelUserTransfers(BCContact* user)
{
    CancelUserRequests(user->GetUin());
    user->m_windows.CloseByKey(WINDOW_KIND_ONLINE_ALERT);
}

// Answers a request once: the outcome set at the end makes a second call return at once. With no
// sockets or session proxy nothing is sent, yet the event is still marked declined.
void DeclineRequest(BCContact* user, BCEvent* event)
{
    if (event->m_outcome != OUTCOME_UNANSWERED)
        return;
    BCSocketsProxy* sockets = CoreLinks().SocketsProxy();
    int16_t sequence = int16_t(event->m_sequence);
    switch (event->m_kind) {
    case EVENT_CHAT:
        if (sockets) {
            // The cast gives null when the event is not of this class, and the reply then goes out
            // with an empty name.
            auto* chat = dynamic_cast<BCChatRequestEvent*>(event);
            sockets->SendChatReply(event->m_uin, "", chat && chat->m_chatName ? chat->m_chatName : "", 1, sequence, 0);
        }
        break;
    case EVENT_FILE:
        if (sockets)
            sockets->SendFileReply(event->m_uin, "", 1, sequence, 0);
        break;
    case EVENT_EXTERNAL:
        if (sockets) {
            auto* external = dynamic_cast<BCExternalRequestEvent*>(event);
            sockets->SendExternalReply(event->m_uin, "",
                                       external && external->m_applicationName ? external->m_applicationName : "", 1,
                                       sequence, external && external->m_serverText ? external->m_serverText : "",
                                       external ? external->m_externalValue : 0, EVENT_EXTERNAL);
        }
        break;
    case EVENT_AUTH_REQUEST:
        if (BCSessionProxy* session = CoreLinks().SessionProxy())
            session->SendNoticeThroughServer(event->m_uin, EVENT_AUTH_DENIED, "");
        break;
    // An acceptance has nothing to refuse, so it is applied to the user instead.
    case EVENT_AUTH_ACCEPTED:
        if (user)
            user->m_authorization = AUTH_ALWAYS;
        break;
    default:
        break;
    }
    event->m_outcome = EVENT_STATE_DECLINED;
}

// Only the outcomes change; the events stay in the unread list for someone else to take.
void DeclinePendingRequests(BCContact* user)
{
    if (!user->m_newEvents)
        return;
    for (int i = 0; i < user->m_newEvents->GetCount(); ++i)
        DeclineRequest(user, static_cast<BCEvent*>(user->m_newEvents->GetAt(i)));
}

bool HasSeveralEvents(BCContact* user) { return user->m_newEvents && user->m_newEvents->GetCount() > 1; }

// Removes the front unread event, stores or deletes it, and returns whether more than one is still
// waiting. Starting from three it leaves two and returns true; starting from two it leaves one and
// returns false.
bool TakeNextUserEvent(BCContact* user, CWnd* viewer, int keep)
{
    BCEvent* event = user->TakeNewEvent(false, false);
    if (event) {
        RemovePending(event);
        if (LogsHistory())
            user->AddStoredEvent(event);
        else
            delete event;
    }
    // The event next in line stops counting as pending but stays in the user's list.
    if (!keep && viewer)
        if (BCEvent* next = user->FirstNewEvent())
            RemovePending(next);
    return HasSeveralEvents(user);
}

// The record whose event window shows the event: the owner's own kinds and
// the administrator's broadcasts belong to the owner.
static BCContact* EventHolder(const BCEvent* event)
{
    int kind = event->m_kind;
    bool ownerKind = kind == EVENT_AUTH_REQUEST || kind == EVENT_SYSTEM || (kind >= EVENT_AUTOADD && kind <= 15)
                     || (kind == EVENT_BROADCAST && event->m_uin == 1);
    // Can be null before an owner is loaded, just as the search below can fail, so callers check
    // the result.
    if (ownerKind)
        return g_owner;
    return FindContactByUin(event->m_uin);
}

void OpenFirstPendingEvent()
{
    if (g_pendingEvents.GetCount() == 0)
        return;
    // Entry 0 is the earliest event, as AddPendingEvent keeps the list in time order.
    BCContact* holder = EventHolder(static_cast<BCEvent*>(g_pendingEvents[0]));
    if (!holder)
        return;
    CoreLinks().SelectContact(holder);
    OpenUserEventWindow(holder, 0, 1);
}

// Returns true whenever an owner is set and registration is not under way, even with nothing
// pending. As a side effect, when the main window is hidden it selects the contact behind the
// latest pending event.
bool HasUnseenEvents()
{
    if (!g_owner || g_connectionState == CONNECTION_REGISTERING)
        return false;
    if (CoreLinks().IsMainWindowVisible())
        return true;
    if (g_pendingEvents.GetCount() > 0)
        if (BCContact* holder = EventHolder(static_cast<BCEvent*>(g_pendingEvents[g_pendingEvents.GetCount() - 1])))
            CoreLinks().SelectContact(holder);
    return true;
}
