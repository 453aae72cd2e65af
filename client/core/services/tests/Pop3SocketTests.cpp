// The mailbox check against a scripted POP3 server: the commands byte for
// byte, the reports to the sockets window, the seen-mail list, and servers
// that split, misorder, refuse or never end their replies.
#include "BCPop3Socket.h"
#include "BCSocketTable.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "ScriptedLines.h"
#include "TestServers.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

namespace {

using Reports = std::vector<std::pair<WPARAM, LPARAM>>;

constexpr UINT NOTIFY = BC_MSG_POP3_REPORT;

// The sockets window as the check sees it.
struct MailWindow {
    HWND hwnd = nullptr;
    BCSocketTable table;
    Reports reports;
    HANDLE readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MailWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self) {
            LRESULT result = 0;
            if (message == B_MSG_MAIL) {
                self->reports.push_back({wParam, lParam});
                return 0;
            }
            if (self->table.HandleOwnerMessage(message, wParam, lParam, &result)) {
                if (message == BC_MSG_SOCKET_EVENT && WSAGETSELECTEVENT(lParam) == FD_READ)
                    SetEvent(self->readDone);
                return result;
            }
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    MailWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KivMailTestWindow";
        RegisterClassA(&wc);
        hwnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MailWindow()
    {
        DestroyWindow(hwnd);
        CloseHandle(readDone);
    }

    bool Finished() const
    {
        for (const auto& r : reports)
            if (r.first == BC_POP3_COMPLETE || r.first == BC_POP3_REFUSED || r.first == BC_POP3_UNREACHABLE)
                return true;
        return false;
    }
    // Handles messages until the check has ended (the bound only keeps a
    // broken check from hanging the run).
    void PumpUntilFinished()
    {
        const DWORD start = GetTickCount();
        MSG msg;
        while (!Finished() && GetTickCount() - start < 10000) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
};

bool BindWinsock()
{
    static bool bound = LoadWinsockWithoutEventSelection("wsock32.dll") != 0;
    return bound;
}

BCPeerAddress* Loopback(uint16_t port)
{
    auto* a = new BCPeerAddress;
    a->m_ip = htonl(INADDR_LOOPBACK);
    a->m_realIp = a->m_ip;
    a->m_port = port;
    a->m_secondPort = port;
    a->m_connectionType = 4;
    return a;
}

// One check on a socket, against one script; the reports and the bytes sent.
struct Check {
    Reports reports;
    std::string sent;
};

Check RunCheck(MailWindow& window, BCPop3Socket& socket, const std::vector<LineStep>& steps,
               std::vector<std::string> greeting = {"+OK ready\r\n"})
{
    window.reports.clear();
    ScriptedLines server(std::move(greeting), steps, window.readDone);
    socket.Reset();
    socket.GetPeerAddress()->m_port = server.Port();
    EXPECT_EQ(socket.Connect(reinterpret_cast<void*>(1)), 1);
    window.PumpUntilFinished();
    return {window.reports, server.Received()};
}

std::string Headers(const std::string& from, const std::string& subject, const std::string& id)
{
    return "From: " + from + "\r\nSubject: " + subject + "\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\nX-UIDL: " + id
           + "\r\n\r\n.\r\n";
}

std::vector<LineStep> SignIn(const std::string& stat)
{
    return {{"USER alice", {"+OK\r\n"}}, {"PASS s3cret", {"+OK signed in\r\n"}}, {"STAT", {stat}}};
}

const std::string SIGN_IN = "USER alice\r\nPASS s3cret\r\nSTAT\r\n";

class Pop3Check : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BindWinsock());
        socket = std::make_unique<BCPop3Socket>("alice", "s3cret", NOTIFY, window.hwnd, &settings, Loopback(110));
        ASSERT_EQ(socket->Create(0), 1);
    }
    MailWindow window;
    BCNetSettings settings;
    std::unique_ptr<BCPop3Socket> socket;
};

} // namespace

