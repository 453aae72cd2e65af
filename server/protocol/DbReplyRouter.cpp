// Taking what the database threads answered to the client that asked: each
// single reply by the command table's row of its request (the sign-in
// verdict, the department list after a password check, account changes, a
// stored server message), every other reply and every chain as it is; a
// stored message and a request the database could not run, whatever asked.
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
    case BC_DB_STORED:
        return OnMessageStored(reply, true);
    case BC_DB_UNAVAILABLE:
        return OnDatabaseUnavailable(reply);
    default:
        break;
    }
    const BCCommandRow* row = FindCommand(reply->requestCommand);
    if (row && row->reply)
        return (this->*row->reply)(reply, user);
    return SendReplyToUser(reply, user);
}

BCOnlineUser* BCCommandDispatcher::SendReplyToUser(BCServerPacket* reply, BCOnlineUser* user)
{
    if (!user)
        user = m_core->FindSignedIn(reply->GetUin(), reply->GetAddress());
    if (!user || !user->session)
        return nullptr;
    reply->SetupEcho(user, reply->GetCommand(), user->session->NextSequence());
    m_core->SendReliable(user, reply);
    return user;
}

BCOnlineUser* BCCommandDispatcher::ReplyLoginVerdict(BCServerPacket* reply, BCOnlineUser*)
{
    return HandleLoginVerdict(reply);
}

// 50 goes with the department list to the address-table entry of the
// asker; 60 once, straight to the address.
BCOnlineUser* BCCommandDispatcher::ReplyPasswordCheck(BCServerPacket* reply, BCOnlineUser* user)
{
    if (reply->GetCommand() != BC_CMD_PASSWORD_ACCEPTED) {
        reply->SetSequence(0);
        m_core->SendDirect(*reply);
        return user;
    }
    BCOnlineUser* entry = m_core->GetAddressTable().FindOrCreate(reply->GetAddress(), 1);
    if (!entry)
        return nullptr;
    SendServerInfo(entry, reply);
    return entry;
}

// A changed password or business department: the session learns it and the
// reply goes with an empty body. Failures go as they are.
BCOnlineUser* BCCommandDispatcher::ReplyAccountChange(BCServerPacket* reply, BCOnlineUser* user)
{
    const uint16_t command = reply->GetCommand();
    if (command != BC_CMD_PASSWORD_CHANGED && command != BC_CMD_BUSINESS_UPDATED)
        return SendReplyToUser(reply, user);
    if (!user)
        user = m_core->FindSignedIn(reply->GetUin(), reply->GetAddress());
    if (!user || !user->session)
        return nullptr;
    BCSession* s = user->session;
    if (command == BC_CMD_BUSINESS_UPDATED) {
        reply->Rewind();
        uint32_t department = reply->GetU32();
        if (!reply->IsBad())
            s->department = int32_t(department);
    }
    s->mustChangePassword = 0;
    reply->SetupReply(user, command, s->NextSequence());
    m_core->SendReliable(user, reply);
    return user;
}

// The stored server message is announced to its category; nothing is sent
// back.
BCOnlineUser* BCCommandDispatcher::ReplyServerMessageStored(BCServerPacket* reply, BCOnlineUser* user)
{
    if (reply->GetCommand() != BC_DB_ANNOUNCE_SERVER_MESSAGE)
        return SendReplyToUser(reply, user);
    reply->Rewind();
    uint32_t date = reply->GetU32();
    uint16_t type = reply->GetU16();
    uint32_t category = reply->GetU32();
    if (!reply->IsBad())
        AnnounceServerMessage(date, type, category);
    return nullptr;
}

BCOnlineUser* BCCommandDispatcher::OnDatabaseUnavailable(BCServerPacket* reply)
{
    reply->Rewind();
    const uint16_t command = reply->GetU16();
    reply->Reset();
    reply->SetCommand(BC_CMD_BUSY);
    switch (command) {
    case BC_CMD_LOGIN:
        return HandleLoginVerdict(reply);
    case BC_CMD_CHECK_PASSWORD: // perhaps from a client not signed in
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
    SendDepartments(entry, packet, BC_CMD_PASSWORD_ACCEPTED, -1);
}
