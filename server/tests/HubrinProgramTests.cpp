// Hubrin.exe itself, started as its own process with the service key
// written here: it ends at once without its settings, and otherwise runs
// its start-up until the first step whose part it does not have yet.
#include "BCTestClient.h"
#include "ServerTestKit.h"
#include <gtest/gtest.h>
#include <string>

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

// Runs the program to its end; its exit code, or -1 when it did not end.
long RunProgram()
{
    std::string command = "\"" + ProgramPath() + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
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
    EXPECT_EQ(GetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Parameters", "Last Login File",
                                published, sizeof published),
              0);
}

TEST(HubrinProgram, RunsItsStartUpInOrderUpToTheMissingDatabase)
{
    ServiceKey key;
    TempFolder logs("program_run");
    uint16_t port = FreeUdpPort();
    key.Minimal(logs.Path().c_str(), port);

    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(LogTexts(logs), (std::vector<std::string>{"Init Server ver 1.12 beta 98f", "Loading Socket Dll",
                                                        "Init Listen Port", "Initing Database"}));
    char published[260] = "";
    GetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Parameters", "Last Login File", published,
                      sizeof published);
    ASSERT_EQ(logs.Files().size(), 1u);
    EXPECT_EQ(std::string(published), logs.Path() + "\\" + logs.Files()[0]);
    // It let its port go again.
    BCTestClient after;
    EXPECT_TRUE(after.OpenOn(port));
}
