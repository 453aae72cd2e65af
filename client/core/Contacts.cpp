// The contact list, the users met outside it, and the list operations:
// finding, adding, moving, removing and saving users.
#include "Contacts.h"
#include "AddressBook.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPeerAddress.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "PeriodicWork.h"
#include "Registry.h"

namespace {

// Keeps user records in their proper places and moves them between those places. Contacts are held
// in g_contacts in number order, people off the list are reached through FindOtherUser, and
// g_transientUsers and g_handedRecords hold temporary copies. One number can therefore have
// several records, so much of the code compares pointers as well as numbers, and MergeUserRecords
// carries data from a duplicate to the record that stays. AddUserToContacts and
// RemoveFromContactList change a record's place and state, then pass the change to the list
// windows and the database.
bool IsTemporary(int32_t state) { return state == LIST_STATE_TEMPORARY || state == LIST_STATE_FUTURE; }
// Awaiting is not included, so callers that treat it as being on the list test for it separately.
bool IsListed(int32_t state) { return state == LIST_STATE_ONLINE || state == LIST_STATE_OFFLINE; }

// Compares pointers, not numbers: another record with the same number gives -1.
int IndexOfContact(const BCContact* user)
{
    for (int i = 0; i < g_contacts.GetCount(); ++i)
        if (g_contacts[i] == user)
            return i;
    return -1;
}

// Tells the owner's list windows (kinds 4 and 1).
void SendToOwnerListWindows(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_owner)
        return;
    g_owner->m_windows.SendToAllWithKey(KIND_SEND_URL, message, wParam, lParam);
    g_owner->m_windows.SendToAllWithKey(KIND_SEND_MESSAGE, message, wParam, lParam);
}

// Drops the pointer without freeing the record, and does nothing when it is not there.
void TakeOutOfContacts(BCContact* user)
{
    int index = IndexOfContact(user);
    if (index >= 0)
        g_contacts.RemoveAt(index);
}

} // namespace

BCContact* FindContactByUin(uint32_t uin)
{
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        if (contact->GetUin() == uin)
            return contact;
    }
    return nullptr;
}

BCContact* FindAnyUserByUin(uint32_t uin)
{
    if (BCContact* contact = FindContactByUin(uin))
        return contact;
    if (BCContact* other = FindOtherUser(uin))
        return other;
    if (g_owner && g_owner->GetUin() == uin)
        return g_owner;
    return nullptr;
}

// The excluded state applies to contacts only; the owner is returned whatever its state. Users
// outside the contact list are not searched.
BCContact* FindUserOrOwner(uint32_t uin, int32_t excludedState)
{
    if (g_owner && g_owner->GetUin() == uin)
        return g_owner;
    BCContact* contact = FindContactByUin(uin);
    return contact && contact->GetState() != excludedState ? contact : nullptr;
}

// Compares instead of subtracting because the numbers are unsigned: 5 minus 4000000000 wraps to
// 294967301, which would order them the wrong way round.
int CompareContactUin(const BCContact* a, const BCContact* b)
{
    return a->GetUin() < b->GetUin() ? -1 : a->GetUin() > b->GetUin() ? 1 : 0;
}

// False only when all three tests fail, for example a different m_ip with protocol version 1 and
// connection type 2.
bool IsSameNetwork(const BCContact* user)
{
    return (g_owner && user->m_ip == g_owner->m_ip) || user->m_protocolVersion >= 2
           || (user->m_connectionType != 1 && user->m_connectionType != 2);
}

bool MatchesListFilter(int32_t state, int mode)
{
    if (mode == 4)
        return state == LIST_STATE_ONLINE || state == LIST_STATE_TEMPORARY || state == LIST_STATE_OFFLINE;
    return state == LIST_STATE_ONLINE;
}

