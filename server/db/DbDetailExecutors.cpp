// Executors of the user-detail requests: the updates of one's own details and
// the basic, notes and full details of a UIN.
#include "DbExecutors.h"
#include "ServerClock.h"

// Moves user details between packets and the context's row buffers. An update reads the body's
// fields into the buffers, empties the packet and lets ExecuteUpdate run the statement and choose
// between the success and failure commands. A query takes a UIN from the body, fetches that row
// into the same buffers and writes them out as the reply. The order of the reads and writes is the
// wire format, so it cannot be changed on one side alone.
static void UpdateOneText(BCDbContext& db, BCServerPacket* packet, char* buffer, size_t size, const char* column,
                          int id, uint16_t success, uint16_t failure);
static void WriteUserInfo(BCDbContext& db, BCServerPacket* packet);

namespace {

constexpr const char* USERS = "kivusers_tb";

} // namespace

// One name serves as both buffer and column: READ_TEXT(email) becomes db.ReadText(packet, b.email,
// sizeof b.email, USERS, "email"). The field must be an array for sizeof to give its room, and db,
// packet and b must be in scope.
#define READ_TEXT(column) db.ReadText(packet, b.column, sizeof b.column, USERS, #column)

void BCDbExecutors::UpdateUserInfo(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    b.uin = int32_t(packet->GetUin());
    packet->Rewind();
    // The && chain stops at the first text that is refused; the buffers may then be half filled,
    // but the return below keeps them from the statement.
    int ok = READ_TEXT(nickname) && READ_TEXT(firstname) && READ_TEXT(lastname) && READ_TEXT(email);
    ok = ok && !packet->IsBad();
    packet->Reset();
    if (!ok) {
        packet->SetCommand(BC_CMD_INFO_UPDATE_FAILED);
        return;
    }
    db.ExecuteUpdate(packet, BC_STMT_UPDATE_USER_INFO, BC_CMD_INFO_UPDATED, BC_CMD_INFO_UPDATE_FAILED);
}

void BCDbExecutors::UpdateAuthorize(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    b.uin = int32_t(packet->GetUin());
    packet->Rewind();
    b.authorize = packet->GetU8();
    int ok = !packet->IsBad();
    packet->Reset();
    if (!ok) {
        packet->SetCommand(BC_CMD_AUTHORIZE_UPDATE_FAILED);
        return;
    }
    db.ExecuteUpdate(packet, BC_STMT_UPDATE_AUTHORIZE, BC_CMD_AUTHORIZE_UPDATED, BC_CMD_AUTHORIZE_UPDATE_FAILED);
}

void BCDbExecutors::UpdateUserBusiness(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    b.uin = int32_t(packet->GetUin());
    packet->Rewind();
    int ok = READ_TEXT(business_address) && READ_TEXT(business_city) && READ_TEXT(business_state);
    // Numbers are read even after a text was refused. They may then come from the wrong place in
    // the body, which does no harm because ok stays 0 and the statement is not run.
    b.business_country = int16_t(packet->GetU16());
    ok = ok && READ_TEXT(business_company) && READ_TEXT(business_title);
    b.business_department = int32_t(packet->GetU32());
    ok = ok && READ_TEXT(business_phone) && READ_TEXT(business_fax) && READ_TEXT(business_pager);
    b.business_zip = int32_t(packet->GetU32());
    // Asked once after the last read, and before Reset, so that it covers the numbers read in
    // between as well.
    ok = ok && !packet->IsBad();
    packet->Reset();
    if (!ok) {
        packet->SetCommand(BC_CMD_BUSINESS_UPDATE_FAILED);
        return;
    }
    db.ExecuteUpdate(packet, BC_STMT_UPDATE_USER_BUSINESS, BC_CMD_BUSINESS_UPDATED, BC_CMD_BUSINESS_UPDATE_FAILED);
    // ExecuteUpdate leaves its outcome in the packet's command, so the department is added to a
    // success reply only.
    if (packet->GetCommand() == BC_CMD_BUSINESS_UPDATED)
        packet->PutU32(uint32_t(b.business_department));
}

