// Talvo.exe itself against the built Hubrin.exe: an owner made by
// talvosetup signs in with "-minimize", takes a message another client
// sends it through the server, and ends cleanly when its window closes.
#include "BCTestClient.h"
#include "KivSchemaSetup.h"
#include "ServerTestKit.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t OWNER = 2001;
constexpr uint32_t OTHER = 2002;
const char* const TALVO_KEY = "Software\\Orvelline\\Talvo";

std::string WinePath(const char* unixPath)
{
    std::string path = "Z:" + std::string(unixPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Runs the command line with the text on its standard input; the exit code,
// or -1 when it did not end within the time.
long RunWithInput(const std::string& commandLine, const std::string& input)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -2;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string command = commandLine;
    BOOL started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(readEnd);
    if (!started) {
        CloseHandle(writeEnd);
        return -2;
    }
    DWORD written = 0;
    WriteFile(writeEnd, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(writeEnd);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(code);
}

std::string SetupCommand() { return "\"" + WinePath(TALVOSETUP_EXE) + "\""; }

// The program's main window: the dialog with the menu button.
HWND FindMainWindow(DWORD processId)
{
    struct Search {
        DWORD processId;
        HWND found;
    } search = {processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && GetDlgItem(window, 1109)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

// The registry and data folder of the client, fresh for each test.
class TalvoProgram : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, TALVO_KEY);
        std::string prefs = std::string(TALVO_KEY) + "\\DefaultPrefs";
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, prefs.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(key, "DataBase", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_data.Path().c_str()),
                       DWORD(m_data.Path().size() + 1));
        RegCloseKey(key);
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, TALVO_KEY);
        for (const std::string& file : m_data.Files())
            DeleteFileA((m_data.Path() + "\\" + file).c_str());
    }

    TempFolder m_data{"talvo_data"};
};

// A started Hubrin on a fresh SQLite database with the two users.
struct HubrinRun {
    TestDatabase db{TestDbKind::SQLite};
    OdbcConnection sql;
    ServiceKey key;
    TempFolder logs{"talvo_hubrin"};
    uint16_t port = FreeUdpPort();
    PROCESS_INFORMATION process = {};

    void Start()
    {
        std::string error;
        ASSERT_TRUE(sql.Connect(db.ConnectString().c_str(), &error)) << error;
        ASSERT_EQ(CreateKivSchema(sql, [](const std::string&) {}), 1);
        ASSERT_EQ(AddKivUser(sql, OWNER, "secret1", &error), KIV_USER_ADDED) << error;
        ASSERT_EQ(AddKivUser(sql, OTHER, "secret2", &error), KIV_USER_ADDED) << error;
        key.Minimal(logs.Path().c_str(), port);
        key.String("Connect String", db.ConnectString().c_str());
        std::string command = "\"" + WinePath(HUBRIN_EXE) + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        ASSERT_TRUE(
            CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    }
    bool LogHas(const std::string& text) const
    {
        std::vector<std::string> texts = LogTexts(logs);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    ~HubrinRun()
    {
        if (!process.hProcess)
            return;
        if (HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "HubrinStopEvent")) {
            SetEvent(stop);
            CloseHandle(stop);
        }
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

// Waits for an outside program's effect (a log line, a window) for up to
// the limit, looking again whenever the watched process has run a while;
// the programs' own timing decides when it appears.
template <class Check>
bool WaitFor(HANDLE watched, Check check, DWORD limitMs)
{
    for (DWORD waited = 0; waited <= limitMs; waited += 200) {
        if (check())
            return true;
        if (WaitForSingleObject(watched, 200) == WAIT_OBJECT_0)
            return check();
    }
    return false;
}

// The other user signs in with a plain client and gets the acceptance.
bool SignInOther(BCTestClient& client)
{
    for (int i = 0; i < 50; ++i) {
        BCTestBody hello;
        hello.U32(4100).String("secret2").U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0).U32(0);
        client.Send(1000, uint16_t(i), OTHER, 0, hello.Get());
        for (const BCTestDatagram& d : client.Collect(300))
            if (d.command == 90)
                return true;
    }
    return false;
}

} // namespace

TEST_F(TalvoProgram, SetupRefusesBadArgumentsAndAnOwnerTwice)
{
    struct Case {
        const char* arguments;
        long code;
    } cases[] = {
        {"", 2},
        {" add-owner 1000 127.0.0.1 4000", 2},
        {" add-owner 2147483647 127.0.0.1 4000", 2},
        {" add-owner 2001 127.0.0.1 0", 2},
        {" add-owner 2001 127.0.0.1 4000 --pop3 host", 2},
        {" add-owner 2001 127.0.0.1 4000 --unknown", 2},
        {" add-owner 2001 127.0.0.1 4000 --save-password --contacts 3", 0},
        {" add-owner 2001 127.0.0.1 4000", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunWithInput(SetupCommand() + c.arguments, "secret1\n"), c.code) << c.arguments;
    char name[64] = "";
    DWORD size = sizeof name;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\Owners\\2001", "Name", RRF_RT_REG_SZ,
                           nullptr, name, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "2001");
    DWORD last = 0;
    size = sizeof last;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\Owners", "LastOwner", RRF_RT_REG_DWORD,
                           nullptr, &last, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(last, OWNER);
    EXPECT_FALSE(m_data.Files().empty());
}

TEST_F(TalvoProgram, SignsInTakesAMessageAndEndsCleanly)
{
    HubrinRun hubrin;
    ASSERT_NO_FATAL_FAILURE(hubrin.Start());
    ASSERT_EQ(
        RunWithInput(SetupCommand() + " add-owner 2001 127.0.0.1 " + std::to_string(hubrin.port) + " --save-password",
                     "secret1\n"),
        0);
    // The other user first, so that the server is known to be up.
    BCTestClient other;
    ASSERT_TRUE(other.Open());
    other.SetServerPort(hubrin.port);
    other.SetAutoAck(true);
    ASSERT_TRUE(SignInOther(other));

    std::string command = "\"" + WinePath(TALVO_EXE) + "\" -minimize";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION talvo = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &talvo));

    EXPECT_TRUE(WaitFor(
        talvo.hProcess, [&] { return hubrin.LogHas("User Online 2001"); }, 60000));
    EXPECT_GT(QueryNumber(hubrin.sql, "select lastlogin from kivusers_tb where uin = 2001"), 0);

    // A message through the server: the server delivers it to the signed-in
    // owner, whose acknowledgement keeps it out of the stored messages.
    other.Send(270, 100, OTHER, 0, BCTestBody().U32(OWNER).U16(1).String("hello from 2002").Get());
    bool acked = false;
    BCTestDatagram d;
    while (!acked && other.Receive(&d, 10000))
        acked = d.command == 10 && d.sequence == 100;
    EXPECT_TRUE(acked);

    HWND main = nullptr;
    EXPECT_TRUE(WaitFor(
        talvo.hProcess, [&] { return (main = FindMainWindow(talvo.dwProcessId)) != nullptr; }, 30000));
    // Long enough for the server to give a message up when it is not acknowledged.
    other.Collect(3000);
    if (main)
        PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(talvo.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(talvo.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(talvo.hThread);
    CloseHandle(talvo.hProcess);

    EXPECT_TRUE(WaitFor(
        hubrin.process.hProcess, [&] { return hubrin.LogHas("User Offline 2001"); }, 30000));
    EXPECT_EQ(QueryNumber(hubrin.sql, "select count(*) from kivmsgs_tb where touin = 2001"), 0);
}