// Chooses the database by state. Temporary and reply records are never written, ignored ones go to
// their own database, and the rest go to the user database. Save mode 0 passes true as the first
// argument of StoreObject, other modes pass false.
void SaveUserRecord(BCContact* user, int saveMode)
{
    int32_t state = user->GetState();
    if (state == LIST_STATE_TEMPORARY || state == LIST_STATE_REPLY || !g_owner)
        return;
    if (state == LIST_STATE_IGNORED) {
        g_ignoreDatabase.StoreObject(saveMode == 0, int32_t(user->GetUin()), user);
        return;
    }
    // The user database is set up on the first save that finds a data folder, under a base name
    // ending in the owner's number, such as folder\1234.
    if (!g_userDatabase.IsSetUp() && g_databaseDir[0]) {
        char base[300];
        snprintf(base, sizeof base, "%s\\%u", g_databaseDir, g_owner->GetUin());
        g_userDatabase.Setup(base, g_owner->GetUin(), 1, 5);
        g_userDatabase.Open();
    }
    g_userDatabase.StoreObject(saveMode == 0, int32_t(user->GetUin()), user);
}

// Save mode 0 also places the record, among the other users or in g_contacts depending on its
// state. Other modes leave both collections as they are and do no more than the optional save and
// the server update. The state must be set before the call, since it decides both the place and
// the database.
void InsertContact(BCContact* user, int saveMode, int save)
{
    if (save)
        SaveUserRecord(user, saveMode);
    if (saveMode == 0) {
        if (user->GetState() == LIST_STATE_NOT_LISTED) {
            if (!FindOtherUser(user->GetUin()))
                AddOtherUser(user, 0);
        } else {
            // Only this very record is taken out; a different one with the same number stays where
            // it is.
            if (BCContact* other = FindOtherUser(user->GetUin()); other == user)
                RemoveOtherUser(user, 0);
            if (IndexOfContact(user) < 0) {
                // Finds the slot that keeps g_contacts ascending by number: 200 goes to index 1
                // between 100 and 300.
                int index = 0;
                while (index < g_contacts.GetCount()
                       && static_cast<BCContact*>(g_contacts[index])->GetUin() < user->GetUin())
                    ++index;
                g_contacts.InsertAt(index, user);
            }
            CoreLinks().AddContactToLists(user);
            SendToOwnerListWindows(BC_MSG_ADDRESS_NODE_ADDED, 0, LPARAM(user));
        }
    }
    // This applies in any save mode, so changing an existing record to offline and calling here
    // again also reaches the server.
    if (user->GetState() == LIST_STATE_OFFLINE && CoreLinks().IsLoggedIn())
        if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
            proxy->SendAddToServerList(user->GetUin());
}

void SetContactStatus(BCContact* user, int32_t state)
{
    int32_t old = user->GetState();
    // The lists move the row from its old state's heading, so they go first.
    CoreLinks().MoveContact(user, state);
    user->SetState(state);
    if (IsTemporary(state) && !FindOtherUser(user->GetUin()))
        AddOtherUser(user, 0);
    // The old state travels in the message because the record already holds the new one.
    SendToOwnerListWindows(BC_MSG_LIST_STATE_CHANGED, WPARAM(old), LPARAM(user));
}

void ShowContactOnList(BCContact* user)
{
    // A missing record is inserted without being saved; one already present is just handed to the
    // lists again.
    if (IndexOfContact(user) < 0)
        InsertContact(user, 0, 0);
    else
        CoreLinks().AddContactToLists(user);
}

void MoveUserWindows(BCContact* from, BCContact* to)
{
    if (from == to)
        return;
    from->m_windows.MoveSurvivors(to->m_windows, nullptr, nullptr);
}

// Moves windows and unread events to the record that stays. The source is not freed and remains
// with whoever holds it.
void MergeUserRecords(BCContact* from, BCContact* to)
{
    if (from == to)
        return;
    MoveUserWindows(from, to);
    // The event objects themselves change hands, so pointers to them in g_pendingEvents remain
    // valid.
    while (BCEvent* event = from->TakeNewEvent(false, false))
        to->AddNewEvent(event);
    // A nick already present wins, whereas the network fields below are overwritten without a
    // check.
    if (!to->m_nick && from->m_nick)
        to->SetNick(from->m_nick);
    to->m_ip = from->m_ip;
    to->m_realIp = from->m_realIp;
    to->m_port = from->m_port;
    to->m_connectionType = from->m_connectionType;
    to->m_protocolVersion = from->m_protocolVersion;
}

