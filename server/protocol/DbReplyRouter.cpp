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
    case 0:
        return nullptr;
    case 50: {
        BCOnlineUser* entry = m_core->GetAddressTable().FindOrCreate(reply->GetAddress(), 1);
        if (!entry)
            return nullptr;
        SendServerInfo(entry, reply);
        return entry;
    }
    case 60:
        reply->SetSequence(0);
        m_core->SendDirect(*reply);
        return user;
    case 90:
    case 100:
    case 880:
        return HandleLoginVerdict(reply);
    case BC_DB_STORED:
        return OnMessageStored(reply, true);
    case BC_DB_UNAVAILABLE:
        return OnDatabaseUnavailable(reply);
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
    if (command == 320 || command == 620) {
        if (command == 620) {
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

BCOnlineUser* BCCommandDispatcher::OnDatabaseUnavailable(BCServerPacket* reply)
{
    reply->Rewind();
    const uint16_t command = reply->GetU16();
    reply->Reset();
    reply->SetCommand(BC_CMD_BUSY);
    switch (command) {
    case 1000:
        return HandleLoginVerdict(reply);
    case 1010: // perhaps from a client not signed in
        SendBusyUnknown(*reply);
        return nullptr;
    case BC_CMD_SEND_MESSAGE:
    case BC_CMD_STORED_MESSAGE:
        if (reply->ackWhenStored)
            return OnMessageStored(reply, false);
        return nullptr;
    default:
        break;
    }
    BCOnlineUser* user = m_core->FindSignedIn(reply->GetUin(), reply->GetAddress());
    if (!user || !user->session)
        return nullptr;
    SendBusy(user, reply);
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
    SendDepartments(entry, packet, 50, -1);
}
