// Incoming user events: the owner's acceptance rules, the answers they
// give by themselves, the sound, and the event's place among the unread
// ones; and what the peers answer to the owner's own requests.
#include "IncomingEvents.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPeerPacket.h"
#include "BCProtocolPacket.h"
#include "BCSocketsProxy.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Environment.h"
#include "Openers.h"
#include "PendingRequests.h"
#include "PeriodicWork.h"
#include <cstdio>
#include <memory>

namespace {

// Takes events from peers and the server, decides by the owner's settings and status what becomes
// of them, and sends the replies. ReceiveUserEvent builds the event and hands it by kind to a
// Receive function; most of these ask PrepareIncomingEventSender about the sender, apply the busy
// and away rules, and then queue, store or drop the event. Messages, contact lists and URLs have
// their own steps, while chat, file and external requests share ReceiveDirectRequest. The OnPeer
// functions run the other way, matching answers to g_pendingRequests and the outbox by sequence
// number. Ownership moves with the event, so a pointer given on must not be freed again.
constexpr uint16_t COMMAND_STORED_MESSAGE = 2040;
// The key of requests sent directly to a transient user.
constexpr int32_t TRANSIENT_KEY = 1;

// Never null, because SetEventSoundPlayer puts PlayEventSound back when given null.
void (*g_soundPlayer)(const char*) = PlayEventSound;

BCPreferences* Prefs() { return g_owner ? &g_owner->m_preferences : nullptr; }
bool SoundsOn() { return g_owner && (g_owner->m_preferences.m_allOptions & 4); }
const char* AwayText() { return g_owner && Prefs()->m_awayText ? Prefs()->m_awayText : ""; }
const char* BusyText() { return g_owner && Prefs()->m_busyText ? Prefs()->m_busyText : ""; }
uint32_t DndStatus() { return g_owner && Prefs()->m_acceptUrgentInBusy ? ANSWER_DND_URGENT : ANSWER_DND; }
BCSocketsProxy* Sockets() { return CoreLinks().SocketsProxy(); }

// Plays for the owner's own kinds: sounds on, neither away nor busy, no
// screen saver.
void PlayWhenPresent(const char* sound)
{
    if (SoundsOn() && !IsOwnerAway() && !IsOwnerBusy() && !IsScreenSaverRunning())
        PlayIncomingSound(sound);
}

// acceptInAway lifts the owner's away status and the screen saver, but not awayToUser, which makes
// the owner away for this contact at all times.
bool AwayFor(const BCContact* contact)
{
    bool away = IsOwnerAway() || IsScreenSaverRunning();
    return (away && !contact->m_options.acceptInAway) || contact->m_options.awayToUser;
}

// Sequence numbers are compared and sent as 16 bits throughout, so wider stored values are cut the
// same way everywhere.
int16_t RequestSequence(const BCEvent* event) { return int16_t(event->m_sequence); }

void Answer(const BCEvent* event, const char* text, uint32_t status)
{
    if (BCSocketsProxy* sockets = Sockets())
        sockets->SendReply(event->m_uin, uint16_t(event->m_kind), text, status, RequestSequence(event));
}

// The answer of the request's own kind (chat, file, external, or plain).
void AnswerRequest(const BCEvent* event, const char* text, uint32_t status, uint32_t port = 0)
{
    BCSocketsProxy* sockets = Sockets();
    if (!sockets)
        return;
    switch (event->m_kind) {
    case EVENT_CHAT: {
        auto* chat = dynamic_cast<const BCChatRequestEvent*>(event);
        sockets->SendChatReply(event->m_uin, text, chat && chat->m_chatName ? chat->m_chatName : "", status,
                               RequestSequence(event), port);
        break;
    }
    case EVENT_FILE:
        sockets->SendFileReply(event->m_uin, text, status, RequestSequence(event), port);
        break;
    case EVENT_EXTERNAL: {
        auto* external = dynamic_cast<const BCExternalRequestEvent*>(event);
        sockets->SendExternalReply(
            event->m_uin, text, external && external->m_applicationName ? external->m_applicationName : "", status,
            RequestSequence(event), external && external->m_serverText ? external->m_serverText : "",
            external ? external->m_externalValue : 0, EVENT_EXTERNAL);
        break;
    }
    default:
        Answer(event, text, status);
        break;
    }
}

// A plain BCEvent, as built for events that did not come from a peer, leaves the contact's address
// as it was. A peer that gives no real address gets m_ip in both fields.
void UpdateAddress(BCContact* contact, const BCEvent* event)
{
    auto* peer = dynamic_cast<const BCPeerEvent*>(event);
    if (!peer)
        return;
    contact->m_ip = peer->m_ip;
    contact->m_realIp = peer->m_realIp ? peer->m_realIp : peer->m_ip;
    contact->m_port = peer->m_port;
    contact->m_connectionType = peer->m_connectionType;
}

BCEvent* BuildPeerEvent(BCProtocolPacket& packet, int16_t kind)
{
    switch (kind) {
    case EVENT_CHAT:
        return new BCChatRequestEvent(packet, 0);
    case EVENT_FILE:
        return new BCFileRequestEvent(packet, 0);
    case EVENT_EXTERNAL:
        return new BCExternalRequestEvent(packet, 0);
    default:
        return new BCSequencedEvent(packet, 0);
    }
}

// Moves the read position. The kind sits at offset 8 in a stored message and at 4 in the others,
// and it has to be known before the event class can be chosen.
int16_t PeekKind(BCProtocolPacket& packet)
{
    packet.Seek(packet.m_command == COMMAND_STORED_MESSAGE ? 8 : 4);
    return packet.ReadShort();
}

// Owned until it is queued, stored or answered away.
using EventPtr = std::unique_ptr<BCEvent>;

// The busy rule of direct messages and URLs: true when the event was
// refused with the busy text and is to be dropped.
bool RefusedWhileBusy(BCContact* contact, BCEvent* event, BCProtocolPacket& packet, bool fromPeer)
{
    if (!fromPeer || !IsOwnerBusy())
        return false;
    // A contact allowed through is marked urgent, which lets the event pass as such later on.
    if (contact->m_options.acceptInDnd) {
        event->m_flags |= EVENT_FLAG_URGENT;
        return false;
    }
    // Peers below version 2 are not refused here. Their message is kept, and SendAutoReply tells
    // them that the owner is busy.
    if (packet.m_version >= 2 && (event->m_flags & EVENT_FLAG_ORDINARY)) {
        Answer(event, BusyText(), DndStatus());
        return true;
    }
    return false;
}

// The busy and away rules of chat, file and external requests; true when
// the request was answered and dealt with.
bool RequestRulesAnswered(BCContact* contact, BCEvent* event, BCProtocolPacket& packet, bool fromPeer,
                          void (*decline)(BCContact*, BCEvent*, bool))
{
    // On true the event has been queued or deleted and the caller must not touch it; on false it
    // is still the caller's. A direct request from version 2 on that is not marked ordinary passes
    // the busy rule.
    if (IsOwnerBusy()) {
        if (contact->m_options.acceptInDnd)
            event->m_flags |= EVENT_FLAG_URGENT;
        else if (!fromPeer || packet.m_version < 2) {
            decline(contact, event, true);
            return true;
        } else if (event->m_flags & EVENT_FLAG_ORDINARY) {
            // The answer reads the event's fields, so it has to go out before the delete.
            AnswerRequest(event, BusyText(), DndStatus());
            delete event;
            return true;
        }
    }
    UpdateAddress(contact, event);
    if (AwayFor(contact)) {
        decline(contact, event, false);
        return true;
    }
    return false;
}

// Without the inbox flag no reply goes out here and the request stays unanswered. With it the
// outcome changes, so OnPeerEvent no longer marks this request as withdrawn.
void QueueKeptRequest(BCContact* contact, BCEvent* event)
{
    if (event->m_flags & EVENT_FLAG_KEEP_IN_INBOX) {
        AnswerRequest(event, "", ANSWER_INBOX);
        event->m_outcome = EVENT_STATE_AUTO_ANSWERED;
    }
    QueueIncomingEvent(contact, event);
}

// The event is still read and changed after queueing, so queueing must not free it. The peer gets
// ANSWER_AWAY in both cases and only the text differs; when busy, the outcome set by
// QueueDeclinedEvent is replaced.
void AutoDecline(BCContact* contact, BCEvent* event, bool busy)
{
    QueueDeclinedEvent(contact, event);
    AnswerRequest(event, busy ? BusyText() : AwayText(), ANSWER_AWAY);
    if (busy)
        event->m_outcome = EVENT_STATE_AUTO_ANSWERED;
}

} // namespace

