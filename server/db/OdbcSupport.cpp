// ODBC diagnostics, connection and statement handles.
#include "OdbcSupport.h"
#include <cstring>

// Wraps ODBC handles in objects that free them and turns diagnostics into text. OdbcConnection
// owns an environment and a connection; OdbcStatement allocates on that connection, keeps a
// reference to it, and so must be gone before it disconnects. Errors flow through GetOdbcError,
// which looks at the most specific handle first, and DescribeOdbcError, which makes one line of
// the result. Diagnostics live on the handles, so they must be read before a handle is freed.
int GetOdbcError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, char* state, char* text, size_t size)
{
    const struct {
        SQLSMALLINT type;
        SQLHANDLE handle;
    } handles[] = {{SQL_HANDLE_STMT, stmt}, {SQL_HANDLE_DBC, dbc}, {SQL_HANDLE_ENV, env}};
    for (const auto& h : handles) {
        if (h.handle == SQL_NULL_HANDLE)
            continue;
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLCHAR sqlState[6] = "";
        SQLCHAR message[1000] = "";
        // Only record 1 is read. A message too long for the buffer is cut and still counts as
        // success.
        SQLRETURN rc =
            SQLGetDiagRec(h.type, h.handle, 1, sqlState, &native, message, SQLSMALLINT(sizeof message), &length);
        if (!SQL_SUCCEEDED(rc))
            continue;
        memcpy(state, sqlState, 6);
        state[5] = '\0';
        // With size 0 text is left alone. With 1000, at most 999 characters are copied, and the
        // terminator is set by hand because strncpy omits it when the source is too long.
        if (size) {
            strncpy(text, reinterpret_cast<const char*>(message), size - 1);
            text[size - 1] = '\0';
        }
        return 1;
    }
    return 0;
}

std::string DescribeOdbcError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt)
{
    char state[6];
    char text[1000];
    if (!GetOdbcError(env, dbc, stmt, state, text, sizeof text))
        return "no diagnostic";
    std::string line = std::string(state) + " " + text;
    // Drivers end some messages with a line break; one line reads better.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

// The entries are prefixes: "08" matches "08S01" and the rest of its class, while "57P01" matches
// that one state. With a null dbc the state alone decides, and a driver that cannot answer counts
// as not gone.
int IsConnectionGone(SQLHDBC dbc, const char* state)
{
    // Connection exceptions, and the server's own ends of a session
    // (shut down, crash, administrator's command).
    static const char* const kGone[] = {"08", "57P01", "57P02", "57P03"};
    for (const char* gone : kGone)
        if (strncmp(state, gone, strlen(gone)) == 0)
            return 1;
    if (dbc == SQL_NULL_HDBC)
        return 0;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

int OdbcConnection::Connect(const char* connectString, std::string* error)
{
    Disconnect();
    auto fail = [&](const char* step) {
        // The text is built before Disconnect, which frees the handles that hold the diagnostic.
        if (error)
            *error = std::string(step) + ": " + DescribeOdbcError(m_env, m_dbc, SQL_NULL_HSTMT);
        Disconnect();
        return 0;
    };
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_env = SQL_NULL_HENV;
        return fail("cannot allocate an ODBC environment");
    }
    // The version has to be set before a connection handle is allocated; ODBC refuses that
    // allocation otherwise.
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        return fail("cannot select ODBC 3");
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        m_dbc = SQL_NULL_HDBC;
        return fail("cannot allocate an ODBC connection");
    }
    // The driver's completed string is not kept: it repeats the password.
    SQLCHAR completed[512];
    SQLSMALLINT completedLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectString)), SQL_NTS,
                         completed, SQLSMALLINT(sizeof completed), &completedLength, SQL_DRIVER_NOPROMPT);
    // The buffer is wiped before rc is tested, so both outcomes clear it. SecureZeroMemory is not
    // optimised away as a plain memset could be.
    SecureZeroMemory(completed, sizeof completed);
    if (!SQL_SUCCEEDED(rc))
        return fail("cannot connect");
    m_connected = true;
    return 1;
}

// Handles go in reverse order of creation, since an environment cannot be freed while it has a
// connection. Resetting each to null makes a second call harmless, such as the one from the
// destructor.
void OdbcConnection::Disconnect()
{
    if (m_connected)
        SQLDisconnect(m_dbc);
    m_connected = false;
    if (m_dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
    if (m_env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = SQL_NULL_HENV;
}

OdbcStatement::OdbcStatement(const OdbcConnection& connection) : m_connection(connection)
{
    // The constructor reports nothing itself; a failed allocation shows through IsValid.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Dbc(), &m_stmt)))
        m_stmt = SQL_NULL_HSTMT;
}

OdbcStatement::~OdbcStatement()
{
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

// The statement ends with this call, so any result set is discarded and the caller learns only
// whether the text ran.
int ExecuteDirect(const OdbcConnection& connection, const std::string& sql, std::string* error)
{
    OdbcStatement stmt(connection);
    if (stmt.IsValid() && SQL_SUCCEEDED(SQLExecDirect(stmt, OdbcText(sql.c_str()), SQL_NTS)))
        return 1;
    // A failed statement allocation leaves its diagnostic on the connection.
    if (error)
        *error = stmt.IsValid() ? stmt.LastError() : connection.LastError();
    return 0;
}
