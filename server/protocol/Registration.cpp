// Registration of people without a UIN, on their address-table entry: the
// registration information (1500 → 890 in 870 parts) and the request itself
// in one datagram (1510) or in 1490 parts, answered with 900.
#include "BCCommandDispatcher.h"
#include "BCSettings.h"
#include "DepartmentEntries.h"
#include "RegistrationFile.h"
#include <string>

namespace {

// Serves people who have no UIN yet: it sends them the registration notice, departments and
// company details, and takes in their request. Both request handlers lead to TakeRegistration,
// which checks that requests are accepted, joins and validates the packet bodies and appends them
// to the registration file; its result picks the answer text. HandleRegistrationInfo copies
// settings and departments first, has BuildRegistrationInfoParts lay them out, and sends the parts
// as a chain behind part 0. The handlers own the packets they get and either free them or reuse
// them as the reply.
constexpr const char* REGISTRATION_OK = "Registration OK";
constexpr const char* REGISTRATION_DENIED = "Registration Denied";

// Texts of the settings, cut to the users-table columns the administration
// program copies them into, so the whole block fits one part.
std::string CompanyText(char* BCSettings::*field, const char* column)
{
    char text[260];
    GetServerSettings().CopyString(field, text, sizeof text);
    std::string s = text;
    const int width = GetColumnWidth("kivusers_tb", column);
    // With a width of 40 a text of 55 bytes is cut to 40. A width of zero or less leaves the text
    // as it is.
    if (width > 0 && s.size() > size_t(width))
        s.resize(size_t(width));
    return s;
}

} // namespace

// A default block has empty texts and zeros, yet Put still writes all seven fields, so the client
// reads the same layout with or without details. The order in Put is the order on the wire.
struct BCCompanyBlock {
    std::string address, city, state, company, web;
    uint32_t zip = 0;
    uint16_t country = 0;

    void Put(BCServerPacket* p) const
    {
        p->PutString(address.c_str());
        p->PutString(city.c_str());
        p->PutString(state.c_str());
        p->PutString(company.c_str());
        p->PutU32(zip);
        p->PutU16(country);
        p->PutString(web.c_str());
    }
};

namespace {

BCCompanyBlock CopyCompanyBlock()
{
    BCCompanyBlock block;
    BCSettings& settings = GetServerSettings();
    settings.Lock();
    // The three numbers are read under one lock so that they belong together. When copying is off,
    // the block returned is a fresh empty one, without the zip and country read here.
    const int copy = settings.copyDetails;
    block.zip = uint32_t(settings.zip);
    block.country = uint16_t(settings.country);
    settings.Unlock();
    if (!copy)
        return BCCompanyBlock();
    block.address = CompanyText(&BCSettings::address, "business_address");
    block.city = CompanyText(&BCSettings::city, "business_city");
    block.state = CompanyText(&BCSettings::state, "business_state");
    block.company = CompanyText(&BCSettings::company, "business_company");
    block.web = CompanyText(&BCSettings::web, "business_web");
    return block;
}

} // namespace

// What the parts of 890 carry behind part 0.
struct BCRegistrationInfo {
    BCDepartmentCopy departments;
    // Indexes into the department entries, one for the first entry of each part.
    std::vector<size_t> starts;
    BCCompanyBlock company;
};

// Returns 0 when requests are switched off, the body is malformed or the file takes no record; the
// applicant gets the same denial in each case.
int BCCommandDispatcher::TakeRegistration(const BCServerPacket* first)
{
    BCSettings& settings = GetServerSettings();
    settings.Lock();
    const int accepted = settings.getRegisterRequest;
    // The lock is released before the append, which can wait for a file held by another program.
    settings.Unlock();
    if (!accepted)
        return 0;
    // The bodies are joined before the check, so a field may begin in one part and end in the
    // next.
    const std::vector<uint8_t> body = JoinChainBodies(first);
    if (!IsRegistrationBody(body.data(), body.size())) {
        m_core->LogMalformed(first->GetAddress(), "registration");
        return 0;
    }
    return AppendRegistrationRequest(body);
}

void BCCommandDispatcher::HandleRegistrationSingle(BCOnlineUser* entry, BCServerPacket* packet)
{
    // TakeRegistration walks the chain, so anything hanging behind this single packet has to go
    // first or it would be joined to the request.
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    if (!entry || !entry->session) {
        delete packet;
        return;
    }
    const char* answer = TakeRegistration(packet) ? REGISTRATION_OK : REGISTRATION_DENIED;
    // The body has been used by now, so the packet can become the answer, under the request's own
    // sequence number.
    packet->SetupReply(entry, BC_CMD_REGISTRATION_RESULT, packet->GetSequence());
    packet->PutString(answer);
    m_core->SendReliable(entry, packet);
}

