// Taking what the database threads answered to the client that asked: the
// sign-in verdict, the department list after a password check, and every
// other reply, single or chained.
#include "BCCommandDispatcher.h"
#include "BCSettings.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// The PIN header text that ends the department list.
constexpr const char* PIN_HEADER = "";

struct BCDepartmentEntry {
    int32_t code;
    std::string name;
    uint32_t Size() const { return 4 + 2 + uint32_t(name.size()) + 1; }
};

} // namespace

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
    BCServerPacket* head = nullptr;
    BCServerPacket* tail = nullptr;
    for (; p; p = p->chain) {
        BCServerPacket* copy = AllocPacket();
        if (!copy) {
            FreePacketChain(head);
            return user;
        }
        copy->CopyFrom(user, *p);
        copy->SetSequence(user->session->NextSequence());
        if (tail)
            tail->chain = copy;
        else
            head = copy;
        tail = copy;
    }
    m_core->SendReliableChain(user, head);
    return user;
}

void BCCommandDispatcher::SendServerInfo(BCOnlineUser* entry, BCServerPacket* packet)
{
    BCSettings& settings = GetServerSettings();
    std::vector<BCDepartmentEntry> departments;
    settings.Lock();
    const int32_t version = settings.departments.GetListVersion();
    for (int i = 0; i < settings.departments.GetCount(); ++i) {
        const BCDepartment* d = settings.departments.Get(i);
        std::string name = d->GetName() ? d->GetName() : "";
        // One entry must fit one packet's share.
        if (name.size() > BC_DEPARTMENT_BYTES - 7)
            name.resize(BC_DEPARTMENT_BYTES - 7);
        departments.push_back({d->GetCode(), name});
    }
    settings.Unlock();

    BCSession* s = entry->session;
    const uint16_t second = packet->GetSecondSequence();
    uint32_t total = 0;
    for (const BCDepartmentEntry& d : departments)
        total += d.Size();
    if (total <= BC_DEPARTMENT_BYTES) {
        packet->SetupReply(entry, 50, s->NextSequence());
        packet->SetSecondSequence(second);
        packet->PutU32(uint32_t(version));
        packet->PutU32(uint32_t(departments.size()));
        for (const BCDepartmentEntry& d : departments) {
            packet->PutU32(uint32_t(d.code));
            packet->PutString(d.name.c_str());
        }
        packet->PutString(PIN_HEADER);
        m_core->SendReliable(entry, packet);
        return;
    }

    // Cut into 870 parts whose entries take at most their share each.
    std::vector<size_t> starts{0};
    uint32_t used = 0;
    for (size_t i = 0; i < departments.size(); ++i) {
        if (used + departments[i].Size() > BC_DEPARTMENT_BYTES) {
            starts.push_back(i);
            used = 0;
        }
        used += departments[i].Size();
    }
    const uint8_t count = uint8_t(starts.size());
    BCServerPacket* head = nullptr;
    BCServerPacket* tail = nullptr;
    for (size_t part = 0; part < starts.size(); ++part) {
        BCServerPacket* p = part == 0 ? packet : AllocPacket();
        if (!p) {
            FreePacketChain(head);
            return;
        }
        const uint16_t sequence = s->NextSequence();
        if (part == 0) {
            p->Reset();
            p->SetupContainerReply(entry, 50, sequence, second, count);
            p->PutU32(uint32_t(version));
            p->PutU32(uint32_t(departments.size()));
        } else {
            p->SetupReplyWithPart(entry, BC_CMD_MULTIPART, sequence, second);
            p->PutU8(uint8_t(part));
            p->PutU8(count);
        }
        const size_t end = part + 1 < starts.size() ? starts[part + 1] : departments.size();
        for (size_t i = starts[part]; i < end; ++i) {
            p->PutU32(uint32_t(departments[i].code));
            p->PutString(departments[i].name.c_str());
        }
        if (part + 1 == starts.size())
            p->PutString(PIN_HEADER);
        p->chain = nullptr;
        if (tail)
            tail->chain = p;
        else
            head = p;
        tail = p;
    }
    m_core->SendReliableChain(entry, head);
}