bool IsOwnerBusy() { return g_owner && (g_owner->m_statusFlags & STATUS_DND); }
// Busy takes precedence: with both status flags set the owner counts as busy and not as away.
bool IsOwnerAway() { return g_owner && (g_owner->m_statusFlags & STATUS_AWAY) && !IsOwnerBusy(); }

void SetEventSoundPlayer(void (*player)(const char*)) { g_soundPlayer = player ? player : PlayEventSound; }
void PlayIncomingSound(const char* name) { g_soundPlayer(name); }

// Takes over the event. It is put in the contact's list before the viewer gets its message, so the
// viewer can find it there.
void QueueIncomingEvent(BCContact* contact, BCEvent* event)
{
    contact->AddNewEvent(event);
    contact->m_windows.PostToKey(WINDOW_KIND_EVENT_VIEWER, BC_MSG_ADDRESS_NODE_ADDED, 1, 0);
    AddPendingEvent(contact, event);
}

void ReceiveUserEvent(BCProtocolPacket& packet, bool fromPeer)
{
    if (!g_owner)
        return;
    int16_t kind = PeekKind(packet);
    // Cases below that do not release the event have it freed on return, which is how ignored and
    // unknown kinds are dropped.
    EventPtr owned(fromPeer ? BuildPeerEvent(packet, kind) : new BCEvent(packet, 0));
    BCEvent* event = owned.get();
    // Stored events and peers below version 2 are always treated as ordinary, whatever flags they
    // carried.
    if (!fromPeer || packet.m_version < 2)
        event->m_flags |= EVENT_FLAG_ORDINARY;
    event->m_outcome = OUTCOME_UNANSWERED;
    // Kinds outside the range are left uncounted, as the kind is used as the index for the
    // statistics.
    if (event->m_kind >= 0 && event->m_kind < STATS_KINDS)
        g_owner->m_preferences.CountReceivedEvent(event->m_kind);
    switch (event->m_kind) {
    case EVENT_MESSAGE:
        ReceiveMessage(packet, owned.release(), fromPeer);
        break;
    case EVENT_CHAT:
        ReceiveChatRequest(packet, owned.release(), fromPeer);
        break;
    case EVENT_FILE:
        ReceiveFileRequest(packet, owned.release(), fromPeer);
        break;
    case EVENT_URL:
        ReceiveUrl(packet, owned.release(), fromPeer);
        break;
    case EVENT_AUTH_REQUEST:
    case EVENT_SYSTEM:
    case EVENT_AUTOADD:
    case EVENT_ADDED:
        if (g_owner->IsIgnored(event->m_uin))
            break;
        PlayWhenPresent("KivSystem");
        QueueIncomingEvent(g_owner, owned.release());
        break;
    case EVENT_AUTH_DENIED:
    case EVENT_AUTH_ACCEPTED:
        ReceiveRequestAnswer(packet, owned.release(), fromPeer);
        break;
    case EVENT_EXTERNAL:
        ReceiveExternalRequest(packet, owned.release(), fromPeer);
        break;
    case EVENT_SKYBELL:
    case EVENT_POSTFLARE:
        if (g_owner->m_preferences.m_refusePagerAndMail)
            break;
        PlayWhenPresent("KivMessage");
        QueueIncomingEvent(g_owner, owned.release());
        break;
    case EVENT_EMAIL:
        if (g_owner->m_preferences.m_popPlaySound)
            PlayWhenPresent("KivEMail");
        QueueIncomingEvent(g_owner, owned.release());
        break;
    case EVENT_CONTACTS:
        ReceiveContacts(packet, owned.release(), fromPeer);
        break;
    case EVENT_BROADCAST:
        ReceiveBroadcast(packet, owned.release(), fromPeer);
        break;
    case B_PEER_TYPE_AWAY_QUERY:
        // Status queries are answered only when they came directly, and they are never queued.
        if (fromPeer)
            Answer(event, AwayText(), ANSWER_AWAY);
        break;
    case B_PEER_TYPE_DND_QUERY:
        if (fromPeer)
            Answer(event, BusyText(), ANSWER_BUSY_TEXT);
        break;
    case B_PEER_TYPE_RANDOM_QUERY:
        if (fromPeer)
            if (BCSocketsProxy* sockets = Sockets()) {
                const BCConnectionSettings& c = BCPreferences::Connection();
                char text[600];
                // Name and comment are joined by the byte 0xFE, and text beyond the buffer is cut.
                snprintf(text, sizeof text, "%s%c%s", c.randomName ? c.randomName : "", 0xFE,
                         c.randomComment ? c.randomComment : "");
                sockets->SendAckType1003(event->m_uin, text, ANSWER_ACCEPT, RequestSequence(event));
            }
        break;
    default:
        break;
    }
}

