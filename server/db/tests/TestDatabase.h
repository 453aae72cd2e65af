// A fresh, empty database for one test, on SQLite or on the run's private
// PostgreSQL cluster: a new SQLite file in KIV_TEST_SQLITE_DIR, or a new
// schema in the KIV_TEST_PG_CONNECT database that the connect string selects.
// Both go when the object goes; close its connections first.
#pragma once
#include <gtest/gtest.h>
#include <string>

enum class TestDbKind { SQLite, PostgreSQL };

class TestDatabase {
public:
    explicit TestDatabase(TestDbKind kind);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool Ready() const { return !m_connect.empty(); }
    // PostgreSQL was not set up because the program runs outside
    // scripts/test and outside CI: its tests skip rather than fail.
    bool NotConfigured() const { return m_notConfigured; }
    const std::string& ConnectString() const { return m_connect; }
    const std::string& Problem() const { return m_problem; }

private:
    std::string m_connect, m_problem;
    std::string m_adminConnect, m_schema, m_file;
    bool m_notConfigured = false;
};

const char* TestDbKindName(TestDbKind kind);
// Names the instances of a test suite run on both databases.
std::string TestDbParamName(const testing::TestParamInfo<TestDbKind>& info);

// Opens a test's database or stops the test: a skip when PostgreSQL is not
// configured, otherwise a failure that says why it is missing.
#define KIV_REQUIRE_DATABASE(db)                                                                                       \
    do {                                                                                                               \
        if ((db).NotConfigured())                                                                                      \
            GTEST_SKIP() << (db).Problem();                                                                            \
        ASSERT_TRUE((db).Ready()) << (db).Problem();                                                                   \
    } while (0)
