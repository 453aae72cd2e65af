// Timing of Kestrim's server calls, run by hand (not a test): the status
// poll and the reload against the real Hubrin.exe, the stall of a poll
// with the server down, and a Refresh of 798 users until the list is drawn.
// Each figure is printed with its ratio to a floor measured in the same run:
// one bare call of a pipe that answers at once.
#include "AdminState.h"
#include "BCAdminDialog.h"
#include "BCControlPage.h"
#include "HubrinRig.h"
#include "KestrimIds.h"
#include "KivSchema.h"
#include "OdbcSupport.h"
#include "PipeClient.h"
#include "ScriptedPipe.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class BenchApp : public CWinApp {
public:
    BenchApp() : CWinApp("Kestrim Bench") {}
    int ShowMessageBox(HWND, LPCSTR text, LPCSTR, UINT) override
    {
        printf("  (box: %s)\n", text ? text : "");
        return IDOK;
    }
    void WinHelp(DWORD_PTR, UINT) override {}
} theApp;

struct Figures {
    double p50, p99;
};

Figures Time(int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

void Print(const char* what, Figures f, double floor)
{
    printf("%-44s p50 %9.3f ms  p99 %9.3f ms  p50/floor %8.1f\n", what, f.p50, f.p99, f.p50 / floor);
}

std::vector<uint8_t> ListReply(const std::vector<uint8_t>& request, int count)
{
    std::vector<uint8_t> reply(request.begin(), request.begin() + 4);
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            reply.push_back(uint8_t(v >> (8 * i)));
    };
    bool list = request.size() >= 4 && request[2] == B_PIPE_ONLINE_LIST;
    put(uint32_t(list ? count : 0));
    for (int i = 0; list && i < count; ++i)
        put(uint32_t(100000 + i));
    return reply;
}

// Users 100000 to 100000 + count - 1, each a copy of user 2001 (password
// "secret1"), so that one digest serves them all.
bool CopyUsers(const std::string& connect, int count)
{
    OdbcConnection sql;
    if (!sql.Connect(connect.c_str()))
        return false;
    const KivTable* users = FindKivTable("kivusers_tb");
    std::string columns, values;
    for (size_t i = 0; i < users->count; ++i) {
        columns += std::string(i ? "," : "") + users->columns[i].name;
        values +=
            std::string(i ? "," : "") + (std::string(users->columns[i].name) == "uin" ? "%d" : users->columns[i].name);
    }
    for (int n = 0; n < count; ++n) {
        std::string select = values;
        select.replace(select.find("%d"), 2, std::to_string(100000 + n));
        if (!ExecuteDirect(sql, "INSERT INTO kivusers_tb (" + columns + ") SELECT " + select
                                    + " FROM kivusers_tb WHERE uin = 2001"))
            return false;
    }
    return true;
}

// The load generator signs the users in and keeps them on line for a while.
bool StartLoad(uint16_t port, int users, PROCESS_INFORMATION* process)
{
    std::string command = "\"" + WinePath(KIVLOAD_EXE) + "\" --password secret1 --port " + std::to_string(port)
                          + " --users " + std::to_string(users) + " --first-uin 100000 --contacts 0 --rates 1"
                          + " --seconds 1 --hold 120";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, process);
}

} // namespace

int main()
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    double floor;
    {
        ScriptedPipe pipe([](const std::vector<uint8_t>& r) { return ListReply(r, 0); });
        uint8_t request[4] = {1, 0, 100, 0}, reply[8];
        size_t got;
        Figures f = Time(300, [&] { CallAdminPipe(request, 4, reply, sizeof reply, &got, 1); });
        floor = f.p50;
        Print("floor: one call of an answering pipe", f, floor);
    }
    {
        HubrinRig rig(TestDbKind::SQLite);
        std::string problem;
        if (!rig.PrepareDatabase(&problem) || !rig.Start()) {
            printf("Hubrin did not start: %s\n", problem.c_str());
            return 1;
        }
        Print("status poll (100), server up", Time(300, [] { PipeGetStatus(); }), floor);
        BCServerSettings settings;
        settings.ReadFromRegistry();
        Print("reload (10) round trip, registry written", Time(50, [&] { PipeReloadSettings(settings); }), floor);

        // Refresh with 798 users on line, until the list is drawn.
        PROCESS_INFORMATION load = {};
        if (!CopyUsers(rig.Database().ConnectString(), BC_PIPE_MAX_LISTED)
            || !StartLoad(rig.Port(), BC_PIPE_MAX_LISTED, &load)) {
            printf("the load generator did not start\n");
            return 1;
        }
        for (int i = 0; i < 1200 && PipeGetStatus() < BC_PIPE_MAX_LISTED; ++i)
            Sleep(100);
        printf("  on line: %d\n", PipeGetStatus());
        BCAdminDialog dialog;
        dialog.Create(IDD_ADMIN, nullptr);
        dialog.ShowWindow(SW_SHOW);
        auto* page = static_cast<BCControlPage*>(dialog.GetPage(BCAdminDialog::PAGE_CONTROL));
        Print("Refresh of 798 users on line until drawn",
              Time(20,
                   [&] {
                       page->OnRefreshOnlineList();
                       page->Users().UpdateWindow();
                   }),
              floor);
        printf("  listed: %d rows\n", page->Users().GetItemCount());
        dialog.DestroyWindow();
        TerminateProcess(load.hProcess, 0);
        CloseHandle(load.hThread);
        CloseHandle(load.hProcess);
        rig.Stop();
    }
    Print("UI stall of a status poll, server down", Time(5, [] { PipeGetStatus(); }), floor);
    return 0;
}
