// Two Talvo programs in two Wine prefixes, each with its own wineserver,
// signed in to one Hubrin: each sees the other come on line and go off
// line. The two sides are the two roles below; two_talvo.py runs the
// first in the second prefix (it starts Hubrin and prints its port) and
// the second in the run's own prefix with that port.
#include "OwnerContacts.h"
#include "TalvoTestRig.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD STEP_LIMIT_MS = 90000;

// Each side has the other as its one contact: he is on line when the
// "Online" list shows a row below its heading (rows are drawn from the
// owner's records and carry no text another process can read).
bool ShowsOnLine(HWND main) { return OnlineListCount(main) >= 2; }

// What the process shows, for a failure's message: its status and the
// titles of its visible windows.
std::string Shown(DWORD processId, HWND main)
{
    std::string shown = "status \"" + StatusText(main) + "\", windows:";
    struct Search {
        DWORD processId;
        std::string* shown;
    } search = {processId, &shown};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char title[128] = "";
            if (owner == s->processId && IsWindowVisible(window)) {
                GetWindowTextA(window, title, sizeof title);
                *s->shown += " \"" + std::string(title) + "\"";
            }
            return TRUE;
        },
        LPARAM(&search));
    return shown + ", box \"" + MessageBoxText(processId, nullptr) + "\"";
}

std::string AddOwner(uint32_t uin, const std::string& port, const char* extra)
{
    return SetupCommand() + " add-owner " + std::to_string(uin) + " 127.0.0.1 " + port + " --save-password" + extra;
}

// Runs only as one of the two roles, never on its own.
bool InRole(const char* role)
{
    const char* given = std::getenv("KIV_TWO_PREFIX_ROLE");
    return given && std::strcmp(given, role) == 0;
}

// Talvo started minimised and signed in: its main window, or null after a
// failure.
HWND StartSignedIn(TalvoRun& talvo)
{
    if (!talvo.Start(" -minimize")) {
        ADD_FAILURE() << "Talvo.exe did not start";
        return nullptr;
    }
    HWND main = nullptr;
    WaitFor(
        talvo.process.hProcess, [&] { return (main = FindMainWindow(talvo.process.dwProcessId)) != nullptr; },
        STEP_LIMIT_MS);
    EXPECT_NE(main, nullptr) << "no main window";
    if (main) {
        EXPECT_TRUE(WaitFor(
            talvo.process.hProcess, [&] { return StatusText(main) == "Online"; }, STEP_LIMIT_MS))
            << Shown(talvo.process.dwProcessId, main);
    }
    return main;
}

// Waits for the other side's row to come (or go); false, with what the
// program shows, when it does not.
bool WaitForOther(TalvoRun& talvo, HWND main, bool onLine, const char* what)
{
    bool seen = WaitFor(
        talvo.process.hProcess, [&] { return ShowsOnLine(main) == onLine; }, STEP_LIMIT_MS);
    EXPECT_TRUE(seen) << what << "; " << Shown(talvo.process.dwProcessId, main);
    return seen;
}

// The flag file the second side leaves once it has seen the host again.
std::string SeenAgainFlag()
{
    const char* folder = std::getenv("KIV_TWO_TALVO_FLAGS");
    return folder ? std::string(folder) + "\\seen-again" : std::string();
}

} // namespace

// The first side: Hubrin, and owner 2001 with contact 2002. 2002 comes on
// line, goes off line and comes back; only then does this side end.
TEST(TwoPrefix, HostsAndWatchesTheOther)
{
    if (!InRole("HostsAndWatchesTheOther"))
        GTEST_SKIP() << "a role of two_talvo.py";
    ClientRegistry registry;
    HubrinRun hubrin;
    std::string error;
    ASSERT_TRUE(hubrin.Start(&error)) << error;
    ASSERT_EQ(RunWithInput(AddOwner(RIG_OWNER, std::to_string(hubrin.port), " --contacts 1"), "secret1\n"), 0);
    TalvoRun talvo;
    HWND main = StartSignedIn(talvo);
    ASSERT_NE(main, nullptr);
    std::printf("PORT %u\n", unsigned(hubrin.port));
    std::fflush(stdout);
    ASSERT_TRUE(WaitForOther(talvo, main, true, "2002 never came on line"));
    // The server's word on 2002, when his close was not seen.
    if (!WaitForOther(talvo, main, false, "2002 never went off line"))
        ADD_FAILURE() << "server log on 2002:\n" << hubrin.LogLinesWith("2002");
    WaitForOther(talvo, main, true, "2002 never came back");
    // On line until 2002 has seen him again, so that he sees him go.
    EXPECT_TRUE(WaitFor(
        talvo.process.hProcess, [] { return GetFileAttributesA(SeenAgainFlag().c_str()) != INVALID_FILE_ATTRIBUTES; },
        STEP_LIMIT_MS))
        << "2002 never saw 2001 again";
    EXPECT_EQ(talvo.Close(), 0);
    EXPECT_TRUE(WaitFor(
        hubrin.process.hProcess, [&] { return hubrin.LogHas("User Offline 2001"); }, 30000));
}

// The second side: owner 2002 with contact 2001, on the first side's
// Hubrin. He sees 2001 on line, goes off line and comes back, then sees
// 2001 go off line.
TEST(TwoPrefix, SignsInTwiceAndWatchesTheOther)
{
    if (!InRole("SignsInTwiceAndWatchesTheOther"))
        GTEST_SKIP() << "a role of two_talvo.py";
    const char* port = std::getenv("KIV_PEER_PORT");
    ASSERT_NE(port, nullptr);
    ClientRegistry registry;
    ASSERT_EQ(RunWithInput(AddOwner(RIG_OTHER, port, ""), "secret2\n"), 0);
    ASSERT_TRUE(StoreOwnerContact(registry.Data().Path(), RIG_OTHER, RIG_OWNER));
    {
        TalvoRun talvo;
        HWND main = StartSignedIn(talvo);
        ASSERT_NE(main, nullptr);
        WaitForOther(talvo, main, true, "2001 never showed on line");
        EXPECT_EQ(talvo.Close(), 0);
    }
    // Back on line: 2001 is still there, then goes.
    TalvoRun talvo;
    HWND main = StartSignedIn(talvo);
    ASSERT_NE(main, nullptr);
    if (WaitForOther(talvo, main, true, "2001 not on line after the second sign-in")) {
        HANDLE flag = CreateFileA(SeenAgainFlag().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(flag, INVALID_HANDLE_VALUE);
        CloseHandle(flag);
    }
    WaitForOther(talvo, main, false, "2001 never went off line");
    EXPECT_EQ(talvo.Close(), 0);
}
