// The roster of the web gateway's users page: every UIN of the users table,
// ascending, for a page that lists them all.
#include "DbExecutors.h"
#include "OdbcSupport.h"

namespace {

constexpr uint32_t kUinsPerPacket = BC_MAX_BODY / 4;

} // namespace

void BCDbExecutors::GetRoster(BCDbContext& db, BCServerPacket* packet)
{
    packet->Reset();
    packet->SetCommand(BC_CMD_NONE);
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!db.PrepareStatement(&statement, "select uin from kivusers_tb order by uin")) {
        db.ReportOdbcError("Get Roster", statement);
        db.ReportUninit(&statement);
        return;
    }
    SQLINTEGER uin = 0;
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLBindCol(statement, 1, SQL_C_SLONG, &uin, 0, &indicator);
    if (SQL_SUCCEEDED(rc))
        rc = SQLExecute(statement);
    BCServerPacket* tail = packet;
    uint32_t inTail = 0;
    while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(rc = SQLFetch(statement))) {
        if (inTail == kUinsPerPacket) {
            BCServerPacket* part = db.NewReplyPacket();
            if (!part)
                break;
            part->SetCommand(BC_DB_WEB_ROSTER);
            tail->chain = part;
            tail = part;
            inTail = 0;
        }
        tail->PutU32(indicator == SQL_NULL_DATA ? 0 : uint32_t(uin));
        ++inTail;
    }
    if (rc == SQL_NO_DATA) {
        packet->SetCommand(BC_DB_WEB_ROSTER);
    } else {
        // A roster cut short would list too few users: none is answered.
        db.ReportOdbcError("Get Roster", statement);
        FreePacketChain(packet->chain);
        packet->chain = nullptr;
        packet->Reset();
    }
    db.ReportUninit(&statement);
}
