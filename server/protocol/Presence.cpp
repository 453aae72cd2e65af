// Contact lists, the privacy lists and status changes: who is told that a
// user came on line (110), changed status (420) or went off line (120), and
// the keep-alive that keeps a sign-in alive.
#include "BCCommandDispatcher.h"
#include "BCUserList.h"
#include "ServerLog.h"

namespace {

// Decides who hears of a user's presence and sends them the packets. A watcher and a watched user
// can be joined by two nodes: one in the watched user's watcher list, whose flags hold the watched
// user's privacy choice, and one in the watcher's contact list, tied to it through partner. The
// handlers make the pair with PairWatcher, then SendUserOnline or SendStatusChange weighs the
// flags against the invisible bit before SendPresence builds the packet. At sign-off
// AnnounceOffline works through the watcher list and ReleaseContacts takes the contact list apart.
constexpr uint32_t BC_WATCH_FLAGS = BC_WATCH_HIDDEN | BC_WATCH_SHOWN;
// The list byte of 1720 names the flag it sets.
constexpr uint8_t BC_LIST_INVISIBLE = BC_WATCH_HIDDEN;
constexpr uint8_t BC_LIST_VISIBLE = BC_WATCH_SHOWN;

// The count byte of a UIN list, cut to the UINs the body really holds;
// -1 when there is not even the count.
int ReadUinCount(BCServerCore& core, BCServerPacket* packet, const char* what)
{
    packet->Rewind();
    const uint32_t count = packet->GetU8();
    if (packet->IsBad()) {
        core.LogMalformed(packet->GetAddress(), what);
        return -1;
    }
    // A UIN takes four bytes and a partial one is dropped: with a count of 5 and 13 bytes left,
    // held is 3, the mismatch is logged and the caller reads three UINs.
    const uint32_t held = packet->GetRemaining() / 4;
    if (count <= held)
        return int(count);
    core.LogMalformed(packet->GetAddress(), what);
    return int(held);
}

bool IsInvisible(uint32_t status) { return (status & BC_STATUS_INVISIBLE) != 0; }

} // namespace

// The entry of a UIN named in a list; UIN 0 is the address table's and
// names nobody.
BCOnlineUser* BCCommandDispatcher::FindListedUser(uint32_t uin)
{
    // An entry is made even for a user who is not signed in, so that a watcher can be hung on it
    // and wait there.
    return uin == 0 ? nullptr : m_core->GetUserTable().FindOrCreate(uin);
}

// Returns the node in the watched user's list, the one that carries the privacy flags, or null
// when there is none to be had; callers then skip that UIN. A pair that exists already is found
// again, so listing a user twice keeps the flags.
BCUserNode* BCCommandDispatcher::PairWatcher(BCOnlineUser* watcher, BCOnlineUser* watched)
{
    BCUserList* watchers = GetWatchersList(watched, true);
    BCUserNode* node = watchers ? watchers->FindOrAppend(watcher) : nullptr;
    if (!node)
        return nullptr;
    // A contact list is made just for a watcher with a session. For an absent one the node stays
    // without a partner until that user signs in and lists the contact; the lookup above then
    // finds the same node and the two are tied.
    BCUserList* contacts = GetContactList(watcher->session, watcher->session != nullptr);
    if (BCUserNode* contact = contacts ? contacts->FindOrAppend(watched) : nullptr) {
        contact->partner = node;
        node->partner = contact;
    }
    return node;
}

