// Creation of the missing tables and indexes, and users added with a
// password digest, over one ODBC connection.
#include "KivSchemaSetup.h"
#include "BCDateTime.h"
#include "PasswordDigest.h"
#include <cstring>

using kivbase::BCDateTime;

namespace {

// Brings a database up to the schema and adds single users to it. CreateKivSchema first asks the
// driver for its type names through GetTypeName, then creates each missing table and after that
// each missing index, committing every creation separately. AddKivUser is independent of that run
// but needs kivusers_tb to exist: it checks the UIN, looks it up, and inserts a row with a
// password digest. Failures travel back as text, to the log or to the caller's error string.
int GetTypeName(const OdbcConnection& connection, SQLSMALLINT type, KivTypeName& out, std::string* error)
{
    OdbcStatement stmt(connection);
    char name[129] = "";
    char params[129] = "";
    // The two columns are read in ascending order, 1 before 6, because many drivers allow
    // SQLGetData to move forward only.
    SQLLEN nameLength = 0, paramsLength = 0;
    // Columns 1 and 6 of the type information: TYPE_NAME, CREATE_PARAMS.
    if (!stmt.IsValid() || !SQL_SUCCEEDED(SQLGetTypeInfo(stmt, type)) || !SQL_SUCCEEDED(SQLFetch(stmt))
        || !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &nameLength))
        || !SQL_SUCCEEDED(SQLGetData(stmt, 6, SQL_C_CHAR, params, sizeof params, &paramsLength))) {
        // A driver without a matching type returns an empty result, and SQLFetch then ends with
        // SQL_NO_DATA. That posts no record, so the text can be "no diagnostic".
        if (error)
            *error = stmt.LastError();
        return 0;
    }
    if (nameLength == SQL_NULL_DATA || !name[0]) {
        if (error)
            *error = "the driver names no type";
        return 0;
    }
    out.name = name;
    // A varchar type typically lists something like "length" here and gives true; an integer type
    // normally has NULL and gives false.
    out.takesLength = paramsLength != SQL_NULL_DATA && params[0] != '\0';
    return 1;
}

std::string Describe(const KivTypeName& type) { return type.takesLength ? type.name + "(n)" : type.name; }

// Unlike the other helpers, this one needs a non-null error. Under ODBC's default autocommit there
// is nothing left to commit; the call matters on a connection set to manual commit.
int Commit(const OdbcConnection& connection, std::string* error)
{
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, connection.Dbc(), SQL_COMMIT)))
        return 1;
    *error = connection.LastError();
    return 0;
}

} // namespace

// The chain stops at the first failure, so names may then be partly filled and must not be used.
int GetKivTypeNames(const OdbcConnection& connection, KivTypeNames& names, std::string* error)
{
    return GetTypeName(connection, SQL_INTEGER, names.integer, error)
           && GetTypeName(connection, SQL_VARCHAR, names.varchar, error)
           && GetTypeName(connection, SQL_LONGVARCHAR, names.longVarchar, error);
}

// The condition is never true, so no row is read and only success counts. Any failure reads as a
// missing table; the create that follows then reports the cause.
int KivTableExists(const OdbcConnection& connection, const char* table)
{
    // A query resolves the name as every later statement will (search path,
    // schema, case), which a catalog listing does not promise.
    return ExecuteDirect(connection, std::string("select * from ") + table + " where 1 = 0");
}

// A failed catalog call also gives 0. Names are compared without case because servers may fold the
// case of unquoted identifiers.
int KivIndexExists(const OdbcConnection& connection, const char* table, const char* index)
{
    OdbcStatement stmt(connection);
    if (!stmt.IsValid()
        || !SQL_SUCCEEDED(
            SQLStatistics(stmt, nullptr, 0, nullptr, 0, OdbcText(table), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK)))
        return 0;
    char name[129];
    SQLLEN length = 0;
    // Column 6: INDEX_NAME (null on the table's statistics row).
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        // The null test must come before the comparison: for a NULL name the buffer is not written
        // and could still hold the previous row's index name.
        if (SQL_SUCCEEDED(SQLGetData(stmt, 6, SQL_C_CHAR, name, sizeof name, &length)) && length != SQL_NULL_DATA
            && _stricmp(name, index) == 0)
            return 1;
    }
    return 0;
}

