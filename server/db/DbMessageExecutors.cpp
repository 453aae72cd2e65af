// Executors of stored messages and server messages: storing a text in parts,
// fetching batches as single packets or 870 parts, and confirming receipt.
#include "DbExecutors.h"
#include "ServerClock.h"
#include <cstring>

static void DropRequest(BCDbContext& db, BCServerPacket* packet);
static int32_t NextStoredDate(BCDbContext& db, int32_t recipient);
static int StoreParts(BCDbContext& db, BCServerPacket* packet, int statement);
static int AssembleMessages(BCDbContext& db, BCServerPacket* request, int statement, uint16_t singleCommand,
                            uint32_t* counter, bool countParts, int* linked);

namespace {

// Room for one part's text in its row.
constexpr uint32_t BC_PART_TEXT = KIV_LONG_TEXT_WIDTH;
// Recipients whose last dates are kept before the outdated ones go.
constexpr size_t BC_STORED_DATE_MEMORY = 1024;

// Copies one part's bytes up to a NUL, cut to what a row holds.
void CopyPartText(char* out, const uint8_t* bytes, uint32_t count)
{
    uint32_t n = 0;
    while (n < count && n < BC_PART_TEXT && bytes[n] != 0) {
        out[n] = char(bytes[n]);
        ++n;
    }
    out[n] = '\0';
}

} // namespace

// The parts go back for deletion and nothing is sent.
static void DropRequest(BCDbContext& db, BCServerPacket* packet)
{
    db.PostRelease(packet->chain);
    packet->chain = nullptr;
    packet->Reset();
    packet->SetCommand(BC_CMD_NONE);
}

static int32_t NextStoredDate(BCDbContext& db, int32_t recipient)
{
    // Later than every date this recipient was given, even once his rows
    // are gone: a confirmation repeated late then reaches no newer message.
    const int32_t now = int32_t(ServerNow());
    int32_t date = now;
    db.buffers.touin = recipient;
    db.buffers.latest_date = 0;
    if (db.FetchOne(BC_STMT_LATEST_MESSAGE_DATE) && date <= db.buffers.latest_date)
        date = db.buffers.latest_date + 1;
    auto last = db.lastStoredDates.find(recipient);
    if (last != db.lastStoredDates.end() && date <= last->second)
        date = last->second + 1;
    // Dates that the clock has passed need no memory.
    if (db.lastStoredDates.size() > BC_STORED_DATE_MEMORY)
        for (auto it = db.lastStoredDates.begin(); it != db.lastStoredDates.end();)
            it = it->second < now ? db.lastStoredDates.erase(it) : std::next(it);
    db.lastStoredDates[recipient] = date;
    return date;
}

// Inserts one row per part: the rest of the head's body after its fields,
// then each chained packet's whole body. Releases the chain; the request
// goes back with command 0. 1 when every part was stored.
static int StoreParts(BCDbContext& db, BCServerPacket* packet, int statement)
{
    BCDbBuffers& b = db.buffers;
    const int parts = 1 + CountChain(packet->chain);
    b.message_size = parts;
    int stored = 1;
    BCServerPacket* part = packet;
    for (int i = 0; i < parts && part; ++i, part = part->chain) {
        const uint32_t start = i == 0 ? packet->GetPosition() : 0;
        CopyPartText(b.message_body, part->GetBody() + start, part->GetLength() - start);
        b.message_part = i;
        if (!db.Execute(statement)) {
            stored = 0;
            break;
        }
        db.Commit();
    }
    DropRequest(db, packet);
    return stored;
}

void BCDbExecutors::StoreMessage(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    packet->Rewind();
    b.touin = int32_t(packet->GetU32());
    b.message_type = int16_t(packet->GetU16());
    packet->GetU16(); // the text's length: the parts say it
    b.fromuin = int32_t(packet->GetUin());
    if (packet->IsBad()) {
        DropRequest(db, packet);
        return;
    }
    b.message_date = NextStoredDate(db, b.touin);
    if (StoreParts(db, packet, BC_STMT_ADD_MESSAGE) && packet->ackWhenStored)
        packet->SetCommand(BC_DB_STORED);
}

