// One database thread: its own ODBC environment and connection made from the
// "Connect String" setting, the prepared statements bound to its buffers, and
// the executors that turn each request packet into its reply.
#pragma once
#include "BCDbStatements.h"
#include "BCDigestPool.h"
#include "BCServerPacket.h"
#include "BCWorkerThread.h"
#include "DbRequestCodes.h"
#include "SearchQuery.h"
#include "ServerMessages.h"
#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

// A lost connection is made anew after 1 s, then after twice as long each
// time, at most 30 s apart.
constexpr uint32_t BC_RECONNECT_FIRST_DELAY = 1;
constexpr uint32_t BC_RECONNECT_MAX_DELAY = 30;
// Messages of the server's own (undelivered ones) kept while the database
// cannot take them.
constexpr size_t BC_MAX_UNSAVED_MESSAGES = 10000;

// Stored-message batches end after this many messages.
constexpr int BC_MESSAGE_BATCH = 5;
constexpr DWORD BC_ANNOUNCE_DELAY_MS = 2500;

class BCDatabaseThread;
// A request's executor: reads the request, runs its statements and leaves
// the reply in the packet (and the packets chained behind it).
using BCDbExecutor = void (BCDatabaseThread::*)(BCServerPacket* packet);

enum BCRequestKind {
    BC_REQUEST_CLIENT, // a client's request: told busy when it cannot run
    BC_REQUEST_PAGE,   // a web page's: answered with its failure reply
    BC_REQUEST_STORE,  // a message to store: its sender told busy, or kept
};

// How a database thread runs one request command.
struct BCDbExecution {
    BCDbExecutor execute = nullptr;
    BCRequestKind kind = BC_REQUEST_CLIENT;
    uint16_t failure = 0; // the page's reply when the database cannot answer
};

// The execution of a request command, from the command table; null sends
// the request back unchanged.
using BCFindExecutor = const BCDbExecution* (*)(uint16_t command);

class BCQueuedWork;

// A request waiting for its password digest: the rest of its executor runs
// on the database thread again once the verdict is in.
struct BCDbDigestJob : BCDigestJob {
    ~BCDbDigestJob() override { FreePacketChain(packet); }

    BCServerPacket* packet = nullptr;
    void (BCDatabaseThread::*resume)(BCDbDigestJob* job) = nullptr;
    const BCDbExecution* execution = nullptr;
    uint16_t command = 0;
    uint32_t uin = 0;
    // What the first half read from the row, for the second.
    int32_t values[5] = {};
};

class BCDatabaseThread : public BCWorkerThread {
public:
    BCDatabaseThread(int index, BCWorkerThread* mainThread, BCFindExecutor findExecutor);
    ~BCDatabaseThread() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Executes the request by its command and posts it back with the
    // message its poster recorded.
    virtual LRESULT ExecuteRequest(WPARAM wParam, BCServerPacket* packet);
    // 6: connect; anything else: disconnect and end the thread.
    virtual LRESULT OnControl(WPARAM code);

    int Connect();
    void Disconnect();
    // Connected, or connected anew when the delay since the last attempt
    // has passed; 0 while the database cannot be reached.
    int EnsureConnected();
    void OnTimer() override;
    // Messages of the server's own waiting for the database.
    size_t GetUnsavedCount() const { return m_unsaved.size(); }
    int IsConnected() const { return m_dbc != SQL_NULL_HDBC; }

    void PostReply(BCServerPacket* packet);
    void PostRelease(BCServerPacket* first);

    void ReportOdbcError(const char* name, SQLHSTMT statement);
    int PrepareStatement(SQLHSTMT* handle, const char* text);
    void ReportUninit(SQLHSTMT* handle);
    static void ColumnLength(SQLLEN indicator, int32_t* value);
    static void ColumnText(SQLLEN indicator, char* text);
    static BCServerPacket* NewReplyPacket();

    int GetIndex() const { return m_index; }
    // Digests then run on the pool and the thread takes the next request
    // meanwhile; without one they run here. Before the thread starts.
    int SetDigestPool(BCDigestPool* pool);
    // The asker's count of queued requests drops as each is taken.
    void SetQueuedWork(BCQueuedWork* work) { m_queuedWork = work; }
    void OnHandle(HANDLE handle) override;
    // The requests whose digests came back: the rest of each runs.
    void ResumeDigestJobs();
    // How long a stored server message waits before it is announced.
    void SetAnnounceDelay(DWORD ms) { m_announceDelay = ms; }

