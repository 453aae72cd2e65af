// Messages between users through the server: delivered at once to a
// signed-in recipient (260, or 870 parts), stored for one who is not;
// relays of peer-connection requests; multi-part requests by their inner
// command; messages from the administration pipe and the web gateway; and
// the messages still unacknowledged when a user goes off line.
#include "BCCommandDispatcher.h"
#include "BCDatabaseThread.h"
#include "MessageChain.h"
#include "ServerClock.h"
#include "ServerLog.h"

namespace {

// Where the message head starts in the body of part 0.
constexpr uint32_t BC_INNER_BODY = BC_PART0_PREFIX;

BCOnlineUser* FindSignedInUin(BCServerCore& core, uint32_t uin)
{
    BCOnlineUser* user = uin ? core.GetUserTable().Find(uin) : nullptr;
    return user && user->IsSignedIn() ? user : nullptr;
}

// Every part can lose its part header (part 0 its inner header too).
bool CanStrip(BCServerPacket* chain)
{
    for (BCServerPacket* p = chain; p; p = p->chain) {
        const uint32_t need = p == chain ? uint32_t(BC_PART0_PREFIX) : uint32_t(BC_PART_HEADER_SIZE);
        if (p->GetLength() < need)
            return false;
    }
    return true;
}

void StripAll(BCServerPacket* chain, uint16_t command)
{
    for (BCServerPacket* p = chain; p; p = p->chain)
        p->StripPartHeader(command);
}

} // namespace

void BCCommandDispatcher::HandleSendMessage(BCOnlineUser* user, BCServerPacket* packet)
{
    if (!MessageHeadFits(packet, 0, 0)) {
        m_core->SendLateAck(*packet);
        m_core->LogMalformed(packet->GetAddress(), "message");
        delete packet;
        return;
    }
    BCOnlineUser* recipient = FindSignedInUin(*m_core, packet->GetU32At(0));
    if (recipient) {
        // A late server does not take on a message for a recipient who has
        // a window's worth waiting already: it could not be delivered in
        // time. Unacknowledged, it comes again by the sender's resend.
        if (m_core->IsShedding() && !packet->chain && recipient->session->GetOverflowCount() >= BC_WINDOW_SIZE) {
            user->session->ForgetSequence(packet->ackSequence);
            m_core->CountShed();
            delete packet;
            return;
        }
        // The recipient's window keeps it; going off line stores it.
        m_core->SendLateAck(*packet);
        packet->SetU32At(user->uin, 0);
        packet->SetupEcho(recipient, BC_CMD_MESSAGE, recipient->session->NextSequence());
        m_core->SendReliable(recipient, packet);
        return;
    }
    packet->Rewind();
    StoreFromSender(user, packet);
}

void BCCommandDispatcher::StoreFromSender(BCOnlineUser* user, BCServerPacket* request)
{
    // The sender hears the acknowledgement once the rows are committed, or
    // busy; until then his resends are dropped.
    request->ackWhenStored = 1;
    user->session->AddPendingStore(request->ackSequence);
    if (PostRequest(request))
        return;
    user->session->TakePendingStore(request->ackSequence);
    m_core->SendLateAck(*request);
    SendBusy(user, request);
}

BCOnlineUser* BCCommandDispatcher::OnMessageStored(BCServerPacket* reply, bool stored)
{
    BCOnlineUser* user = m_core->FindSignedIn(reply->GetUin(), reply->GetAddress());
    if (!user || !user->session || !user->session->TakePendingStore(reply->ackSequence))
        return nullptr; // a session that has gone or been replaced
    m_core->SendLateAck(*reply);
    if (stored)
        return nullptr;
    SendBusy(user, reply);
    return user;
}

void BCCommandDispatcher::HandleUserRequest350(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    if (packet->IsBad()) {
        delete packet;
        return;
    }
    if (BCOnlineUser* target = FindSignedInUin(*m_core, uin)) {
        packet->SetU32At(user->uin, 0);
        packet->SetupEcho(target, BC_CMD_RELAY_ANSWER, target->session->NextSequence());
        m_core->SendReliable(target, packet);
        return;
    }
    // The target is off line.
    packet->SetupReply(user, BC_CMD_USER_OFFLINE, user->session->NextSequence());
    packet->PutU32(uin);
    m_core->SendReliable(user, packet);
}

void BCCommandDispatcher::HandleUserRequest360(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    BCOnlineUser* target = packet->IsBad() ? nullptr : FindSignedInUin(*m_core, uin);
    if (!target) {
        delete packet;
        return;
    }
    packet->SetU32At(user->uin, 0);
    packet->SetupEcho(target, BC_CMD_RELAY_REQUEST, target->session->NextSequence());
    m_core->SendReliable(target, packet);
}

