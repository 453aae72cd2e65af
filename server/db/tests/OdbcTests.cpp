// ODBC through Wine's odbc32 on both databases, as the database threads use
// it: DSN-less connects, prepared statements with bound parameters and
// columns, NULLs, texts that must reach the database unchanged, transactions.
#include "KivSchemaSetup.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// One user row's fields as bound buffers, as a database thread keeps them.
struct UserRow {
    SQLINTEGER uin = 0;
    // 41 bytes hold 40 characters and the NUL, twice the 20 characters declared when the parameter
    // is bound; the email's 121 bytes relate to its 60 in the same way.
    char nickname[41] = "";
    char firstname[41] = "";
    char email[121] = "";
    SQLINTEGER zip = 0;
    // On a fetch the driver writes each text's length in bytes here, or SQL_NULL_DATA for a NULL
    // column.
    SQLLEN nicknameLength = 0, firstnameLength = 0, emailLength = 0, zipLength = 0;
};

class OdbcOnDatabase : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_db);
        std::string error;
        ASSERT_TRUE(m_connection.Connect(m_db.ConnectString().c_str(), &error)) << error;
        // The tables must exist before a test prepares a statement on them. The report lines are
        // dropped, as only the result counts here.
        ASSERT_TRUE(CreateKivSchema(m_connection, [](const std::string&) {}));
    }

    // Inserts through one prepared statement whose parameters are bound once;
    // each execution reads the buffers as they are then.
    void InsertUsers(const UserRow* rows, size_t count)
    {
        OdbcStatement insert(m_connection);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(
            insert, OdbcText("insert into kivusers_tb (uin,nickname,firstname,email,business_zip) values (?,?,?,?,?)"),
            SQL_NTS)))
            << insert.LastError();
        // Binding stores the addresses of these fields, not their values. The buffer and nts must
        // therefore stay in place until the last execution, and the loop copies each row into them
        // instead of binding again.
        UserRow buffer;
        SQLLEN nts = SQL_NTS;
        // The nickname goes without a length indicator (a NUL-terminated
        // text), the others with SQL_NTS; the zip may be SQL NULL.
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &buffer.uin, 0, nullptr)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                                                   buffer.nickname, sizeof buffer.nickname, nullptr)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(insert, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                                                   buffer.firstname, sizeof buffer.firstname, &nts)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(insert, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 60, 0,
                                                   buffer.email, sizeof buffer.email, &nts)));
        // For a fixed-size type like this one the indicator matters only when it is SQL_NULL_DATA,
        // which sends NULL whatever zip holds.
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(insert, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                                   &buffer.zip, 0, &buffer.zipLength)));
        for (size_t i = 0; i < count; ++i) {
            buffer.uin = rows[i].uin;
            strcpy(buffer.nickname, rows[i].nickname);
            strcpy(buffer.firstname, rows[i].firstname);
            strcpy(buffer.email, rows[i].email);
            buffer.zip = rows[i].zip;
            buffer.zipLength = rows[i].zipLength;
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(insert))) << rows[i].uin << ": " << insert.LastError();
        }
        // Under ODBC's default autocommit each insert is already permanent and this changes
        // nothing; in manual mode it would make the rows visible to other connections.
        ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_connection.Dbc(), SQL_COMMIT)));
    }

    // The UINs whose column matches value, through a bound parameter.
    std::string FindUins(const char* condition, const char* value)
    {
        OdbcStatement find(m_connection);
        // The condition becomes part of the SQL, so it must be fixed text with exactly one
        // question mark; only value travels as data. The ordering makes the result comparable as
        // one string.
        std::string sql = std::string("select uin from kivusers_tb where ") + condition + " order by uin";
        char parameter[121];
        // The value may have at most 120 characters, to leave room for the NUL.
        strcpy(parameter, value);
        SQLINTEGER uin = 0;
        SQLLEN uinLength = 0;
        // Any failed step returns its message as the result, so the caller's comparison fails and
        // shows the reason.
        if (!SQL_SUCCEEDED(SQLPrepare(find, OdbcText(sql.c_str()), SQL_NTS))
            || !SQL_SUCCEEDED(SQLBindParameter(find, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 60, 0, parameter,
                                               sizeof parameter, nullptr))
            || !SQL_SUCCEEDED(SQLBindCol(find, 1, SQL_C_SLONG, &uin, 0, &uinLength))
            || !SQL_SUCCEEDED(SQLExecute(find)))
            return "error: " + find.LastError();
        std::string found;
        // Two matches give "1001 1003"; no match gives an empty string, which differs from the
        // "error: " text.
        while (SQL_SUCCEEDED(SQLFetch(find)))
            found += (found.empty() ? "" : " ") + std::to_string(uin);
        return found;
    }

    TestDatabase m_db{GetParam()};
    OdbcConnection m_connection;
};

