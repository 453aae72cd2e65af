// kivdbsetup end to end on both databases: what it prints and returns, what
// it stores, and the arguments and passwords it refuses.
#include "KivSchemaSetup.h"
#include "PasswordDigest.h"
#include "TestDatabase.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs the built tool as a child process with its standard handles on pipes, then checks the exit
// code, the printed text and the row in the database. RunTool feeds the input and collects the
// output, while StoredPassword looks at the result over a connection of its own. The parameterised
// test runs on SQLite and PostgreSQL, the refusals on SQLite alone. The exit code starts at
// DWORD(-1), which no test expects, so a run that never started fails its check.
struct ToolRun {
    DWORD exitCode = DWORD(-1);
    std::string output; // standard output and standard error, line ends as "\n"
};

std::string ToolPath()
{
    // The macro is a string literal that the compiler joins to the drive: /a/b.exe ends up as
    // Z:\a\b.exe.
    std::string path = "Z:" KIVDBSETUP_EXE;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

ToolRun RunTool(const std::string& arguments, const std::string& input)
{
    ToolRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0))
        return run;
    // Both pipes were created inheritable at both ends. The parent's ends are taken out again,
    // since a child holding its own copy of inWrite would never see the end of its input.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    // Both output streams share one pipe, so a test can look for a message without knowing which
    // stream it went to.
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process = {};
    std::string path = ToolPath();
    // The quoted path becomes argv[0], so a blank in it does not shift the arguments that follow.
    std::string commandLine = "\"" + path + "\" " + arguments;
    BOOL started =
        CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child has its own copies by now. If outWrite stayed open here, the read loop below would
    // wait forever after the child had ended.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (started) {
        DWORD written = 0;
        WriteFile(inWrite, input.data(), DWORD(input.size()), &written, nullptr);
    }
    // Ends the child's standard input. With empty input its fgets then returns null at once
    // instead of waiting.
    CloseHandle(inWrite);
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once the child has closed its end and the pipe is empty, and that ends the
    // loop.
    while (started && ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got)
        for (DWORD i = 0; i < got; ++i)
            if (buffer[i] != '\r')
                run.output += buffer[i];
    CloseHandle(outRead);
    if (started) {
        // The wait comes before the exit code is read, because a process still running reports
        // STILL_ACTIVE (259) instead of its own code.
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return run;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The stored digest of a user, or "" when he has no row.
std::string StoredPassword(const std::string& connect, long uin)
{
    OdbcConnection connection;
    if (!connection.Connect(connect.c_str()))
        return "";
    OdbcStatement stmt(connection);
    std::string sql = "select password from kivusers_tb where uin = " + std::to_string(uin);
    char password[PASSWORD_DIGEST_SIZE] = "";
    SQLLEN length = 0;
    // A query that fails gives "" just as a missing row does.
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, OdbcText(sql.c_str()), SQL_NTS)) || !SQL_SUCCEEDED(SQLFetch(stmt))
        || !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, password, sizeof password, &length)))
        return "";
    return password;
}

class KivDbSetupOnDatabase : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override { KIV_REQUIRE_DATABASE(m_db); }
    // Google Test builds a new fixture object for each test, and this member is made before SetUp
    // runs.
    TestDatabase m_db{GetParam()};
};

} // namespace

TEST_P(KivDbSetupOnDatabase, PreparesTheDatabaseAndAddsOneUser)
{
    const std::string connect = Quoted(m_db.ConnectString());
    // The quote in the password would break an SQL statement that pasted it in as plain text. The
    // "\r\n" must be stripped, or the digest would not match the 7 characters checked below.
    ToolRun first = RunTool(connect + " --add-user 1001", "Pw0rd'x\r\n");
    ASSERT_EQ(first.exitCode, 0u) << first.output;
    for (const char* line : {"Connected to ", "Created table kivusers_tb\n", "Created table kivdisable_tb\n",
                             "Created index kivdisable_uin_idx on kivdisable_tb(uin)\n",
                             "Tables and indexes are ready\n", "Added user 1001\n"})
        EXPECT_NE(first.output.find(line), std::string::npos) << line << " in\n" << first.output;
    // Neither the password nor the connect string's is ever printed.
    EXPECT_EQ(first.output.find("Pw0rd"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("Pwd="), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("PWD="), std::string::npos) << first.output;
    std::string stored = StoredPassword(m_db.ConnectString(), 1001);
    EXPECT_EQ(VerifyPasswordDigest("Pw0rd'x", stored.c_str()), 1) << stored;

    // A different password on the second run shows that an existing user keeps his old one: the
    // exit code is 3 and the stored digest must equal the first.
    ToolRun second = RunTool(connect + " --add-user 1001", "other\n");
    EXPECT_EQ(second.exitCode, 3u) << second.output;
    EXPECT_EQ(second.output.find("Created "), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("Table kivusers_tb already exists, left as it is\n"), std::string::npos);
    EXPECT_NE(second.output.find("User 1001 already exists, left unchanged\n"), std::string::npos);
    EXPECT_EQ(StoredPassword(m_db.ConnectString(), 1001), stored);

    // Empty input is no error here, because the password is read only with --add-user.
    ToolRun tablesOnly = RunTool(connect, "");
    EXPECT_EQ(tablesOnly.exitCode, 0u) << tablesOnly.output;
}

INSTANTIATE_TEST_SUITE_P(Both, KivDbSetupOnDatabase, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);

TEST(KivDbSetup, RefusesBadArgumentsAndPasswords)
{
    TestDatabase db(TestDbKind::SQLite);
    const std::string connect = Quoted(db.ConnectString());
    // The values sit at the limits: 1000 is one below the lowest UIN, 99999999999 fits a long long
    // but not the range, and "123456789" is one character too long. The last row has valid
    // arguments and fails only at the connection, hence exit code 1.
    const struct {
        std::string arguments, input;
        DWORD exitCode;
        const char* says;
    } cases[] = {
        {"", "", 2, "usage: kivdbsetup"},
        {connect + " --add-user", "pw\n", 2, "usage: kivdbsetup"},
        {connect + " --add-user 1001 extra", "pw\n", 2, "usage: kivdbsetup"},
        {connect + " --add-user 1000", "pw\n", 2, "a UIN is a number from 1001"},
        {connect + " --add-user 10x1", "pw\n", 2, "a UIN is a number from 1001"},
        {connect + " --add-user 99999999999", "pw\n", 2, "a UIN is a number from 1001"},
        {connect + " --add-user 1001", "", 2, "a password of 1 to 8 characters"},
        {connect + " --add-user 1001", "\n", 2, "a password of 1 to 8 characters"},
        {connect + " --add-user 1001", "123456789\n", 2, "a password of 1 to 8 characters"},
        {"\"DRIVER=SQLite3;Database=/nonexistent/folder/kiv.db\"", "", 1, "cannot connect: "},
    };
    for (const auto& c : cases) {
        ToolRun run = RunTool(c.arguments, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // Nothing was added by the refused runs.
    EXPECT_EQ(StoredPassword(db.ConnectString(), 1001), "");
}
