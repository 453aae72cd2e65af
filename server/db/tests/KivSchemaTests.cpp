// The schema's creation statements, and its creation and the added users on
// SQLite and PostgreSQL: every table and index, a second run that keeps what
// stands, a missing index put back, unique UINs, digests in the users table.
#include "KivSchemaSetup.h"
#include "PasswordDigest.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

// Checks the SQL text built for tables and indexes without a database, then runs the creation on
// SQLite and PostgreSQL and looks at what stands there. The database tests share a fixture that
// opens a connection but creates no tables, so each test calls Create itself, and a second call
// shows what a repeated run does. The creation's report lines are counted by their prefixes, and
// queries confirm the result independently of that report.
TEST(KivSchema, CreateStatementsUseTheDriversTypeNames)
{
    // As the SQLite and PostgreSQL drivers name the three types.
    KivTypeNames sqlite{{"integer", false}, {"varchar", true}, {"longvarchar", true}};
    // The flag tells whether the type takes a length: with true the message column becomes
    // longvarchar(470), with false it is plain text.
    KivTypeNames postgres{{"int4", false}, {"varchar", true}, {"text", false}};
    const KivTable& disable = *FindKivTable("kivdisable_tb");
    EXPECT_EQ(BuildCreateTable(disable, sqlite), "create table kivdisable_tb (uin integer,message longvarchar(470))");
    EXPECT_EQ(BuildCreateTable(disable, postgres), "create table kivdisable_tb (uin int4,message text)");

    std::string users = BuildCreateTable(*FindKivTable("kivusers_tb"), postgres);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(users.rfind("create table kivusers_tb (uin int4,ip int4,", 0), 0u) << users;
    EXPECT_NE(users.find(",password varchar(128),nickname varchar(20),"), std::string::npos) << users;
    EXPECT_NE(users.find(",notes text,"), std::string::npos) << users;
    // ",notes_update int4)" is 19 characters long, so this compares the very end: the last column
    // and the closing bracket, with no comma left over.
    EXPECT_EQ(users.substr(users.size() - 19), ",notes_update int4)");

    EXPECT_EQ(BuildCreateIndex(g_kivIndexes[0]), "create unique index kivusers_uin_idx on kivusers_tb(uin)");
    EXPECT_EQ(BuildCreateIndex(g_kivIndexes[3]), "create index kivmsgs_uin_idx on kivmsgs_tb(touin)");
    EXPECT_EQ(FindKivTable("kivnothing_tb"), nullptr);
}

class KivSchemaOnDatabase : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_db);
        std::string error;
        ASSERT_TRUE(m_connection.Connect(m_db.ConnectString().c_str(), &error)) << error;
    }

    // Runs the creation and returns its report.
    std::vector<std::string> Create(int expected = 1)
    {
        std::vector<std::string> lines;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The lines gathered so far are returned even when the result differs.
        EXPECT_EQ(CreateKivSchema(m_connection, [&](const std::string& line) { lines.push_back(line); }), expected);
        return lines;
    }

    static size_t CountStarting(const std::vector<std::string>& lines, const std::string& start)
    {
        // Counts prefixes, so "Created " takes in tables and indexes alike, while "Created table "
        // takes in tables only.
        return size_t(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }

    // Declared before the connection, so it is destroyed after it: the connection is gone before
    // the database object is.
    TestDatabase m_db{GetParam()};
    OdbcConnection m_connection;
};

TEST_P(KivSchemaOnDatabase, CreatesEveryTableWithItsColumnsAndIndexes)
{
    std::vector<std::string> lines = Create();
    EXPECT_EQ(CountStarting(lines, "Created table "), KIV_TABLE_COUNT);
    EXPECT_EQ(CountStarting(lines, "Created index "), KIV_INDEX_COUNT);
    for (const KivTable& table : g_kivTables) {
        std::string columns;
        // Names each column in one select, as in "uin,message" for kivdisable_tb, so a single
        // missing column makes the statement fail. Only the first name goes without a comma.
        for (size_t i = 0; i < table.count; ++i)
            columns += (i ? "," : "") + std::string(table.columns[i].name);
        std::string error;
        EXPECT_TRUE(ExecuteDirect(m_connection, "select " + columns + " from " + table.name, &error))
            << table.name << ": " << error;
    }
    for (const KivIndex& index : g_kivIndexes)
        EXPECT_TRUE(KivIndexExists(m_connection, index.table, index.name)) << index.name;
}

TEST_P(KivSchemaOnDatabase, SecondRunLeavesTablesIndexesAndRows)
{
    Create();
    ASSERT_TRUE(ExecuteDirect(m_connection, "insert into kivdisable_tb (uin,message) values (0,'Ask the desk')"));
    std::vector<std::string> lines = Create();
    // What already stands is reported with "Table " or "Index " instead. The row inserted between
    // the runs shows that the tables were not dropped and made again.
    EXPECT_EQ(CountStarting(lines, "Created "), 0u);
    EXPECT_EQ(CountStarting(lines, "Table "), KIV_TABLE_COUNT);
    EXPECT_EQ(CountStarting(lines, "Index "), KIV_INDEX_COUNT);
    EXPECT_EQ(QueryNumber(m_connection, "select count(*) from kivdisable_tb"), 1);
}