// Works by the record's current state: temporary, not listed, absent from g_contacts, or already a
// contact. Where another record has the same number, data is merged into that one, so the record
// passed in may not be the one that ends up listed. The changed pointer may be null.
void AddUserToContacts(BCContact* user, int32_t state, int* changed)
{
    int dummy = 0;
    if (!changed)
        changed = &dummy;
    *changed = 0;
    int32_t current = user->GetState();
    if (IsTemporary(current)) {
        BCContact* known = FindOtherUser(user->GetUin());
        // The lookup can return the record itself, which is no duplicate and must not be merged.
        if (known == user)
            known = nullptr;
        if (known)
            MergeUserRecords(user, known);
        // Going offline always counts as a change. For other states it counts only if the
        // authorization was not already fixed.
        if (state == LIST_STATE_OFFLINE)
            *changed = 1;
        else {
            *changed = user->m_authorization != AUTH_FIXED;
            user->m_authorization = AUTH_FIXED;
        }
        if (known) {
            known->SetState(state);
            if (state == LIST_STATE_AWAITING)
                known->m_authorization = AUTH_FIXED;
            RemoveOtherUser(known, 0);
            TakeOutOfContacts(user);
            CoreLinks().RemoveContactFromLists(user);
            InsertContact(known, 1, 1);
        } else {
            SetContactStatus(user, state);
            RemoveOtherUser(user, 0);
            InsertContact(user, 1, 1);
        }
        return;
    }
    if (current == LIST_STATE_NOT_LISTED) {
        BCContact* contact = FindContactByUin(user->GetUin());
        // The existing contact stays and receives the data. If it already has the wanted state,
        // nothing is saved and changed remains 0.
        if (contact && contact != user) {
            MergeUserRecords(user, contact);
            if (contact->GetState() != state) {
                SetContactStatus(contact, state);
                if (state == LIST_STATE_AWAITING)
                    contact->m_authorization = AUTH_FIXED;
                SaveUserRecord(contact, 1);
                *changed = 1;
            }
            return;
        }
        // Here the record itself becomes the contact, so it leaves the other users before
        // InsertContact places and saves it.
        RemoveOtherUser(user, 0);
        user->SetState(state);
        if (state == LIST_STATE_AWAITING)
            user->m_authorization = AUTH_FIXED;
        InsertContact(user, 0, 1);
        *changed = 1;
        return;
    }
    if (IndexOfContact(user) < 0) {
        BCContact* same = FindContactByUin(user->GetUin());
        if (!same)
            same = FindOtherUser(user->GetUin());
        if (same && same != user) {
            MergeUserRecords(user, same);
            // Starts over with the known record. This goes one level deep at most: the second call
            // either finds it in g_contacts, takes an earlier branch, or gets the same pointer
            // back from the lookup.
            AddUserToContacts(same, state, changed);
            return;
        }
        user->SetState(state);
        if (state == LIST_STATE_AWAITING)
            user->m_authorization = AUTH_FIXED;
        InsertContact(user, 0, 1);
        *changed = 1;
        return;
    }
    // An offline contact is not moved back to awaiting. Asking for awaiting on one leaves the
    // state and changed alone, though the authorization below still becomes fixed.
    if (current != state && !(state == LIST_STATE_AWAITING && current == LIST_STATE_OFFLINE)) {
        SetContactStatus(user, state);
        SaveUserRecord(user, 1);
        *changed = 1;
    }
    if (state == LIST_STATE_AWAITING)
        user->m_authorization = AUTH_FIXED;
}

