// One database thread: its own ODBC environment and connection made from the
// "Connect String" setting, the prepared statements bound to its buffers, and
// the executors that turn each request packet into its reply.
#pragma once
#include "BCDbStatements.h"
#include "BCServerPacket.h"
#include "BCWorkerThread.h"
#include "DbRequestCodes.h"
#include "SearchQuery.h"
#include "ServerMessages.h"
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

// Stored-message batches end after this many messages.
constexpr int BC_MESSAGE_BATCH = 5;
constexpr DWORD BC_ANNOUNCE_DELAY_MS = 2500;

class BCDatabaseThread;
// A request's executor: reads the request, runs its statements and leaves
// the reply in the packet (and the packets chained behind it).
using BCDbExecutor = void (BCDatabaseThread::*)(BCServerPacket* packet);
// The executor of a request command, from the command table; null sends the
// request back unchanged.
using BCFindExecutor = BCDbExecutor (*)(uint16_t command);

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
    int BindStatement(int id);
    // Runs a prepared statement; logs a failure under its name.
    int Execute(int id);
    // Fetches one row and turns its NULL columns into 0 and "".
    SQLRETURN Fetch(int id);
    void CloseCursor(int id);
    // Executes a query and fetches its one row; 1 when there was one.
    int FetchOne(int id);
    void Commit();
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
    BCFindExecutor m_findExecutor;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_statements[BC_STMT_HANDLES] = {};
    SQLLEN m_paramLengths[BC_STMT_PREPARED_COUNT][BC_MAX_PARAMS] = {};
    SQLLEN m_columnLengths[BC_STMT_PREPARED_COUNT][BC_MAX_COLUMNS] = {};
    BCDbBuffers m_buffers = {};
    DWORD m_announceDelay = BC_ANNOUNCE_DELAY_MS;

    uint32_t m_serverMessageCounter = 0;
    uint32_t m_storedMessageCounter = 0;
};
