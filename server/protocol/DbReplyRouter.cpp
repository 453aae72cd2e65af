// Taking what the database threads answered to the client that asked: the
// sign-in verdict, the department list after a password check, and every
// other reply, single or chained.
#include "BCCommandDispatcher.h"

BCOnlineUser* BCCommandDispatcher::RouteDbReply(BCServerPacket* reply, int single, BCOnlineUser* user)
{
    if (!m_core || !reply)
        return nullptr;
    if (!single)
        return RouteChain(reply);
    switch (reply->GetCommand()) {
    case BC_CMD_NONE:
        return nullptr;
    case BC_CMD_PASSWORD_ACCEPTED: {
        BCOnlineUser* entry = m_core->GetAddressTable().FindOrCreate(reply->GetAddress(), 1);
        if (!entry)
            return nullptr;
        SendServerInfo(entry, reply);
        return entry;
    }
    case BC_CMD_PASSWORD_REFUSED:
        reply->SetSequence(0);
        m_core->SendDirect(*reply);
        return user;
    case BC_CMD_LOGIN_ANSWER:
    case BC_CMD_WRONG_PASSWORD:
    case BC_CMD_LOGIN_REFUSED:
        return HandleLoginVerdict(reply);
    case BC_DB_ANNOUNCE_SERVER_MESSAGE: {
        reply->Rewind();
        uint32_t date = reply->GetU32();
        uint16_t type = reply->GetU16();
        uint32_t category = reply->GetU32();
        if (!reply->IsBad())
            AnnounceServerMessage(date, type, category);
        return nullptr;
    }
    default:
        break;
    }

    if (!user)
        user = m_core->FindSignedIn(reply->GetUin(), reply->GetAddress());
    if (!user || !user->session)
        return nullptr;
    BCSession* s = user->session;
    const uint16_t command = reply->GetCommand();
    if (command == BC_CMD_PASSWORD_CHANGED || command == BC_CMD_BUSINESS_UPDATED) {
        if (command == BC_CMD_BUSINESS_UPDATED) {
            reply->Rewind();
            uint32_t department = reply->GetU32();
            if (!reply->IsBad())
                s->department = int32_t(department);
        }
        s->mustChangePassword = 0;
        reply->SetupReply(user, command, s->NextSequence());
    } else {
        reply->SetupEcho(user, command, s->NextSequence());
    }
    m_core->SendReliable(user, reply);
    return user;
}

// Each packet of the chain goes as a copy of its own; from the first 870 on,
// the copies travel as one chain.
BCOnlineUser* BCCommandDispatcher::RouteChain(BCServerPacket* first)
{
    BCOnlineUser* user = m_core->FindSignedIn(first->GetUin(), first->GetAddress());
    if (!user)
        return nullptr;
    BCServerPacket* p = first;
    for (; p && p->GetCommand() != BC_CMD_MULTIPART; p = p->chain) {
        BCServerPacket* copy = AllocPacket();
        if (!copy)
            continue;
        copy->CopyFrom(user, *p);
        copy->SetSequence(user->session->NextSequence());
        m_core->SendReliable(user, copy);
    }
    BCPacketChain copies;
    for (; p; p = p->chain) {
        BCServerPacket* copy = AllocPacket();
        if (!copy) {
            FreePacketChain(copies.head);
            return user;
        }
        copy->CopyFrom(user, *p);
        copy->SetSequence(user->session->NextSequence());
        copies.Append(copy);
    }
    m_core->SendReliableChain(user, copies.head);
    return user;
}

void BCCommandDispatcher::SendServerInfo(BCOnlineUser* entry, BCServerPacket* packet)
{
    SendDepartments(entry, packet, BC_CMD_PASSWORD_ACCEPTED, -1);
}
