// Intake of client datagrams, reliable sending, the resend pass and the
// end of a session.
#include "BCServerCore.h"
#include "BCSettings.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <cstdio>
#include <new>

// Carries client datagrams from the socket to their handler, and keeps replies until they are
// acknowledged. OnUdpEvent reads a batch and DispatchClientPacket filters, acknowledges and
// assembles before calling the protocol part. Replies go through SendReliableChain into the user's
// window and the resend queue; HandleAck takes them out, and ResendUnacked repeats them or ends
// the session through TakeUserOffline. The address table works on the same resend queue, which
// therefore has to be built before it and outlive it.
BCServerCore::BCServerCore() : m_addresses(m_resends) {}

BCServerCore::~BCServerCore()
{
    // Ending sessions uses both the user entries and the resend queue, so it comes before either
    // is freed.
    DisconnectAllUsers();
    m_users.Free();
    m_resends.FreeAll();
}

void BCServerCore::LogMalformed(const sockaddr_in& from, const char* reason)
{
    const uint8_t* ip = reinterpret_cast<const uint8_t*>(&from.sin_addr.s_addr);
    char sender[32];
    // The port is in network byte order: 8000 is 0x1F40, reads as 0x401F on a little-endian
    // machine, and the swap with its mask restores it.
    snprintf(sender, sizeof sender, "%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3],
             (from.sin_port >> 8 | from.sin_port << 8) & 0xFFFF);
    WriteLog(BC_LOG_DEBUG, BC_LOG_SERVER, "Malformed Packet", sender, reason);
}

namespace {

// What keeps a user on line goes before what the user asks.
bool GoesFirst(const BCServerPacket& packet)
{
    const uint16_t command = packet.GetCommand();
    return command == BC_CMD_ACK || command == BC_CMD_KEEPALIVE;
}

} // namespace

int BCServerCore::OnUdpEvent(int limit)
{
    if (limit < 1 || limit > BC_RECEIVE_BATCH)
        limit = BC_RECEIVE_BATCH;
    BCServerPacket* batch[BC_RECEIVE_BATCH];
    int count = 0;
    int reads = 0;
    // Indexed by the receive result, so the order must follow BCReceiveResult.
    static const char* const reasons[] = {nullptr, nullptr, "short", "too long", "check code"};
    for (bool first = true; reads < limit; first = false) {
        BCReceiveResult result;
        BCServerPacket* packet = first ? m_udp.ReceivePacket(&result) : m_udp.ReceiveNext(&result);
        if (result == BC_RECEIVE_NONE)
            break;
        // Malformed datagrams count too, so a flood of them cannot hold the loop past its limit.
        ++reads;
        if (packet)
            batch[count++] = packet;
        else
            LogMalformed(m_udp.GetLastSender(), reasons[result]);
    }
    // Only a full batch asks whether more are waiting.
    const bool wasBehind = m_behind;
    m_behind = reads == limit && m_udp.HasWaiting();
    m_shedding = false;
    if (m_behind) {
        m_lateSincePass = true;
        m_lastLateAt = ServerNow();
        const uint64_t now = BCClock::Milliseconds();
        // Set only on the change from caught up to behind. Behind since 5000 and still behind at
        // 6000 means shedding; one drain that empties the socket starts the count anew.
        if (!wasBehind)
            m_behindSince = now;
        m_shedding = now - m_behindSince >= BC_SHED_AFTER_MS;
    }
    // Pass 0 takes acknowledgements and keep-alives, pass 1 the rest, each in order of arrival.
    // The lateness flags are already set, so handlers see the state of this batch.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            if (!batch[i] || GoesFirst(*batch[i]) != (pass == 0))
                continue;
            DispatchClientPacket(batch[i]);
            batch[i] = nullptr;
        }
    }
    return m_behind ? 1 : 0;
}

BCOnlineUser* BCServerCore::FindSignedIn(uint32_t uin, const sockaddr_in& from)
{
    // UIN 0 marks entries of the address table, which are not signed in.
    if (uin == 0)
        return nullptr;
    BCOnlineUser* user = m_users.Find(uin);
    if (!user || !user->IsSignedIn() || CompareAddress(user->session, from) != 0)
        return nullptr;
    return user;
}

BCSession* BCServerCore::CreateSession(BCOnlineUser* user)
{
    if (!user || user->session)
        return nullptr;
    auto* session = new (std::nothrow) BCSession;
    if (!session)
        return nullptr;
    session->owner = user;
    user->session = session;
    return session;
}

