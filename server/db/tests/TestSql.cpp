// Numbers read back by tests.
#include "TestSql.h"

// Runs the query on a statement of its own and turns a failed step, a missing row or SQL NULL into
// -1, so a stored -1 reads the same.
long QueryNumber(const OdbcConnection& connection, const std::string& sql)
{
    OdbcStatement stmt(connection);
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    if (!stmt.IsValid() || !SQL_SUCCEEDED(SQLExecDirect(stmt, OdbcText(sql.c_str()), SQL_NTS))
        || !SQL_SUCCEEDED(SQLFetch(stmt)) || !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, &indicator))
        || indicator == SQL_NULL_DATA)
        return -1;
    return value;
}