void BCCommandDispatcher::HandleMultiPartRequest(BCOnlineUser* user, BCServerPacket* packet)
{
    const uint16_t inner = packet->GetInnerCommand();
    if (inner == BC_CMD_SEND_MESSAGE || inner == BC_CMD_STORED_MESSAGE) {
        DeliverMultiPartMessage(user, packet);
        return;
    }
    m_core->SendLateAck(*packet);
    switch (inner) {
    case BC_CMD_SEARCH:
        PostMultiPartSearch(user, packet);
        return;
    case BC_CMD_SERVER_MESSAGE:
        PostMultiPartServerMessage(user, packet);
        return;
    case BC_CMD_USER_BROADCAST:
        QueueMultiPartBroadcast(user, packet);
        return;
    default:
        FreePacketChain(packet);
        return;
    }
}

void BCCommandDispatcher::DeliverMultiPartMessage(BCOnlineUser* user, BCServerPacket* chain)
{
    if (!MessageHeadFits(chain, BC_INNER_BODY, BC_PART_HEADER_SIZE) || !CanStrip(chain)) {
        m_core->SendLateAck(*chain);
        m_core->LogMalformed(chain->GetAddress(), "message");
        FreePacketChain(chain);
        return;
    }
    const uint32_t to = chain->GetInnerU32();
    BCOnlineUser* recipient = FindSignedInUin(*m_core, to);
    if (!recipient) {
        StripAll(chain, BC_CMD_SEND_MESSAGE);
        chain->SetUin(user->uin); // the signed-in user's, whatever its inner header says
        StoreFromSender(user, chain);
        return;
    }
    m_core->SendLateAck(*chain);
    // A long message goes no sooner than its pacing allows after the last
    // one to this recipient; the others wait without holding anybody up.
    if (!m_delivery.pacing.MustWait(to, ServerNow())) {
        ForwardMultiPart(user->uin, recipient, chain);
        return;
    }
    if (!m_delivery.pacing.Hold(to, user->uin, chain))
        SendBusy(user, chain); // too many wait already
}

void BCCommandDispatcher::ForwardMultiPart(uint32_t sender, BCOnlineUser* recipient, BCServerPacket* chain)
{
    chain->SetInnerU32(sender);
    chain->SetInnerCommand(BC_CMD_MESSAGE);
    const uint32_t now = ServerNow();
    for (BCServerPacket* p = chain; p; p = p->chain) {
        p->SetupEcho(recipient, BC_CMD_MULTIPART, recipient->session->NextSequence());
        p->timeStamp = now; // a held chain is as new as its sending
    }
    // The inner header as the server writes it in every 870 chain.
    chain->SetPartFields();
    chain->SetU32At(0, 14); // the inner check code
    m_delivery.pacing.Forwarded(recipient->uin, now);
    m_core->SendReliableChain(recipient, chain);
}

void BCCommandDispatcher::StoreMultiPart(uint32_t sender, BCServerPacket* chain)
{
    if (!CanStrip(chain)) {
        FreePacketChain(chain);
        return;
    }
    StripAll(chain, BC_CMD_SEND_MESSAGE);
    chain->SetUin(sender);
    // A signed-in sender's store counts against his own queue; the message
    // was acknowledged, so it is never answered busy now.
    BCOnlineUser* user = FindSignedInUin(*m_core, sender);
    if (user && PostRequest(chain))
        return;
    KeepStore(chain);
}

void BCCommandDispatcher::KeepStore(BCServerPacket* chain)
{
    if (m_delivery.unsaved.empty() && PostServerRequest(chain))
        return;
    if (m_delivery.unsaved.size() >= BC_MAX_KEPT_STORES) {
        WriteServerLog(BC_LOG_ERROR, "Msg Lost%d", int(chain->GetUin()));
        FreePacketChain(chain);
        return;
    }
    m_delivery.unsaved.push_back(chain);
}

size_t BCCommandDispatcher::SaveKeptMessages()
{
    RetryUnsavedStores();
    return m_delivery.unsaved.size();
}

void BCCommandDispatcher::RetryUnsavedStores()
{
    auto& unsaved = m_delivery.unsaved;
    while (!unsaved.empty() && PostServerRequest(unsaved.front()))
        unsaved.pop_front();
}

void BCCommandDispatcher::PostStripped(BCOnlineUser* user, BCServerPacket* chain, uint16_t command)
{
    if (!CanStrip(chain)) {
        FreePacketChain(chain);
        return;
    }
    StripAll(chain, command);
    // The request is the signed-in user's, whatever its inner header says.
    chain->SetUin(user->uin);
    if (!PostRequest(chain))
        SendBusy(user, chain);
}

