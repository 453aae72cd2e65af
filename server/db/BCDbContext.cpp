// A database connection's statements and the operations that executors run
// them with.
#include "BCDbContext.h"
#include "BCSettings.h"
#include "KivSchema.h"
#include "OdbcSupport.h"
#include "ServerLog.h"
#include <cstring>

// A failure returns with the handles made so far still held, and the caller releases them with
// Disconnect. Statements are prepared and bound once per connection, so each new connection goes
// through all of this again.
int BCDbContext::Connect()
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_env = SQL_NULL_HENV;
        return 0;
    }
    // ODBC wants the version set before a connection handle is allocated from the environment.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        m_dbc = SQL_NULL_HDBC;
        return 0;
    }
    char connect[2048];
    GetServerSettings().CopyString(&BCSettings::connectString, connect, sizeof connect);
    SQLCHAR out[512];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(m_dbc, nullptr, OdbcText(connect), SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
        return 0;
    }
    for (int id = 0; id < BC_STMT_PREPARED_COUNT; ++id) {
        if (!PrepareStatement(&m_statements[id], GetStatementDef(id).text) || !BindStatement(id)) {
            ReportOdbcError(GetStatementDef(id).initName, m_statements[id]);
            return 0;
        }
    }
    // With no text, only a handle is allocated: nothing is prepared or bound for this statement
    // here.
    if (!PrepareStatement(&m_statements[BC_STMT_SEARCH], nullptr)) {
        ReportOdbcError("Init Search", m_statements[BC_STMT_SEARCH]);
        return 0;
    }
    return 1;
}

// Handles go in the reverse order of their making: statements, connection, environment. Each is
// set to null afterwards, so a second call, or one after a half-finished Connect, skips what is
// not there.
void BCDbContext::Disconnect()
{
    for (SQLHSTMT& statement : m_statements)
        ReportUninit(&statement);
    if (m_dbc != SQL_NULL_HDBC) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = SQL_NULL_HENV;
    }
}

int BCDbContext::PrepareStatement(SQLHSTMT* handle, const char* text)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, handle))) {
        *handle = SQL_NULL_HSTMT;
        return 0;
    }
    if (!text)
        return 1;
    if (!SQL_SUCCEEDED(SQLPrepare(*handle, OdbcText(text), SQL_NTS)))
        return 0;
    // Some drivers look at a statement only when it first runs: asking for
    // its result columns makes them check it now.
    SQLSMALLINT columns = 0;
    return SQL_SUCCEEDED(SQLNumResultCols(*handle, &columns));
}

void BCDbContext::ReportUninit(SQLHSTMT* handle)
{
    if (*handle == SQL_NULL_HSTMT)
        return;
    if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, *handle)))
        ReportOdbcError("Uninit", *handle);
    *handle = SQL_NULL_HSTMT;
}

// Ties each parameter and column to a fixed place in buffers. ODBC reads the parameters at
// execution and writes the columns at the fetch, so executors fill and read buffers without
// binding again. All statements share them, so a later fetch may overwrite an earlier value.
int BCDbContext::BindStatement(int id)
{
    const BCStatementDef& def = GetStatementDef(id);
    SQLHSTMT statement = m_statements[id];
    char* base = reinterpret_cast<char*>(&buffers);
    for (int i = 0; i < def.paramCount; ++i) {
        const BCDbField& f = def.params[i];
        SQLRETURN rc;
        if (f.kind == BC_FIELD_INT) {
            rc = SQLBindParameter(statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  base + f.offset, 0, nullptr);
        } else {
            // SQL_NTS has the driver measure the text up to its terminator at each execution. The
            // driver reads this value then, not now, so it lives in a member and not in a local.
            m_paramLengths[id][i] = SQL_NTS;
            // The size given for the column leaves out the terminator: a 16-byte buffer takes 15
            // characters.
            rc = SQLBindParameter(statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                  f.kind == BC_FIELD_TEXT ? SQL_VARCHAR : SQL_LONGVARCHAR, f.size - 1, 0,
                                  base + f.offset, SQLLEN(f.size), &m_paramLengths[id][i]);
        }
        if (!SQL_SUCCEEDED(rc))
            return 0;
    }
    for (int i = 0; i < def.columnCount; ++i) {
        const BCDbField& f = def.columns[i];
        SQLRETURN rc =
            SQLBindCol(statement, SQLUSMALLINT(i + 1), f.kind == BC_FIELD_INT ? SQL_C_SLONG : SQL_C_CHAR,
                       base + f.offset, f.kind == BC_FIELD_INT ? 0 : SQLLEN(f.size), &m_columnLengths[id][i]);
        if (!SQL_SUCCEEDED(rc))
            return 0;
    }
    return 1;
}

int BCDbContext::Execute(int id)
{
    // Without a statement there is no ODBC error to ask for, so failed is set by hand.
    if (m_statements[id] == SQL_NULL_HSTMT) {
        failed = true;
        return 0;
    }
    SQLRETURN rc = SQLExecute(m_statements[id]);
    // A change that matched no row still ran.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return 1;
    ReportOdbcError(GetStatementDef(id).execName, m_statements[id]);
    return 0;
}