// The result alone does not mean acceptance: a refused sender who is on the list is returned too,
// so callers must test accepted. When it is true the contact is never null.
BCContact* PrepareIncomingEventSender(BCEvent* event, const char* sound, bool* accepted)
{
    *accepted = false;
    if (!g_owner)
        return nullptr;
    const BCPreferences& prefs = g_owner->m_preferences;
    BCContact* contact = FindContactByUin(event->m_uin);
    if (prefs.m_refuseMultiRecipient) {
        // The value 0 refuses everyone and 1 refuses senders without a contact; other values go on
        // to the checks below. With m_acceptOnlyFromList set, unknown senders are refused there
        // instead.
        if (prefs.m_refuseMultiFrom == 0)
            return contact;
        if (prefs.m_refuseMultiFrom == 1 && !contact && !prefs.m_acceptOnlyFromList)
            return contact;
    }
    if ((!contact && prefs.m_acceptOnlyFromList) || g_owner->IsIgnored(event->m_uin))
        return contact;
    // A contact is made only after the refusals, so refused strangers leave no trace in the list.
    // The state is set again because a copied record brings its own.
    if (!contact) {
        BCContact* known = FindOtherUser(event->m_uin);
        contact = known ? new BCContact(*known) : new BCContact(LIST_STATE_TEMPORARY, event->m_uin);
        contact->SetState(LIST_STATE_TEMPORARY);
        InsertContact(contact, 0, 1);
    }
    *accepted = true;
    bool urgent = event->m_flags & EVENT_FLAG_URGENT;
    bool blink = prefs.m_blinkTrayInAwayBusy;
    // An urgent event may sound while the owner is busy but not while away; the tray blinking
    // option permits both.
    bool busyOk = !IsOwnerBusy() || contact->m_options.acceptInDnd || urgent || blink;
    bool awayOk = (!IsOwnerAway() && !IsScreenSaverRunning()) || contact->m_options.acceptInAway || blink;
    if (SoundsOn() && busyOk && awayOk && sound)
        PlayIncomingSound(sound);
    return contact;
}

