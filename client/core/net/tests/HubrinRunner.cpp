// Starting and stopping Hubrin.exe for the client's tests.
#include "HubrinRunner.h"
#include "BCTestClient.h"
#include "KivSchemaSetup.h"
#include "ProtocolCodes.h"
#include "ServerTestKit.h"
#include "TestDatabase.h"
#include <algorithm>

namespace {

// Turns the build's slash path into a Windows path on drive Z: so /build/Hubrin.exe becomes
// Z:\build\Hubrin.exe.
std::string ProgramPath()
{
    std::string path = "Z:" + std::string(HUBRIN_EXE);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

// What the server process uses while it runs. The destructor's body ends the process first; the
// database, key and log folder go afterwards with m_parts.
struct RunningHubrin::Parts {
    Parts() : db(TestDbKind::SQLite), logs("client_session") {}
    TestDatabase db;
    ServiceKey key;
    TempFolder logs;
    PROCESS_INFORMATION process = {};
    uint16_t port = 0;
};

RunningHubrin::RunningHubrin() : m_parts(new Parts) {}

RunningHubrin::~RunningHubrin()
{
    PROCESS_INFORMATION& p = m_parts->process;
    // Null when Start failed before the process was created; then there is nothing to stop.
    if (!p.hProcess)
        return;
    HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "HubrinStopEvent");
    // The event asks the server to end by itself. If it cannot be opened, or a minute passes, the
    // process is terminated so that it does not outlive the test.
    if (stop) {
        SetEvent(stop);
        CloseHandle(stop);
    }
    if (WaitForSingleObject(p.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(p.hProcess, 1);
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
}

uint16_t RunningHubrin::Port() const { return m_parts->port; }

std::vector<std::string> RunningHubrin::Log() const { return LogTexts(m_parts->logs); }

bool RunningHubrin::Start(std::string* problem, const std::vector<HubrinUser>& others)
{
    Parts& p = *m_parts;
    if (!p.db.Ready()) {
        *problem = p.db.Problem();
        return false;
    }
    OdbcConnection sql;
    // The chain stops at its first failure, and the order matters: user 2001 needs the tables that
    // CreateKivSchema makes.
    if (!sql.Connect(p.db.ConnectString().c_str(), problem) || CreateKivSchema(sql, [](const std::string&) {}) != 1
        || AddKivUser(sql, 2001, "secret1", problem) != KIV_USER_ADDED)
        return false;
    for (const HubrinUser& user : others) {
        const std::string uin = std::to_string(user.uin);
        if (AddKivUser(sql, user.uin, "secret1", problem) != KIV_USER_ADDED
            || !ExecuteDirect(sql,
                              "update kivusers_tb set nickname = '" + std::string(user.nickname)
                                  + "', authorize = " + std::to_string(user.authorize) + " where uin = " + uin,
                              problem))
            return false;
    }
    // The port is settled first because the settings written below carry it, and these must be
    // complete before the process starts and reads them.
    p.port = FreeUdpPort();
    p.key.Minimal(p.logs.Path().c_str(), p.port);
    p.key.String("Connect String", p.db.ConnectString().c_str());
    // Quoted so that a blank in the path does not split the program's name.
    std::string command = "\"" + ProgramPath() + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &p.process)) {
        *problem = "Hubrin.exe did not start";
        return false;
    }
    // Ready once it answers: an unknown user's sign-in is refused.
    BCTestClient probe;
    probe.Open();
    probe.SetServerPort(p.port);
    // Up to 100 sign-ins, each with its own sequence from 1 to 100. Whatever comes back counts as
    // an answer, since it shows that the server is reading its port.
    for (int i = 0; i < 100; ++i) {
        probe.Send(BC_CMD_LOGIN, uint16_t(i + 1), 7777, 0, BCTestBody().U32(0).String("x").U16(122).Get());
        if (!probe.Collect(300).empty())
            return true;
    }
    *problem = "Hubrin.exe never answered";
    return false;
}