void BCCommandDispatcher::PostMultiPartSearch(BCOnlineUser* user, BCServerPacket* chain)
{
    PostStripped(user, chain, BC_CMD_SEARCH);
}

void BCCommandDispatcher::PostMultiPartServerMessage(BCOnlineUser* user, BCServerPacket* chain)
{
    if (!user->session->mayBroadcast) {
        FreePacketChain(chain);
        return;
    }
    PostStripped(user, chain, BC_CMD_SERVER_MESSAGE);
}

void BCCommandDispatcher::ReleaseHeldForwards(bool periodic)
{
    // Between passes only when something waits; the pass also forgets the
    // recipients whose pacing has run out.
    if (!m_core)
        return;
    RetryUnsavedStores();
    if (!periodic && !m_delivery.pacing.HasHeld())
        return;
    for (auto& due : m_delivery.pacing.TakeDue(ServerNow())) {
        BCOnlineUser* recipient = FindSignedInUin(*m_core, due.first);
        if (recipient)
            ForwardMultiPart(due.second.sender, recipient, due.second.chain);
        else
            StoreMultiPart(due.second.sender, due.second.chain);
    }
}

void BCCommandDispatcher::StoreHeldMessages(BCServerCore&, BCOnlineUser* user)
{
    if (!user || !m_delivery.pacing.HasHeld())
        return;
    for (BCHeldForward& held : m_delivery.pacing.TakeAll(user->uin))
        StoreMultiPart(held.sender, held.chain);
}

void BCCommandDispatcher::StoreUndeliveredMessage(BCServerCore& core, BCOnlineUser* user, BCServerPacket* entry)
{
    if (!user || !user->session || !entry)
        return;
    const bool single = entry->GetCommand() == BC_CMD_MESSAGE && !entry->chain;
    const bool parts = entry->GetCommand() == BC_CMD_MULTIPART && entry->GetPartIndex() == 0
                       && entry->GetInnerCommand() == BC_CMD_MESSAGE && CanStrip(entry)
                       && entry->GetLength() >= uint32_t(BC_INNER_BODY) + 4;
    if (!single && !parts)
        return; // goes with the session
    if (single && entry->GetLength() < 4)
        return;
    // Out of the window (or overflow queue) and the resend queue first:
    // from here on the database thread owns it and nobody else frees it.
    core.GetResendQueue().RemoveFromResendQueue(user->session, entry);
    if (single) {
        entry->SetCommand(BC_CMD_STORED_MESSAGE);
    } else {
        StripAll(entry, BC_CMD_SEND_MESSAGE);
        entry->SetCommand(BC_CMD_SEND_MESSAGE);
    }
    // From the message's sender, for the user who did not take it.
    entry->SetUin(entry->GetU32At(0));
    entry->SetU32At(user->uin, 0);
    entry->Rewind();
    KeepStore(entry);
}

int BCCommandDispatcher::DeliverMessage(BCServerPacketBuffer& source, uint32_t from)
{
    if (!m_core)
        return 0;
    const uint32_t to = source.GetU32();
    const uint16_t type = source.GetU16();
    const int16_t n = int16_t(source.GetU16());
    if (source.IsBad() || n < 0 || uint32_t(n) > source.GetRemaining())
        return 0;
    const uint8_t* text = source.GetBody() + source.GetPosition();
    const bool long_ = uint32_t(n) > BC_MESSAGE_CHUNK;
    BCOnlineUser* recipient = FindSignedInUin(*m_core, to);
    int done = 0;
    if (recipient) {
        BCServerPacket* chain = BuildMessageChain(BC_CMD_MESSAGE, long_, from, type, text, uint16_t(n));
        if (chain) {
            const uint16_t second = long_ ? m_delivery.messageCounter : 0;
            for (BCServerPacket* p = chain; p; p = p->chain)
                p->SetupEcho(recipient, p->GetCommand(), recipient->session->NextSequence());
            for (BCServerPacket* p = chain; p; p = p->chain)
                p->SetSecondSequence(second);
            if (long_)
                chain->SetPartFields();
            m_core->SendReliableChain(recipient, chain);
            done = 1;
        }
    } else if (BCServerPacket* chain = BuildMessageChain(BC_CMD_SEND_MESSAGE, false, to, type, text, uint16_t(n))) {
        for (BCServerPacket* p = chain; p; p = p->chain)
            p->SetUin(from);
        chain->Rewind();
        done = PostServerRequest(chain);
        if (!done)
            FreePacketChain(chain);
    }
    ++m_delivery.messageCounter;
    return done;
}