void ReceiveMessage(BCProtocolPacket& packet, BCEvent* event, bool fromPeer)
{
    EventPtr owned(event);
    if (event->m_uin == 10)
        return;
    bool accepted = false;
    BCContact* contact = PrepareIncomingEventSender(event, "KivMessage", &accepted);
    if (!accepted) {
        // A refused message is still acknowledged with an empty text, so the sender sees no
        // difference.
        if (fromPeer)
            Answer(event, "", ANSWER_ACCEPT);
        return;
    }
    // Comes before SendAutoReply, so that a refused message gets the busy text as its only reply.
    if (RefusedWhileBusy(contact, event, packet, fromPeer))
        return;
    if (fromPeer) {
        UpdateAddress(contact, event);
        SendAutoReply(contact, event, event->m_flags & EVENT_FLAG_ORDINARY);
    }
    QueueIncomingEvent(contact, owned.release());
}

void ReceiveContacts(BCProtocolPacket&, BCEvent* event, bool fromPeer)
{
    EventPtr owned(event);
    if (event->m_uin == 10)
        return;
    bool accepted = false;
    BCContact* contact = PrepareIncomingEventSender(event, "KivMessage", &accepted);
    // Sent whether or not the sender was accepted.
    if (fromPeer)
        Answer(event, "0000", ANSWER_ACCEPT);
    if (accepted)
        QueueIncomingEvent(contact, owned.release());
}