// Takes the user off the list without destroying the record, which lives on among the other users
// as not listed. DeleteContact is the call that frees it.
void RemoveFromContactList(BCContact* user)
{
    int32_t state = user->GetState();
    // These answers are taken first because the steps below change both the state and the
    // membership.
    bool listed = IndexOfContact(user) >= 0;
    bool wasTemporary = IsTemporary(state);
    // The 0 stops a waiting acceptance from turning an awaiting user into an offline contact in
    // the middle of the removal.
    if (listed)
        CloseUserWindowsAndSave(user, 0);
    if (BCSocketsProxy* sockets = CoreLinks().SocketsProxy())
        sockets->CloseContactConnections(user->GetUin());
    if (state != LIST_STATE_REPLY) {
        CoreLinks().RemoveContactFromLists(user);
        TakeOutOfContacts(user);
    }
    user->SetState(LIST_STATE_NOT_LISTED);
    if (user->m_authorization == AUTH_ALWAYS)
        user->m_authorization = AUTH_FIXED;
    if (!FindOtherUser(user->GetUin()))
        AddOtherUser(user, 0);
    if (listed && !wasTemporary)
        SendToOwnerListWindows(BC_MSG_ADDRESS_USER_MOVED, 0, LPARAM(user));
    // Saved last so that the stored record carries the not-listed state and the reduced
    // authorization.
    SaveUserRecord(user, 1);
}

void RemoveFromContactListIfShown(BCContact* user)
{
    if (IndexOfContact(user) >= 0)
        RemoveFromContactList(user);
}

// The removeEvents flag decides more than events: with 0 the user only leaves the lists and the
// record stays alive, while nonzero also erases the stored data and frees the record. Callers must
// drop their pointer after that.
void DeleteContact(BCContact* user, int removeEvents, int keepOther)
{
    if (!keepOther && FindOtherUser(user->GetUin()) == user)
        RemoveOtherUser(user, 1);
    if (user->GetState() != LIST_STATE_NOT_LISTED) {
        CoreLinks().RemoveContactFromLists(user);
        SendToOwnerListWindows(BC_MSG_ADDRESS_USER_DELETED, 0, LPARAM(user));
        // Clears this user's entries from the shared pending list, which holds plain pointers,
        // before the record goes.
        if (removeEvents)
            for (int i = g_pendingEvents.GetCount() - 1; i >= 0; --i)
                if (static_cast<BCEvent*>(g_pendingEvents[i])->m_uin == user->GetUin())
                    g_pendingEvents.RemoveAt(i);
        TakeOutOfContacts(user);
    }
    if (!removeEvents)
        return;
    // Declines go out before the connections they may need are closed.
    DeclinePendingRequests(user);
    if (BCSocketsProxy* sockets = CoreLinks().SocketsProxy())
        sockets->CloseContactConnections(user->GetUin());
    g_userDatabase.DeleteObject(user, int32_t(user->GetUin()), 1);
    g_historyDatabase.DeleteKey(int32_t(user->GetUin()));
    CloseFloatingWindowOfUser(user->GetUin());
    // The owner's record is kept because g_owner still points to it.
    if (user != g_owner) {
        user->m_windows.ForgetAll();
        delete user;
    }
}