// A mailbox followed over four checks on one socket: first sight, an
// unchanged box, one that grew by more than the allowance, and one whose
// first message was deleted. Replies come split across reads, the unique id
// may be the first header.
TEST_F(Pop3Check, FollowsTheMailboxAcrossChecks)
{
    const std::string first = Headers("Ann <ann@kiv.test>", "Lunch", "id-1");
    const std::string second = "X-UIDL: id-2\r\nX-Original-From: Zed\r\nFrom: Bo\r\nSubject: Plans\r\n\r\n.\r\n";
    std::vector<LineStep> steps = SignIn("+OK 2 300\r\n");
    steps.push_back(
        {"TOP 1 0",
         {"+OK\r\n", first.substr(0, 20), first.substr(20, first.size() - 23), first.substr(first.size() - 3)}});
    steps.push_back({"TOP 2 0", {"+OK headers follow\r\n" + second}});
    Check c = RunCheck(window, *socket, steps, {"+O", "K POP3 ready\r\n"});
    EXPECT_EQ(c.sent, SIGN_IN + "TOP 1 0\r\nTOP 2 0\r\nQUIT\r\n");
    EXPECT_EQ(c.reports, (Reports{{147, 2}, {147, 1}, {144, 2}}));
    std::vector<BCMailHeader> seen = GetSeenMailCopy();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m_from, "Ann <ann@kiv.test>");
    EXPECT_EQ(seen[0].m_subject, "Lunch");
    EXPECT_EQ(seen[0].m_date, "Mon, 7 Dec 2026 10:00:00 +0000");
    EXPECT_EQ(seen[0].m_uniqueId, "id-1");
    EXPECT_EQ(seen[1].m_uniqueId, "id-2");
    EXPECT_EQ(seen[1].m_subject, "Plans");
    EXPECT_EQ(seen[1].m_from, "Bo");
    EXPECT_EQ(seen[1].m_date, "");
    EXPECT_EQ(BCPop3Socket::GetNewMailCount(), 2u);

    // Same count, at most 11 bytes more: nothing fetched.
    c = RunCheck(window, *socket, SignIn("+OK 2 311\r\n"));
    EXPECT_EQ(c.sent, SIGN_IN + "QUIT\r\n");
    EXPECT_EQ(c.reports, (Reports{{144, 0}}));

    // 12 bytes more: every header again, nothing new.
    steps = SignIn("+OK 2 323\r\n");
    steps.push_back({"TOP 1 0", {"+OK\r\n" + first}});
    steps.push_back({"TOP 2 0", {"+OK\r\n" + second}});
    c = RunCheck(window, *socket, steps);
    EXPECT_EQ(c.sent, SIGN_IN + "TOP 1 0\r\nTOP 2 0\r\nQUIT\r\n");
    EXPECT_EQ(c.reports, (Reports{{147, 2}, {147, 1}, {144, 0}}));

    // The first message deleted: its header leaves the list, no new mail.
    steps = SignIn("+OK 1 150\r\n");
    steps.push_back({"TOP 1 0", {"+OK\r\n" + second}});
    c = RunCheck(window, *socket, steps);
    EXPECT_EQ(c.reports, (Reports{{147, 1}, {144, 0}}));
    seen = GetSeenMailCopy();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_uniqueId, "id-2");

    // Quit clears the finished check: the same box is read again.
    socket->Quit();
    steps = SignIn("+OK 1 150\r\n");
    steps.push_back({"TOP 1 0", {"+OK\r\n" + second}});
    c = RunCheck(window, *socket, steps);
    EXPECT_EQ(c.sent, SIGN_IN + "TOP 1 0\r\nQUIT\r\n");
}