void BCDbExecutors::StoreServerMessage(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    b.uin = int32_t(packet->GetUin());
    const bool allowed = db.FetchOne(BC_STMT_CHECK_HELLO) && b.canbroadcast != 0;
    packet->Rewind();
    b.message_cat = int32_t(packet->GetU32());
    b.message_type = int16_t(packet->GetU16());
    packet->GetU16();
    if (!allowed || packet->IsBad()) {
        DropRequest(db, packet);
        return;
    }
    b.fromuin = b.uin;
    b.message_date = int32_t(ServerNow());
    const int32_t date = b.message_date, type = b.message_type, category = b.message_cat;
    if (!StoreParts(db, packet, BC_STMT_ADD_SERVER_MESSAGE))
        return;
    if (db.announceDelay)
        Sleep(db.announceDelay);
    // The on-line table is the main thread's: it announces.
    packet->SetCommand(BC_DB_ANNOUNCE_SERVER_MESSAGE);
    packet->PutU32(uint32_t(date));
    packet->PutU16(uint16_t(type));
    packet->PutU32(uint32_t(category));
}

namespace {

// One message being put together from its rows.
struct BCAssembly {
    bool active = false;
    int32_t date = 0;
    int32_t from = 0;
    int32_t parts = 0;
    int32_t expected = 0;
    BCServerPacket* before = nullptr; // the chain's tail before the message
    BCServerPacket* head = nullptr;
    uint32_t lengthField = 0;
    uint32_t textLength = 0;
};

void DropFrom(BCServerPacket* before)
{
    FreePacketChain(before->chain);
    before->chain = nullptr;
}

} // namespace

static int AssembleMessages(BCDbContext& db, BCServerPacket* request, int statement, uint16_t singleCommand,
                            uint32_t* counter, bool countParts, int* linked)
{
    const BCDbBuffers& b = db.buffers;
    const uint32_t asker = request->GetUin();
    BCServerPacket* tail = request;
    while (tail->chain)
        tail = tail->chain;
    const int before = CountChain(request->chain);
    BCAssembly m;
    int count = 0;
    bool full = false;
    int32_t lastDate = 0;
    *linked = 0;

    for (;;) {
        if (!SQL_SUCCEEDED(db.Fetch(statement)))
            break; // rows ran out, or a failure (logged)
        // A batch ends after its limit, but never between two messages of
        // one date: a confirmation by date must not reach an unsent one.
        if (full && !m.active && b.message_date != lastDate)
            break;
        if (m.active
            && (b.message_date != m.date || b.fromuin != m.from || b.message_part != m.expected
                || b.message_size != m.parts)) {
            // A broken message: its packets go and the row is looked at afresh.
            DropFrom(m.before);
            tail = m.before;
            m.active = false;
        }
        if (!m.active && (b.message_part != 0 || b.message_size < 1))
            continue;

        BCServerPacket* p = db.NewReplyPacket();
        if (!p) {
            full = true;
            break;
        }
        p->SetUin(asker);
        p->address = request->address;
        const uint32_t textLength = uint32_t(strlen(b.message_body));
        if (!m.active) {
            m.active = true;
            m.date = b.message_date;
            m.from = b.fromuin;
            m.parts = b.message_size;
            m.expected = 0;
            m.before = tail;
            m.head = p;
            m.textLength = 0;
            const uint16_t number = uint16_t(++*counter);
            p->SetSecondSequence(number);
            if (m.parts == 1) {
                p->SetCommand(singleCommand);
                p->PutU32(uint32_t(b.fromuin));
                p->PutU32(uint32_t(b.message_date));
                p->PutU16(uint16_t(b.message_type));
                p->PutString(b.message_body);
            } else {
                p->SetCommand(BC_CMD_MULTIPART);
                p->PutU8(0);
                p->PutU8(uint8_t(m.parts));
                p->PutU16(BC_PROTOCOL_VERSION);
                p->PutU16(singleCommand);
                p->PutU16(0);
                p->PutU16(number);
                p->PutU32(asker);
                p->PutU32(0);
                p->PutU32(uint32_t(b.fromuin));
                p->PutU32(uint32_t(b.message_date));
                p->PutU16(uint16_t(b.message_type));
                m.lengthField = p->GetPosition();
                p->PutU16(0);
            }
        } else {
            p->SetCommand(BC_CMD_MULTIPART);
            p->SetSecondSequence(m.head->GetSecondSequence());
            p->PutU8(uint8_t(b.message_part));
            p->PutU8(uint8_t(m.parts));
        }
        const bool last = b.message_part == m.parts - 1;
        if (m.parts > 1) {
            // What a datagram holds, with room for the closing NUL.
            uint32_t room = p->GetCapacity() - p->GetLength() - (last ? 1 : 0);
            uint32_t used = textLength < room ? textLength : room;
            p->PutBytes(b.message_body, used);
            m.textLength += used;
            if (last) {
                p->PutU8(0);
                m.head->SetU16At(uint16_t(m.textLength + 1), m.lengthField);
            }
        }
        tail->chain = p;
        tail = p;
        ++m.expected;
        if (!last)
            continue;
        m.active = false;
        count += countParts ? m.parts : 1;
        lastDate = m.date;
        if (count >= BC_MESSAGE_BATCH)
            full = true;
    }
    if (m.active)
        DropFrom(m.before);
    *linked = CountChain(request->chain) - before;
    return full ? 1 : 0;
}