void BCCommandDispatcher::SendPresence(BCOnlineUser* to, uint16_t command, BCOnlineUser* about)
{
    if (!to || !to->session)
        return;
    BCSession* s = about->session;
    // An offline notice carries no more than the UIN, so it can go out after the session is gone.
    // The other commands read fields of the session.
    if (command != BC_CMD_USER_OFFLINE && !s)
        return;
    BCServerPacket* p = AllocPacket();
    if (!p)
        return;
    // The sequence number comes from the receiver's session, not from that of the user the packet
    // tells about.
    p->SetupReply(to, command, to->session->NextSequence());
    p->SetSecondSequence(0);
    p->PutU32(about->uin);
    if (command == BC_CMD_USER_ONLINE) {
        p->PutU32(s->publishedAddress ? s->publishedAddress : s->sourceAddress);
        p->PutU32(s->listeningPort);
        p->PutU32(s->internalAddress);
        p->PutU8(s->connectionType);
        p->PutU32(s->status);
        p->PutU16(s->peerProtocolVersion);
        p->PutU16(s->secondValue);
    } else if (command == BC_CMD_STATUS_CHANGED) {
        p->PutU32(s->status);
    }
    m_core->SendReliable(to, p);
}

void BCCommandDispatcher::SendUserOnline(BCUserNode* node, BCOnlineUser* user)
{
    if (!node || !user->session)
        return;
    // Without flags a watcher sees the user while visible; the hidden flag takes that away, and
    // the shown flag adds the time while invisible. A node with both flags is therefore told just
    // while the user is invisible.
    const bool invisible = IsInvisible(user->session->status);
    if (!invisible && (node->flags & BC_WATCH_HIDDEN))
        return;
    if (invisible && !(node->flags & BC_WATCH_SHOWN))
        return;
    SendPresence(node->user, BC_CMD_USER_ONLINE, user);
}

// Looks at no flags, so a caller must settle the privacy question before calling.
void BCCommandDispatcher::SendUserOffline(BCUserNode* node, BCOnlineUser* user)
{
    if (node)
        SendPresence(node->user, BC_CMD_USER_OFFLINE, user);
}

void BCCommandDispatcher::SendOfflineNotice(BCUserNode* node, BCOnlineUser* user)
{
    if (!node)
        return;
    // The privacy choice ends with the sign-in. A cleared node can also be dropped by
    // AnnounceOffline or RemoveWatcher once it has no partner.
    node->flags = 0;
    SendUserOffline(node, user);
}

void BCCommandDispatcher::SendStatusChange(BCUserNode* node, BCOnlineUser* user)
{
    if (!node || !user->session)
        return;
    const BCSession* s = user->session;
    const bool now = IsInvisible(s->status);
    const bool before = IsInvisible(s->previousStatus);
    // The flags and the two invisible bits tell what the watcher saw before and what it may see
    // now. When a user turns invisible, a watcher without flags gets 120, one marked shown gets
    // 420, one with both flags gets 110, and one marked hidden alone gets nothing, as it saw the
    // user neither before nor after.
    const uint32_t flags = node->flags & BC_WATCH_FLAGS;
    uint16_t command = 0;
    if (now == before) {
        // Only watchers that see the user either way hear of other bits.
        if ((flags == 0 || flags == BC_WATCH_SHOWN) && s->status != s->previousStatus)
            command = BC_CMD_STATUS_CHANGED;
    } else if (flags == 0) {
        command = now ? BC_CMD_USER_OFFLINE : BC_CMD_USER_ONLINE;
    } else if (flags == BC_WATCH_SHOWN) {
        command = BC_CMD_STATUS_CHANGED;
    } else if (flags == BC_WATCH_FLAGS) {
        command = now ? BC_CMD_USER_ONLINE : BC_CMD_USER_OFFLINE;
    }
    if (command)
        SendPresence(node->user, command, user);
}

void BCCommandDispatcher::AnnounceOnline(BCOnlineUser* user)
{
    if (BCUserList* watchers = GetWatchersList(user, false))
        for (BCUserNode* n = watchers->GetHead(); n; n = BCUserList::Next(n))
            SendUserOnline(n, user);
}

