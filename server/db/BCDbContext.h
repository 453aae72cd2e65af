// One database connection as the executors see it: the prepared statements
// bound to their buffers, the operations every executor runs them with, the
// executors' own counters, and the hand-off of password digests to whoever
// runs the connection (the database thread).
#pragma once
#include "BCDbStatements.h"
#include "BCDigestPool.h"
#include "BCServerPacket.h"
#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <map>

constexpr DWORD BC_ANNOUNCE_DELAY_MS = 2500;

class BCDbContext;
struct BCDbExecution;

// A request's executor: reads the request, runs its statements and leaves
// the reply in the packet (and the packets chained behind it).
using BCDbExecutor = void (*)(BCDbContext& db, BCServerPacket* packet);

// A request waiting for its password digest: the rest of its executor runs
// on the database thread again once the verdict is in.
struct BCDbDigestJob : BCDigestJob {
    ~BCDbDigestJob() override { FreePacketChain(packet); }

    BCServerPacket* packet = nullptr;
    void (*resume)(BCDbContext& db, BCDbDigestJob* job) = nullptr;
    const BCDbExecution* execution = nullptr;
    uint16_t command = 0;
    uint32_t uin = 0;
    // What the first half read from the row, for the second.
    int32_t values[5] = {};
};

// What the connection's runner does for the executors.
class BCDbHost {
public:
    virtual ~BCDbHost() = default;
    // 1 when the job went to the digest pool (the request waits there), 0
    // when the pool is full, -1 when there is no pool.
    virtual int SubmitDigest(BCDbDigestJob* job) = 0;
    // Hands packets back to the main thread to be freed there.
    virtual void PostRelease(BCServerPacket* first) = 0;
};

class BCDbContext {
public:
    explicit BCDbContext(BCDbHost* host) : m_host(host) {}
    ~BCDbContext() { Disconnect(); }
    BCDbContext(const BCDbContext&) = delete;
    BCDbContext& operator=(const BCDbContext&) = delete;

    // ---- The connection, made from the "Connect String" setting.
    int Connect();
    void Disconnect();
    int IsConnected() const { return m_dbc != SQL_NULL_HDBC; }

    // ---- What executors call.
    // Runs a prepared statement; logs a failure under its name.
    int Execute(int id);
    // Fetches one row and turns its NULL columns into 0 and "".
    SQLRETURN Fetch(int id);
    void CloseCursor(int id);
    // Executes a query and fetches its one row; 1 when there was one.
    int FetchOne(int id);
    // 1 when the commit succeeded.
    int Commit();
    // Executes a change, commits it and answers success or failure.
    void ExecuteUpdate(BCServerPacket* packet, int id, uint16_t success, uint16_t failure);
    // Reads a text field of the body into a buffer, cut to its column.
    int ReadText(BCServerPacket* packet, char* buffer, size_t size, const char* table, const char* column);
    SQLHSTMT Statement(int id) const { return m_statements[id]; }
    // A statement of one's own on this connection (text null: not prepared).
    int PrepareStatement(SQLHSTMT* handle, const char* text);
    void ReportUninit(SQLHSTMT* handle);
    // Marks the request failed, the connection lost when it is, and logs.
    void ReportOdbcError(const char* name, SQLHSTMT statement);
    static void ColumnLength(SQLLEN indicator, int32_t* value);
    static void ColumnText(SQLLEN indicator, char* text);
    static BCServerPacket* NewReplyPacket();
    void PostRelease(BCServerPacket* first) { m_host->PostRelease(first); }

    // A job for the password of the current request, the row's digest in it.
    BCDbDigestJob* NewDigestJob(BCServerPacket* packet, void (*resume)(BCDbContext&, BCDbDigestJob*),
                                const char* password, uint32_t uin);
    // Hands the job to the digest pool (the request then waits there), or
    // computes it at once and resumes; a full pool answers busy.
    void AwaitDigest(BCDbDigestJob* job);

    // ---- State of the request being executed, read by the runner.
    BCDbBuffers buffers = {};
    // The request met a database failure; the connection is gone.
    bool failed = false;
    bool lost = false;
    // The request waits for its digest: it is not posted back yet.
    bool suspended = false;
    const BCDbExecution* current = nullptr;
    uint16_t currentCommand = 0;

    // ---- The executors' own state (one thread's, never shared).
    DWORD announceDelay = BC_ANNOUNCE_DELAY_MS;
    uint32_t serverMessageCounter = 0;
    uint32_t storedMessageCounter = 0;
    // The last date given to a stored message, per recipient: dates rise
    // whatever rows remain.
    std::map<int32_t, int32_t> lastStoredDates;

private:
    int BindStatement(int id);

    BCDbHost* m_host;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_statements[BC_STMT_HANDLES] = {};
    SQLLEN m_paramLengths[BC_STMT_PREPARED_COUNT][BC_MAX_PARAMS] = {};
    SQLLEN m_columnLengths[BC_STMT_PREPARED_COUNT][BC_MAX_COLUMNS] = {};
};
