// The department list for clients: after a password check (50) and on
// request (1520, answered with 130 sub-code 60), in one packet or as a
// chain of 870 parts.
#include "BCCommandDispatcher.h"
#include "DepartmentEntries.h"

namespace {

void PutHead(BCServerPacket* p, int subCode, const BCDepartmentCopy& list)
{
    if (subCode >= 0)
        p->PutU16(uint16_t(subCode));
    p->PutU32(uint32_t(list.version));
    p->PutU32(uint32_t(list.entries.size()));
}

void PutEntries(BCServerPacket* p, const BCDepartmentCopy& list, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        p->PutU32(uint32_t(list.entries[i].code));
        p->PutString(list.entries[i].name.c_str());
    }
}

} // namespace

void BCCommandDispatcher::SendDepartments(BCOnlineUser* to, BCServerPacket* packet, uint16_t command, int subCode)
{
    const BCDepartmentCopy list = CopyDepartments();
    BCSession* s = to->session;
    const uint16_t second = packet->GetSecondSequence();
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    if (list.TotalSize() <= BC_DEPARTMENT_BYTES) {
        packet->SetupReplyWithPart(to, command, s->NextSequence(), second);
        PutHead(packet, subCode, list);
        PutEntries(packet, list, 0, list.entries.size());
        packet->PutString(BC_PIN_HEADER);
        m_core->SendReliable(to, packet);
        return;
    }

    // Cut into 870 parts whose entries take at most their share each.
    const std::vector<size_t> starts = list.SplitIntoParts(BC_DEPARTMENT_BYTES);
    if (starts.size() > 255) {
        delete packet; // more parts than a part count can name
        return;
    }
    const uint8_t count = uint8_t(starts.size());
    BCPacketChain built;
    for (size_t part = 0; part < starts.size(); ++part) {
        BCServerPacket* p = part == 0 ? packet : AllocPacket();
        if (!p) {
            FreePacketChain(built.head);
            return;
        }
        const uint16_t sequence = s->NextSequence();
        if (part == 0) {
            p->Reset();
            p->SetupContainerReply(to, command, sequence, second, count);
            PutHead(p, subCode, list);
        } else {
            p->SetupReplyWithPart(to, BC_CMD_MULTIPART, sequence, second);
            p->PutU8(uint8_t(part));
            p->PutU8(count);
        }
        const size_t end = part + 1 < starts.size() ? starts[part + 1] : list.entries.size();
        PutEntries(p, list, starts[part], end);
        if (part + 1 == starts.size())
            p->PutString(BC_PIN_HEADER);
        built.Append(p);
    }
    m_core->SendReliableChain(to, built.head);
}

void BCCommandDispatcher::SendDepartmentList(BCOnlineUser* user, BCServerPacket* packet)
{
    SendDepartments(user, packet, BC_CMD_LIST_UPDATE, BC_LIST_DEPARTMENTS);
}

// The client's own departments version in the body is not needed: the
// whole list always goes.
void BCCommandDispatcher::HandleDepartmentListRequest(BCOnlineUser* user, BCServerPacket* packet)
{
    SendDepartmentList(user, packet);
}