// Undoes one contact from the watcher's side. Both partner pointers are cleared first, so a node
// that outlives the other keeps no stale pointer. The contact node itself is left for the caller
// to free.
void BCCommandDispatcher::RemoveWatcher(BCUserNode* contact)
{
    BCUserNode* node = contact->partner;
    contact->partner = nullptr;
    if (!node)
        return;
    node->partner = nullptr;
    if (node->flags & BC_WATCH_FLAGS)
        return; // the watched user's choice about this watcher stays
    BCOnlineUser* watched = contact->user;
    BCUserList* watchers = GetWatchersList(watched, false);
    if (!watchers)
        return;
    watchers->Remove(node);
    // An empty list is freed here just for a user without a session; a signed-in user keeps it.
    if (watchers->GetCount() == 0 && !watched->session) {
        delete watchers;
        watched->watchers = nullptr;
    }
}

void BCCommandDispatcher::ReleaseContacts(BCServerCore& core, BCOnlineUser* user)
{
    // The core is passed in so that this works even when m_core has not been set yet.
    if (!m_core)
        m_core = &core;
    BCSession* s = user->session;
    BCUserList* contacts = GetContactList(s, false);
    if (!contacts)
        return;
    // RemoveWatcher takes nodes out of the contacts' watcher lists and not out of this list, so
    // stepping on with Next stays valid. It reads each contact node, so the list must live until
    // the loop ends.
    for (BCUserNode* n = contacts->GetHead(); n; n = BCUserList::Next(n))
        RemoveWatcher(n);
    delete contacts;
    s->contacts = nullptr;
}

void BCCommandDispatcher::AnnounceOffline(BCServerCore& core, BCOnlineUser* user)
{
    if (!m_core)
        m_core = &core;
    BCUserList* watchers = GetWatchersList(user, false);
    if (!watchers)
        return;
    for (BCUserNode* n = watchers->GetHead(); n;) {
        // Next is read before the node can be removed below.
        BCUserNode* next = BCUserList::Next(n);
        SendOfflineNotice(n, user);
        // With its flags gone, a node whose watcher has no contact node for
        // this user has nothing left to keep it.
        if (!n->partner)
            watchers->Remove(n);
        n = next;
    }
    if (watchers->GetCount() == 0) {
        delete watchers;
        user->watchers = nullptr;
    }
}

void BCCommandDispatcher::HandleContactList(BCOnlineUser* user, BCServerPacket* packet)
{
    const int count = ReadUinCount(*m_core, packet, "contact list");
    if (count < 0) {
        delete packet;
        return;
    }
    if (user->state == BC_USER_ACCEPTED) {
        // The first contact list: the user is on line from now on.
        m_core->SetOnlineCount(m_core->GetOnlineCount() + 1);
        // Leaving the accepted state keeps later contact lists out of this block, so the user is
        // not counted or announced again.
        user->state = BC_USER_ONLINE;
        if (!(user->session->status & BC_STATUS_NOT_ANNOUNCED))
            AnnounceOnline(user);
        WriteServerLog(BC_LOG_DEBUG, "FriendsFirst%d", int(user->uin));
    }
    for (int i = 0; i < count; ++i) {
        // A contact that is not on line yet is paired without a notice. Its own first contact list
        // then finds this node through AnnounceOnline, unless it signed in unannounced.
        BCOnlineUser* contact = FindListedUser(packet->GetU32());
        BCUserNode* node = contact ? PairWatcher(user, contact) : nullptr;
        if (node && contact->state == BC_USER_ONLINE)
            SendUserOnline(node, contact);
    }
    // The request packet becomes the reply, so this has to wait until its UINs have been read.
    packet->SetupReply(user, BC_CMD_CONTACT_LIST_DONE, user->session->NextSequence());
    m_core->SendReliable(user, packet);
}

void BCCommandDispatcher::HandleAddContact(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    if (packet->IsBad()) {
        m_core->LogMalformed(packet->GetAddress(), "add contact");
        delete packet;
        return;
    }
    BCOnlineUser* contact = FindListedUser(uin);
    BCUserNode* node = contact ? PairWatcher(user, contact) : nullptr;
    // Through the contact's privacy choice, as for a whole contact list.
    if (node && contact->state == BC_USER_ONLINE)
        SendUserOnline(node, contact);
    delete packet;
}