void ReceiveUrl(BCProtocolPacket& packet, BCEvent* event, bool fromPeer)
{
    EventPtr owned(event);
    bool accepted = false;
    BCContact* contact = PrepareIncomingEventSender(event, "KivURL", &accepted);
    if (!accepted) {
        if (fromPeer)
            Answer(event, "", ANSWER_ACCEPT);
        return;
    }
    const BCPreferences& prefs = g_owner->m_preferences;
    // Bookmarking comes before the busy rule, so these URLs are saved even while the owner is
    // busy. With both option bits set, m_urlOptions 3, the bookmark wins over plain storing.
    if ((prefs.m_urlOptions & 2) || contact->m_options.autoAddUrl) {
        if (fromPeer) {
            UpdateAddress(contact, event);
            SendAutoReply(contact, event, event->m_flags & EVENT_FLAG_ORDINARY);
        }
        SaveUrlToBookmarks(contact, owned.release());
        return;
    }
    if (RefusedWhileBusy(contact, event, packet, fromPeer))
        return;
    if (fromPeer) {
        UpdateAddress(contact, event);
        SendAutoReply(contact, event, event->m_flags & EVENT_FLAG_ORDINARY);
    }
    if (prefs.m_urlOptions & 1)
        StoreUrlEvent(contact, owned.release());
    else
        QueueIncomingEvent(contact, owned.release());
}

namespace {

// How one kind of direct request is taken: its sound, its decline, and what
// of the owner's settings accepts it at once or declines every one.
struct BCRequestIntake {
    const char* sound;
    // Takes over the event, as accept does.
    void (*decline)(BCContact*, BCEvent*, bool busy);
    // May be null only where acceptsAtOnce is null too, since it is called without a test.
    void (*accept)(BCContact*, BCEvent*);
    bool (*acceptsAtOnce)(const BCContact& contact, const BCPreferences& prefs); // null: never
    bool (*declinesAll)(const BCPreferences& prefs);                             // null: never
};

// The road every chat, file and external request takes: the sender's
// checks, an acceptance the settings give at once, the busy and away rules,
// then declined and stored when the settings say so, else kept for the owner.
void ReceiveDirectRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer, const BCRequestIntake& intake)
{
    EventPtr owned(event);
    bool accepted = false;
    BCContact* contact = PrepareIncomingEventSender(event, intake.sound, &accepted);
    if (!accepted) {
        if (fromPeer)
            AnswerRequest(event, "", ANSWER_DECLINE);
        return;
    }
    const BCPreferences& prefs = g_owner->m_preferences;
    // Tested before the busy and away rules, so a request accepted by the settings goes through
    // even while the owner is busy.
    if (intake.acceptsAtOnce && intake.acceptsAtOnce(*contact, prefs)) {
        intake.accept(contact, owned.release());
        return;
    }
    // Ownership is given up before the call, because a true result means the event is already
    // dealt with. On false the raw pointer is still valid and goes to one of the two calls below.
    if (RequestRulesAnswered(contact, owned.release(), packet, fromPeer, intake.decline))
        return;
    if (intake.declinesAll && intake.declinesAll(prefs))
        DeclineAndStore(contact, event);
    else
        QueueKeptRequest(contact, event);
}

} // namespace

void ReceiveChatRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer)
{
    // Bit 2 accepts and bit 1 declines; with both set acceptance wins, being asked first. A
    // running screen saver stops the acceptance, so the request falls through to the other rules.
    static const BCRequestIntake chat = {"KivChat", AutoDeclineChatRequest, AutoAcceptChatRequest,
                                         [](const BCContact& c, const BCPreferences& p) {
                                             return (c.m_options.autoAcceptChat || (p.m_chatOptions & 2))
                                                    && !IsScreenSaverRunning();
                                         },
                                         [](const BCPreferences& p) { return (p.m_chatOptions & 1) != 0; }};
    ReceiveDirectRequest(packet, event, fromPeer, chat);
}

void ReceiveFileRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer)
{
    // Unlike chat, a file is accepted even while the screen saver runs.
    static const BCRequestIntake file = {
        "KivFile", AutoDeclineFileRequest, AutoAcceptFileRequest,
        [](const BCContact& c, const BCPreferences& p) { return (p.m_fileOptions & 2) || c.m_options.autoReceiveFile; },
        [](const BCPreferences& p) { return (p.m_fileOptions & 1) != 0; }};
    ReceiveDirectRequest(packet, event, fromPeer, file);
}

void ReceiveExternalRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer)
{
    static const BCRequestIntake external = {"KivExternal", AutoDeclineExternalRequest, nullptr, nullptr, nullptr};
    ReceiveDirectRequest(packet, event, fromPeer, external);
}

void ReceiveBroadcast(BCProtocolPacket&, BCEvent* event, bool)
{
    EventPtr owned(event);
    // Broadcasts from number 1 go to the owner's own list without any sender checks, so no contact
    // is made for that number.
    if (event->m_uin == 1) {
        PlayWhenPresent("KivBroadcast");
        QueueIncomingEvent(g_owner, owned.release());
        return;
    }
    bool accepted = false;
    BCContact* contact = PrepareIncomingEventSender(event, "KivBroadcast", &accepted);
    if (accepted)
        QueueIncomingEvent(contact, owned.release());
}

void ReceiveRequestAnswer(BCProtocolPacket&, BCEvent* event, bool)
{
    EventPtr owned(event);
    BCContact* contact = FindContactByUin(event->m_uin);
    // An answer counts only while the contact is waiting for authorisation; others are dropped.
    if (!contact || contact->GetState() != LIST_STATE_AWAITING)
        return;
    // One unread answer of each kind is enough, so a repeated one is dropped without a sound.
    if (contact->m_newEvents)
        for (int i = 0; i < contact->m_newEvents->GetCount(); ++i)
            if (static_cast<BCEvent*>(contact->m_newEvents->GetAt(i))->m_kind == event->m_kind)
                return;
    PlayWhenPresent("KivPIN");
    QueueIncomingEvent(contact, owned.release());
}

void QueueDeclinedEvent(BCContact* contact, BCEvent* event)
{
    event->m_outcome = EVENT_STATE_AUTO_DECLINED;
    QueueIncomingEvent(contact, event);
}

void AutoDeclineFileRequest(BCContact* contact, BCEvent* event, bool busy) { AutoDecline(contact, event, busy); }
void AutoDeclineChatRequest(BCContact* contact, BCEvent* event, bool busy) { AutoDecline(contact, event, busy); }
void AutoDeclineExternalRequest(BCContact* contact, BCEvent* event, bool busy) { AutoDecline(contact, event, busy); }

void AutoAcceptChatRequest(BCContact* contact, BCEvent* event)
{
    auto* chat = dynamic_cast<BCChatRequestEvent*>(event);
    // A request that names a chat joins that chat; one without a name makes the owner the host.
    bool join = chat && chat->m_chatName && chat->m_chatName[0];
    // Failures come as -1 or -2.
    const int32_t port =
        int32_t(join ? CoreLinks().JoinAcceptedChat(contact, event) : CoreLinks().HostAcceptedChat(contact, event));
    // Tested while still signed, because -1 as uint32_t would look like a huge port.
    const bool opened = port > 0;
    AnswerRequest(event, "", opened ? ANSWER_ACCEPT : ANSWER_DECLINE, opened ? uint32_t(port) : 0);
    event->m_outcome = opened ? EVENT_STATE_ACCEPTED : EVENT_STATE_DECLINED;
    AddEventToHistory(contact, event);
}