SQLRETURN BCDbContext::Fetch(int id)
{
    SQLRETURN rc = SQLFetch(m_statements[id]);
    if (!SQL_SUCCEEDED(rc)) {
        // SQL_NO_DATA is just the end of the rows and leaves failed as it was. Anything else is
        // reported as an error.
        if (rc != SQL_NO_DATA)
            ReportOdbcError(GetStatementDef(id).execName, m_statements[id]);
        return rc;
    }
    const BCStatementDef& def = GetStatementDef(id);
    char* base = reinterpret_cast<char*>(&buffers);
    // For a NULL column ODBC sets only the length indicator and leaves the buffer alone, so the
    // previous row's value would show through. These calls put 0 or an empty string there.
    for (int i = 0; i < def.columnCount; ++i) {
        const BCDbField& f = def.columns[i];
        if (f.kind == BC_FIELD_INT)
            ColumnLength(m_columnLengths[id][i], reinterpret_cast<int32_t*>(base + f.offset));
        else
            ColumnText(m_columnLengths[id][i], base + f.offset);
    }
    return rc;
}

// 0 means either no row or an error, and failed tells the two apart. The cursor is closed in both
// outcomes of the fetch, because the statement cannot run again while it is open.
int BCDbContext::FetchOne(int id)
{
    if (!Execute(id))
        return 0;
    int found = SQL_SUCCEEDED(Fetch(id));
    CloseCursor(id);
    return found;
}

// SQL_CLOSE drops the remaining rows but keeps the prepared text and the bindings for the next
// execution.
void BCDbContext::CloseCursor(int id) { SQLFreeStmt(m_statements[id], SQL_CLOSE); }

int BCDbContext::Commit()
{
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT)))
        return 1;
    ReportOdbcError("Commit", SQL_NULL_HSTMT);
    return 0;
}

void BCDbContext::ColumnLength(SQLLEN indicator, int32_t* value)
{
    if (indicator == SQL_NULL_DATA)
        *value = 0;
}

void BCDbContext::ColumnText(SQLLEN indicator, char* text)
{
    if (indicator == SQL_NULL_DATA)
        text[0] = '\0';
}

BCServerPacket* BCDbContext::NewReplyPacket()
{
    BCServerPacket* packet = AllocPacket();
    if (packet)
        packet->chain = nullptr;
    return packet;
}

// Sets the flags by which Attempt and ResumeDigestJobs judge a run: failed for any error, and lost
// as well when the connection is gone, which is what earns a second attempt. A null name leaves
// out the log entry.
void BCDbContext::ReportOdbcError(const char* name, SQLHSTMT statement)
{
    // Whatever failed, the request did not get its answer from the database.
    failed = true;
    char state[6] = "";
    char text[1000] = "";
    const int known = GetOdbcError(m_env, m_dbc, statement, state, text, sizeof text);
    if (IsConnectionGone(m_dbc, known ? state : ""))
        lost = true;
    if (known && name)
        WriteLog(BC_LOG_ERROR, BC_LOG_ODBC, name, state, text);
}

int BCDbContext::ReadText(BCServerPacket* packet, char* buffer, size_t size, const char* table, const char* column)
{
    if (!packet->GetString(buffer, int(size)))
        return 0;
    // Cuts the text to what the column holds: with a width of 20, a 25-byte text ends at
    // buffer[20]. A width of 0 or less means no cut.
    int width = GetColumnWidth(table, column);
    if (width > 0 && strlen(buffer) > size_t(width))
        buffer[width] = '\0';
    return 1;
}

// An update that matched no row also answers success, since Execute accepts SQL_NO_DATA. A failed
// Commit sets failed, so under Attempt the success command written here is not what the asker
// gets.
void BCDbContext::ExecuteUpdate(BCServerPacket* packet, int id, uint16_t success, uint16_t failure)
{
    if (Execute(id)) {
        Commit();
        packet->SetCommand(success);
    } else {
        packet->SetCommand(failure);
    }
}

BCDbDigestJob* BCDbContext::NewDigestJob(BCServerPacket* packet, void (*resume)(BCDbContext&, BCDbDigestJob*),
                                         const char* password, uint32_t uin)
{
    BCDbDigestJob* job = new BCDbDigestJob;
    job->packet = packet;
    job->resume = resume;
    // By the time the digest is back the thread may have run other requests, so the job carries
    // its own execution and command.
    job->execution = current;
    job->command = currentCommand;
    job->uin = uin;
    job->source = packet->GetAddressIp();
    strncpy(job->password, password, sizeof job->password - 1);
    static_assert(sizeof job->digest == sizeof buffers.password, "a digest column fits the job");
    // The digest column is copied out of buffers because the next request's fetch may overwrite it
    // while this job waits.
    memcpy(job->digest, buffers.password, sizeof job->digest);
    job->digest[sizeof job->digest - 1] = '\0';
    return job;
}

// An executor calls this as its last step, since the job may be gone on return. With a pool the
// rest runs later from ResumeDigestJobs. Without one, digest and resume run here, and suspended
// stays false so that the reply is posted as usual.
void BCDbContext::AwaitDigest(BCDbDigestJob* job)
{
    const int submitted = m_host->SubmitDigest(job);
    if (submitted > 0) {
        suspended = true;
        return;
    }
    if (submitted == 0) {
        // Too many digests waiting: answered busy now rather than late.
        job->packet = nullptr;
        delete job;
        // Failed without lost means no second attempt: the request goes straight to the caller's
        // failure handling.
        failed = true;
        return;
    }
    job->Compute();
    job->resume(*this, job);
    // The packet is still the calling thread's to post, so it is detached before the job goes.
    job->packet = nullptr;
    delete job;
}
