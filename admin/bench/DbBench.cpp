// Timing of the database worker on SQLite and PostgreSQL, run by hand (not
// a test): each figure beside a floor measured in the same run.
#include "BCServerMessage.h"
#include "BCUsedUinList.h"
#include "WorkerRig.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Fill gives these users the UINs 1001 to 11000. The "get user" line printed by Run spells out
// 10000 in its text, so the two must change together.
constexpr int kUsers = 10000;

// Stops at the first insert that fails and returns false, with autocommit still off and nothing
// committed; Run then skips this kind of database.
bool Fill(const OdbcConnection& sql)
{
    // With autocommit off the inserts share one transaction, which spares the database a commit
    // for each of the 10,000 rows.
    SQLSetConnectAttr(sql.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    OdbcStatement insert(sql);
    SQLINTEGER uin = 0;
    char nick[21], email[61];
    SQLPrepare(insert, OdbcText("insert into kivusers_tb (uin,nickname,firstname,lastname,email) values (?,?,?,?,?)"),
               SQL_NTS);
    // Parameters are bound by address, so each SQLExecute reads what uin, nick and email hold at
    // that moment. A null length pointer means the texts are taken up to their terminating zero.
    SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &uin, 0, nullptr);
    // Parameters 2 to 4 share one buffer, so nickname, first name and last name are the same text
    // for a user.
    for (SQLUSMALLINT p = 2; p <= 4; ++p)
        SQLBindParameter(insert, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, nick, sizeof nick, nullptr);
    SQLBindParameter(insert, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 60, 0, email, sizeof email, nullptr);
    // uin is both the loop counter and the buffer bound to the first parameter, so stepping it is
    // all that the next row's key needs.
    for (uin = 1001; uin < 1001 + kUsers; ++uin) {
        snprintf(nick, sizeof nick, "user%d", int(uin));
        // UINs divisible by 10 get "home": 1010, 1020 and so on to 11000, which makes 1,000 of the
        // 10,000. The email search in Run looks for that word.
        snprintf(email, sizeof email, "user%d@%s.example", int(uin), uin % 10 ? "corp" : "home");
        SQLLEN n = SQL_NTS;
        (void)n;
        if (!SQL_SUCCEEDED(SQLExecute(insert)))
            return false;
    }
    SQLEndTran(SQL_HANDLE_DBC, sql.Dbc(), SQL_COMMIT);
    SQLSetConnectAttr(sql.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return true;
}

// Reads the whole table through plain ODBC with no worker between, as the floor for the searches.
// The time covers making the statement, running it and fetching each row into the same buffers.
double BareSelect(const OdbcConnection& sql, int* rows)
{
    const auto start = Clock::now();
    OdbcStatement stmt(sql);
    SQLExecDirect(stmt, OdbcText("select uin,nickname,firstname,lastname,email from kivusers_tb "), SQL_NTS);
    SQLINTEGER uin;
    char texts[4][121];
    SQLLEN ind[5];
    // Each column has an indicator because ODBC fails a fetch that meets NULL in a column bound
    // without one.
    SQLBindCol(stmt, 1, SQL_C_SLONG, &uin, 0, &ind[0]);
    for (SQLUSMALLINT c = 0; c < 4; ++c)
        SQLBindCol(stmt, SQLUSMALLINT(c + 2), SQL_C_CHAR, texts[c], sizeof texts[c], &ind[c + 1]);
    *rows = 0;
    // The loop ends at the last row and at an error alike, so the row count that Run prints is
    // what shows whether the pass was complete.
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        ++*rows;
    return Ms(start);
}

// From the request to its end, with every batch taken; the rows found.
double TimedSearch(WorkerRig& rig, BCUserSearch* search, size_t* rows)
{
    const auto start = Clock::now();
    rig.AsPage(DatabaseClient().PostSearch(true, search));
    BCReceivedReply done{};
    rig.WaitFor(WM_DB_SEARCH_DONE, &done);
    // Taken before the batches are counted and freed, so that work stays out of the figure.
    const double ms = Ms(start);
    *rows = 0;
    for (const BCReceivedReply& r : rig.Received())
        if (r.code == WM_DB_SEARCH_FULL) {
            // The reply carries its batch as a bare pointer in value; the unique_ptr takes it over
            // and frees it once its rows are counted.
            std::unique_ptr<BCUserBatch> batch(reinterpret_cast<BCUserBatch*>(r.value));
            *rows += batch->records.size();
        }
    // The entries just read still hold pointers to freed batches, and the next search would count
    // them again.
    rig.Received().clear();
    return ms;
}

void Run(TestDbKind kind)
{
    WorkerRig rig(kind);
    std::string problem;
    if (!rig.Prepare(&problem) || !Fill(rig.sql)) {
        printf("%s: not run (%s)\n", TestDbKindName(kind), problem.c_str());
        return;
    }
    int bareRows = 0;
    const double bare = BareSelect(rig.sql, &bareRows);
    size_t rows = 0;
    // A null search stands for All Users, the same rows that the bare select fetched.
    const double all = TimedSearch(rig, nullptr, &rows);
    printf("%s: All Users %zu rows %.1f ms, bare select %d rows %.1f ms: ratio %.2f\n", TestDbKindName(kind), rows, all,
           bareRows, bare, all / bare);
    auto* contains = new BCUserSearch;
    contains->terms.push_back(BCSearchTerm{0, 4, 0, "home", 0});
    const double email = TimedSearch(rig, contains, &rows);
    printf("%s: Email contains: %zu rows %.1f ms: ratio %.2f to the bare select\n", TestDbKindName(kind), rows, email,
           email / bare);

    std::vector<double> gets;
    // Steps of 37 spread 200 different UINs over the table: the last is 1001 + 199 * 37 = 8364,
    // inside the filled range.
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        const uint32_t sequence = rig.AsPage(DatabaseClient().PostGetUser(uint32_t(1001 + i * 37), false));
        BCReceivedReply reply{};
        rig.WaitForSequence(sequence, &reply);
        // The clock is read before the reply's object is deleted, so freeing it is not counted.
        gets.push_back(Ms(start));
        DeleteDatabaseReplyObject(reply.code, reply.value);
    }
    // Sorting comes first because the median is read by position: gets[100] is the 101st smallest
    // of the 200 times.
    std::sort(gets.begin(), gets.end());
    printf("%s: get user p50 %.2f ms (bare select of all rows / 10000: %.3f ms)\n", TestDbKindName(kind), gets[100],
           bare / kUsers);

    const auto start = Clock::now();
    const std::string body(5000, 'b');
    const uint32_t sequence = rig.AsPage(DatabaseClient().PostStoreServerMessage(
        new BCServerMessage(BC_SERVER_MESSAGE_OFFLINE, 0, "Bench", body.c_str(), "", "")));
    BCReceivedReply reply{};
    rig.WaitForSequence(sequence, &reply);
    printf("%s: 5,000-character server message stored (12 parts) in %.1f ms: ratio %.2f to get user p50\n",
           TestDbKindName(kind), Ms(start), Ms(start) / gets[100]);
    DeleteDatabaseReplyObject(reply.code, reply.value);
}

} // namespace