// Since existing objects are skipped and each creation is committed, a run after a failure
// continues where the last one stopped. An existing table's columns are not compared with the
// schema.
int CreateKivSchema(const OdbcConnection& connection, const KivSetupLog& log)
{
    KivTypeNames types;
    std::string error;
    if (!GetKivTypeNames(connection, types, &error)) {
        log("Can't get the driver's type information: " + error);
        return 0;
    }
    log("Column types: " + Describe(types.integer) + ", " + Describe(types.varchar) + ", "
        + Describe(types.longVarchar));

    for (const KivTable& table : g_kivTables) {
        if (KivTableExists(connection, table.name)) {
            log(std::string("Table ") + table.name + " already exists, left as it is");
            continue;
        }
        // Commit runs only after a successful create, so error holds the message of the step that
        // failed.
        if (!ExecuteDirect(connection, BuildCreateTable(table, types), &error) || !Commit(connection, &error)) {
            log(std::string("Can't create table ") + table.name + ": " + error);
            return 0;
        }
        log(std::string("Created table ") + table.name);
    }
    // The indexes come second because each needs its table in place.
    for (const KivIndex& index : g_kivIndexes) {
        if (KivIndexExists(connection, index.table, index.name)) {
            log(std::string("Index ") + index.name + " already exists");
            continue;
        }
        if (!ExecuteDirect(connection, BuildCreateIndex(index), &error) || !Commit(connection, &error)) {
            log(std::string("Can't create index ") + index.name + ": " + error);
            return 0;
        }
        log(std::string("Created index ") + index.name + " on " + index.table + "(" + index.column + ")");
    }
    return 1;
}

KivAddUserResult AddKivUser(const OdbcConnection& connection, long uin, const char* password, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return KIV_USER_FAILED;
    };
    // 1000 is refused and 1001 accepted. The upper bound is one below the largest 32-bit signed
    // value, so the cast to SQLINTEGER loses nothing.
    if (uin < KIV_MIN_UIN || uin > KIV_MAX_UIN)
        return fail("a UIN is a number from " + std::to_string(KIV_MIN_UIN) + " to " + std::to_string(KIV_MAX_UIN));
    if (!password)
        return fail("no password");

    SQLINTEGER uinValue = SQLINTEGER(uin);
    {
        // The inner block frees this statement, and with it the open cursor, before the insert is
        // prepared.
        OdbcStatement find(connection);
        if (!find.IsValid()
            || !SQL_SUCCEEDED(SQLPrepare(find, OdbcText("select uin from kivusers_tb where uin = ?"), SQL_NTS))
            || !SQL_SUCCEEDED(
                SQLBindParameter(find, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &uinValue, 0, nullptr))
            || !SQL_SUCCEEDED(SQLExecute(find)))
            return fail("can't look the UIN up: " + find.LastError());
        SQLRETURN rc = SQLFetch(find);
        // A row means the UIN is taken, and error stays untouched. Only SQL_NO_DATA lets the
        // insert go ahead; any other result is a failed lookup.
        if (SQL_SUCCEEDED(rc))
            return KIV_USER_EXISTS;
        if (rc != SQL_NO_DATA)
            return fail("can't look the UIN up: " + find.LastError());
    }

    char digest[PASSWORD_DIGEST_SIZE];
    if (!MakePasswordDigest(password, digest, sizeof digest))
        return fail("can't make the password digest");
    // Parameters are bound by address and read at SQLExecute, so these variables must live until
    // then. Three parameters can share no because their value is the same.
    SQLINTEGER no = 0, yes = 1;
    SQLINTEGER created = SQLINTEGER(BCDateTime().GetTime());
    SQLLEN digestLength = SQL_NTS;
    OdbcStatement insert(connection);
    auto bindInteger = [&](SQLUSMALLINT number, SQLINTEGER* value) {
        return SQL_SUCCEEDED(
            SQLBindParameter(insert, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, value, 0, nullptr));
    };
    // The && chain keeps the order ODBC needs and stops at the first failure. Parameters 3 to 5
    // store 0 for canbroadcast, mustchangepass and disabled; parameter 6 stores 1 for authorize.
    bool bound =
        insert.IsValid()
        && SQL_SUCCEEDED(SQLPrepare(insert,
                                    OdbcText("insert into kivusers_tb (uin,password,canbroadcast,mustchangepass,"
                                             "disabled,authorize,createdate) values (?,?,?,?,?,?,?)"),
                                    SQL_NTS))
        && bindInteger(1, &uinValue)
        && SQL_SUCCEEDED(SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, KIV_PASSWORD_WIDTH, 0,
                                          digest, sizeof digest, &digestLength))
        && bindInteger(3, &no) && bindInteger(4, &no) && bindInteger(5, &no) && bindInteger(6, &yes)
        && bindInteger(7, &created);
    if (!bound || !SQL_SUCCEEDED(SQLExecute(insert))) {
        // The diagnostic is copied before the rollback, because a further ODBC call can replace
        // the records.
        std::string why = insert.LastError();
        SQLEndTran(SQL_HANDLE_DBC, connection.Dbc(), SQL_ROLLBACK);
        return fail("can't insert the user: " + why);
    }
    std::string why;
    if (!Commit(connection, &why))
        return fail("can't commit the new user: " + why);
    return KIV_USER_ADDED;
}
