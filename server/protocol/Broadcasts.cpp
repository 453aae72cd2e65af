// Broadcasts to the on-line users of a department or of everybody: from a
// user (1560, or 1560 in parts), from the administration pipe, and the
// announcement of a new server message; the queue that sends them in
// portions on the periodic pass.
#include "BCCommandDispatcher.h"
#include "MessageChain.h"

namespace {

// What one tick of the queue may spend: each served target costs 1 and
// each packet sent to it 1 more.
constexpr int BC_BROADCAST_BUDGET = 99;

} // namespace

// Gives UINs rather than pointers, so an entry can wait in the queue while users leave: each UIN
// is looked up again when its turn comes.
BCTargetList BCCommandDispatcher::CollectTargets(uint32_t department, uint32_t except)
{
    BCTargetList list;
    m_core->ForEachOnlineUser([&](BCOnlineUser& user) {
        if (department == 0 || uint32_t(user.session->department) == department)
            list.push_back(user.uin);
        return true;
    });
    if (except != 0)
        for (size_t i = list.size(); i-- > 0;)
            if (list[i] == except)
                list.erase(list.begin() + long(i));
    return list;
}

// Owns the packet on each path: it is either deleted or handed to the queue. The request itself is
// rewritten in place into the broadcast that recipients get.
void BCCommandDispatcher::HandleUserBroadcast(BCOnlineUser* user, BCServerPacket* packet)
{
    if (!user->session->mayBroadcast) {
        delete packet;
        return;
    }
    if (!MessageHeadFits(packet, 0, 0)) {
        m_core->LogMalformed(packet->GetAddress(), "broadcast");
        delete packet;
        return;
    }
    // The department must be read before the sender's UIN overwrites it at the same offset 0. The
    // sender is left out of the targets.
    BCTargetList targets = CollectTargets(packet->GetU32At(0), user->uin);
    if (targets.empty()) {
        delete packet;
        return;
    }
    packet->SetU32At(user->uin, 0);
    packet->SetCommand(BC_CMD_BROADCAST);
    if (!m_broadcast.queue.Append(packet, std::move(targets)))
        delete packet;
}

void BCCommandDispatcher::QueueMultiPartBroadcast(BCOnlineUser* user, BCServerPacket* chain)
{
    if (!user->session->mayBroadcast) {
        FreePacketChain(chain);
        return;
    }
    if (!MessageHeadFits(chain, BC_PART0_PREFIX, BC_PART_HEADER_SIZE)) {
        m_core->LogMalformed(chain->GetAddress(), "broadcast");
        FreePacketChain(chain);
        return;
    }
    // As with a single packet, the inner field holds the department until SetInnerU32 below
    // replaces it with the sender's UIN.
    BCTargetList targets = CollectTargets(chain->GetInnerU32(), user->uin);
    if (targets.empty()) {
        FreePacketChain(chain);
        return;
    }
    chain->SetInnerU32(user->uin);
    chain->SetInnerCommand(BC_CMD_BROADCAST);
    // SendBroadcastPart looks at the first packet's command to tell a chain from a single packet;
    // without this mark only the first part would be copied.
    for (BCServerPacket* p = chain; p; p = p->chain)
        p->SetCommand(BC_CMD_MULTIPART);
    if (!m_broadcast.queue.Append(chain, std::move(targets)))
        FreePacketChain(chain);
}

// Returns the number of targets queued, not of deliveries; 0 when nobody matches, and -1 for a
// malformed source, no core, or a packet or entry that could not be made.
int BCCommandDispatcher::BroadcastPipeMessage(BCServerPacketBuffer& source, uint32_t from)
{
    if (!m_core)
        return -1;
    const uint16_t type = source.GetU16();
    const uint32_t category = source.GetU32();
    // Read as signed, a length of 0x8000 or more turns negative and is refused below.
    const int16_t n = int16_t(source.GetU16());
    if (source.IsBad() || n < 0 || uint32_t(n) > source.GetRemaining())
        return -1;
    BCTargetList targets = CollectTargets(category, 0);
    if (targets.empty())
        return 0;
    // Counted now because Append moves the list away.
    const int count = int(targets.size());
    const uint8_t* text = source.GetBody() + source.GetPosition();
    BCServerPacket* packet =
        BuildMessageChain(BC_CMD_BROADCAST, uint32_t(n) > BC_MESSAGE_CHUNK, from, type, text, uint16_t(n));
    if (!packet)
        return -1;
    if (!m_broadcast.queue.Append(packet, std::move(targets))) {
        FreePacketChain(packet);
        return -1;
    }
    return count;
}