void BCCommandDispatcher::HandleStatusChange(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t status = packet->GetU32();
    if (packet->IsBad()) {
        m_core->LogMalformed(packet->GetAddress(), "status");
        delete packet;
        return;
    }
    delete packet;
    BCSession* s = user->session;
    // The old status must be saved before it is overwritten, because SendStatusChange compares the
    // two for each watcher.
    s->previousStatus = s->status;
    s->status = status;
    if (BCUserList* watchers = GetWatchersList(user, false))
        for (BCUserNode* n = watchers->GetHead(); n; n = BCUserList::Next(n))
            SendStatusChange(n, user);
}

void BCCommandDispatcher::HandleKeepAlive(BCOnlineUser* user, BCServerPacket* packet)
{
    delete packet;
    // No reply is sent; the user moves to the tail with the interval plus a grace period as the
    // new allowance.
    MoveToKeepAliveTail(user, BC_KEEPALIVE_INTERVAL + BC_KEEPALIVE_GRACE);
}

void BCCommandDispatcher::HandlePrivacyList(BCOnlineUser* user, BCServerPacket* packet, uint32_t flag)
{
    const int count = ReadUinCount(*m_core, packet, flag == BC_WATCH_HIDDEN ? "invisible list" : "visible list");
    if (count < 0 || !GetWatchersList(user, true)) {
        delete packet;
        return;
    }
    const bool invisible = IsInvisible(user->session->status);
    for (int i = 0; i < count; ++i) {
        BCOnlineUser* listed = FindListedUser(packet->GetU32());
        // The roles are the reverse of a contact list: the sender is the one watched and the
        // listed user the watcher, so the flag lands in the sender's own watcher list.
        BCUserNode* node = listed ? PairWatcher(listed, user) : nullptr;
        if (!node)
            continue;
        node->flags |= flag;
        // For a visible sender the shown flag changes nothing a watcher sees, so no notice is due.
        if (flag == BC_WATCH_SHOWN && invisible)
            SendUserOnline(node, user);
    }
    delete packet;
    // The hidden users keep what they were told; everybody else hears of
    // the sender now.
    if (flag == BC_WATCH_HIDDEN)
        AnnounceOnline(user);
}

void BCCommandDispatcher::HandleUserRequest1700(BCOnlineUser* user, BCServerPacket* packet)
{
    HandlePrivacyList(user, packet, BC_WATCH_HIDDEN);
}

void BCCommandDispatcher::HandleUserRequest1710(BCOnlineUser* user, BCServerPacket* packet)
{
    HandlePrivacyList(user, packet, BC_WATCH_SHOWN);
}

void BCCommandDispatcher::HandleUserRequest1720(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    const uint8_t list = packet->GetU8();
    const uint8_t value = packet->GetU8();
    // A byte naming both flags at once is refused too, so one request changes one flag.
    const bool bad = packet->IsBad() || (list != BC_LIST_INVISIBLE && list != BC_LIST_VISIBLE);
    if (bad)
        m_core->LogMalformed(packet->GetAddress(), "list entry");
    delete packet;
    BCOnlineUser* listed = bad ? nullptr : FindListedUser(uin);
    BCUserNode* node = listed ? PairWatcher(listed, user) : nullptr;
    if (!node || !listed->session)
        return;
    if ((node->flags & list) == value)
        return;
    if (value)
        node->flags |= list;
    else
        node->flags &= ~uint32_t(list);
    const bool invisible = IsInvisible(user->session->status);
    // The hidden flag counts while the sender is visible and the shown flag while invisible;
    // otherwise the change is stored without a notice. It is stored before this point, so the
    // check in SendUserOnline already goes by the new choice.
    if (list == BC_LIST_INVISIBLE && !invisible) {
        if (value)
            SendUserOffline(node, user);
        else
            SendUserOnline(node, user);
    } else if (list == BC_LIST_VISIBLE && invisible) {
        if (value)
            SendUserOnline(node, user);
        else
            SendUserOffline(node, user);
    }
}