void BCDbExecutors::GetStoredMessages(BCDbContext& db, BCServerPacket* packet)
{
    // The body goes back as it came (empty for 1100).
    db.buffers.uin = int32_t(packet->GetUin());
    if (db.Execute(BC_STMT_GET_MESSAGES)) {
        int linked = 0;
        AssembleMessages(db, packet, BC_STMT_GET_MESSAGES, BC_CMD_OFFLINE_MESSAGE, &db.storedMessageCounter, false,
                         &linked);
        db.CloseCursor(BC_STMT_GET_MESSAGES);
    }
    packet->SetCommand(BC_CMD_OFFLINE_MESSAGES_DONE);
}

void BCDbExecutors::ConfirmStoredMessages(BCDbContext& db, BCServerPacket* packet)
{
    db.buffers.uin = int32_t(packet->GetUin());
    packet->Rewind();
    db.buffers.query_date = int32_t(packet->GetU32());
    int ok = !packet->IsBad();
    packet->Reset();
    if (ok && db.Execute(BC_STMT_DELETE_SOME_MESSAGES))
        db.Commit();
    GetStoredMessages(db, packet);
}

void BCDbExecutors::GetServerMessages(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    b.uin = int32_t(packet->GetUin());
    packet->Rewind();
    b.query_date = int32_t(packet->GetU32());
    b.query_cat = int32_t(packet->GetU32());
    int ok = !packet->IsBad();
    if (b.query_date == 0)
        b.query_date = int32_t(ServerNow());
    packet->Reset();
    packet->SetCommand(BC_CMD_NONE);
    if (!ok || !db.Execute(BC_STMT_GET_SERVER_MESSAGES))
        return;
    int linked = 0;
    int more = AssembleMessages(db, packet, BC_STMT_GET_SERVER_MESSAGES, BC_CMD_STORED_SERVER_MESSAGE,
                                &db.serverMessageCounter, true, &linked);
    db.CloseCursor(BC_STMT_GET_SERVER_MESSAGES);
    if (linked > 0) {
        packet->SetCommand(BC_CMD_SERVER_MESSAGES_DONE);
        packet->PutU8(uint8_t(more));
    }
}