void AutoAcceptFileRequest(BCContact* contact, BCEvent* event)
{
    const BCPreferences& prefs = g_owner->m_preferences;
    const char* folder = prefs.m_defaultFileDir ? prefs.m_defaultFileDir : "";
    // Needs both bits: m_fileOptions 10 opens the dialog minimised, while 8 alone does not, even
    // when the contact's own option accepted the file.
    bool minimised = (prefs.m_fileOptions & 2) && (prefs.m_fileOptions & 8);
    // A failure comes back as -1 or -2, never as a port.
    const auto result = int32_t(CoreLinks().PrepareFileReceive(contact, event, folder, minimised));
    const uint32_t port = result > 0 ? uint32_t(result) : 0;
    // The port is sent only once the receiving dialog listens on it, so the peer can connect as
    // soon as it has the answer.
    AnswerRequest(event, "", port ? ANSWER_ACCEPT : ANSWER_DECLINE, port);
    if (port)
        if (auto* file = dynamic_cast<BCFileRequestEvent*>(event))
            file->SetFileName(folder);
    event->m_outcome = port ? EVENT_STATE_ACCEPTED : EVENT_STATE_DECLINED;
    AddEventToHistory(contact, event);
}

void DeclineAndStore(BCContact* contact, BCEvent* event)
{
    // The request is declined first and then given to the history, so DeclineRequest must leave
    // the event alive.
    DeclineRequest(contact, event);
    AddEventToHistory(contact, event);
}

void StoreUrlEvent(BCContact* contact, BCEvent* event)
{
    event->m_outcome = EVENT_STATE_DECLINED;
    AddEventToHistory(contact, event);
}

void SaveUrlToBookmarks(BCContact* contact, BCEvent* event)
{
    // The text holds the URL and its description, 0xFE between them.
    std::string text = event->GetText() ? event->GetText() : "";
    size_t separator = text.find('\xFE');
    // Without a separator substr takes the whole text as the URL and the description stays empty.
    std::string url = text.substr(0, separator);
    std::string description = separator == std::string::npos ? "" : text.substr(separator + 1);
    if (description.size() > 254)
        description.resize(254);
    bool added = CoreLinks().AddBookmark(contact, url.c_str(), description.c_str(), true);
    event->m_outcome = added ? EVENT_STATE_ACCEPTED : EVENT_STATE_DECLINED;
    AddEventToHistory(contact, event);
}

// Sends exactly one reply, with away tested before busy. flags is the event's ordinary bit, so an
// event without it gets a plain acceptance even while the owner is busy.
void SendAutoReply(BCContact* contact, BCEvent* event, uint32_t flags)
{
    if (AwayFor(contact))
        Answer(event, AwayText(), ANSWER_AWAY);
    else if (flags == EVENT_FLAG_ORDINARY && IsOwnerBusy() && !contact->m_options.acceptInDnd)
        Answer(event, BusyText(), ANSWER_AWAY);
    else
        Answer(event, "", ANSWER_ACCEPT);
}

// A peer takes back its own request. The new event serves only for matching by kind and sequence
// and is freed on return; the request stays in the list, marked withdrawn, and only if still
// unanswered.
void OnPeerEvent(BCProtocolPacket& packet)
{
    int16_t kind = PeekKind(packet);
    EventPtr event(BuildPeerEvent(packet, kind));
    if (kind != EVENT_CHAT && kind != EVENT_FILE && kind != EVENT_EXTERNAL)
        return;
    BCContact* contact = FindContactByUin(event->m_uin);
    if (!contact || !contact->m_newEvents)
        return;
    for (int i = 0; i < contact->m_newEvents->GetCount(); ++i) {
        auto* request = static_cast<BCEvent*>(contact->m_newEvents->GetAt(i));
        if (request->m_kind != kind || request->m_outcome != OUTCOME_UNANSWERED
            || int16_t(request->m_sequence) != int16_t(event->m_sequence))
            continue;
        request->m_outcome = EVENT_STATE_WITHDRAWN;
        // The viewer is told only when the withdrawn request is the first unread one.
        if (i == 0)
            contact->m_windows.PostToKey(WINDOW_KIND_EVENT_VIEWER, B_WM_TRANSFER_COMMAND, 120, 0);
        break;
    }
}