void BCDbExecutors::UpdateUserHome(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    b.uin = int32_t(packet->GetUin());
    packet->Rewind();
    int ok = READ_TEXT(home_address) && READ_TEXT(home_city) && READ_TEXT(home_state);
    b.home_country = int16_t(packet->GetU16());
    ok = ok && READ_TEXT(home_phone) && READ_TEXT(home_fax) && READ_TEXT(home_cell);
    b.home_zip = int32_t(packet->GetU32());
    b.gender = packet->GetU8();
    b.age = int16_t(packet->GetU16());
    b.birth_day = int8_t(packet->GetU8());
    b.birth_month = int8_t(packet->GetU8());
    b.birth_year = int16_t(packet->GetU16());
    ok = ok && !packet->IsBad();
    packet->Reset();
    if (!ok) {
        packet->SetCommand(BC_CMD_HOME_UPDATE_FAILED);
        return;
    }
    db.ExecuteUpdate(packet, BC_STMT_UPDATE_USER_HOME, BC_CMD_HOME_UPDATED, BC_CMD_HOME_UPDATE_FAILED);
}

// The shared path of the updates that carry a single text. The buffer must be the one the
// statement id takes its text from; other parameters have to be set by the caller beforehand, as
// UpdateUserNotes does with its time.
static void UpdateOneText(BCDbContext& db, BCServerPacket* packet, char* buffer, size_t size, const char* column,
                          int id, uint16_t success, uint16_t failure)
{
    db.buffers.uin = int32_t(packet->GetUin());
    packet->Rewind();
    int ok = db.ReadText(packet, buffer, size, USERS, column) && !packet->IsBad();
    packet->Reset();
    if (!ok) {
        packet->SetCommand(failure);
        return;
    }
    db.ExecuteUpdate(packet, id, success, failure);
}

void BCDbExecutors::UpdateHomeWeb(BCDbContext& db, BCServerPacket* packet)
{
    UpdateOneText(db, packet, db.buffers.home_web, sizeof db.buffers.home_web, "home_web", BC_STMT_UPDATE_HOME_WEB,
                  BC_CMD_HOME_WEB_UPDATED, BC_CMD_HOME_WEB_UPDATE_FAILED);
}

void BCDbExecutors::UpdateUserNotes(BCDbContext& db, BCServerPacket* packet)
{
    // Must come before UpdateOneText, which runs the statement that stores the notes.
    db.buffers.notes_update = int32_t(ServerNow());
    UpdateOneText(db, packet, db.buffers.notes, sizeof db.buffers.notes, "notes", BC_STMT_UPDATE_USER_NOTES,
                  BC_CMD_NOTES_UPDATED, BC_CMD_NOTES_UPDATE_FAILED);
}

void BCDbExecutors::UpdateBusinessWeb(BCDbContext& db, BCServerPacket* packet)
{
    UpdateOneText(db, packet, db.buffers.business_web, sizeof db.buffers.business_web, "business_web",
                  BC_STMT_UPDATE_BUSINESS_WEB, BC_CMD_BUSINESS_WEB_UPDATED, BC_CMD_BUSINESS_WEB_UPDATE_FAILED);
}

#undef READ_TEXT

namespace {

// Reads the UIN at the start of the body into the parameter and empties the
// body; 0 when the body is too short.
int TakeBodyUin(BCServerPacket* packet, int32_t* uin)
{
    // The body is emptied even when it was too short, so a failure reply carries none of the
    // request's bytes.
    packet->Rewind();
    *uin = int32_t(packet->GetU32());
    int ok = !packet->IsBad();
    packet->Reset();
    return ok;
}

} // namespace

// Used by GetInfo and by the first part of GetFullInfo; a change to the layout here alters both
// replies.
static void WriteUserInfo(BCDbContext& db, BCServerPacket* packet)
{
    const BCDbBuffers& b = db.buffers;
    packet->PutString(b.nickname);
    packet->PutString(b.firstname);
    packet->PutString(b.lastname);
    packet->PutString(b.email);
    packet->PutU8(uint8_t(b.authorize));
}

void BCDbExecutors::GetInfo(BCDbContext& db, BCServerPacket* packet)
{
    int ok = TakeBodyUin(packet, &db.buffers.uin);
    packet->SetCommand(BC_CMD_INFO_FAILED);
    if (!ok || !db.FetchOne(BC_STMT_GET_INFO))
        return;
    packet->SetCommand(BC_CMD_INFO);
    WriteUserInfo(db, packet);
}

