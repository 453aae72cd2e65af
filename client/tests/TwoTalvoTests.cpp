// Two Talvo programs in two Wine prefixes, each with its own wineserver,
// signed in to one Hubrin: a message from the first reaches the second
// straight, and each sees the other come on line and go off line. The two
// sides are the two roles below; two_talvo.py runs the first in the second
// prefix (it starts Hubrin and prints its port) and the second in the
// run's own prefix with that port. Each side marks what it has seen in a
// folder both reach before the other moves on, so that no change of state
// comes and goes between two looks.
#include "RemoteWindows.h"
#include "TalvoSides.h"
#include "TalvoTestRig.h"
#include <gtest/gtest.h>
#include <cstdio>

namespace {

constexpr DWORD STEP_LIMIT_MS = 90000;
const char* const MESSAGE_TEXT = "hello across prefixes";

// Each side has the other as its one contact: he is on line when the
// "Online" list shows a row below its heading (rows are drawn from the
// owner's records and carry no text another process can read).
bool ShowsOnLine(HWND main) { return OnlineListCount(main) >= 2; }

// What the process shows, for a failure's message: its status and the
// titles of its visible windows.
std::string Shown(DWORD processId, HWND main)
{
    return "status \"" + StatusText(main) + "\", " + ::Shown(processId);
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

// Waits for the other side's mark, looking whenever the watched process
// (a program of this side, or this one between its programs) has run a
// while.
bool WaitForMark(HANDLE watched, const char* name)
{
    bool marked = WaitFor(
        watched, [&] { return HasMark(name); }, STEP_LIMIT_MS);
    EXPECT_TRUE(marked) << "the other side never marked \"" << name << "\"";
    return marked;
}

// The "All" and "Online" lists of the main window's group bar.
HWND GroupList(HWND main, int id) { return GetDlgItem(GetDlgItem(main, 107), id); }

int RowCount(HWND list)
{
    DWORD_PTR count = 0;
    if (!list || !SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return 0;
    return int(count);
}

// A window of the process whose control of that id holds the text.
bool ProcessShowsText(DWORD processId, int id, const std::string& text)
{
    struct Search {
        DWORD processId;
        int id;
        const std::string* text;
        bool found;
    } search = {processId, id, &text, false};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            HWND control = owner == s->processId ? FindDescendant(window, s->id) : nullptr;
            s->found = control && RemoteText(control).find(*s->text) != std::string::npos;
            return !s->found;
        },
        LPARAM(&search));
    return search.found;
}

// The contact's "Send Message" with the text: rows of the lists are
// selected in turn, only the contact's own opens the dialog; true once
// the dialog has sent it and closed itself (the message was taken).
bool SendMessageToContact(TalvoRun& talvo, HWND main)
{
    HANDLE process = talvo.process.hProcess;
    HWND send = nullptr;
    for (int row = 0; !send && row < RowCount(GroupList(main, 12345)) + RowCount(GroupList(main, 12346)); ++row) {
        SelectContactRow(main, row);
        PostMessageA(main, WM_COMMAND, 61204, 0);
        WaitFor(
            process, [&] { return (send = FindWindowWithControl(talvo.process.dwProcessId, 1102)) != nullptr; }, 3000);
    }
    EXPECT_NE(send, nullptr) << "no message dialog for the contact";
    if (!send)
        return false;
    SetRemoteText(GetDlgItem(send, 1025), MESSAGE_TEXT);
    EXPECT_TRUE(PostClick(GetDlgItem(send, 1102))) << "Send is disabled";
    bool sent = WaitFor(
        process, [&] { return !IsWindow(send); }, STEP_LIMIT_MS);
    EXPECT_TRUE(sent) << "the message dialog stayed; " << Shown(talvo.process.dwProcessId, main);
    return sent;
}

// The contact's row, double-clicked, opens the viewer once his message is
// among the events; true once the viewer shows its text.
bool ReadContactsMessage(TalvoRun& talvo, HWND main)
{
    HWND list = GroupList(main, 12346);
    auto shows = [&] { return ProcessShowsText(talvo.process.dwProcessId, 1025, MESSAGE_TEXT); };
    bool read = WaitFor(
        talvo.process.hProcess,
        [&] {
            for (int row = 0; row < RowCount(list) && !shows(); ++row) {
                RECT item = {};
                if (SendMessageTimeoutA(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&item), SMTO_ABORTIFHUNG, 5000,
                                        nullptr))
                    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(item.left + 4, item.top + 2));
            }
            return shows();
        },
        STEP_LIMIT_MS);
    EXPECT_TRUE(read) << "the message never showed; " << Shown(talvo.process.dwProcessId, main);
    return read;
}

} // namespace

