// The user-interface side of the database worker: its start and stop, the
// posting of requests under a sequence number, and the pages' requests,
// whose replies the main dialog passes on to the page that asked last.
#pragma once
#include "Framework.h"
#include "AdminMessages.h"
#include "BCDatabaseRequests.h"
#include <cstdint>

class BCODBCThread;
class BCServerMessage;
struct BCOfflineMessageRequest;

class BCDatabaseClient {
public:
    ~BCDatabaseClient() { Stop(); }
    // 1 when the worker runs and has connected with the connect string.
    int Start(HWND replyWindow, const char* connectString);
    // Lets the queued requests finish, then ends the worker.
    void Stop();
    bool Running() const { return m_agent != nullptr; }
    // The main dialog, where the replies go when the program starts the worker.
    void SetReplyWindow(HWND window) { m_replyWindow = window; }
    HWND ReplyWindow() const { return m_replyWindow; }
    HWND AgentWindow() const { return m_agent; }

    uint32_t PostUpdateUser(BCUserRecord* record);
    uint32_t PostInsertUser(BCUserRecord* record);
    uint32_t PostDeleteOfflineMessages(uint32_t uin);
    uint32_t PostDeleteUser(uint32_t uin);
    // Takes the criteria (null: every user).
    uint32_t PostSearch(bool shortRows, BCUserSearch* search);
    uint32_t PostListUins();
    uint32_t PostStoreServerMessage(BCServerMessage* message);
    uint32_t PostDeleteServerMessage(uint32_t date);
    uint32_t PostGetUser(uint32_t uin, bool shortRecord);
    uint32_t PostStoreOfflineMessage(BCOfflineMessageRequest* request);
    // The default disable text was changed to text; the ODBC code.
    int NotifyDisableTextChanged(const char* text);

private:
    // 0 when nothing could be posted (the object is deleted then).
    uint32_t Post(UINT code, void* object);
    uint32_t PostNumber(UINT code, LPARAM value);

    HANDLE m_thread = nullptr; // our own handle, valid until the thread has ended
    HWND m_agent = nullptr;
    HWND m_replyWindow = nullptr;
    uint32_t m_sequence = 0;
};

// The program's one client.
BCDatabaseClient& DatabaseClient();

// Requests of the pages: the page becomes the requesting window.
uint32_t RequestUpdateUser(BCUserRecord* record, CWnd* page);
uint32_t RequestInsertUser(BCUserRecord* record, CWnd* page);
uint32_t RequestDeleteOfflineMessages(uint32_t uin, CWnd* page);
uint32_t PostDeleteUserRequest(uint32_t uin, CWnd* page);
uint32_t RequestSearchUsers(BCUserSearch* search, int shortRows, CWnd* page);
uint32_t RequestListUins(CWnd* page);
uint32_t RequestDeleteServerMessage(uint32_t date, CWnd* page);
uint32_t RequestGetUser(uint32_t uin, int shortRecord, CWnd* page);
uint32_t RequestStoreOfflineMessage(BCOfflineMessageRequest* request, CWnd* page);
uint32_t RequestStoreServerMessage(BCServerMessage* message, CWnd* page);

// The main dialog's handling of a worker reply: the used UINs follow every
// UIN list; the reply goes to the page that asked last, else its object is
// deleted; every reply but a batch of rows ends the request.
void RouteDatabaseReply(UINT code, WPARAM sequence, LPARAM object);
