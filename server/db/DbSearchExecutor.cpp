// The directory search (1480): the query is built from the request's terms,
// prepared on the connection's search statement with every value bound, and
// each user found goes back as a 140 behind the request, which becomes 160.
#include "DbExecutors.h"
#include "OdbcSupport.h"
#include "SearchQuery.h"
#include "ServerLog.h"
#include <vector>

// Answers one search by turning the request packet itself into the closing reply and hanging one
// packet per matching user on its chain. Search detaches any extra parts, has the terms built into
// a query and empties the packet. RunSearch then binds, executes and fetches, linking each row
// behind that packet. Its return value, 1 for incomplete and 0 for a full result, goes into the
// closing reply.
static uint8_t RunSearch(BCDbContext& db, BCServerPacket* request, const BCSearchQuery& query);

namespace {

// One row of the result, bound column by column.
struct BCSearchRow {
    // These buffers stay bound for the whole fetch loop, so each SQLFetch overwrites the previous
    // row. The text buffers hold twice the schema's width plus the terminator: 2 * 20 + 1 = 41 for
    // the names, 2 * 60 + 1 = 121 for the email.
    SQLINTEGER uin;
    char nickname[41];
    char firstname[41];
    char lastname[41];
    char email[121];
    SQLINTEGER authorize;
    SQLLEN lengths[6];
};

} // namespace

void BCDbExecutors::Search(BCDbContext& db, BCServerPacket* packet)
{
    // The parts of a request in several packets carry no terms; they go
    // back to be freed rather than out to the client.
    BCServerPacket* parts = packet->chain;
    packet->chain = nullptr;
    db.PostRelease(parts);

    BCSearchQuery query;
    // This text stands when the request came in parts, because the && below then skips
    // BuildSearchQuery.
    const char* reason = "in parts";
    packet->Rewind();
    const int built = !parts && BuildSearchQuery(*packet, &query, &reason);
    // The terms must be read before this point: the same packet now becomes the reply.
    packet->Reset();
    // Starting at 1 lets a refused request be answered as incomplete, with no rows.
    uint8_t incomplete = 1;
    if (built)
        incomplete = RunSearch(db, packet, query);
    else
        WriteLog(BC_LOG_ERROR, BC_LOG_ODBC, "Search", reason);
    packet->SetCommand(BC_CMD_SEARCH_END);
    packet->PutU8(incomplete);
    // A failed query has its own answer, incomplete; only a lost connection
    // is tried again.
    db.failed = db.lost;
}

static uint8_t RunSearch(BCDbContext& db, BCServerPacket* request, const BCSearchQuery& query)
{
    SQLHSTMT statement = db.Statement(BC_STMT_SEARCH);
    if (statement == SQL_NULL_HSTMT)
        return 1;
    // Both vectors get their full size here because ODBC keeps the element addresses and reads
    // them at SQLExecute; growing them after a bind would leave dangling pointers.
    std::vector<SQLLEN> lengths(query.params.size(), SQL_NTS);
    std::vector<SQLINTEGER> numbers(query.params.size(), 0);
    BCSearchRow row = {};

    SQLRETURN rc = SQLPrepare(statement, OdbcText(query.text.c_str()), SQL_NTS);
    for (size_t i = 0; SQL_SUCCEEDED(rc) && i < query.params.size(); ++i) {
        const BCSearchParam& p = query.params[i];
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        if (p.isText) {
            // The column size is at least 1 because drivers may reject a zero-length varchar
            // parameter. For "bob" the column size is 3 and the buffer length 4, with the
            // terminator.
            rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  p.text.empty() ? 1 : p.text.size(), 0, const_cast<char*>(p.text.c_str()),
                                  SQLLEN(p.text.size() + 1), &lengths[i]);
        } else {
            numbers[i] = p.number;
            rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &numbers[i], 0,
                                  nullptr);
        }
    }
    const struct {
        SQLSMALLINT type;
        SQLPOINTER target;
        SQLLEN size;
    } columns[] = {
        {SQL_C_SLONG, &row.uin, 0},
        {SQL_C_CHAR, row.nickname, sizeof row.nickname},
        {SQL_C_CHAR, row.firstname, sizeof row.firstname},
        {SQL_C_CHAR, row.lastname, sizeof row.lastname},
        {SQL_C_CHAR, row.email, sizeof row.email},
        {SQL_C_SLONG, &row.authorize, 0},
    };
    for (int i = 0; SQL_SUCCEEDED(rc) && i < 6; ++i)
        rc = SQLBindCol(statement, SQLUSMALLINT(i + 1), columns[i].type, columns[i].target, columns[i].size,
                        &row.lengths[i]);
    if (SQL_SUCCEEDED(rc))
        rc = SQLExecute(statement);

    uint8_t incomplete = 1;
    bool outOfPackets = false;
    BCServerPacket* tail = request;
    while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(rc = SQLFetch(statement))) {
        BCServerPacket* reply = db.NewReplyPacket();
        if (!reply) {
            // rc still holds the successful fetch here, so the flag tells this stop from an ODBC
            // error, which would have a diagnostic to report.
            outOfPackets = true;
            break;
        }
        // SQLFetch leaves a buffer unchanged for a NULL column, so the indicator goes along with
        // the value; otherwise the previous row's data could pass for this one's.
        db.ColumnLength(row.lengths[0], reinterpret_cast<int32_t*>(&row.uin));
        db.ColumnText(row.lengths[1], row.nickname);
        db.ColumnText(row.lengths[2], row.firstname);
        db.ColumnText(row.lengths[3], row.lastname);
        db.ColumnText(row.lengths[4], row.email);
        db.ColumnLength(row.lengths[5], reinterpret_cast<int32_t*>(&row.authorize));
        reply->SetCommand(BC_CMD_SEARCH_ROW);
        reply->SetUin(request->GetUin());
        reply->SetSecondSequence(request->GetSecondSequence());
        reply->address = request->address;
        reply->PutU32(uint32_t(row.uin));
        reply->PutString(row.nickname);
        reply->PutString(row.firstname);
        reply->PutString(row.lastname);
        reply->PutString(row.email);
        reply->PutU8(uint8_t(row.authorize));
        tail->chain = reply;
        tail = reply;
    }
    // Only a fetch that ran to the end makes the result complete. After an error midway, the rows
    // already linked still go out, marked incomplete.
    if (rc == SQL_NO_DATA)
        incomplete = 0;
    else if (!outOfPackets)
        db.ReportOdbcError("Search", statement);
    // The statement handle outlives this call, while the bound buffers are locals. The cursor is
    // closed and both sets of bindings are dropped before those buffers disappear.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_UNBIND);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    return incomplete;
}
