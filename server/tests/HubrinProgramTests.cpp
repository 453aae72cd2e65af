// Hubrin.exe itself, started as its own process with the service key
// written here: it ends at once without its settings, and otherwise runs
// its start-up fully on SQLite and on PostgreSQL until it is asked to stop.
#include "BCTestClient.h"
#include "KivSchemaSetup.h"
#include "ServerTestKit.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's path as Wine sees the build tree.
std::string ProgramPath()
{
    std::string path = "Z:" + std::string(HUBRIN_EXE);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool StartProgram(PROCESS_INFORMATION* process)
{
    std::string command = "\"" + ProgramPath() + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, process);
}

// One call of the administration pipe: the reply behind its 4-byte head,
// or nothing when the call failed.
std::vector<uint8_t> CallPipe(uint16_t command)
{
    uint8_t request[4] = {1, 0, uint8_t(command), uint8_t(command >> 8)};
    uint8_t reply[64];
    DWORD read = 0;
    if (!CallNamedPipeA("\\\\.\\pipe\\HubrinPipe", request, sizeof request, reply, sizeof reply, &read, 20000)
        || read < 4)
        return {};
    return std::vector<uint8_t>(reply + 4, reply + read);
}

// Runs the program to its end; its exit code, or -1 when it did not end.
long RunProgram()
{
    PROCESS_INFORMATION process = {};
    if (!StartProgram(&process))
        return -2;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(code);
}

// A fresh schema on db, connected through sql, holding these users.
void CreateSchemaWithUsers(OdbcConnection& sql, const TestDatabase& db,
                           const std::vector<std::pair<long, const char*>>& users)
{
    std::string error;
    ASSERT_TRUE(sql.Connect(db.ConnectString().c_str(), &error)) << error;
    ASSERT_EQ(CreateKivSchema(sql, [](const std::string&) {}), 1);
    for (const auto& user : users)
        ASSERT_EQ(AddKivUser(sql, user.first, user.second, &error), KIV_USER_ADDED) << error;
}

// The settings of a run on db, logging into logs and listening on port.
void WriteRunKey(ServiceKey& key, const TempFolder& logs, uint16_t port, const TestDatabase& db)
{
    key.Minimal(logs.Path().c_str(), port);
    key.String("Connect String", db.ConnectString().c_str());
}

// One run of the program on a database: its settings, its log folder, the
// process and a client pointed at its port.
struct ProgramRun {
    ServiceKey key;
    TempFolder logs;
    uint16_t port = FreeUdpPort();
    PROCESS_INFORMATION process = {};
    BCTestClient client;
    explicit ProgramRun(const char* logFolder) : logs(logFolder) {}
    void Start(const TestDatabase& db)
    {
        WriteRunKey(key, logs, port, db);
        ASSERT_TRUE(StartProgram(&process));
        ASSERT_TRUE(client.Open());
        client.SetServerPort(port);
    }
};

// The sign-in of 2001 with its password.
void SendSignIn(BCTestClient& client, uint16_t sequence)
{
    BCTestBody hello;
    hello.U32(4100).String("secret1").U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0).U32(0);
    client.Send(1000, sequence, 2001, 0, hello.Get());
}

} // namespace

TEST(HubrinProgram, EndsWithoutItsSettingsAndWritesNoLog)
{
    ServiceKey key;
    TempFolder logs("program_none");
    key.Dword("UDP Listen Port", 4000);
    key.String("Enable Logging", "Yes");
    key.Dword("Log Type", 0xFF);
    key.String("Log Directory Name", logs.Path().c_str());
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(logs.Files().empty());
    char published[260];
    EXPECT_EQ(GetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Parameters", "Last Login File", published,
                                sizeof published),
              0);
}

TEST(HubrinProgram, EndsWhenTheDatabaseHasNoTables)
{
    ServiceKey key;
    TempFolder logs("program_run");
    TestDatabase db(TestDbKind::SQLite);
    uint16_t port = FreeUdpPort();
    WriteRunKey(key, logs, port, db);

    EXPECT_EQ(RunProgram(), 0);
    std::vector<std::string> texts = LogTexts(logs);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
              (std::vector<std::string>{"Init Server ver 1.12 beta 98f", "Loading Socket Dll", "Init Listen Port",
                                        "Initing Database"}));
    EXPECT_NE(texts[4].find(" ODBC Init "), std::string::npos) << texts[4];
    char published[260] = "";
    GetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Parameters", "Last Login File", published,
                      sizeof published);
    ASSERT_EQ(logs.Files().size(), 1u);
    EXPECT_EQ(std::string(published), logs.Path() + "\\" + logs.Files()[0]);
    // It let its port go again.
    BCTestClient after;
    EXPECT_TRUE(after.OpenOn(port));
}

namespace {

class HubrinOnDatabase : public testing::TestWithParam<TestDbKind> {};

} // namespace