// The first side: Hubrin, and owner 2001 with contact 2002. Once 2002 is
// on line he gets a message; then he goes off line and comes back, and
// only once he has seen 2001 again does this side end.
TEST(TwoPrefix, HostsAndWatchesTheOther)
{
    if (!InRole("HostsAndWatchesTheOther"))
        GTEST_SKIP() << "a role of two_talvo.py";
    ClientRegistry registry;
    HubrinRun hubrin;
    ASSERT_NO_FATAL_FAILURE(AddAnnWithHubrin(hubrin));
    TalvoRun talvo;
    HWND main = StartSignedIn(talvo);
    ASSERT_NE(main, nullptr);
    std::printf("PORT %u\n", unsigned(hubrin.port));
    std::fflush(stdout);
    ASSERT_TRUE(WaitForOther(talvo, main, true, "2002 never came on line"));
    // 2002 ends his first run once he has read it.
    EXPECT_TRUE(SendMessageToContact(talvo, main));
    // The server's word on 2002, when his close was not seen.
    if (!WaitForOther(talvo, main, false, "2002 never went off line"))
        ADD_FAILURE() << "server log on 2002:\n" << hubrin.LogLinesWith("2002");
    LeaveMark("seen-off-line");
    WaitForOther(talvo, main, true, "2002 never came back");
    // On line until 2002 has seen him again, so that he sees him go.
    WaitForMark(talvo.process.hProcess, "seen-again");
    EXPECT_EQ(talvo.Close(), 0);
    EXPECT_TRUE(WaitFor(
        hubrin.process.hProcess, [&] { return hubrin.LogHas("User Offline 2001"); }, 30000));
}

// The second side: owner 2002 with contact 2001, on the first side's
// Hubrin. He sees 2001 on line and reads his message, goes off line and,
// once 2001 has seen that, comes back; then he sees 2001 go off line.
TEST(TwoPrefix, SignsInTwiceAndWatchesTheOther)
{
    if (!InRole("SignsInTwiceAndWatchesTheOther"))
        GTEST_SKIP() << "a role of two_talvo.py";
    ClientRegistry registry;
    ASSERT_NO_FATAL_FAILURE(AddBoOnAnnsHubrin(registry));
    {
        TalvoRun talvo;
        HWND main = StartSignedIn(talvo);
        ASSERT_NE(main, nullptr);
        WaitForOther(talvo, main, true, "2001 never showed on line");
        ReadContactsMessage(talvo, main);
        EXPECT_EQ(talvo.Close(), 0);
    }
    // Back on line: 2001 is still there, then goes.
    ASSERT_TRUE(WaitForMark(GetCurrentProcess(), "seen-off-line"));
    TalvoRun talvo;
    HWND main = StartSignedIn(talvo);
    ASSERT_NE(main, nullptr);
    if (WaitForOther(talvo, main, true, "2001 not on line after the second sign-in"))
        LeaveMark("seen-again");
    WaitForOther(talvo, main, false, "2001 never went off line");
    EXPECT_EQ(talvo.Close(), 0);
}