void BCCommandDispatcher::HandleRegistration(BCOnlineUser* entry, BCServerPacket* first)
{
    if (!entry || !entry->session) {
        FreePacketChain(first);
        return;
    }
    const uint16_t second = first->GetSecondSequence();
    int whole = 1;
    for (BCServerPacket* p = first; p; p = p->chain)
        whole = whole && p->StripPartHeader(BC_CMD_REGISTRATION);
    const int taken = whole && TakeRegistration(first);
    FreePacketChain(first);

    BCServerPacket* answer = AllocPacket();
    if (!answer)
        return;
    answer->SetupReplyWithPart(entry, BC_CMD_REGISTRATION_RESULT, 0, second);
    answer->PutString(taken ? REGISTRATION_OK : REGISTRATION_DENIED);
    m_core->SendReliable(entry, answer);
}

void BCCommandDispatcher::HandleRegistrationInfo(BCOnlineUser* entry, BCServerPacket* packet)
{
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    if (!entry || !entry->session) {
        delete packet;
        return;
    }
    BCSettings& settings = GetServerSettings();
    char notice[260];
    settings.CopyString(&BCSettings::registerNotice, notice, sizeof notice);
    settings.Lock();
    const uint8_t allowed = settings.getRegisterRequest ? 1 : 0;
    settings.Unlock();

    BCRegistrationInfo info;
    info.departments = CopyDepartments();
    info.starts = info.departments.SplitIntoParts(BC_DEPARTMENT_BYTES);
    info.company = CopyCompanyBlock();
    // Part 0, the department parts (one when there are none), the company.
    const size_t count = 1 + (info.starts.empty() ? 1 : info.starts.size() + 1);

    const uint16_t second = packet->GetSecondSequence();
    // Taken before the parts are built, because they draw their own numbers from the same session
    // and part 0 comes first.
    const uint16_t sequence = entry->session->NextSequence();
    // The part count travels in one byte, so more than 255 parts are not built. That case and a
    // failed allocation both lead to the single-packet answer below.
    BCServerPacket* parts = count <= 255 ? BuildRegistrationInfoParts(entry, int(count), second, info) : nullptr;
    if (parts) {
        packet->SetupContainerReply(entry, BC_CMD_REGISTRATION_INFO, sequence, second, uint8_t(count));
    } else {
        packet->SetupReplyWithPart(entry, BC_CMD_REGISTRATION_INFO, sequence, second);
    }
    packet->PutString(notice);
    packet->PutU8(allowed);
    packet->PutString(BC_PIN_HEADER);
    if (!parts) {
        // Without its parts the answer still reads whole: no departments
        // and empty company details.
        packet->PutU32(0);
        packet->PutU32(0);
        BCCompanyBlock().Put(packet);
    }
    packet->chain = parts;
    m_core->SendReliableChain(entry, packet);
}

// Builds parts 1 to count - 1 and hands the chain to the caller. It is all or nothing: if one
// packet cannot be had, those already built are freed and null is returned.
BCServerPacket* BCCommandDispatcher::BuildRegistrationInfoParts(BCOnlineUser* entry, int count, uint16_t second,
                                                                const BCRegistrationInfo& info)
{
    BCPacketChain built;
    const BCDepartmentCopy& list = info.departments;
    for (int index = 1; index < count; ++index) {
        BCServerPacket* p = AllocPacket();
        if (!p) {
            FreePacketChain(built.head);
            return nullptr;
        }
        p->SetupReplyWithPart(entry, BC_CMD_MULTIPART, entry->session->NextSequence(), second);
        p->PutU8(uint8_t(index));
        p->PutU8(uint8_t(count));
        // Part 1 opens with the list version and the number of entries over all parts, not just
        // its own.
        if (index == 1) {
            p->PutU32(list.entries.empty() ? 0 : uint32_t(list.version));
            p->PutU32(uint32_t(list.entries.size()));
        }
        const size_t group = size_t(index - 1);
        // With starts at 0, 40 and 75 and 90 entries, the groups are 0 to 39, 40 to 74 and 75 to
        // 89. Part 4 has group 3, which is past the starts, so it holds the company alone.
        if (group < info.starts.size()) {
            const size_t end = group + 1 < info.starts.size() ? info.starts[group + 1] : list.entries.size();
            for (size_t i = info.starts[group]; i < end; ++i) {
                p->PutU32(uint32_t(list.entries[i].code));
                p->PutString(list.entries[i].name.c_str());
            }
        }
        if (index == count - 1)
            info.company.Put(p);
        built.Append(p);
    }
    return built.head;
}