// The texts carry quotes, a backslash, SQL fragments and a byte above 127, which would be damaged
// or would alter the statement if they were pasted into it. The third nickname is split in two
// because a hex escape takes every hex digit that follows, so an e directly after \xe9 would
// become part of it.
const UserRow kUsers[] = {
    {1001, "O'Neil", "Sean", "sean@example.org", 12345, 0},
    {1002, "back\\slash", "\"Doc\"; drop", "x'); delete from kivusers_tb; --", 0, SQL_NULL_DATA},
    {1003,
     "Ren\xe9"
     "e",
     "Ann", "ann@example.org", -1, 0},
};

} // namespace

TEST_P(OdbcOnDatabase, BoundParametersAndColumnsRoundTrip)
{
    InsertUsers(kUsers, 3);
    OdbcStatement select(m_connection);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(
        select, OdbcText("select nickname,firstname,email,business_zip from kivusers_tb where uin = ?"), SQL_NTS)));
    UserRow row;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(select, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &row.uin, 0, nullptr)));
    // Bound once for the whole loop: each fetch writes into the same row, and the bindings have to
    // outlast the Close at the end of each pass.
    SQLBindCol(select, 1, SQL_C_CHAR, row.nickname, sizeof row.nickname, &row.nicknameLength);
    SQLBindCol(select, 2, SQL_C_CHAR, row.firstname, sizeof row.firstname, &row.firstnameLength);
    SQLBindCol(select, 3, SQL_C_CHAR, row.email, sizeof row.email, &row.emailLength);
    SQLBindCol(select, 4, SQL_C_SLONG, &row.zip, 0, &row.zipLength);
    for (const UserRow& expected : kUsers) {
        row.uin = expected.uin;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(select))) << select.LastError();
        ASSERT_EQ(SQLFetch(select), SQL_SUCCESS) << expected.uin << ": " << select.LastError();
        EXPECT_STREQ(row.nickname, expected.nickname);
        EXPECT_STREQ(row.firstname, expected.firstname);
        EXPECT_STREQ(row.email, expected.email);
        EXPECT_EQ(row.emailLength, SQLLEN(strlen(expected.email)));
        EXPECT_EQ(row.zipLength == SQL_NULL_DATA, expected.zipLength == SQL_NULL_DATA) << expected.uin;
        if (expected.zipLength != SQL_NULL_DATA) {
            EXPECT_EQ(row.zip, expected.zip);
        }
        // A second fetch finds nothing, so each UIN has exactly one row. The cursor is still open
        // after this, and ODBC refuses to execute the statement again until it is closed.
        EXPECT_EQ(SQLFetch(select), SQL_NO_DATA);
        select.Close();
    }
    // A UIN without a row fetches nothing, and the statement runs again after.
    row.uin = 4242;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(select)));
    EXPECT_EQ(SQLFetch(select), SQL_NO_DATA);
}

TEST_P(OdbcOnDatabase, ABoundValueNeverChangesTheStatement)
{
    InsertUsers(kUsers, 3);
    // Pasted into the SQL, this value would close the quote and match every row. Bound, it is just
    // a nickname that nobody has.
    EXPECT_EQ(FindUins("nickname = ?", "' or 1=1 --"), "");
    EXPECT_EQ(FindUins("nickname = ?", "O'Neil"), "1001");
    EXPECT_EQ(FindUins("email = ?", kUsers[1].email), "1002");
    // LOWER() is the case folding that both databases understand.
    EXPECT_EQ(FindUins("lower(nickname) = ?", "o'neil"), "1001");
    // Both O'Neil and the third name contain a plain e, while back\slash has none. The wildcards
    // work although the pattern is a bound value.
    EXPECT_EQ(FindUins("lower(nickname) like ?", "%e%"), "1001 1003");
    // All three rows are still there, so the delete inside the second user's email was stored as
    // text and never ran.
    EXPECT_EQ(QueryNumber(m_connection, "select count(*) from kivusers_tb"), 3);
}