    // The executors, by request command.
    void CheckHello(BCServerPacket* packet);
    void CheckPass(BCServerPacket* packet);
    void UpdatePassword(BCServerPacket* packet);
    void DeleteUser(BCServerPacket* packet);
    void UpdateUserInfo(BCServerPacket* packet);
    void UpdateAuthorize(BCServerPacket* packet);
    void UpdateUserBusiness(BCServerPacket* packet);
    void UpdateUserHome(BCServerPacket* packet);
    void UpdateHomeWeb(BCServerPacket* packet);
    void UpdateUserNotes(BCServerPacket* packet);
    void UpdateBusinessWeb(BCServerPacket* packet);
    void GetInfo(BCServerPacket* packet);
    void GetNotes(BCServerPacket* packet);
    void GetFullInfo(BCServerPacket* packet);
    void StoreMessage(BCServerPacket* packet);
    void StoreServerMessage(BCServerPacket* packet);
    void GetStoredMessages(BCServerPacket* packet);
    void ConfirmStoredMessages(BCServerPacket* packet);
    void GetServerMessages(BCServerPacket* packet);
    void GetRoster(BCServerPacket* packet);
    void Search(BCServerPacket* packet);

private:
    const BCDbExecution* FindExecutor(uint16_t command) const
    {
        return m_findExecutor ? m_findExecutor(command) : nullptr;
    }

    // Runs an executor, once more on a new connection when the first
    // attempt lost the old one; 1 when it ran without a database failure.
    // *untouched: a copy of the request as it came (null when it ran).
    int Attempt(const BCDbExecution& e, BCServerPacket* packet, BCServerPacket** untouched);
    void ConnectionLost();
    // The request could not be executed: its asker is told.
    void AnswerUnavailable(const BCDbExecution& e, BCServerPacket* packet, uint16_t command);
    // Stores kept for a better moment, oldest first, while they succeed.
    void SaveUnsaved();
    void KeepUnsaved(BCServerPacket* request);

    int BindStatement(int id);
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
    // An update of one text column of one's own row.
    void UpdateOneText(BCServerPacket* packet, char* buffer, size_t size, const char* column, int id, uint16_t success,
                       uint16_t failure);
    // Reads a text field of the body into a buffer, cut to its column.
    int ReadText(BCServerPacket* packet, char* buffer, size_t size, const char* table, const char* column);
    // A job for the password of the current request, the row's digest in it.
    BCDbDigestJob* NewDigestJob(BCServerPacket* packet, void (BCDatabaseThread::*resume)(BCDbDigestJob*),
                                const char* password, uint32_t uin);
    // Hands the job to the digest pool (the request then waits there), or
    // computes it at once and resumes; a full pool answers busy.
    void AwaitDigest(BCDbDigestJob* job);
    void FinishHello(BCDbDigestJob* job);
    void FinishCheckPass(BCDbDigestJob* job);
    void FinishPasswordChange(BCDbDigestJob* job);
    void FinishDeleteUser(BCDbDigestJob* job);
    // The UIN a request is about: its sender's, or for a password check
    // the one checked.
    static uint32_t RequestOwner(BCServerPacket& packet);
    // Runs the requests that waited for the UIN's digests, in order, until
    // one sends a digest out again.
    void RunDeferred(uint32_t uin);
    void GetDisableMessage(char* text, size_t size);
    int32_t NextStoredDate(int32_t recipient);
    int StoreParts(BCServerPacket* packet, int statement);
    void DropRequest(BCServerPacket* packet);
    // Appends up to a batch of messages from the open query behind the
    // request; 1 when it stopped at the batch's limit or out of memory.
    int AssembleMessages(BCServerPacket* request, int statement, uint16_t singleCommand, uint32_t* counter,
                         bool countParts, int* linked);
    void WriteUserInfo(BCServerPacket* packet);
    // Runs a built search, linking a 140 behind the request for each row;
    // the end byte: 0 when every row was sent.
    uint8_t RunSearch(BCServerPacket* request, const BCSearchQuery& query);

    int m_index;
    BCWorkerThread* m_mainThread;
    BCDigestPool* m_digests = nullptr;
    BCDigestReturn m_digestReturn;
    BCQueuedWork* m_queuedWork = nullptr;
    // The request being executed, for a digest job made on its way.
    const BCDbExecution* m_current = nullptr;
    uint16_t m_currentCommand = 0;
    // The current request waits for its digest: it is not posted back yet.
    bool m_suspended = false;
    // Digests out per UIN, and the UIN's later requests waiting behind
    // them, so that a check after a change sees the new digest.
    std::unordered_map<uint32_t, int> m_digestsOut;
    std::unordered_map<uint32_t, std::deque<BCServerPacket*>> m_deferred;
    BCFindExecutor m_findExecutor;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_statements[BC_STMT_HANDLES] = {};
    SQLLEN m_paramLengths[BC_STMT_PREPARED_COUNT][BC_MAX_PARAMS] = {};
    SQLLEN m_columnLengths[BC_STMT_PREPARED_COUNT][BC_MAX_COLUMNS] = {};
    BCDbBuffers m_buffers = {};
    DWORD m_announceDelay = BC_ANNOUNCE_DELAY_MS;

    // The current request met a database failure; the connection is gone.
    bool m_failed = false;
    bool m_lost = false;
    uint32_t m_retryAt = 0;
    uint32_t m_retryDelay = 0;
    std::vector<BCServerPacket*> m_unsaved;
    // The last date given to a stored message, per recipient: dates rise
    // whatever rows remain.
    std::map<int32_t, int32_t> m_lastStoredDates;

    uint32_t m_serverMessageCounter = 0;
    uint32_t m_storedMessageCounter = 0;
};