// Besides closing windows, this empties the user's unread list: requests are declined, acceptances
// applied, and each event is then stored or deleted.
void CloseUserWindowsAndSave(BCContact* user, int keepAuthorized)
{
    user->m_windows.CloseByKey(KIND_SEND_CHAT);
    user->m_windows.CloseByKey(KIND_SEND_FILES);
    for (int i = g_windowKindIds.GetCount() - 1; i >= 0; --i)
        user->m_windows.CloseByKey(int32_t(intptr_t(g_windowKindIds[i])));
    // History windows are the one kind spared here.
    user->m_windows.CloseAllExceptKey(KIND_HISTORY);
    CloseFloatingWindowOfUser(user->GetUin());
    bool log = g_owner && g_owner->m_preferences.m_logHistoryEvents;
    while (BCEvent* event = user->TakeNewEvent(false, false)) {
        for (int i = 0; i < g_pendingEvents.GetCount(); ++i)
            if (g_pendingEvents[i] == event) {
                // Must happen before the event can be deleted below, or the pending list would
                // keep a dangling pointer.
                g_pendingEvents.RemoveAt(i);
                break;
            }
        // An acceptance grants the authorization in any case. Only with keepAuthorized set does an
        // awaiting user also become offline, get saved and receive the added notice.
        if (event->m_kind == EVENT_AUTH_ACCEPTED) {
            user->m_authorization = AUTH_ALWAYS;
            if (keepAuthorized && user->GetState() == LIST_STATE_AWAITING) {
                user->SetState(LIST_STATE_OFFLINE);
                InsertContact(user, 1, 1);
                if (g_owner && CoreLinks().SessionProxy()) {
                    char fields[400];
                    g_owner->FormatUserFields(fields, sizeof fields);
                    CoreLinks().SessionProxy()->SendNoticeThroughServer(user->GetUin(), EVENT_ADDED, fields);
                }
            }
        } else
            DeclineRequest(user, event);
        if (log)
            user->AddStoredEvent(event);
        else
            delete event;
    }
}

void ReleaseUserAfterDialog(BCContact* user, int deleteUser, CWnd* window)
{
    // The calling window leaves the user's list first, so the closing further down does not reach
    // it.
    user->m_windows.ForgetWindow(window);
    if (user->GetState() == LIST_STATE_OWNER) {
        CoreLinks().ReloadOwner(user);
        return;
    }
    PurgeUserEvents(user);
    // This path frees the record, so the dialog must not use the user after a call with deleteUser
    // set.
    if (deleteUser)
        DeleteContact(user, 1, 0);
    else {
        SendToOwnerListWindows(BC_MSG_ADDRESS_USER_DELETED, 0, LPARAM(user));
        RemoveFromContactList(user);
    }
}

BCContact* FindTransientUser(uint32_t uin)
{
    for (int i = 0; i < g_transientUsers.GetCount(); ++i) {
        auto* user = static_cast<BCContact*>(g_transientUsers[i]);
        if (user->GetUin() == uin)
            return user;
    }
    return nullptr;
}

// Gives one shared record per number, counted by its users; each successful call is meant to be
// paired with ReleaseTransientUser. A null address gives null.
BCContact* AcquireTransientUser(const BCPeerAddress* record)
{
    if (!record)
        return nullptr;
    if (BCContact* existing = FindTransientUser(record->m_uin)) {
        ++existing->m_referenceCount;
        return existing;
    }
    BCContact* known = FindContactByUin(record->m_uin);
    if (!known)
        known = FindOtherUser(record->m_uin);
    // A known user is copied, so changes to the transient record leave the listed one alone.
    BCContact* user = known ? new BCContact(*known) : new BCContact(LIST_STATE_TEMPORARY, record->m_uin);
    if (!known && record->GetText()[0])
        user->SetNick(record->GetText());
    user->m_referenceCount = 1;
    user->m_windowMark = 1; // transient
    // A copy already online keeps its own address; any other record is set online with the address
    // from the peer record.
    if (user->GetState() != LIST_STATE_ONLINE) {
        user->SetState(LIST_STATE_ONLINE);
        user->m_ip = record->m_ip;
        user->m_realIp = record->m_realIp;
        user->m_connectionType = record->m_connectionType;
        user->m_port = record->m_port;
        user->m_protocolVersion = uint16_t(record->m_version);
    }
    g_transientUsers.Add(user);
    return user;
}