TEST_P(OdbcOnDatabase, ALongTextPartRoundTrips)
{
    // One full part of a stored message: 470 characters, quotes included.
    std::string text;
    // Cycles through the 95 printable ASCII characters from space to tilde, so quotes, backslash,
    // percent and question mark all occur. The last index, 469, gives 469 % 95 = 89, the letter y,
    // so the text does not end in a space that could be trimmed.
    for (int i = 0; i < 470; ++i)
        text += char(' ' + i % 95);
    OdbcStatement insert(m_connection);
    char body[901];
    strcpy(body, text.c_str());
    SQLINTEGER touin = 1001, part = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(
        insert, OdbcText("insert into kivmsgs_tb (touin,message_part,message_body) values (?,?,?)"), SQL_NTS)));
    SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &touin, 0, nullptr);
    SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &part, 0, nullptr);
    // Without a length indicator the driver takes the text up to its NUL. That is why changing
    // body[0] below is enough to send an empty text through the same binding.
    SQLBindParameter(insert, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 470, 0, body, sizeof body, nullptr);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(insert))) << insert.LastError();
    body[0] = '\0'; // an empty part is a text too
    part = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(insert))) << insert.LastError();

    OdbcStatement select(m_connection);
    SQLINTEGER readPart = -1;
    SQLLEN partLength = 0, bodyLength = 0;
    char read[901];
    // Ordered by part, so the full text comes first and the empty one second.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(
        select, OdbcText("select message_part,message_body from kivmsgs_tb order by message_part"), SQL_NTS)));
    SQLBindCol(select, 1, SQL_C_SLONG, &readPart, 0, &partLength);
    SQLBindCol(select, 2, SQL_C_CHAR, read, sizeof read, &bodyLength);
    ASSERT_EQ(SQLFetch(select), SQL_SUCCESS) << select.LastError();
    EXPECT_EQ(readPart, 0);
    EXPECT_EQ(bodyLength, SQLLEN(text.size()));
    EXPECT_EQ(std::string(read), text);
    ASSERT_EQ(SQLFetch(select), SQL_SUCCESS) << select.LastError();
    EXPECT_EQ(readPart, 1);
    // A length of 0 tells an empty text from NULL, for which the driver would report SQL_NULL_DATA
    // instead.
    EXPECT_EQ(bodyLength, 0);
    EXPECT_STREQ(read, "");
}

TEST_P(OdbcOnDatabase, CommitAndRollbackDecideWhatOthersSee)
{
    SQLULEN mode = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(m_connection.Dbc(), SQL_ATTR_AUTOCOMMIT, &mode, 0, nullptr)));
    EXPECT_EQ(mode, SQLULEN(SQL_AUTOCOMMIT_ON)) << "the drivers' default commit mode";
    // The attribute is an integer passed in the pointer argument itself, not the address of one.
    // From here on, statements on this connection stay in a transaction until SQLEndTran.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(m_connection.Dbc(), SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    // A second connection to the same database, left in its default commit mode, acts as the
    // outside observer.
    OdbcConnection other;
    std::string error;
    ASSERT_TRUE(other.Connect(m_db.ConnectString().c_str(), &error)) << error;
    const char* count = "select count(*) from kivdisable_tb";

    ASSERT_TRUE(ExecuteDirect(m_connection, "insert into kivdisable_tb (uin,message) values (1,'one')", &error))
        << error;
    // The insert has succeeded but is not committed, so the other connection must not see it yet.
    EXPECT_EQ(QueryNumber(other, count), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_connection.Dbc(), SQL_ROLLBACK)));
    // After the rollback even the connection that made the insert no longer finds the row.
    EXPECT_EQ(QueryNumber(m_connection, count), 0);

    ASSERT_TRUE(ExecuteDirect(m_connection, "insert into kivdisable_tb (uin,message) values (2,'two')", &error))
        << error;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_connection.Dbc(), SQL_COMMIT)));
    EXPECT_EQ(QueryNumber(other, count), 1);
    // The one visible row is 2, so the commit did not bring back the row 1 that was rolled back.
    EXPECT_EQ(QueryNumber(other, "select uin from kivdisable_tb"), 2);
    SQLEndTran(SQL_HANDLE_DBC, other.Dbc(), SQL_COMMIT);
}

TEST_P(OdbcOnDatabase, FailedConnectsSayWhyAndLeaveNoHandles)
{
    std::string good = m_db.ConnectString();
    // SQLite gets a path in a folder that does not exist. For PostgreSQL the text between ";Pwd="
    // and ";ConnSettings" is replaced, so all else stays valid and only the password is wrong;
    // this needs both keys in the connect string, in that order.
    std::string broken = GetParam() == TestDbKind::SQLite ? "DRIVER=SQLite3;Database=/nonexistent/folder/kiv.db"
                                                          : good.substr(0, good.find(";Pwd=")) + ";Pwd=wrong"
                                                                + good.substr(good.find(";ConnSettings"));
    // The second string names a driver that is not installed, so it fails before any database is
    // reached.
    for (const std::string& connect : {broken, std::string("DRIVER={No Such Driver};Database=x")}) {
        OdbcConnection connection;
        std::string error;
        EXPECT_EQ(connection.Connect(connect.c_str(), &error), 0) << connect;
        EXPECT_EQ(error.rfind("cannot connect: ", 0), 0u) << error;
        // The text after the prefix must carry a real reason from the driver or the driver
        // manager.
        EXPECT_EQ(error.find("no diagnostic"), std::string::npos) << error;
        // Both handles must be null after a failed connect, although the environment is allocated
        // before the connection is tried.
        EXPECT_TRUE(connection.Dbc() == SQL_NULL_HDBC);
        EXPECT_TRUE(connection.Env() == SQL_NULL_HENV);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, OdbcOnDatabase, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
