// Small helpers over ODBC shared by the server's database code, the set-up
// tool and the tests: diagnostics, and a connection and a statement that
// free their handles. Only the ANSI entry points are used.
#pragma once
#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <cstddef>
#include <string>

// A statement text as the ODBC calls take it (they do not change it).
inline SQLCHAR* OdbcText(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// The first diagnostic of the statement, else of the connection, else of the
// environment (null handles are passed over): the 5-character SQLSTATE into
// state (6 bytes) and the driver's text into text. 1 when there was one.
int GetOdbcError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, char* state, char* text, size_t size);
// The same as one line, "SQLSTATE text", or "no diagnostic".
std::string DescribeOdbcError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt);

// Whether a failure means the connection itself is gone (the server went
// away, ended the session or the link broke), so that only a new one helps:
// by the SQLSTATE, else by asking the driver.
int IsConnectionGone(SQLHDBC dbc, const char* state);

// An environment (ODBC 3 behaviour) and one connection made from a complete
// connect string without prompting.
class OdbcConnection {
public:
    OdbcConnection() = default;
    ~OdbcConnection() { Disconnect(); }
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // 1 when connected; otherwise 0, with the reason in error when given,
    // and no handle left allocated.
    int Connect(const char* connectString, std::string* error = nullptr);
    void Disconnect();
    SQLHENV Env() const { return m_env; }
    SQLHDBC Dbc() const { return m_dbc; }
    std::string LastError(SQLHSTMT stmt = SQL_NULL_HSTMT) const { return DescribeOdbcError(m_env, m_dbc, stmt); }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// One statement handle on a connection, dropped when it goes.
class OdbcStatement {
public:
    explicit OdbcStatement(const OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    bool IsValid() const { return m_stmt != SQL_NULL_HSTMT; }
    SQLHSTMT Handle() const { return m_stmt; }
    operator SQLHSTMT() const { return m_stmt; }
    // Closes an open cursor so the statement can run again.
    void Close() { SQLFreeStmt(m_stmt, SQL_CLOSE); }
    std::string LastError() const { return m_connection.LastError(m_stmt); }

private:
    const OdbcConnection& m_connection;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// Runs one statement directly; 0 on failure, with the diagnostic in error.
int ExecuteDirect(const OdbcConnection& connection, const std::string& sql, std::string* error = nullptr);
