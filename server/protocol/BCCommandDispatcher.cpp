// Selecting a command's intake and handler, the shared answers, and handing
// requests to the database pool.
#include "BCCommandDispatcher.h"
#include "ServerClock.h"
#include "ServerLog.h"

void BCCommandDispatcher::Attach(BCServerCore* core, BCDatabasePool* pool)
{
    m_core = core;
    m_pool = pool;
}

BCCommandLookup BCCommandDispatcher::LookUpCommand(uint16_t command, uint32_t uin)
{
    const BCCommandRow* row = FindCommand(command);
    if (!row)
        return {};
    return {row->UsesUin0(uin) ? row->intakeUin0 : row->intake, row};
}

void BCCommandDispatcher::HandleRequest(BCServerCore& core, const BCCommandLookup& command, BCOnlineUser* user,
                                        BCServerPacket* packet)
{
    if (!m_core)
        m_core = &core;
    ReleaseHeldForwards(false);
    const BCCommandRow* row = command.row;
    Handler handler = nullptr;
    if (row)
        handler = row->UsesUin0(packet->GetUin()) ? row->handlerUin0 : row->handler;
    if (!handler) {
        FreePacketChain(packet);
        return;
    }
    (this->*handler)(user, packet);
}

int BCCommandDispatcher::PostRequest(BCServerPacket* packet) { return m_pool ? m_pool->PostRequest(packet) : 0; }

int BCCommandDispatcher::PostServerRequest(BCServerPacket* packet)
{
    return m_pool ? m_pool->PostServerRequest(packet) : 0;
}

void BCCommandDispatcher::ForwardToDatabase(BCOnlineUser* user, BCServerPacket* packet)
{
    if (!PostRequest(packet))
        SendBusy(user, packet);
}

void BCCommandDispatcher::ForwardServerMessage(BCOnlineUser* user, BCServerPacket* packet)
{
    if (!user->session->mayBroadcast) {
        FreePacketChain(packet);
        return;
    }
    ForwardToDatabase(user, packet);
}

int BCCommandDispatcher::SendAlreadyConnected(const BCServerPacket& packet)
{
    return m_core->GetUdpPort().SendHeaderPacket(packet.GetAddress(), BC_CMD_ALREADY_CONNECTED, 0, packet.GetUin(),
                                                 packet.GetSecondSequence());
}

void BCCommandDispatcher::SendBusy(BCOnlineUser* user, BCServerPacket* packet)
{
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    if (!user || !user->session) {
        delete packet;
        return;
    }
    packet->SetupReply(user, BC_CMD_BUSY, user->session->NextSequence());
    packet->SetSecondSequence(0);
    m_core->SendReliable(user, packet);
}

int BCCommandDispatcher::SendBusyUnknown(const BCServerPacket& packet)
{
    return m_core->GetUdpPort().SendHeaderPacketWithBody(packet.GetAddress(), BC_CMD_BUSY, 0, packet.GetUin(),
                                                         packet.GetSecondSequence(), packet);
}

void BCCommandDispatcher::MoveToKeepAliveTail(BCOnlineUser* user, uint32_t seconds)
{
    if (!user || !user->session)
        return;
    user->session->deadline = ServerNow() + seconds;
    m_core->GetKeepAliveList().MoveToTail(user->session);
}

void BCCommandDispatcher::CheckKeepAlives(BCServerCore& core)
{
    const uint32_t now = ServerNow();
    // The list is in order of the last update: the walk stops at the first
    // session that is still in time.
    const uint32_t lastLate = core.GetLastLateTime();
    while (BCSession* s = core.GetKeepAliveList().GetHead()) {
        if (int32_t(s->deadline - now) >= 0)
            break;
        // The keep-alive was due a grace before the deadline; when the
        // server was late since then, it may wait in our own queue or have
        // been lost there: the user is not the one late, until a whole
        // interval after the lateness has brought no keep-alive either.
        // Later deadlines are later still.
        if (lastLate && int32_t(lastLate - (s->deadline - BC_KEEPALIVE_GRACE)) >= 0
            && now - lastLate <= BC_KEEPALIVE_INTERVAL + BC_KEEPALIVE_GRACE)
            break;
        BCOnlineUser* user = s->owner;
        WriteServerLog(BC_LOG_DEBUG, "Didnt Get KA%d", int(user ? user->uin : 0));
        core.TakeUserOffline(user, 0);
        if (core.GetKeepAliveList().GetHead() == s)
            core.GetKeepAliveList().Unlink(s); // a session without a proper owner
    }
}
