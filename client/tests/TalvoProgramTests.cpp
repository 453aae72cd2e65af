// Talvo.exe itself against the built Hubrin.exe: an owner made by
// talvosetup signs in with "-minimize", takes a message another client
// sends it through the server, and ends cleanly when its window closes; a
// second start hands over to the first and ends. Without an owner, the
// sign-in's new number and its request for an account, which lands in the
// server's request file.
#include "BCUserRecord.h"
#include "RequestFileHandOver.h"
#include "TalvoTestRig.h"
#include "ZCException.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

namespace {

class TalvoProgram : public testing::Test {
protected:
    ClientRegistry m_registry;
};

std::string AddOwner(uint16_t port, const char* extra = "")
{
    return SetupCommand() + " add-owner 2001 127.0.0.1 " + std::to_string(port) + extra;
}

// Hubrin started, then owner 2001 added by talvosetup with the options and
// the text typed at its password prompt.
testing::AssertionResult StartWithOwner(HubrinRun& hubrin, const char* setupExtra, const char* typed = "secret1\n")
{
    std::string error;
    if (!hubrin.Start(&error))
        return testing::AssertionFailure() << "Hubrin: " << error;
    const long code = RunWithInput(AddOwner(hubrin.port, setupExtra), typed);
    if (code != 0)
        return testing::AssertionFailure() << "talvosetup ended with " << code;
    return testing::AssertionSuccess();
}

// The top window of that title once the client shows it, or null. A
// dialog has its title from its creation on, but fills its controls only
// before it shows: typed into earlier, its defaults overwrite the text.
HWND WaitForWindow(HANDLE process, const char* title, DWORD limitMs)
{
    HWND window = nullptr;
    WaitFor(
        process,
        [&] {
            window = FindWindowA(nullptr, title);
            return window && IsWindowVisible(window);
        },
        limitMs);
    return window && IsWindowVisible(window) ? window : nullptr;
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
    EXPECT_EQ(last, RIG_OWNER);
    EXPECT_FALSE(m_registry.Data().Files().empty());

    // Files that cannot be written leave no owner behind: the next try
    // makes him instead of finding him there.
    const std::string blocked = m_registry.Data().Path() + "\\2003.dat";
    ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
    EXPECT_EQ(RunWithInput(SetupCommand() + " add-owner 2003 127.0.0.1 4000", "secret1\n"), 1);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\Owners\\2003", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    if (key)
        RegCloseKey(key);
    size = sizeof last;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\Owners", "LastOwner", RRF_RT_REG_DWORD,
                           nullptr, &last, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(last, RIG_OWNER);
    ASSERT_TRUE(RemoveDirectoryA(blocked.c_str()));
    EXPECT_EQ(RunWithInput(SetupCommand() + " add-owner 2003 127.0.0.1 4000", "secret1\n"), 0);
}

TEST_F(TalvoProgram, SignsInTakesAMessageAndEndsCleanly)
{
    HubrinRun hubrin;
    ASSERT_TRUE(StartWithOwner(hubrin, " --save-password --contacts 1"));
    // The other user first, so that the server is known to be up; with its
    // own list sent it is on line.
    BCTestClient other;
    ASSERT_TRUE(other.Open());
    other.SetServerPort(hubrin.port);
    other.SetAutoAck(true);
    uint16_t next = SignInOther(other);
    ASSERT_NE(next, 0);
    other.Send(1030, next++, RIG_OTHER, 0, BCTestBody().U8(1).U32(RIG_OWNER).Get());
    other.Collect(300);

    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(" -minimize"));
    HANDLE process = talvo.process.hProcess;
    EXPECT_TRUE(WaitFor(
        process, [&] { return hubrin.LogHas("User Online 2001"); }, 60000));
    HWND main = talvo.WaitForMainWindow();
    EXPECT_NE(main, nullptr);
    EXPECT_TRUE(WaitFor(
        process, [&] { return StatusText(main) == "Online"; }, 30000))
        << StatusText(main);
    // Started hidden: only the tray icon shows.
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_GT(QueryNumber(hubrin.sql, "select lastlogin from kivusers_tb where uin = 2001"), 0);
    // The contact that was on line before the owner signed in, then its
    // going off line and its coming back while the owner stays on line.
    // The "Online" list shows a heading above the users on line.
    auto onlineRows = [&] { return OnlineListCount(main); };
    EXPECT_TRUE(WaitFor(
        process, [&] { return onlineRows() >= 2; }, 30000))
        << onlineRows();
    other.Send(1080, next++, RIG_OTHER, 0, BCTestBody().String("B_USER_DISC").Get());
    EXPECT_TRUE(WaitFor(
        process, [&] { return onlineRows() <= 1; }, 30000))
        << onlineRows();
    next = SignInOther(other);
    ASSERT_NE(next, 0);
    other.Send(1030, next++, RIG_OTHER, 0, BCTestBody().U8(1).U32(RIG_OWNER).Get());
    EXPECT_TRUE(WaitFor(
        process, [&] { return onlineRows() >= 2; }, 30000))
        << onlineRows();

