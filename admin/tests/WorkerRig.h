// The database worker on a fresh database with its tables, a main dialog
// window that routes the replies as Kestrim's does, and a page window that
// keeps what reaches it.
#pragma once
#include "AdminMessages.h"
#include "BCDatabaseClient.h"
#include "OdbcSupport.h"
#include "TestDatabase.h"
#include <windows.h>
#include <string>
#include <vector>

struct BCReceivedReply {
    UINT code;
    WPARAM sequence;
    LPARAM value;
};

class WorkerRig {
public:
    explicit WorkerRig(TestDbKind kind) : m_db(kind) {}
    // On a database another rig made, with its tables.
    WorkerRig(TestDbKind kind, const std::string& connectString) : m_db(kind), m_connect(connectString) {}
    ~WorkerRig();
    // The tables, the windows and the worker; false with the reason.
    bool Prepare(std::string* problem);

    // Makes the page the requester of the sequence.
    uint32_t AsPage(uint32_t sequence);
    // Pumps until the page got a reply of that code (or the bound passes):
    // the first such reply, removed from the kept ones.
    bool WaitFor(UINT code, BCReceivedReply* reply) { return WaitForReply(code, 0, reply); }
    // The same for the first reply of that sequence, whatever its code.
    bool WaitForSequence(uint32_t sequence, BCReceivedReply* reply) { return WaitForReply(0, sequence, reply); }
    // Pumps what is queued now.
    void Pump();
    // Objects the page received are deleted by the rig.
    std::vector<BCReceivedReply>& Received() { return m_received; }
    // Every reply the main window got, forwarded or not.
    int Arrived() const { return m_arrived; }
    void DestroyPage();

    OdbcConnection sql;
    TestDatabase& Database() { return m_db; }
    const std::string& ConnectString() const { return m_connect.empty() ? m_db.ConnectString() : m_connect; }
    HWND Main() const { return m_main; }
    HWND Page() const { return m_page; }

private:
    bool WaitForReply(UINT code, uint32_t sequence, BCReceivedReply* reply);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    TestDatabase m_db;
    std::string m_connect;
    HWND m_main = nullptr, m_page = nullptr;
    std::vector<BCReceivedReply> m_received;
    int m_arrived = 0;
};

// A text column of the first row ("<none>" when there is none, "<null>" for NULL).
std::string QueryText(const OdbcConnection& connection, const std::string& sql);
