// The external-application definitions for signed-in clients (1220 → 130
// sub-code 20, or 40 for a removed one), fetched one at a time by number.
#include "BCCommandDispatcher.h"

namespace {

} // namespace

int BCCommandDispatcher::LoadExternals(const char* path)
{
    const int count = m_lists.externals.LoadExternals(path);
    SetExternalsVersion(uint16_t(m_lists.externals.GetVersion()));
    return count;
}

void BCCommandDispatcher::HandleExternalsRequest(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->Rewind();
    const int32_t after = int32_t(packet->GetU32());
    if (packet->IsBad()) {
        m_core->LogMalformed(packet->GetAddress(), "externals");
        FreePacketChain(packet);
        return;
    }
    const BCExternal* next = m_lists.externals.FindNextExternal(after);
    if (!next) {
        FreePacketChain(packet); // the client has them all
        return;
    }
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    packet->SetupReply(user, BC_CMD_LIST_UPDATE, user->session->NextSequence());
    packet->PutU16(next->present ? BC_LIST_EXTERNAL : BC_LIST_EXTERNAL_REMOVED);
    packet->PutU32(uint32_t(next->number));
    if (!next->present) {
        // A removal names the definition by number and type: what the
        // client reads to take it off its list.
        packet->PutU32(uint32_t(next->type));
    } else {
        packet->PutString(next->name);
        packet->PutU32(uint32_t(next->type));
        for (const char* text : next->texts)
            packet->PutString(text);
    }
    m_core->SendReliable(user, packet);
}
