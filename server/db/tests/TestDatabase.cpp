// Test databases: SQLite files and PostgreSQL schemas made for one test.
#include "TestDatabase.h"
#include "TestSql.h"
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

std::atomic<int> g_counter{0};

// Process ids are only unique within one wineserver, and the test prefixes
// each have their own: a random part keeps two programs apart, and a name
// left over from a killed run.
std::string UniqueName()
{
    static const unsigned run = std::random_device{}();
    char name[64];
    snprintf(name, sizeof name, "kt_%lu_%08x_%d", GetCurrentProcessId(), run, ++g_counter);
    return name;
}

} // namespace

const char* TestDbKindName(TestDbKind kind) { return kind == TestDbKind::SQLite ? "SQLite" : "PostgreSQL"; }

std::string TestDbParamName(const testing::TestParamInfo<TestDbKind>& info) { return TestDbKindName(info.param); }

TestDatabase::TestDatabase(TestDbKind kind)
{
    if (kind == TestDbKind::SQLite) {
        const char* dir = getenv("KIV_TEST_SQLITE_DIR");
        // The driver runs on the host, so the path is a Unix one.
        m_file = std::string(dir && *dir ? dir : "/tmp") + "/" + UniqueName() + ".db";
        m_connect = "DRIVER=SQLite3;Database=" + m_file;
        return;
    }
    const char* base = getenv("KIV_TEST_PG_CONNECT");
    if (!base) {
        m_notConfigured = !getenv("CI");
        m_problem = "KIV_TEST_PG_CONNECT is not set: scripts/test starts PostgreSQL and sets it";
        return;
    }
    if (!*base) {
        const char* why = getenv("KIV_TEST_PG_ERROR");
        m_problem = std::string("PostgreSQL is unavailable: ") + (why && *why ? why : "no reason given");
        return;
    }
    OdbcConnection admin;
    std::string error;
    std::string schema = UniqueName();
    if (!admin.Connect(base, &error) || !ExecuteDirect(admin, "create schema " + schema, &error)) {
        m_problem = "can't make a PostgreSQL schema: " + error;
        return;
    }
    m_adminConnect = base;
    m_schema = schema;
    m_connect = m_adminConnect + ";ConnSettings={SET client_encoding TO 'WIN1252';SET search_path TO " + schema + "}";
}

TestDatabase::~TestDatabase()
{
    if (!m_file.empty()) {
        std::string windowsPath = "Z:" + m_file;
        for (char& c : windowsPath)
            if (c == '/')
                c = '\\';
        DeleteFileA(windowsPath.c_str());
    }
    if (!m_schema.empty()) {
        OdbcConnection admin;
        std::string error;
        if (admin.Connect(m_adminConnect.c_str(), &error))
            ExecuteDirect(admin, "drop schema " + m_schema + " cascade", &error);
    }
}