bool ReleaseTransientUser(uint32_t uin)
{
    for (int i = 0; i < g_transientUsers.GetCount(); ++i) {
        auto* user = static_cast<BCContact*>(g_transientUsers[i]);
        if (user->GetUin() != uin)
            continue;
        // Open windows keep the record even when the count is used up. With a count of 1 and a
        // window open, the first release leaves 0 and returns false; once the window is gone,
        // another release reaches -1, frees the record and returns true.
        if (--user->m_referenceCount > 0 || user->m_windows.GetCount() > 0) {
            if (user->m_referenceCount < 0)
                user->m_referenceCount = 0;
            return false;
        }
        g_transientUsers.RemoveAt(i);
        delete user;
        return true;
    }
    return false;
}

// Ends in exactly one notice: already listed (12), authorization needed (11) or added (10). Only
// the last case changes the contact list.
void AddUserToListInteractive(BCContact* user, CWnd* parent, CWnd** dialog, int forceRequest)
{
    if (dialog)
        *dialog = nullptr;
    if (IsListed(user->GetState()) || user->GetState() == LIST_STATE_AWAITING) {
        OpenReasonNotice(user, 12, KIND_REASON, parent);
        return;
    }
    if (forceRequest || user->m_authorization == AUTH_AUTHORIZE) {
        OpenReasonNotice(user, 11, KIND_REASON, parent);
        return;
    }
    int changed = 0;
    AddUserToContacts(user, LIST_STATE_OFFLINE, &changed);
    OpenReasonNotice(user, 10, KIND_REASON, parent);
}

void AuthorizeUserFromDialog(BCContact* user, int answer, const char* text)
{
    // Any other answer leaves the user unchanged and sends nothing.
    if (answer != 21)
        return;
    int changed = 0;
    AddUserToContacts(user, LIST_STATE_AWAITING, &changed);
    if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
        proxy->SendNoticeThroughServer(user->GetUin(), EVENT_AUTH_REQUEST, text ? text : "");
    OpenReasonNotice(user, 16, KIND_REASON, nullptr);
}

void AuthorizeWaitingUser(BCContact* user, CWnd* parent, CWnd** dialog)
{
    if (dialog)
        *dialog = nullptr;
    if (user->GetState() != LIST_STATE_AWAITING)
        return;
    user->SetState(LIST_STATE_OFFLINE);
    SetContactStatus(user, LIST_STATE_OFFLINE);
    SaveUserRecord(user, 1);
    if (BCSessionProxy* proxy = CoreLinks().SessionProxy()) {
        proxy->SendAddToServerList(user->GetUin());
        if (g_owner) {
            char fields[400];
            g_owner->FormatUserFields(fields, sizeof fields);
            proxy->SendNoticeThroughServer(user->GetUin(), EVENT_ADDED, fields);
        }
    }
    OpenReasonNotice(user, 10, KIND_REASON, parent);
}

void AddUserToIgnoreList(BCContact* user)
{
    if (g_owner && g_owner->IsIgnored(user->GetUin())) {
        OpenReasonNotice(user, 24, WINDOW_KIND_IGNORE_NOTICE, nullptr);
        return;
    }
    // The ignored state is what sends the save to the ignore database, so it is set on a copy and
    // the user's own record keeps its state.
    auto* copy = new BCContact(*user);
    copy->SetState(LIST_STATE_IGNORED);
    SaveUserRecord(copy, 0);
    delete copy;
    OpenReasonNotice(user, 23, WINDOW_KIND_IGNORE_NOTICE, nullptr);
}

void StartAddUserFlow(BCContact* user, CWnd* dialog)
{
    // With no name at all, the fetch window opens and this call adds nothing.
    if (!user->m_nick && !user->m_firstName && !user->m_lastName) {
        BCOpenerRequest request;
        request.user = user;
        request.kind = WINDOW_KIND_FETCH;
        OpenOrActivate(user, WINDOW_KIND_FETCH, WINDOW_NO_SUBKEY, request);
        return;
    }
    AddUserToListInteractive(user, dialog, nullptr, 0);
}