void BCServerCore::DispatchClientPacket(BCServerPacket* packet)
{
    // Dropped without any answer, before a session is looked up or made.
    if (!m_running || !GetServerSettings().IsAddressAdmitted(packet->GetAddressIp())) {
        delete packet;
        return;
    }
    const uint16_t command = packet->GetCommand();
    if (command == BC_CMD_ACK) {
        HandleAck(packet);
        return;
    }

    const BCCommandLookup found = m_protocol ? m_protocol->LookUpCommand(command, packet->GetUin()) : BCCommandLookup{};
    const uint32_t intake = found.intake;
    BCOnlineUser* user = nullptr;
    if (intake & BC_INTAKE_SIGNED_IN) {
        user = FindSignedIn(packet->GetUin(), packet->GetAddress());
        if (!user) {
            SendNotLoggedIn(*packet);
            delete packet;
            return;
        }
    } else if (intake & BC_INTAKE_ADDRESS) {
        // Null when memory is short; the request then goes on without a user or session.
        user = m_addresses.FindOrCreate(packet->GetAddress(), 1);
    }
    const bool lateAck = (intake & BC_INTAKE_LATE_ACK) != 0;
    // Comes before the duplicate check, so a client whose acknowledgement got lost gets another
    // for its repeat.
    if ((intake & BC_INTAKE_ACK) && !lateAck)
        SendAck(*packet);
    BCSession* session = user ? user->session : nullptr;
    if ((intake & BC_INTAKE_UNIQUE) && session && !session->CheckDuplicate(packet->GetSequence())) {
        // While the first copy is still being stored, the repeat gets no answer, as an
        // acknowledgement would promise a result not yet reached.
        if (lateAck && !session->IsStorePending(packet->GetSequence()))
            SendAck(*packet);
        delete packet;
        return;
    }
    // Taken now because packet may be replaced below by the assembled request.
    const uint16_t sequence = packet->GetSequence(), second = packet->GetSecondSequence();
    if (intake & BC_INTAKE_PARTS) {
        BCServerPacket* whole = nullptr;
        BCPartResult kept = session ? session->InsertPart(packet, &whole) : BC_PART_REFUSED;
        // Parts that complete nothing are acknowledged here; the completing one is left to the
        // handler, which answers for the whole request.
        if (kept != BC_PART_COMPLETE && lateAck)
            SendAck(*packet);
        if (kept == BC_PART_REFUSED) {
            LogMalformed(packet->GetAddress(), "part");
            delete packet;
            return;
        }
        // The session holds the part now, so it must not be freed here.
        if (kept == BC_PART_KEPT)
            return;
        packet = whole;
    }
    // What the handler acknowledges: the packet, or the part that completed
    // the request.
    packet->ackSequence = sequence;
    packet->ackSecondSequence = second;
    if (!m_protocol) {
        FreePacketChain(packet);
        return;
    }
    m_protocol->HandleRequest(*this, found, user, packet);
}

void BCServerCore::HandleAck(BCServerPacket* packet)
{
    // A client acks with its own UIN before its sign-in is answered: without
    // a signed-in session there, the address's entry is the one waiting.
    BCOnlineUser* user = FindSignedIn(packet->GetUin(), packet->GetAddress());
    // Passing 0 keeps a stray acknowledgement from creating an entry.
    if (!user)
        user = m_addresses.FindOrCreate(packet->GetAddress(), 0);
    if (user && user->session) {
        if (BCServerPacket* done = m_resends.MatchAck(user->session, packet->GetSequence())) {
            // MatchAck has unlinked the entry, so it is freed here, and the room it left lets
            // parked entries go out.
            FreePacketChain(done);
            SendPendingWindow(user);
        }
    }
    delete packet;
}

int BCServerCore::SendLateAck(const BCServerPacket& packet)
{
    // Uses the numbers saved at dispatch, since an assembled request may carry those of another
    // part.
    return m_udp.SendHeaderPacket(packet.GetAddress(), BC_CMD_ACK, packet.ackSequence, packet.GetUin(),
                                  packet.ackSecondSequence);
}

int BCServerCore::SendAck(const BCServerPacket& packet)
{
    return m_udp.SendHeaderPacket(packet.GetAddress(), BC_CMD_ACK, packet.GetSequence(), packet.GetUin(),
                                  packet.GetSecondSequence());
}

int BCServerCore::SendNotLoggedIn(const BCServerPacket& packet)
{
    return m_udp.SendHeaderPacket(packet.GetAddress(), BC_CMD_NOT_LOGGED_IN, 0, packet.GetUin(),
                                  packet.GetSecondSequence());
}

int BCServerCore::SendForcedLogoff(BCOnlineUser* user)
{
    if (!user || !user->session)
        return 0;
    BCSession* s = user->session;
    // Sent once and kept in no window, because the session that would await an answer is about to
    // end.
    return m_udp.SendHeaderPacket(s->clientAddress, BC_CMD_FORCED_LOGOFF, s->NextSequence(), user->uin, 0);
}

int BCServerCore::SendDirect(const BCServerPacket& packet) { return m_udp.SendPacket(packet.GetAddress(), packet); }