namespace {

// With anyKey the sequence number alone decides and key is ignored; the first match wins.
BCWindowEntry* FindEntry(int32_t key, int16_t sequence, bool anyKey)
{
    for (int i = 0; i < g_pendingRequests.GetCount(); ++i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        if ((anyKey || entry->m_key == key) && int16_t(entry->m_subkey) == sequence)
            return entry;
    }
    return nullptr;
}

// Hands the answer to the entry's window and drops the entry; false
// (the answer still ours) without one.
bool HandAnswer(BCWindowEntry* entry, BCEvent* answer)
{
    if (!entry)
        return false;
    // A posted answer belongs to the window, and one that could not be posted is deleted here.
    // True therefore means the answer is gone either way, and the caller must release its pointer
    // or it would be freed twice.
    bool posted = entry->Post(BC_MSG_PEER_ANSWER, 0, LPARAM(answer));
    g_pendingRequests.ForgetByKeyAndSubkey(entry->m_key, entry->m_subkey);
    if (!posted)
        delete answer;
    return true;
}

} // namespace

void OnPeerReply(BCProtocolPacket& packet)
{
    int16_t kind = PeekKind(packet);
    EventPtr answer(BuildPeerEvent(packet, kind));
    int16_t sequence = int16_t(answer->m_sequence);
    BCContact* contact = FindContactByUin(answer->m_uin);
    // Answers to status queries go to the window keyed by the query's kind, not through
    // g_pendingRequests. If nothing takes the answer it is freed on return.
    if (kind == B_PEER_TYPE_AWAY_QUERY || kind == B_PEER_TYPE_DND_QUERY) {
        BCContact* user = contact ? contact : FindTransientUser(answer->m_uin);
        if (user && user->m_windows.PostToKey(kind, BC_MSG_PEER_ANSWER, 0, LPARAM(answer.get())))
            answer.release();
        return;
    }
    // Tried before the contact test, since a transient user need not be on the list.
    if (HandAnswer(FindEntry(TRANSIENT_KEY, sequence, false), answer.get())) {
        answer.release();
        return;
    }
    if (!contact)
        return;
    // Read now, because HandAnswer may pass on or delete the answer.
    int32_t state = answer->m_outcome;
    std::unique_ptr<BCEvent> queued(TakeQueuedEvent(contact->GetUin(), sequence, kind));
    if (HandAnswer(FindEntry(int32_t(contact->GetUin()), sequence, false), answer.get())) {
        answer.release();
        if (queued) {
            // A busy reply leaves the event's outcome as it was when a window takes the answer;
            // without a window the outcome is always set, further down.
            if (state != ANSWER_DND_URGENT && state != ANSWER_DND)
                queued->m_outcome = state;
            AddEventToHistory(contact, queued.release());
        }
        return;
    }
    CoreLinks().IsPeerRequestPending(sequence, 114);
    CoreLinks().ResumePeerRequests(contact);
    if (queued) {
        queued->m_outcome = state;
        AddEventToHistory(contact, queued.release());
    }
}

void OnPeerRequestAnswer(BCProtocolPacket& packet)
{
    int16_t kind = PeekKind(packet);
    EventPtr answer(BuildPeerEvent(packet, kind));
    if (HandAnswer(FindEntry(0, int16_t(answer->m_sequence), true), answer.get()))
        answer.release();
}

void OnPeerEventAck(BCProtocolPacket& packet, int code)
{
    int16_t sequence = int16_t(packet.m_requestSequence);
    // Runs backwards because each removal shortens the list and moves the later entries down.
    for (int i = g_pendingRequests.GetCount() - 1; i >= 0; --i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        if (entry->m_key != 0 && int16_t(entry->m_subkey) == sequence)
            g_pendingRequests.ForgetByKeyAndSubkey(entry->m_key, entry->m_subkey);
    }
    auto* peer = dynamic_cast<BCPeerPacket*>(&packet);
    // A peer packet names the other side in m_peerUin; other packets use m_uin.
    uint32_t uin = peer ? peer->m_peerUin : packet.m_uin;
    packet.Seek(4);
    int16_t kind = packet.ReadShort();
    std::unique_ptr<BCEvent> queued(TakeQueuedEvent(uin, sequence, kind));
    if (!queued)
        return;
    BCContact* contact = FindContactByUin(uin);
    // The event has already left the outbox, so returning here frees it without a history entry.
    if (code == 121 || !contact)
        return;
    queued->m_outcome = EVENT_STATE_ACKNOWLEDGED;
    AddEventToHistory(contact, queued.release());
}
