// Direct SQL for tests.
#include "TestSql.h"

namespace {
SQLCHAR* Sql(const std::string& text)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}
} // namespace

bool ExecSql(const OdbcConnection& connection, const std::string& sql, std::string* error)
{
    OdbcStatement stmt(connection);
    if (stmt.IsValid() && SQL_SUCCEEDED(SQLExecDirect(stmt, Sql(sql), SQL_NTS)))
        return true;
    if (error)
        *error = stmt.LastError();
    return false;
}

long QueryNumber(const OdbcConnection& connection, const std::string& sql)
{
    OdbcStatement stmt(connection);
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    if (!stmt.IsValid() || !SQL_SUCCEEDED(SQLExecDirect(stmt, Sql(sql), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetch(stmt)) ||
        !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, &indicator)) ||
        indicator == SQL_NULL_DATA)
        return -1;
    return value;
}