TEST_P(KivSchemaOnDatabase, PutsBackAMissingIndex)
{
    Create();
    ASSERT_TRUE(ExecuteDirect(m_connection, "drop index kivmsgs_part_idx"));
    ASSERT_FALSE(KivIndexExists(m_connection, "kivmsgs_tb", "kivmsgs_part_idx"));
    std::vector<std::string> lines = Create();
    // Exactly one line about a creation means that the other indexes and the tables were left
    // alone.
    EXPECT_EQ(CountStarting(lines, "Created "), 1u);
    EXPECT_EQ(CountStarting(lines, "Created index kivmsgs_part_idx "), 1u);
    EXPECT_TRUE(KivIndexExists(m_connection, "kivmsgs_tb", "kivmsgs_part_idx"));
}

TEST_P(KivSchemaOnDatabase, UniqueIndexesKeepOneRowPerUin)
{
    Create();
    // Each statement is paired with whether it must succeed. The order matters: the second insert
    // of 5000 fails only because the first one's row is already there.
    const std::pair<const char*, bool> inserts[] = {
        {"insert into kivusers_tb (uin) values (5000)", true},
        {"insert into kivusers_tb (uin) values (5000)", false},
        {"insert into kivdisable_tb (uin) values (5000)", true},
        {"insert into kivdisable_tb (uin) values (5000)", false},
        // Stored messages share recipients and dates.
        {"insert into kivmsgs_tb (touin,message_date) values (5000,7)", true},
        {"insert into kivmsgs_tb (touin,message_date) values (5000,7)", true},
    };
    for (const auto& insert : inserts)
        EXPECT_EQ(ExecuteDirect(m_connection, insert.first), insert.second) << insert.first;
}

TEST_P(KivSchemaOnDatabase, AddsAUserWithAPasswordDigest)
{
    std::string error;
    // Runs before Create on purpose: the failure must come back as a result with an error text.
    EXPECT_EQ(AddKivUser(m_connection, 1001, "secret", &error), KIV_USER_FAILED) << "no tables yet";
    EXPECT_FALSE(error.empty());
    Create();
    ASSERT_EQ(AddKivUser(m_connection, 1001, "secret", &error), KIV_USER_ADDED) << error;

    OdbcStatement stmt(m_connection);
    char password[PASSWORD_DIGEST_SIZE] = "";
    // Starts at -1 so that a column the fetch did not fill cannot pass for a 0.
    SQLINTEGER flags[5] = {-1, -1, -1, -1, -1};
    SQLLEN lengths[6] = {};
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLExecDirect(stmt,
                      OdbcText("select password,canbroadcast,mustchangepass,disabled,authorize,createdate "
                               "from kivusers_tb where uin = 1001"),
                      SQL_NTS)))
        << stmt.LastError();
    SQLBindCol(stmt, 1, SQL_C_CHAR, password, sizeof password, &lengths[0]);
    // Column 1 is the password, so flag i is column i + 2 with its length in lengths[i + 1];
    // createdate, flag 4, is column 6.
    for (SQLUSMALLINT i = 0; i < 5; ++i)
        SQLBindCol(stmt, i + 2, SQL_C_SLONG, &flags[i], 0, &lengths[i + 1]);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << stmt.LastError();
    stmt.Close();
    EXPECT_EQ(VerifyPasswordDigest("secret", password), 1) << password;
    EXPECT_EQ(VerifyPasswordDigest("Secret", password), 0);
    // The fetched length leaves out the NUL, so it equals strlen only if the digest was not cut to
    // fit the buffer.
    EXPECT_EQ(lengths[0], SQLLEN(strlen(password)));
    EXPECT_EQ(flags[0], 0); // canbroadcast
    EXPECT_EQ(flags[1], 0); // mustchangepass
    EXPECT_EQ(flags[2], 0); // disabled
    EXPECT_EQ(flags[3], 1); // authorize
    EXPECT_GT(flags[4], 1600000000);

    // The existing user keeps his password; UINs outside the range are refused.
    EXPECT_EQ(AddKivUser(m_connection, 1001, "other", &error), KIV_USER_EXISTS);
    EXPECT_EQ(QueryNumber(m_connection, "select count(*) from kivusers_tb"), 1);
    // 1001 was accepted above and 1000 is refused here, so 1001 is the lowest valid UIN. The
    // largest 32-bit signed value is refused too.
    for (long uin : {1000L, 0L, -5L, 2147483647L})
        EXPECT_EQ(AddKivUser(m_connection, uin, "secret", &error), KIV_USER_FAILED) << uin;
    EXPECT_EQ(AddKivUser(m_connection, 1002, nullptr, &error), KIV_USER_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Both, KivSchemaOnDatabase, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