void BCDbExecutors::GetNotes(BCDbContext& db, BCServerPacket* packet)
{
    // A reference, not a copy, so the reads below see the row that FetchOne brings in.
    const BCDbBuffers& b = db.buffers;
    int ok = TakeBodyUin(packet, &db.buffers.uin);
    packet->SetCommand(BC_CMD_NOTES_FAILED);
    if (!ok || !db.FetchOne(BC_STMT_GET_NOTES))
        return;
    packet->SetCommand(BC_CMD_NOTES);
    packet->PutString(b.notes);
    packet->PutU32(uint32_t(b.notes_update));
    packet->PutU32(uint32_t(b.lastlogin));
    // The casts keep the bits: an address of 0xC0A80001 sits in the signed field as -1062731775
    // and goes out as 0xC0A80001 again.
    packet->PutU32(uint32_t(b.ip));
}

void BCDbExecutors::GetFullInfo(BCDbContext& db, BCServerPacket* packet)
{
    const BCDbBuffers& b = db.buffers;
    int ok = TakeBodyUin(packet, &db.buffers.uin);
    packet->SetCommand(BC_CMD_FULL_INFO_MAIN_FAILED);
    if (!ok || !db.FetchOne(BC_STMT_GET_FULL_INFO))
        return;

    // 740, 800, 820 and 760 go behind the request, which becomes 780; a
    // packet that cannot be had ends the chain with that part's failure.
    static const uint16_t kParts[] = {BC_CMD_FULL_INFO_MAIN, BC_CMD_FULL_INFO_HOME, BC_CMD_FULL_INFO_HOME_WEB,
                                      BC_CMD_FULL_INFO_BUSINESS};
    // The index i ties kParts, kFailures and the switch cases together, so all three must stay in
    // the same order.
    static const uint16_t kFailures[] = {BC_CMD_FULL_INFO_MAIN_FAILED, BC_CMD_FULL_INFO_HOME_FAILED,
                                         BC_CMD_FULL_INFO_HOME_WEB_FAILED, BC_CMD_FULL_INFO_BUSINESS_FAILED};
    BCServerPacket* tail = packet;
    for (int i = 0; i < 4; ++i) {
        BCServerPacket* part = db.NewReplyPacket();
        if (!part) {
            // Parts linked so far stay in the chain: if the third packet cannot be had, the main
            // and home parts are already behind the request, which itself becomes the home web
            // failure.
            packet->SetCommand(kFailures[i]);
            return;
        }
        part->SetCommand(kParts[i]);
        // A new packet knows nothing of the asker, so the UIN, second sequence and address are
        // copied from the request.
        part->SetUin(packet->GetUin());
        part->SetSecondSequence(packet->GetSecondSequence());
        part->address = packet->address;
        switch (i) {
        case 0:
            WriteUserInfo(db, part);
            break;
        case 1:
            // The same field order that UpdateUserHome reads; the business part below likewise
            // matches UpdateUserBusiness.
            part->PutString(b.home_address);
            part->PutString(b.home_city);
            part->PutString(b.home_state);
            part->PutU16(uint16_t(b.home_country));
            part->PutString(b.home_phone);
            part->PutString(b.home_fax);
            part->PutString(b.home_cell);
            part->PutU32(uint32_t(b.home_zip));
            part->PutU8(uint8_t(b.gender));
            part->PutU16(uint16_t(b.age));
            part->PutU8(uint8_t(b.birth_day));
            part->PutU8(uint8_t(b.birth_month));
            part->PutU16(uint16_t(b.birth_year));
            break;
        case 2:
            part->PutString(b.home_web);
            break;
        default:
            part->PutString(b.business_address);
            part->PutString(b.business_city);
            part->PutString(b.business_state);
            part->PutU16(uint16_t(b.business_country));
            part->PutString(b.business_company);
            part->PutString(b.business_title);
            part->PutU32(uint32_t(b.business_department));
            part->PutString(b.business_phone);
            part->PutString(b.business_fax);
            part->PutString(b.business_pager);
            part->PutU32(uint32_t(b.business_zip));
            break;
        }
        // Linked only once its body is written, and at the tail, so the parts keep the order of
        // kParts.
        tail->chain = part;
        tail = part;
    }
    // The request is turned into a reply last, as the loop still copies from it. TakeBodyUin
    // emptied its body, so the web text stands alone in it.
    packet->SetCommand(BC_CMD_FULL_INFO_BUSINESS_WEB);
    packet->PutString(b.business_web);
}