// Serves only the head entry in one call, so a large broadcast is spread over several passes and
// later ones wait behind it.
void BCCommandDispatcher::SendBroadcastQueue(BCServerCore& core)
{
    if (!m_core)
        m_core = &core;
    // The pass is also when held long messages whose wait is over go out.
    ReleaseHeldForwards(true);
    BCBroadcastEntry* entry = m_broadcast.queue.GetHead();
    if (!entry)
        return;
    int budget = BC_BROADCAST_BUDGET;
    for (;;) {
        if (entry->targets.empty()) {
            // An emptied entry is freed on the visit after its last target, and the call ends
            // there; the next broadcast starts with the next call.
            m_broadcast.queue.Free(entry);
            return;
        }
        const uint32_t uin = entry->targets.back();
        // The target is removed before the send, so a user who has gone, or whose copy could not
        // be allocated, is skipped and not tried again.
        entry->targets.pop_back();
        BCOnlineUser* user = m_core->GetUserTable().Find(uin);
        if (user && user->session && user->state == BC_USER_ONLINE)
            budget -= SendBroadcastPart(user, entry->packet);
        // With single packets each target costs 2: 49 targets leave 1 of the 99, the 50th send
        // brings it to 0 and the call stops. The check follows the send, so a chain goes out whole
        // even if it overdraws the budget.
        if (budget <= 0)
            return;
        --budget;
    }
}

// The queued packet stays untouched for the remaining targets; each user gets copies with sequence
// numbers from their own session. Returns the packets sent, which the caller charges to its
// budget.
int BCCommandDispatcher::SendBroadcastPart(BCOnlineUser* user, BCServerPacket* packet)
{
    BCSession* s = user->session;
    if (packet->GetCommand() != BC_CMD_MULTIPART) {
        BCServerPacket* copy = AllocPacket();
        if (!copy)
            return 0;
        copy->SetupReplyWithPart(user, BC_CMD_BROADCAST, s->NextSequence(), 0);
        copy->PutBytes(packet->GetBody(), packet->GetLength());
        m_core->SendReliable(user, copy);
        return 1;
    }
    const int count = CountChain(packet);
    BCServerPacket* copies = AllocMessagePacket(count);
    if (!copies)
        return 0;
    // All parts of one user's copy share this number; the counter moves on after each chain sent,
    // so the next recipient's chain gets another.
    const uint16_t second = uint16_t(m_broadcast.counter);
    BCServerPacket* p = packet;
    // Both chains are walked in step, which relies on the copies having been allocated with the
    // source's part count.
    for (BCServerPacket* c = copies; c; c = c->chain, p = p->chain) {
        c->SetupReplyWithPart(user, BC_CMD_MULTIPART, s->NextSequence(), second);
        c->PutBytes(p->GetBody(), p->GetLength());
    }
    copies->SetPartFields();
    m_core->SendReliableChain(user, copies);
    ++m_broadcast.counter;
    return count;
}

// Sends nothing to clients itself: it posts one database request per signed-in target, made out in
// that user's name and address.
void BCCommandDispatcher::AnnounceServerMessage(uint32_t date, uint16_t, uint32_t category)
{
    if (!m_core)
        return;
    BCTargetList targets = CollectTargets(category, 0);
    for (size_t i = targets.size(); i-- > 0;) {
        BCOnlineUser* user = m_core->GetUserTable().Find(targets[i]);
        if (!user || !user->IsSignedIn())
            continue;
        BCServerPacket* request = AllocPacket();
        // Failed allocation ends the whole round, whereas a refused post below drops just that
        // user's request.
        if (!request)
            return;
        request->SetCommand(BC_CMD_GET_SERVER_MESSAGES);
        request->SetUin(user->uin);
        request->address = user->session->clientAddress;
        request->PutU32(date - 1);
        request->PutU32(category);
        request->Rewind();
        if (!PostServerRequest(request))
            delete request;
    }
}
