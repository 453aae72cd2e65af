// A fixture for tests of the database threads and of what the server does
// with them: a fresh database with the four tables on SQLite or PostgreSQL,
// the service key pointing at it, a log folder, the test clock, and a stand-in
// main thread that keeps what the database threads post to it.
#pragma once
#include "BCWorkerThread.h"
#include "KivSchemaSetup.h"
#include "ServerTestKit.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

class BCServerPacket;

// Keeps every message posted to it until a test takes it.
class BCReplySink : public BCWorkerThread {
public:
    struct Posted {
        UINT message;
        WPARAM wParam;
        BCServerPacket* packet;
    };
    // Everything queued so far, in posting order.
    std::vector<Posted> TakeAll();
};

class DbServerRig : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // An enabled user with this password; extra is a "set" list for his row.
    void AddUser(long uin, const char* password, const std::string& extra = "");
    void Sql(const std::string& statement);
    long Number(const std::string& query) { return QueryNumber(m_sql, query); }
    // The whole text of the log written so far.
    std::string Log();
    // The connect string the server uses (tests may change it first).
    virtual std::string ServerConnectString() { return m_db.ConnectString(); }

    ScopedClock m_clock;
    ServiceKey m_key;
    TempFolder m_logs{"db"};
    TestDatabase m_db{GetParam()};
    OdbcConnection m_sql;
};

#define KIV_DATABASE_SUITE(Suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(Databases, Suite, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),            \
                             TestDbParamName)
