// The database fixture of the server tests.
#include "DbServerRig.h"
#include "ServerLog.h"

// Prepares the database, settings and log that the server tests run on, and drains the messages
// posted to the sink. SetUp connects before it creates the schema that AddUser and Sql work on,
// and it fills the service key before the settings are reloaded and the log is opened.
std::vector<BCReplySink::Posted> BCReplySink::TakeAll()
{
    std::vector<Posted> all;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    while (GetMessage(&message, &wParam, &lParam))
        all.push_back({message, wParam, reinterpret_cast<BCServerPacket*>(lParam)});
    return all;
}

void DbServerRig::SetUp()
{
    KIV_REQUIRE_DATABASE(m_db);
    std::string error;
    ASSERT_TRUE(m_sql.Connect(m_db.ConnectString().c_str(), &error)) << error;
    ASSERT_EQ(CreateKivSchema(m_sql, [](const std::string&) {}), 1);
    m_key.Minimal(m_logs.Path().c_str(), 4000);
    m_key.String("Connect String", ServerConnectString().c_str());
    ReloadGlobalSettings();
    OpenLog();
}

void DbServerRig::TearDown() { m_sql.Disconnect(); }

void DbServerRig::AddUser(long uin, const char* password, const std::string& extra)
{
    std::string error;
    ASSERT_EQ(AddKivUser(m_sql, uin, password, &error), KIV_USER_ADDED) << error;
    // The list is pasted in as it stands: "disabled=1" for 2001 gives "set disabled=1 where uin =
    // 2001". An empty list would leave invalid SQL.
    if (!extra.empty())
        Sql("update kivusers_tb set " + extra + " where uin = " + std::to_string(uin));
}

void DbServerRig::Sql(const std::string& statement)
{
    std::string error;
    ASSERT_EQ(ExecuteDirect(m_sql, statement, &error), 1) << statement << ": " << error;
}

std::string DbServerRig::Log()
{
    char name[260];
    GetLogFileName(name, sizeof name);
    return ReadWhole(name);
}