void ReleaseHandedRecords()
{
    for (int i = g_handedRecords.GetCount() - 1; i >= 0; --i) {
        auto* record = static_cast<BCContact*>(g_handedRecords[i]);
        // A copy that became the known record for its number now belongs to the lists, so it is
        // only dropped from here. Any other copy is freed once it has no windows; until then it
        // waits for a later call.
        bool kept = FindAnyUserByUin(record->GetUin()) == record;
        if (!kept && record->m_windows.GetCount() > 0)
            continue;
        g_handedRecords.RemoveAt(i);
        if (!kept)
            delete record;
    }
}

// A reply record is not handed on itself: the caller gets the known record for that number or a
// tracked copy. ReleaseHandedRecords frees the copy later, so the caller must not.
BCContact* RecordToOpenFor(BCContact* user)
{
    if (user->GetState() != LIST_STATE_REPLY)
        return user;
    if (BCContact* known = FindAnyUserByUin(user->GetUin()))
        return known;
    auto* copy = new BCContact(*user);
    g_handedRecords.Add(copy);
    return copy;
}

void AddShownUserToList(BCContact* user, CWnd* parent, int forceRequest, bool fetchFirst)
{
    // Clears copies left by earlier calls whose windows have since closed.
    ReleaseHandedRecords();
    const bool handed = user->GetState() == LIST_STATE_REPLY;
    BCContact* record = user;
    if (handed) {
        record = new BCContact(*user);
        g_handedRecords.Add(record);
    }
    if (fetchFirst)
        StartAddUserFlow(record, parent);
    else
        AddUserToListInteractive(record, parent, nullptr, forceRequest);
    // Settles this call's copy: freed if unused, released to the lists if it was added, or kept
    // while a window still shows it.
    if (handed)
        ReleaseHandedRecords();
}

void AddUserToAddressBook(BCContact* user, CWnd* parent, CWnd** dialog)
{
    if (dialog)
        *dialog = nullptr;
    // The search covers contacts, other users and the owner, so any of them counts as already
    // present.
    if (FindAnyUserByUin(user->GetUin())) {
        OpenReasonNotice(user, 13, KIND_REASON, parent);
        return;
    }
    auto* copy = new BCContact(*user);
    // This state makes InsertContact place the copy among the other users, which then hold it, so
    // it is not deleted here.
    copy->SetState(LIST_STATE_NOT_LISTED);
    InsertContact(copy, 0, 1);
    OpenReasonNotice(user, 14, KIND_REASON, parent);
}

// Returns false for an unknown kind and leaves both outputs untouched. The number of %s places
// differs: kind 11 needs the name twice, kind 12 once, kind 23 not at all, so a caller formatting
// the text must allow for two.
bool GetReasonKindTexts(int kind, const char** caption, const char** text)
{
    static const struct {
        int kind;
        const char* caption;
        const char* text;
    } kinds[] = {
        {10, "Add User To Contact List",
         "%s has been added to your Contact List.\nKiv servers will alert you when user is online."},
        {11, "Privacy - User's authorization is required",
         "Can't add %s to your Contact List.\n%s must authorize your request to add him/her."},
        {12, "Add User To Contact List", "%s already exists in your Contact List."},
        {13, "Add User To Address Book", "%s already exists in your Address Book."},
        {14, "Add User To Address Book", "%s has been added to your Address Book."},
        {15, "Resend Request For Authorization From User",
         "%s didn't authorize your request to add him/her to your Contact List.  Enter your reason for asking again"},
        {16, "Request For Authorization was sent",
         "Request sent for user's authorization to add him/her to your Contact List.\nYou will be notified of "
         "authorization."},
        {18, "Request to Remove User !", "%s refused your request to add him/her to your Contact List"},
        {23, "User Added To The Ignore List",
         "User successfully added to Ignore List.\nNo events will be received from this user."},
        {24, "User Added To The Ignore List", "The selected user already exists on your Ignore List."},
    };
    for (const auto& k : kinds)
        if (k.kind == kind) {
            *caption = k.caption;
            *text = k.text;
            return true;
        }
    return false;
}