    // A second start hands "RUN" to the first and ends at once.
    TalvoRun second;
    ASSERT_TRUE(second.Start(""));
    EXPECT_EQ(WaitForSingleObject(second.process.hProcess, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);

    // A user file handed over by a second start: the first imports the
    // user and, being on line, opens a message to him (the Send button).
    std::string card = m_registry.Data().Path() + "\\lewis.uin";
    {
        FILE* f = std::fopen(card.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("[Kiv User]\r\nUIN=3003\r\nEmail=lewis@example.org\r\nNickName=Lewis\r\n"
                   "FirstName=Charles\r\nLastName=Dodgson\r\n",
                   f);
        std::fclose(f);
    }
    TalvoRun third;
    ASSERT_TRUE(third.Start(" \"" + card + "\""));
    EXPECT_EQ(WaitForSingleObject(third.process.hProcess, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitFor(
        process, [&] { return FindWindowWithControl(talvo.process.dwProcessId, 1102) != nullptr; }, 30000));

    // A message through the server: the server delivers it to the signed-in
    // owner, whose acknowledgement keeps it out of the stored messages.
    const uint16_t message = next++;
    other.Send(270, message, RIG_OTHER, 0, BCTestBody().U32(RIG_OWNER).U16(1).String("hello from 2002").Get());
    bool acked = false;
    BCTestDatagram d;
    while (!acked && other.Receive(&d, 10000))
        acked = d.command == 10 && d.sequence == message;
    EXPECT_TRUE(acked);
    // Long enough for the server to give a message up when it is not acknowledged.
    other.Collect(3000);
    EXPECT_EQ(talvo.Close(), 0);
    EXPECT_TRUE(WaitFor(
        hubrin.process.hProcess, [&] { return hubrin.LogHas("User Offline 2001"); }, 30000));
    EXPECT_EQ(QueryNumber(hubrin.sql, "select count(*) from kivmsgs_tb where touin = 2001"), 0);
}

// Each sign-in that does not end on line leaves a dialog over the window;
// its Cancel (or OK for the refusal text) leaves the client off line.
TEST_F(TalvoProgram, RefusedSignInsShowTheirDialogAndStayOffLine)
{
    struct Case {
        const char* name;
        const char* setupExtra;
        const char* password;
        const char* sql; // run before the start, or null
        const char* dialogTitle;
        const char* dialogText; // the refusal text shown, or null
    } cases[] = {
        {"unsaved password", "", "secret1\n", nullptr, "Password Verification", nullptr},
        {"wrong saved password", " --save-password", "wrong\n", nullptr, "Password Verification", nullptr},
        {"disabled account", " --save-password", "secret1\n", "update kivusers_tb set disabled = 1 where uin = 2001",
         "Account Disabled", "Gone fishing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRegistry registry;
        HubrinRun hubrin;
        ASSERT_TRUE(StartWithOwner(hubrin, c.setupExtra, c.password));
        std::string error;
        if (c.sql) {
            ASSERT_EQ(ExecuteDirect(hubrin.sql, c.sql, &error), 1) << error;
            ASSERT_EQ(ExecuteDirect(hubrin.sql,
                                    "insert into kivdisable_tb (uin, message) values (2001, 'Gone fishing')", &error),
                      1)
                << error;
        }
        TalvoRun talvo;
        ASSERT_TRUE(talvo.Start(" -minimize"));
        HANDLE process = talvo.process.hProcess;
        HWND dialog = WaitForWindow(process, c.dialogTitle, 60000);
        EXPECT_NE(dialog, nullptr);
        if (c.dialogText && dialog) {
            char text[128] = "";
            SendMessageTimeoutA(GetDlgItem(dialog, 1025), WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000,
                                nullptr);
            EXPECT_STREQ(text, c.dialogText);
        }
        if (dialog)
            PostMessageA(dialog, WM_COMMAND, c.dialogText ? IDOK : IDCANCEL, 0);
        HWND main = FindMainWindow(talvo.process.dwProcessId);
        EXPECT_TRUE(WaitFor(
            process, [&] { return StatusText(main) == "Disconnected"; }, 30000))
            << StatusText(main);
        EXPECT_FALSE(hubrin.LogHas("User Online 2001"));
        EXPECT_EQ(talvo.Close(), 0);
    }
}

namespace {

// A control's text in another process.
std::string RemoteText(HWND control)
{
    char text[256] = "";
    SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

void RemoteSetText(HWND control, const std::string& text)
{
    SendMessageTimeoutA(control, WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
}

// The sign-in takes ports up to 32767 only, below the system's own range.
// The search starts at a random port: process ids repeat across Wine
// prefixes, so test programs of other prefixes would start where this one
// does.
uint16_t FreeLowUdpPort()
{
    for (uint16_t port = uint16_t(20000 + std::random_device()() % 10000); port < 32768; ++port) {
        BCTestClient probe;
        if (probe.OpenOn(port))
            return port;
    }
    return 0;
}

// Hubrin on a port the sign-in takes, Talvo without an owner: its sign-in
// dialog with the server's fields filled in, or null.
HWND StartAtSignIn(HubrinRun& hubrin, TalvoRun& talvo)
{
    hubrin.port = FreeLowUdpPort();
    std::string error;
    if (!hubrin.port || !hubrin.Start(&error) || !talvo.Start("")) {
        ADD_FAILURE() << "no server or client: " << error;
        return nullptr;
    }
    HWND dialog = WaitForWindow(talvo.process.hProcess, "Talvo Client - Sign In", 60000);
    if (!dialog) {
        ADD_FAILURE() << "no sign-in dialog";
        return nullptr;
    }
    RemoteSetText(GetDlgItem(dialog, 1002), "127.0.0.1");
    RemoteSetText(GetDlgItem(dialog, 1003), std::to_string(hubrin.port));
    return dialog;
}

// From the sign-in's "Request Access" to the administrator's note read and
// closed: the request dialog (the sign-in under it), or null.
HWND ReadRegistrationNotes(HubrinRun& hubrin, TalvoRun& talvo, HWND* signIn)
{
    if (!(*signIn = StartAtSignIn(hubrin, talvo)))
        return nullptr;
    HANDLE process = talvo.process.hProcess;
    PostMessageA(*signIn, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
    HWND request = WaitForWindow(process, "Request Access", 30000);
    if (!request) {
        ADD_FAILURE() << "no request dialog";
        return nullptr;
    }
    PostMessageA(request, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
    HWND note = WaitForWindow(process, "Administrator's Note", 60000);
    if (!note) {
        ADD_FAILURE() << "no administrator's note";
        return nullptr;
    }
    PostMessageA(note, WM_COMMAND, IDOK, 0);
    return request;
}

} // namespace

// Without an owner the client asks for a Kiv number: the server checks the
// password, logs the new owner in and its details are fetched.
TEST_F(TalvoProgram, ANewNumberSignsInThroughTheSignInDialog)
{
    HubrinRun hubrin;
    TalvoRun talvo;
    HWND dialog = StartAtSignIn(hubrin, talvo);
    ASSERT_NE(dialog, nullptr);
    HANDLE process = talvo.process.hProcess;
    RemoteSetText(GetDlgItem(dialog, 1010), std::to_string(RIG_OWNER));
    RemoteSetText(GetDlgItem(dialog, 1001), "secret1");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    HWND done = nullptr;
    // A sign-in that does not end says whether the dialog still waits (its
    // inputs off) and what the server saw.
    EXPECT_TRUE((done = WaitForWindow(process, "Success Login", 60000)) != nullptr)
        << RemoteText(GetDlgItem(dialog, 1474))
        << (IsWindowEnabled(GetDlgItem(dialog, 1007)) ? ", inputs on" : ", inputs off") << "\nserver log:\n"
        << hubrin.LogLinesWith("");
    EXPECT_EQ(RemoteText(GetDlgItem(dialog, 1474)), "Login Done");
    EXPECT_TRUE(hubrin.LogHas("User Online 2001"));
    if (done)
        PostMessageA(done, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor(
        process, [&] { return !IsWindow(dialog); }, 30000));
    // The new owner is kept on this computer.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\Owners\\2001", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    if (key)
        RegCloseKey(key);
    talvo.Close();
}

// The sign-in's "Request Access" asks the server for its registration
// notes; with registration closed (the server's default) it says so.
TEST_F(TalvoProgram, RequestAccessReadsTheNotesOfAClosedRegistration)
{
    HubrinRun hubrin;
    TalvoRun talvo;
    HWND signIn = nullptr;
    HWND request = ReadRegistrationNotes(hubrin, talvo, &signIn);
    ASSERT_NE(request, nullptr);
    HANDLE process = talvo.process.hProcess;
    HWND closed = nullptr;
    EXPECT_TRUE((closed = WaitForWindow(process, "Registration Disabled", 30000)) != nullptr);
    if (closed) {
        char text[128] = "";
        HWND label = FindWindowExA(closed, nullptr, "Static", nullptr);
        while (label && !text[0]) {
            SendMessageTimeoutA(label, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
            label = text[0] ? label : FindWindowExA(closed, label, "Static", nullptr);
        }
        EXPECT_STREQ(text, "Registration has been disabled.");
        PostMessageA(closed, WM_COMMAND, IDOK, 0);
    }
    EXPECT_TRUE(WaitFor(
        process,
        [&] { return !IsWindowEnabled(GetDlgItem(request, 1007)) && IsWindowEnabled(GetDlgItem(request, 1006)); },
        30000))
        << "only the notes button comes back";
    // Cancel when idle closes it; the sign-in stays.
    PostMessageA(request, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor(
        process, [&] { return !IsWindow(request); }, 30000));
    EXPECT_TRUE(IsWindow(signIn));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT) << "the client still runs";
}

namespace {

// A control of that id anywhere under the window (a wizard's pages too).
HWND FindControl(HWND top, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

// The requests of the server's request file as the administration program
// takes them in (each entry read as its user record; the file is gone after).
std::vector<std::unique_ptr<BCUserRecord>> TakeRequests(const std::string& path)
{
    std::vector<std::unique_ptr<BCUserRecord>> requests;
    TakeRequestFile(path.c_str(), [&](ZCStream& stream) {
        auto request = std::make_unique<BCUserRecord>();
        request->Serialize(stream, ZC_MODE_READ);
        requests.push_back(std::move(request));
    });
    return requests;
}

std::string Field(const char* text) { return text ? text : "(null)"; }

} // namespace

// With registration open the notes let the applicant on: his details, his
// reason and the request, which the server answers and appends to its
// request file with the details, the reason and the time it came.
TEST_F(TalvoProgram, RequestAccessSendsARequestIntoTheServersFile)
{
    HubrinRun hubrin;
    const std::string file = hubrin.logs.Path() + "\\NewRegisterReq.dat";
    hubrin.key.String("Get Register Request", "Yes");
    hubrin.key.String("RegisterNewFile", file.c_str(), "Files");
    TalvoRun talvo;
    HWND signIn = nullptr;
    HWND request = ReadRegistrationNotes(hubrin, talvo, &signIn);
    ASSERT_NE(request, nullptr);
    HANDLE process = talvo.process.hProcess;
    const DWORD id = talvo.process.dwProcessId;
    auto enabled = [&](int control) {
        return WaitFor(
            process, [&] { return IsWindowEnabled(GetDlgItem(request, control)) != FALSE; }, 30000);
    };
    ASSERT_TRUE(enabled(1007)) << "registration is open";

    // The details: the main page's nickname, e-mail and names, then Save.
    PostMessageA(request, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    HWND details = nullptr;
    ASSERT_TRUE(WaitFor(
        process, [&] { return (details = FindWindowWithControl(id, 1173)) != nullptr; }, 30000));
    const struct {
        int control;
        const char* text;
    } typed[] = {{1176, "Jo"}, {1177, "jo@example.org"}, {1178, "Joanna"}, {1179, "Lee"}};
    for (const auto& t : typed)
        RemoteSetText(FindControl(details, t.control), t.text);
    PostMessageA(details, WM_COMMAND, MAKEWPARAM(1173, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor(
        process, [&] { return !IsWindow(details); }, 30000))
        << MessageBoxText(id, nullptr, request);
    ASSERT_TRUE(enabled(1008));

    PostMessageA(request, WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), 0);
    HWND reason = nullptr;
    ASSERT_TRUE((reason = WaitForWindow(process, "Registration Request", 30000)) != nullptr);
    RemoteSetText(GetDlgItem(reason, 1025), "Joining the lab in May");
    PostMessageA(reason, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(enabled(1012));

    const int64_t before = int64_t(time(nullptr));
    PostMessageA(request, WM_COMMAND, MAKEWPARAM(1012, BN_CLICKED), 0);
    HWND box = nullptr;
    std::string answer;
    EXPECT_TRUE(WaitFor(
        process, [&] { return !(answer = MessageBoxText(id, &box, request)).empty(); }, 60000));
    EXPECT_EQ(answer, "Registration OK");
    if (box)
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor(
        process, [&] { return RemoteText(GetDlgItem(request, IDCANCEL)) == "Done"; }, 30000));
    const int64_t after = int64_t(time(nullptr));

    const auto requests = TakeRequests(file);
    ASSERT_EQ(requests.size(), 1u);
    const BCUserRecord& r = *requests[0];
    EXPECT_EQ(Field(r.nickname) + "|" + Field(r.email) + "|" + Field(r.firstname) + "|" + Field(r.lastname) + "|"
                  + Field(r.reason),
              "Jo|jo@example.org|Joanna|Lee|Joining the lab in May");
    EXPECT_GE(int64_t(r.request_date.GetTime()), before);
    EXPECT_LE(int64_t(r.request_date.GetTime()), after);
    EXPECT_EQ(QueryNumber(hubrin.sql, "select count(*) from kivusers_tb"), 2) << "the server creates nobody";
    PostMessageA(request, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor(
        process, [&] { return !IsWindow(request); }, 30000));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT) << "the client still runs";
}

// The main menu's "Unregister Existing User" on the signed-in owner: his
// password and "Yes" make the server delete the account.
TEST_F(TalvoProgram, TheRemoveUserWizardDeletesTheAccountOnTheServer)
{
    HubrinRun hubrin;
    ASSERT_TRUE(StartWithOwner(hubrin, " --save-password"));
    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(" -minimize"));
    HANDLE process = talvo.process.hProcess;
    ASSERT_TRUE(WaitFor(
        process, [&] { return hubrin.LogHas("User Online 2001"); }, 60000));
    HWND main = talvo.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(QueryNumber(hubrin.sql, "select count(*) from kivusers_tb where uin = 2001"), 1);
    PostMessageA(main, WM_COMMAND, 32891, 0);
    HWND wizard = nullptr;
    ASSERT_TRUE((wizard = WaitForWindow(process, "Unregister Existing User", 30000)) != nullptr);
    RemoteSetText(FindControl(wizard, 1353), "secret1");
    PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(1138, BN_CLICKED), 0);
    HWND yes = nullptr;
    ASSERT_TRUE(WaitFor(
        process, [&] { return (yes = FindControl(wizard, 1269)) != nullptr && IsWindowVisible(yes); }, 30000));
    SendMessageTimeoutA(FindControl(wizard, 1388), BM_SETCHECK, BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    SendMessageTimeoutA(yes, BM_SETCHECK, BST_CHECKED, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(1138, BN_CLICKED), 0);
    EXPECT_TRUE(WaitFor(
        process, [&] { return QueryNumber(hubrin.sql, "select count(*) from kivusers_tb where uin = 2001") == 0; },
        60000))
        << RemoteText(FindControl(wizard, 1374));
    // The other account stays.
    EXPECT_EQ(QueryNumber(hubrin.sql, "select count(*) from kivusers_tb where uin = 2002"), 1);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT) << "the client still runs";
}

// Start-ups that end before a sign-in: neither sockets library binds (each
// try shows its box, then the program ends), and no owner at all (the
// registration takes over: no sign-in, the status shows registering).
TEST_F(TalvoProgram, StartsWithoutSocketsOrWithoutAnOwner)
{
    {
        ASSERT_EQ(RunWithInput(AddOwner(4000, " --save-password"), "secret1\n"), 0);
        // Wine's own wsock32 switched off for Talvo.exe during this start.
        const char* overrides = "Software\\Wine\\AppDefaults\\Talvo.exe\\DllOverrides";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, overrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "wsock32", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        RegCloseKey(key);
        struct Undo {
            ~Undo() { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Talvo.exe"); }
        } undo;
        TalvoRun talvo;
        bool started = talvo.Start(" -minimize");
        ASSERT_TRUE(started);
        std::vector<std::string> boxes;
        for (int i = 0; i < 2; ++i) {
            HWND box = nullptr;
            std::string text;
            EXPECT_TRUE(WaitFor(
                talvo.process.hProcess,
                [&] { return !(text = MessageBoxText(talvo.process.dwProcessId, &box)).empty(); }, 30000));
            if (!box)
                break;
            boxes.push_back(text);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            WaitFor(
                talvo.process.hProcess, [&] { return !IsWindow(box); }, 10000);
        }
        EXPECT_EQ(boxes, (std::vector<std::string>{"Sockets Initialization Failed", "Sockets Initialization Failed"}));
        EXPECT_EQ(WaitForSingleObject(talvo.process.hProcess, 30000), WAIT_OBJECT_0);
        EXPECT_EQ(FindMainWindow(talvo.process.dwProcessId), nullptr);
    }
    {
        ClientRegistry fresh;
        TalvoRun talvo;
        ASSERT_TRUE(talvo.Start(" -minimize"));
        HWND main = talvo.WaitForMainWindow();
        EXPECT_NE(main, nullptr);
        EXPECT_TRUE(WaitFor(
            talvo.process.hProcess, [&] { return StatusText(main) == "Register"; }, 30000))
            << StatusText(main);
        EXPECT_EQ(MessageBoxText(talvo.process.dwProcessId, nullptr), "");
        EXPECT_EQ(talvo.Close(), 0);
    }
}

// A High security owner: the contacts and the sign-in wait for his own
// password, which the prompt compares with the one his record holds (as
// typed, case and all). Cancel ends the program; a wrong password shows
// "Incorrect password" and the prompt stays; the right one signs him in.
TEST_F(TalvoProgram, AHighSecurityOwnerGivesHisPasswordFirst)
{
    HubrinRun hubrin;
    ASSERT_TRUE(StartWithOwner(hubrin, " --save-password --contacts 1 --high-security"));
    auto prompt = [] {
        HWND dialog = FindWindowA(nullptr, "Password Verification");
        return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
    };
    auto title = [](HWND window) {
        char text[64] = "";
        GetWindowTextA(window, text, sizeof text);
        return std::string(text);
    };
    auto answer = [](HWND dialog, const char* password) {
        SendMessageTimeoutA(GetDlgItem(dialog, 1159), WM_SETTEXT, 0, LPARAM(password), SMTO_ABORTIFHUNG, 5000, nullptr);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    {
        TalvoRun talvo;
        ASSERT_TRUE(talvo.Start(" -minimize"));
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor(
            talvo.process.hProcess, [&] { return (dialog = prompt()) != nullptr; }, 60000));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        ASSERT_EQ(WaitForSingleObject(talvo.process.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(talvo.process.hProcess, &code);
        EXPECT_EQ(code, 0u);
        EXPECT_FALSE(hubrin.LogHas("User Online 2001"));
    }
    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(" -minimize"));
    HANDLE process = talvo.process.hProcess;
    HWND main = talvo.WaitForMainWindow();
    EXPECT_NE(main, nullptr);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor(
        process, [&] { return (dialog = prompt()) != nullptr; }, 30000));
    for (const char* wrong : {"wrong", "SECRET1"}) {
        SCOPED_TRACE(wrong);
        answer(dialog, wrong);
        HWND box = nullptr;
        std::string text;
        EXPECT_TRUE(WaitFor(
            process, [&] { return !(text = MessageBoxText(talvo.process.dwProcessId, &box, dialog)).empty(); }, 30000));
        EXPECT_EQ(text, "Incorrect password");
        if (box)
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitFor(
            process, [&] { return !box || !IsWindow(box); }, 10000));
        EXPECT_EQ(prompt(), dialog);
        EXPECT_EQ(title(main), "XXXXXX");
        EXPECT_LE(OnlineListCount(main), 1);
        EXPECT_FALSE(hubrin.LogHas("User Online 2001"));
    }
    answer(dialog, "secret1");
    EXPECT_TRUE(WaitFor(
        process, [&] { return !IsWindow(dialog); }, 10000));
    EXPECT_TRUE(WaitFor(
        process, [&] { return StatusText(main) == "Online"; }, 30000))
        << StatusText(main);
    EXPECT_EQ(title(main), "2001");
    EXPECT_TRUE(WaitFor(
        hubrin.process.hProcess, [&] { return hubrin.LogHas("User Online 2001"); }, 30000));
    EXPECT_EQ(talvo.Close(), 0);
}