TEST_P(HubrinOnDatabase, StartsFullySignsAUserInAndOutAndStopsInOrder)
{
    TestDatabase db(GetParam());
    KIV_REQUIRE_DATABASE(db);
    {
        OdbcConnection sql;
        ASSERT_NO_FATAL_FAILURE(CreateSchemaWithUsers(sql, db, {{2001, "secret1"}}));
    }
    ProgramRun run("program_db");
    ASSERT_NO_FATAL_FAILURE(run.Start(db));
    // The server answers once its start-up is done.
    std::vector<BCTestDatagram> got;
    for (int i = 0; i < 100 && got.empty(); ++i) {
        SendSignIn(run.client, uint16_t(i));
        got = run.client.Collect(300);
    }
    bool accepted = false;
    for (const BCTestDatagram& d : got)
        accepted = accepted || d.command == 90;
    for (int i = 0; i < 20 && !accepted; ++i)
        for (const BCTestDatagram& d : run.client.Collect(300))
            accepted = accepted || d.command == 90;
    EXPECT_TRUE(accepted);
    // Signed in, but without a contact list the user is not yet on line.
    EXPECT_EQ(CallPipe(100), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(CallPipe(30), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(CallPipe(120), std::vector<uint8_t>{1});
    run.client.Send(1080, 500, 2001, 0, BCTestBody().String("B_USER_DISCONNECTED").Get());

    HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "HubrinStopEvent");
    ASSERT_NE(stop, nullptr);
    SetEvent(stop);
    CloseHandle(stop);
    EXPECT_EQ(WaitForSingleObject(run.process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(run.process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(run.process.hThread);
    CloseHandle(run.process.hProcess);

    std::vector<std::string> texts = LogTexts(run.logs);
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    auto pipe = std::find(texts.begin(), texts.end(), "Listening Pipe");
    ASSERT_NE(pipe, texts.end());
    // The start's last line: the receive queue's granted size, a debugging line.
    ASSERT_NE(pipe + 1, texts.end());
    EXPECT_EQ(pipe[1].rfind("UDP Receive Buffer ", 0), 0u) << pipe[1];
    EXPECT_GE(atoi(pipe[1].c_str() + 19), 1024 * 1024) << pipe[1];
    EXPECT_TRUE(has("User Online 2001"));
    EXPECT_TRUE(has("User Offline 2001"));
}

TEST_P(HubrinOnDatabase, MessagesAcknowledgedForAUserOffLineOutliveAKill)
{
    TestDatabase db(GetParam());
    KIV_REQUIRE_DATABASE(db);
    OdbcConnection sql;
    ASSERT_NO_FATAL_FAILURE(CreateSchemaWithUsers(sql, db, {{2001, "secret1"}, {2002, "secret2"}}));
    ProgramRun run("program_kill");
    ASSERT_NO_FATAL_FAILURE(run.Start(db));
    bool accepted = false;
    for (int i = 0; i < 100 && !accepted; ++i) {
        SendSignIn(run.client, uint16_t(i));
        for (const BCTestDatagram& d : run.client.Collect(300))
            accepted = accepted || d.command == 90;
    }
    ASSERT_TRUE(accepted);

    // A burst for 2002, who is off line; the process is killed while the
    // rows are still being written. Whatever was acknowledged is stored.
    const int count = 200;
    for (int i = 0; i < count; ++i)
        run.client.Send(270, uint16_t(1000 + i), 2001, 0,
                        BCTestBody().U32(2002).U16(1).String("m" + std::to_string(1000 + i)).Get());
    std::vector<uint16_t> acknowledged;
    BCTestDatagram d;
    while (acknowledged.size() < 20 && run.client.Receive(&d, 5000))
        if (d.command == 10 && d.sequence >= 1000 && d.sequence < 1000 + count)
            acknowledged.push_back(d.sequence);
    TerminateProcess(run.process.hProcess, 9);
    while (run.client.Receive(&d, 0)) // what was on its way before the kill
        if (d.command == 10 && d.sequence >= 1000 && d.sequence < 1000 + count)
            acknowledged.push_back(d.sequence);
    WaitForSingleObject(run.process.hProcess, 60000);
    CloseHandle(run.process.hThread);
    CloseHandle(run.process.hProcess);

    const long rows = QueryNumber(sql, "select count(*) from kivmsgs_tb where touin = 2002");
    EXPECT_GE(rows, long(acknowledged.size()));
    for (uint16_t sequence : acknowledged)
        EXPECT_EQ(QueryNumber(sql, "select count(*) from kivmsgs_tb where message_body = 'm" + std::to_string(sequence)
                                       + "'"),
                  1)
            << sequence;
    std::printf("%zu of %d acknowledged before the kill, %ld stored\n", acknowledged.size(), count, rows);
}

INSTANTIATE_TEST_SUITE_P(Databases, HubrinOnDatabase, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