void BCServerCore::SendReliableChain(BCOnlineUser* user, BCServerPacket* first)
{
    if (!first)
        return;
    if (!user || !user->session) {
        FreePacketChain(first);
        return;
    }
    // The resend pass finds whom to give up through this link, so it is set before the entry is
    // queued.
    for (BCServerPacket* p = first; p; p = p->chain)
        p->AttachToUser(user);
    if (!m_resends.AddToUserWindow(user->session, first))
        return; // parked; SendPendingWindow sends it
    for (BCServerPacket* p = first; p; p = p->chain)
        SendDirect(*p);
}

void BCServerCore::SendReliable(BCOnlineUser* user, BCServerPacket* packet) { SendReliableChain(user, packet); }

void BCServerCore::SendPendingWindow(BCOnlineUser* user)
{
    if (!user || !user->session)
        return;
    // Each entry passes through the window again; the loop ends when TakeNextPending yields null.
    while (BCServerPacket* entry = user->session->TakeNextPending())
        SendReliableChain(user, entry);
}

void BCServerCore::ResendUnacked()
{
    const uint32_t now = ServerNow();
    BCServerPacket* e = m_resends.GetHead();
    while (e) {
        // The queue is in time order, so the first entry not yet overdue ends the pass.
        if (now - e->timeStamp <= BC_RESEND_DELAY)
            break;
        bool giveUp = false;
        for (BCServerPacket* p = e; p && !giveUp; p = p->chain) {
            if (p->acknowledged)
                continue;
            p->timeStamp = now;
            // The expiry that reaches BC_TRIES sends nothing and gives the user up. If the server
            // was late, the count is held one below, so the packet waits one more delay.
            if (++p->tries >= BC_TRIES && WasLate())
                p->tries = BC_TRIES - 1; // its answer may be waiting in our own queue
            else if (p->tries >= BC_TRIES)
                giveUp = true;
            else
                SendDirect(*p);
        }
        // The entry's age is its first packet's, acknowledged or not: keep
        // the queue in time order.
        e->timeStamp = now;
        if (!giveUp) {
            e = BCResendQueue::Next(e);
            continue;
        }
        BCOnlineUser* user = e->user;
        BCServerPacket* next = BCResendQueue::Next(e);
        // Taking the user offline frees all of that user's entries, so next must belong to someone
        // else: from A1 in A1, A2, B1 it moves to B1.
        while (next && next->user == user)
            next = BCResendQueue::Next(next);
        WriteServerLog(BC_LOG_DEBUG, "Msg Retry PAss%u", user ? user->uin : 0u);
        TakeUserOffline(user, 0);
        e = next;
    }
    // Entries already passed now carry the newest time and must go behind the rest: A, B resent
    // ahead of C, D leaves C, D, A, B.
    if (e && e != m_resends.GetHead())
        m_resends.RotateResendQueue(e);
}

void BCServerCore::TakeUserOffline(BCOnlineUser* user, int silent)
{
    if (!user || !user->session)
        return;
    // Here the entry itself is deleted with its session, so callers must not use user afterwards;
    // an entry with a UIN stays and only loses its session.
    if (user->uin == 0) {
        m_addresses.Remove(user);
        return;
    }
    BCSession* session = user->session;
    WriteServerLog(BC_LOG_INFO, "User Offline %u", user->uin);
    if (m_protocol) {
        // Undelivered messages are stored before DropUserPackets frees the packets that hold them.
        session->ForEachQueuedPacket(
            [&](BCServerPacket* entry) { m_protocol->StoreUndeliveredMessage(*this, user, entry); });
        m_protocol->StoreHeldMessages(*this, user);
    }
    m_resends.DropUserPackets(session);
    // Needs the session's address and next sequence number, so it goes out before the session is
    // deleted.
    if (!silent && user->state != BC_USER_IDLE)
        SendForcedLogoff(user);
    // The list links through the session, so deleting it while still linked would leave the list
    // pointing at freed memory.
    if (session->inList)
        session->inList->Unlink(session);
    if (m_protocol)
        m_protocol->ReleaseContacts(*this, user);
    delete session;
    user->session = nullptr;
    if (user->state == BC_USER_ONLINE) {
        // The count can also be set from outside through SetOnlineCount; the test keeps it from
        // wrapping below 0.
        if (m_onlineCount > 0)
            --m_onlineCount;
        if (m_protocol)
            m_protocol->AnnounceOffline(*this, user);
    }
    // Changed last, because the steps above still read the old state to decide on the logoff and
    // the count.
    user->state = BC_USER_IDLE;
}

void BCServerCore::DisconnectAllUsers()
{
    m_running = 0;
    while (BCSession* s = m_keepAlives.GetHead()) {
        TakeUserOffline(s->owner, 0);
        // TakeUserOffline returns early for such a session and leaves it at the head, where the
        // loop would meet it forever.
        if (m_keepAlives.GetHead() == s)
            m_keepAlives.Unlink(s); // a session without a proper owner
    }
    m_addresses.RemoveAll();
    m_onlineCount = 0;
}