// Without an id among the headers the server's own is asked for; a header
// block longer than the reply buffer is cut, read to its end, and the
// reply after it is read as its own.
TEST_F(Pop3Check, TakesTheServersIdWhenTheHeadersHaveNone)
{
    const std::string longHeader = "Received: " + std::string(6000, 'r') + "\r\n";
    std::vector<LineStep> steps = SignIn("+OK 2 9000\r\n");
    steps.push_back({"TOP 1 0", {"+OK\r\nFrom: Cy\r\nSubject: No id\r\n\r\n.\r\n"}});
    steps.push_back({"UIDL 1", {"+OK 1 srv-77\r\n"}});
    steps.push_back({"TOP 2 0", {"+OK\r\nSubject: Big\r\n" + longHeader, longHeader + "X-UIDL: late\r\n\r\n.\r\n"}});
    steps.push_back({"UIDL 2", {"+OK 2 srv-78\r\n"}});
    Check c = RunCheck(window, *socket, steps);
    EXPECT_EQ(c.sent, SIGN_IN + "TOP 1 0\r\nUIDL 1\r\nTOP 2 0\r\nUIDL 2\r\nQUIT\r\n");
    EXPECT_EQ(c.reports, (Reports{{147, 2}, {147, 1}, {144, 2}}));
    std::vector<BCMailHeader> seen = GetSeenMailCopy();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m_uniqueId, "srv-77");
    EXPECT_EQ(seen[0].m_subject, "No id");
    EXPECT_EQ(seen[1].m_uniqueId, "srv-78");
    EXPECT_EQ(seen[1].m_subject, "Big");
}