int main()
{
    for (TestDbKind kind : {TestDbKind::SQLite, TestDbKind::PostgreSQL})
        Run(kind);

    // The used UINs are shared state, so they are emptied and then filled with 1001 to 11000
    // without a gap.
    UsedUins().Clear();
    for (uint32_t uin = 1001; uin < 1001 + kUsers; ++uin)
        UsedUins().Add(uin);
    // The floor: one pass over the list, as a search for a missing UIN makes.
    const auto floorStart = Clock::now();
    int hits = 0;
    // The UINs asked for are 0 to 99, all below the first one added, so each call is a miss.
    for (int repeat = 0; repeat < 100; ++repeat)
        hits += UsedUins().Contains(uint32_t(repeat)) ? 1 : 0;
    // The average of the 100 passes; hits is added with weight zero, so the loop's result is used
    // without changing the figure.
    const double floor = Ms(floorStart) / 100 + 0 * hits;
    const auto findStart = Clock::now();
    uint32_t found = 0;
    for (int repeat = 0; repeat < 100; ++repeat)
        found = FindNextFreeUin();
    const double find = Ms(findStart) / 100;
    printf("FindNextFreeUin with %d used: %u in %.3f ms; one scan of the list %.3f ms: ratio %.2f\n", kUsers, found,
           find, floor, find / floor);
    return 0;
}
