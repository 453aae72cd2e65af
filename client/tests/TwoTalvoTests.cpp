// Two Talvo programs in two Wine prefixes, each with its own wineserver,
// signed in to one Hubrin: each sees the other come on line and go off
// line, and a message from the first reaches the second's events. The two
// sides are the two roles below; two_prefix.py runs the first in the
// second prefix (it starts Hubrin and prints its port) and the second in
// the run's own prefix with that port.
#include "OwnerContacts.h"
#include "TalvoTestRig.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD STEP_LIMIT_MS = 90000;
const char* const MESSAGE_TEXT = "hello across prefixes";

// The "All" and "Online" lists of the main window's group bar.
HWND GroupList(HWND main, int id) { return GetDlgItem(GetDlgItem(main, 107), id); }

int RowCount(HWND list)
{
    DWORD_PTR count = 0;
    if (!list || !SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return 0;
    return int(count);
}

// Each side has the other as its one contact: he is on line when the
// "Online" list shows a row below its heading (rows are drawn from the
// owner's records and carry no text another process can read).
bool ShowsOnLine(HWND main) { return OnlineListCount(main) >= 2; }

// A child of any window of the process with that id whose text holds the
// given one.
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
            if (owner != s->processId)
                return TRUE;
            EnumChildWindows(
                window,
                [](HWND child, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    if (GetDlgCtrlID(child) != s->id)
                        return TRUE;
                    char text[256] = "";
                    SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
                    s->found = std::strstr(text, s->text->c_str()) != nullptr;
                    return !s->found;
                },
                data);
            return !s->found;
        },
        LPARAM(&search));
    return search.found;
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

HWND WaitForMainWindow(TalvoRun& talvo)
{
    HWND main = nullptr;
    WaitFor(
        talvo.process.hProcess, [&] { return (main = FindMainWindow(talvo.process.dwProcessId)) != nullptr; },
        STEP_LIMIT_MS);
    return main;
}

} // namespace

// The first side: Hubrin, and owner 2001 with contact 2002. Once 2002
// shows on line he gets a message; then 2002 goes off line and comes back,
// and only then does this side end.
TEST(TwoPrefix, HostsAndSendsAMessage)
{
    if (!InRole("HostsAndSendsAMessage"))
        GTEST_SKIP() << "a role of two_prefix.py";
    ClientRegistry registry;
    HubrinRun hubrin;
    std::string error;
    ASSERT_TRUE(hubrin.Start(&error)) << error;
    ASSERT_EQ(RunWithInput(AddOwner(RIG_OWNER, std::to_string(hubrin.port), " --contacts 1"), "secret1\n"), 0);
    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(" -minimize"));
    HANDLE process = talvo.process.hProcess;
    HWND main = WaitForMainWindow(talvo);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitFor(
        process, [&] { return StatusText(main) == "Online"; }, STEP_LIMIT_MS))
        << StatusText(main);
    std::printf("PORT %u\n", unsigned(hubrin.port));
    std::fflush(stdout);

    ASSERT_TRUE(WaitFor(
        process, [&] { return ShowsOnLine(main); }, STEP_LIMIT_MS))
        << "2002 never came on line";
    // The contact's "Send Message" on the selected row of the list shown:
    // rows are tried in turn, only his own opens the dialog.
    HWND send = nullptr;
    for (int row = 0; !send && row < RowCount(GroupList(main, 12345)) + RowCount(GroupList(main, 12346)); ++row) {
        for (int id : {12345, 12346})
            SendMessageTimeoutA(GroupList(main, id), LB_SETCURSEL, WPARAM(row), 0, SMTO_ABORTIFHUNG, 5000, nullptr);
        PostMessageA(main, WM_COMMAND, 61204, 0);
        WaitFor(
            process, [&] { return (send = FindWindowWithControl(talvo.process.dwProcessId, 1102)) != nullptr; }, 3000);
    }
    ASSERT_NE(send, nullptr) << "no message dialog for 2002";
    SendMessageTimeoutA(GetDlgItem(send, 1025), WM_SETTEXT, 0, LPARAM(MESSAGE_TEXT), SMTO_ABORTIFHUNG, 5000, nullptr);
    PostMessageA(send, WM_COMMAND, MAKEWPARAM(1102, BN_CLICKED), LPARAM(GetDlgItem(send, 1102)));
    // Acknowledged: the dialog closes itself.
    EXPECT_TRUE(WaitFor(
        process, [&] { return !IsWindow(send); }, STEP_LIMIT_MS));

    EXPECT_TRUE(WaitFor(
        process, [&] { return !ShowsOnLine(main); }, STEP_LIMIT_MS))
        << "2002 never went off line";
    EXPECT_TRUE(WaitFor(
        process, [&] { return ShowsOnLine(main); }, STEP_LIMIT_MS))
        << "2002 never came back";
    EXPECT_EQ(talvo.Close(), 0);
    EXPECT_TRUE(WaitFor(
        hubrin.process.hProcess, [&] { return hubrin.LogHas("User Offline 2001"); }, 30000));
}

// The second side: owner 2002 with contact 2001, on the first side's
// Hubrin. He sees 2001 on line and reads his message, goes off line and
// comes back, then sees 2001 go off line.
TEST(TwoPrefix, SignsInAndReadsTheMessage)
{
    if (!InRole("SignsInAndReadsTheMessage"))
        GTEST_SKIP() << "a role of two_prefix.py";
    const char* port = std::getenv("KIV_PEER_PORT");
    ASSERT_NE(port, nullptr);
    ClientRegistry registry;
    ASSERT_EQ(RunWithInput(AddOwner(RIG_OTHER, port, ""), "secret2\n"), 0);
    ASSERT_TRUE(StoreOwnerContact(registry.Data().Path(), RIG_OTHER, RIG_OWNER));
    {
        TalvoRun talvo;
        ASSERT_TRUE(talvo.Start(" -minimize"));
        HANDLE process = talvo.process.hProcess;
        HWND main = WaitForMainWindow(talvo);
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(WaitFor(
            process, [&] { return StatusText(main) == "Online"; }, STEP_LIMIT_MS))
            << StatusText(main);
        EXPECT_TRUE(WaitFor(
            process, [&] { return ShowsOnLine(main); }, STEP_LIMIT_MS))
            << "2001 never showed on line";
        // His row's double click opens the viewer once his message is in
        // the events; before that it opens nothing.
        HWND list = GroupList(main, 12346);
        auto shows = [&] { return ProcessShowsText(talvo.process.dwProcessId, 1025, MESSAGE_TEXT); };
        bool read = WaitFor(
            process,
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
        EXPECT_TRUE(read) << "the message never showed";
        EXPECT_EQ(talvo.Close(), 0);
    }
    // Back on line: 2001 is still there, then goes.
    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(" -minimize"));
    HANDLE process = talvo.process.hProcess;
    HWND main = WaitForMainWindow(talvo);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitFor(
        process, [&] { return ShowsOnLine(main); }, STEP_LIMIT_MS))
        << "2001 not on line after the second sign-in";
    EXPECT_TRUE(WaitFor(
        process, [&] { return !ShowsOnLine(main) && StatusText(main) == "Online"; }, STEP_LIMIT_MS))
        << "2001 never went off line";
    EXPECT_EQ(talvo.Close(), 0);
}