// Refusals, malformed and hostile replies: the state it failed in, a
// goodbye, and nothing sent after it.
TEST_F(Pop3Check, RefusedAndHostileRepliesEndTheCheck)
{
    struct Case {
        const char* what;
        std::vector<std::string> greeting;
        std::vector<LineStep> steps;
        std::string sent;
        Reports reports;
    };
    auto with = [](std::vector<LineStep> steps, LineStep more) {
        steps.push_back(std::move(more));
        return steps;
    };
    const std::vector<Case> cases = {
        {"greeting refused", {"-ERR busy\r\n"}, {}, "QUIT\r\n", {{112, 1}}},
        {"wrong password",
         {"+OK\r\n"},
         {{"USER alice", {"+OK\r\n"}}, {"PASS s3cret", {"-ERR invalid login\r\n"}}},
         "USER alice\r\nPASS s3cret\r\nQUIT\r\n",
         {{112, 3}}},
        {"-ERR to TOP",
         {"+OK\r\n"},
         with(SignIn("+OK 1 10\r\n"), {"TOP 1 0", {"-ERR no such message\r\n"}}),
         SIGN_IN + "TOP 1 0\r\nQUIT\r\n",
         {{147, 1}, {112, 5}}},
        {"STAT not two numbers", {"+OK\r\n"}, SignIn("+OK many\r\n"), SIGN_IN + "QUIT\r\n", {{112, 4}}},
        {"endless greeting line", {"+OK " + std::string(70000, 'x')}, {}, "QUIT\r\n", {{112, 1}}},
        {"endless header block",
         {"+OK\r\n"},
         with(SignIn("+OK 1 500\r\n"),
              {"TOP 1 0", {"+OK\r\nX-UIDL: e\r\n", "Received: " + std::string(70000, 'r') + "\r\n"}, true}),
         SIGN_IN + "TOP 1 0\r\n",
         {{147, 1}, {112, 5}}},
        {"server gone", {"+OK\r\n"}, {{"USER alice", {"+OK\r\n"}, true}}, "USER alice\r\n", {{112, 3}}},
        {"empty mailbox", {"+OK\r\n"}, SignIn("+OK 0 0\r\n"), SIGN_IN + "QUIT\r\n", {{144, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Check c = RunCheck(window, *socket, k.steps, k.greeting);
        EXPECT_EQ(c.sent, k.sent);
        EXPECT_EQ(c.reports, k.reports);
    }
}

// A line break in the user name or password would smuggle in a command of
// its own: nothing of it is sent.
TEST_F(Pop3Check, ALineBreakInTheSignInIsRefused)
{
    struct Case {
        const char* user;
        const char* password;
        std::string sent;
        WPARAM state;
    };
    const std::vector<Case> cases = {
        {"alice\r\nDELE 1", "s3cret", "QUIT\r\n", 2},
        {"alice", "s3cret\nDELE 1", "USER alice\r\nQUIT\r\n", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.user);
        BCPop3Socket::SetUser(k.user);
        BCPop3Socket::SetPassword(k.password);
        Check c = RunCheck(window, *socket, {{"USER alice", {"+OK\r\n"}}});
        EXPECT_EQ(c.sent, k.sent);
        EXPECT_EQ(c.reports, (Reports{{112, k.state}}));
    }
}

TEST_F(Pop3Check, AnUnreachableServerIsReportedAtOnce)
{
    socket->Reset();
    socket->GetPeerAddress()->m_port = ClosedPort();
    socket->Connect(reinterpret_cast<void*>(1));
    window.PumpUntilFinished();
    EXPECT_EQ(window.reports, (Reports{{102, 0}}));
}

// Through the SOCKS server of the test run, both versions: the same
// dialogue reaches the POP3 server; a server the proxy cannot reach is
// reported as unreachable.
TEST_F(Pop3Check, GoesThroughTheOwnersSocksProxy)
{
    const char* proxy = getenv("KIV_TEST_SOCKS5");
    if (!proxy || !*proxy)
        GTEST_SKIP() << "no SOCKS server: " << (getenv("KIV_TEST_SOCKS_ERROR") ? getenv("KIV_TEST_SOCKS_ERROR") : "");
    const std::string text = proxy;
    settings.m_connectionType = BC_CONN_SOCKS;
    settings.m_socksIp = htonl(INADDR_LOOPBACK);
    settings.m_socksVersion = 5;
    // No proxy listening: the check fails although the server is up.
    settings.m_socksPort = ClosedPort();
    {
        ScriptedLines server({"+OK\r\n"}, {}, window.readDone);
        window.reports.clear();
        socket->Reset();
        socket->GetPeerAddress()->m_port = server.Port();
        socket->Connect(reinterpret_cast<void*>(1));
        window.PumpUntilFinished();
        EXPECT_EQ(window.reports, (Reports{{102, 0}}));
    }
    settings.m_socksPort = uint16_t(atoi(text.substr(text.find(':') + 1).c_str()));
    for (uint8_t version : {4, 5}) {
        SCOPED_TRACE(int(version));
        settings.m_socksVersion = version;
        BCPop3Socket::SetUser("alice");
        BCPop3Socket::SetPassword("s3cret");
        Check c = RunCheck(window, *socket, SignIn("+OK 0 0\r\n"));
        EXPECT_EQ(c.sent, SIGN_IN + "QUIT\r\n");
        EXPECT_EQ(c.reports, (Reports{{144, 0}}));

        window.reports.clear();
        socket->Reset();
        socket->GetPeerAddress()->m_port = ClosedPort();
        socket->Connect(reinterpret_cast<void*>(1));
        window.PumpUntilFinished();
        EXPECT_EQ(window.reports, (Reports{{102, 0}}));
    }
    // SOCKS5 with the test account's user name and password, then a wrong
    // password, which the proxy refuses before the server is reached.
    const char* user = getenv("KIV_TEST_SOCKS_USER");
    const char* password = getenv("KIV_TEST_SOCKS_PASSWORD");
    if (!user || !*user)
        return;
    settings.m_socksVersion = 5;
    settings.m_socksAuth = 1;
    settings.SetSocksUserName(user);
    settings.SetSocksPassword(password);
    BCPop3Socket::SetUser("alice");
    BCPop3Socket::SetPassword("s3cret");
    Check c = RunCheck(window, *socket, SignIn("+OK 0 0\r\n"));
    EXPECT_EQ(c.sent, SIGN_IN + "QUIT\r\n");
    EXPECT_EQ(c.reports, (Reports{{144, 0}}));
    settings.SetSocksPassword((std::string(password) + "x").c_str());
    ScriptedLines server({"+OK\r\n"}, {}, window.readDone);
    window.reports.clear();
    socket->Reset();
    socket->GetPeerAddress()->m_port = server.Port();
    socket->Connect(reinterpret_cast<void*>(1));
    window.PumpUntilFinished();
    EXPECT_EQ(window.reports, (Reports{{102, 0}}));
}

namespace {

// The maildir of the dovecot of the test run, as Wine sees it.
std::string DovecotMaildir()
{
    const char* dir = getenv("KIV_TEST_POP3_MAILDIR");
    return dir ? dir : "";
}

// The messages and the server's own lists of them (its UIDs would keep a
// re-made message behind the others).
void ClearMaildir(const std::string& dir)
{
    for (const char* sub : {"\\new\\", "\\cur\\", "\\"}) {
        WIN32_FIND_DATAA found;
        const std::string folder = dir + sub;
        HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + found.cFileName).c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
}

// Removes the message whose file name begins with the prefix, wherever
// the server has moved it.
bool DeleteMessage(const std::string& dir, const std::string& prefix)
{
    for (const char* sub : {"\\new\\", "\\cur\\"}) {
        WIN32_FIND_DATAA found;
        const std::string folder = dir + sub;
        HANDLE h = FindFirstFileA((folder + prefix + "*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        FindClose(h);
        return DeleteFileA((folder + found.cFileName).c_str()) != 0;
    }
    return false;
}

void WriteMessage(const std::string& dir, int n)
{
    const std::string name = dir + "\\new\\100000000" + std::to_string(n) + ".M1P1.kivtest";
    const std::string text = "From: Sender " + std::to_string(n) + " <s" + std::to_string(n)
                             + "@kiv.test>\nSubject: Message " + std::to_string(n) + "\nX-UIDL: kiv-uidl-"
                             + std::to_string(n) + "\n\nBody " + std::to_string(n) + "\n";
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

} // namespace

// Dovecot of the test run with three messages: all new, then unchanged
// (nothing fetched), then with the first one gone; a wrong password.
TEST_F(Pop3Check, FollowsADovecotMailbox)
{
    const TestServer pop3 = FindTestServer("KIV_TEST_POP3");
    KIV_NEED_TEST_SERVER(pop3, "POP3");
    const uint16_t port = pop3.port;
    const std::string dir = DovecotMaildir();
    ClearMaildir(dir);
    for (int n = 1; n <= 3; ++n)
        WriteMessage(dir, n);
    BCPop3Socket::SetUser("kivtest");
    BCPop3Socket::SetPassword("kivpass");
    // A check from scratch: the shared list may hold another test's mail.
    socket->Quit();
    auto check = [&] {
        window.reports.clear();
        socket->Reset();
        socket->GetPeerAddress()->m_port = port;
        socket->Connect(reinterpret_cast<void*>(1));
        window.PumpUntilFinished();
        return window.reports;
    };
    EXPECT_EQ(check(), (Reports{{147, 3}, {147, 2}, {147, 1}, {144, 3}}));
    std::vector<BCMailHeader> seen = GetSeenMailCopy();
    ASSERT_EQ(seen.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(seen[size_t(n - 1)].m_uniqueId, "kiv-uidl-" + std::to_string(n));
        EXPECT_EQ(seen[size_t(n - 1)].m_subject, "Message " + std::to_string(n));
    }
    EXPECT_EQ(seen[0].m_from, "Sender 1 <s1@kiv.test>");

    EXPECT_EQ(check(), (Reports{{144, 0}}));

    ASSERT_TRUE(DeleteMessage(dir, "1000000001."));
    EXPECT_EQ(check(), (Reports{{147, 2}, {147, 1}, {144, 0}}));
    seen = GetSeenMailCopy();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m_uniqueId, "kiv-uidl-2");
    EXPECT_EQ(seen[1].m_uniqueId, "kiv-uidl-3");

    BCPop3Socket::SetPassword("wrong");
    EXPECT_EQ(check(), (Reports{{112, 3}}));
}
