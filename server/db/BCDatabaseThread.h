// One database thread: its own ODBC environment and connection made from the
// "Connect String" setting, the prepared statements bound to its buffers, and
// the executors that turn each request packet into its reply.
#pragma once
#include "BCDbStatements.h"
#include "BCServerPacket.h"
#include "BCWorkerThread.h"
#include "SearchQuery.h"
#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <map>
#include <vector>

// Messages between the main thread and a database thread.
constexpr UINT BC_MSG_DB_REQUEST = 1034;
constexpr UINT BC_MSG_DB_RELEASE = 1037;
constexpr UINT BC_MSG_PAGE = 1056;
constexpr WPARAM BC_PAGE_READY = 1059;

// A reply command that is never sent: the database thread stored a server
// message and the main thread is to announce it. Body: 32-bit date, 16-bit
// type, 32-bit category.
constexpr uint16_t BC_DB_ANNOUNCE_SERVER_MESSAGE = 1550;

// Web page requests: 1120 and 1530 for the gateway, answered to the page writer.
constexpr uint16_t BC_DB_WEB_INFO = 21120;
constexpr uint16_t BC_DB_WEB_FULL_INFO = 21530;
// Every UIN of the users table for the users page: 32-bit UINs, ascending,
// in the reply and the packets chained behind it; command 0 on failure.
constexpr uint16_t BC_DB_WEB_ROSTER = 21000;

// Replies that are never sent as they are. The database could not execute a
// request: body 16-bit the request's command; its asker is told busy.
constexpr uint16_t BC_DB_UNAVAILABLE = 21030;
// A client's message for a user off line is in the table: its sender gets
// the acknowledgement now.
constexpr uint16_t BC_DB_STORED = 21270;
// Account deletion: deleted, and nothing deleted.
constexpr uint16_t BC_DB_DELETED = 460;
constexpr uint16_t BC_DB_NOT_DELETED = 470;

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

class BCDatabaseThread : public BCWorkerThread {
public:
    BCDatabaseThread(int index, BCWorkerThread* mainThread);
    ~BCDatabaseThread() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Executes the request by its command and posts it back.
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
    void PostPageReply(BCServerPacket* packet);
    void PostRelease(BCServerPacket* first);

    void ReportOdbcError(const char* name, SQLHSTMT statement);
    int PrepareStatement(SQLHSTMT* handle, const char* text);
    void ReportUninit(SQLHSTMT* handle);
    static void ColumnLength(SQLLEN indicator, int32_t* value);
    static void ColumnText(SQLLEN indicator, char* text);
    static BCServerPacket* NewReplyPacket();

    int GetIndex() const { return m_index; }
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
    enum BCRequestKind {
        BC_REQUEST_CLIENT, // a client's request: told busy when it cannot run
        BC_REQUEST_PAGE,   // a web page's: answered with its failure reply
        BC_REQUEST_STORE,  // a message to store: its sender told busy, or kept
    };
    struct BCExecutor {
        uint16_t command;
        void (BCDatabaseThread::*execute)(BCServerPacket*);
        BCRequestKind kind;
        uint16_t failure; // the page's reply when the database cannot answer
    };
    static const BCExecutor kExecutors[];
    static const BCExecutor* FindExecutor(uint16_t command);

    // Runs an executor, once more on a new connection when the first
    // attempt lost the old one; 1 when it ran without a database failure.
    // *untouched: a copy of the request as it came (null when it ran).
    int Attempt(const BCExecutor& e, BCServerPacket* packet, BCServerPacket** untouched);
    void ConnectionLost();
    // The request could not be executed: its asker is told.
    void AnswerUnavailable(const BCExecutor& e, BCServerPacket* packet, uint16_t command);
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
    // Whether password matches the check-hello or check-password row.
    int PasswordMatches(const char* password);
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
