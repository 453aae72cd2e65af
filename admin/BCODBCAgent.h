// The database worker's hidden window: its own ODBC connection, the
// prepared statements over one row buffer, and a handler per request.
// Every request is one transaction, rolled back when a step fails.
#pragma once
#include "Framework.h"
#include "OdbcSupport.h"
#include <cstdint>
#include <string>

class BCUserRecord;
struct BCDbConnectRequest;

class BCODBCAgent : public CWnd {
public:
    BCODBCAgent();
    ~BCODBCAgent() override;

    // The hidden "Kestrim Agent Window".
    BOOL CreateAgentWindow();

    enum { STATEMENT_COUNT = 18 };

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnUpdateUser(WPARAM sequence, LPARAM record);
    LRESULT OnInsertUser(WPARAM sequence, LPARAM record);
    LRESULT OnConnect(WPARAM, LPARAM request);
    LRESULT OnQuit(WPARAM, LPARAM);
    LRESULT OnDeleteOfflineMessages(WPARAM sequence, LPARAM uin);
    LRESULT OnDeleteUser(WPARAM sequence, LPARAM uin);
    LRESULT OnSearchFull(WPARAM sequence, LPARAM search);
    LRESULT OnSearchShort(WPARAM sequence, LPARAM search);
    LRESULT OnListUins(WPARAM sequence, LPARAM);
    LRESULT OnStoreServerMessage(WPARAM sequence, LPARAM message);
    LRESULT OnDeleteServerMessage(WPARAM sequence, LPARAM date);
    LRESULT OnGetUser(WPARAM sequence, LPARAM uin);
    LRESULT OnGetUserShort(WPARAM sequence, LPARAM uin);
    LRESULT OnStoreOfflineMessage(WPARAM sequence, LPARAM request);
    LRESULT OnDisableTextChanged(WPARAM, LPARAM text);

private:
    struct Impl;
    int Connect(const char* connectString);
    void Disconnect();
    // Posts a reply; a reply that cannot be posted has its object deleted.
    void Reply(UINT code, WPARAM sequence, LPARAM value);
    int Search(WPARAM sequence, LPARAM search, bool full);
    int GetUser(WPARAM sequence, LPARAM uin, bool full);
    // Ends the request's transaction: commit on success, else roll back.
    SQLRETURN Finish(SQLRETURN rc);

    Impl* m_impl;
    HWND m_replyWindow = nullptr;
    bool m_firstQuit = true;
    bool m_connected = false;
};
