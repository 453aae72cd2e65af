// The sign-in's decisions without a server: the pending-request sweep on
// the clock seam, the failures of requests, the owners in the registry,
// the accepted login's body, the retries after a lost connection and the
// connection-error texts. The main window and its dialogs are recorders.
#include "BCClock.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "NetworkThreads.h"
#include "OwnerEventFiles.h"
#include "PeriodicWork.h"
#include "RandomUser.h"
#include "Owners.h"
#include "Registry.h"
#include "Requests.h"
#include "SignIn.h"
#include "Wnd.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One message as the recorder window received it. The parameters are kept as raw numbers, so a
// test can still compare them after whatever they referred to is gone.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that keeps every private message it gets.
class RecorderWindow : public CWnd {
public:
    // The style has no WS_VISIBLE, so the window stays hidden, but it has a real handle. Posted
    // messages therefore travel through the thread's queue just as they would to a window of the
    // program.
    RecorderWindow() { CreateEx(0, nullptr, "recorder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~RecorderWindow() override { DestroyWindow(); }
    std::vector<Posted> m_posted;
    // Commands the session proxy posted (no session thread runs: they
    // arrive as thread messages).
    std::vector<uint16_t> m_sent;
    // The first 32-bit body value of each status change (1240) sent.
    std::vector<uint32_t> m_statusSent;
    // The length word that opens each statistics request (1330).
    std::vector<int16_t> m_statisticsLengths;
    // The group of each random-group registration (1380).
    std::vector<uint32_t> m_randomGroups;
    // Dispatches what is queued for this thread (and drops thread messages,
    // which the proxies post while no session thread runs).
    std::vector<Posted> Take()
    {
        // The pump does not wait: it empties the queue and returns. A test has to call Take after
        // the action it checks, because until then neither m_posted nor the m_sent family holds
        // what was posted.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message without a window handle was posted to the thread itself. DispatchMessage
            // has no window procedure to give it to, so it is read here.
            if (!msg.hwnd) {
                // For the session messages other than 124, lParam is taken to be a heap packet
                // that now belongs to the receiver. With 124 it is not read as a packet and not
                // deleted.
                if (msg.message == B_MSG_SESSION && msg.wParam != 124) {
                    auto* packet = reinterpret_cast<BCProtocolPacket*>(msg.lParam);
                    if (msg.wParam == 107)
                        m_sent.push_back(packet->m_command);
                    if (msg.wParam == 107 && packet->m_command == 1240) {
                        // The read position is wherever the writer left it, so it goes back to the
                        // start before the first value is read. The 1380 and 1330 branches need
                        // the same step.
                        packet->Seek(0);
                        m_statusSent.push_back(uint32_t(packet->ReadLong()));
                    }
                    if (msg.wParam == 107 && packet->m_command == 1380) {
                        packet->Seek(0);
                        m_randomGroups.push_back(uint32_t(packet->ReadLong()));
                    }
                    if (msg.wParam == 107 && packet->m_command == 1330) {
                        packet->Seek(0);
                        m_statisticsLengths.push_back(packet->ReadShort());
                    }
                    // With no session thread running, the recorder is the receiver and frees the
                    // packet. This must come after the branches above, which still read from it.
                    delete packet;
                }
                continue;
            }
            DispatchMessageA(&msg);
        }
        std::vector<Posted> taken;
        // The swap leaves m_posted empty, so the next call returns newer messages only. The lists
        // of sent commands are not emptied here: they grow across calls until a test clears them.
        taken.swap(m_posted);
        return taken;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Private messages are recorded and answered with 0 without reaching CWnd. Lower ones,
        // such as those of window creation and destruction, need the normal handling.
        if (message >= WM_USER) {
            m_posted.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The main window and the dialogs as the sign-in sees them.
class RecordingWindows : public BCCoreWindows {
public:
    CWnd* MainWindow() override { return m_main; }
    void SetStatusDisplay(int status) override { m_statuses.push_back(status); }
    void ShowError(const char* text, const char*, CWnd*) override { m_errors.push_back(text); }
    // Messages share the list with errors, so a check on the size of m_errors covers both kinds of
    // box.
    void ShowMessage(const char* text) override { m_errors.push_back(text); }
    void ShowNotice(UINT captionId, UINT textId, const char* linkText, const char*) override
    {
        // A null link becomes an empty string, because a std::string must not be built from a null
        // pointer.
        m_notices.push_back({captionId, textId, linkText ? linkText : ""});
    }
    struct Notice {
        UINT caption;
        UINT text;
        std::string link;
    };
    std::vector<Notice> m_notices;
    BCNetErrorChoice RunNetError(int*) override
    {
        ++m_netErrors;
        // The dialog is answered at once so that no test waits for a user. The counter lets a test
        // prove that the dialog was not asked for.
        return NETERROR_ABORT;
    }
    CWnd* m_main = nullptr;
    std::vector<int> m_statuses;
    std::vector<std::string> m_errors;
    int m_netErrors = 0;
};

// Gives each test a frozen clock, new proxies, emptied core state and recorders in place of the
// windows. The tests share one process and one message queue, so whatever a test leaves in a
// global or in the queue would show up in the next one.
class SignIn : public testing::Test {
protected:
    void SetUp() override
    {
        // From here the time moves only through BCClock::Advance, which makes the ages of requests
        // exact numbers instead of depending on the speed of the machine.
        BCClock::Freeze(1000000000, 5000000);
        SetCoreWindows(&m_windows);
        m_windows.m_main = &m_window;
        g_sessionProxy = new BCSessionProxy;
        g_socketsProxy = new BCSocketsProxy;
        ClearCoreState();
        // The request list and the retry counters are globals. The expiry of 120 and the counter
        // of 0 are the starting points that the sweep, login and reconnect tests calculate from.
        g_pendingRequests.ForgetAll();
        g_requestExpiry = 120;
        g_reconnectCounter = 0;
        g_reconnectDelay = -1;
    }
    void TearDown() override
    {
        // The entries hold window pointers, so they are dropped while m_window still exists.
        g_pendingRequests.ForgetAll();
        // Packets that are still queued are freed here. Left in the thread's queue, they would be
        // counted by the first Take of the next test.
        m_window.Take();
        ClearCoreState();
        delete g_sessionProxy;
        delete g_socketsProxy;
        g_sessionProxy = nullptr;
        g_socketsProxy = nullptr;
        // The recorders are members of the fixture and die with it, so the global pointer to them
        // has to be cleared first.
        SetCoreWindows(nullptr);
        BCClock::Release();
    }
    // A current owner with one server, as after a load.
    BCOwner* MakeOwner(uint32_t uin)
    {
        auto* owner = new BCOwner(uin);
        // The server list is emptied before the one entry is added, so that entry has index 0 and
        // servers added by a test follow as 1 and 2. The checks on m_currentServer depend on this.
        owner->m_preferences.m_servers.DeleteAll();
        owner->m_preferences.m_servers.Add(new BCServerEntry("127.0.0.1", 4000, -1));
        g_owners.Add(owner);
        // g_owners and g_owner refer to the same object. The tests do not delete it through the
        // returned pointer.
        g_owner = owner;
        return owner;
    }

    RecordingWindows m_windows;
    RecorderWindow m_window;
};

TEST_F(SignIn, SweepTellsExpiredServerRequestsAndStopsAtTheFirstYoungOne)
{
    RecorderWindow other;
    RegisterPendingRequest(&m_window, 0, 11); // t = 0
    RegisterPendingRequest(&other, 77, 12);   // a peer request: never expired here
    BCClock::Advance(60000);
    RegisterPendingRequest(&m_window, 0, 13); // t = 60 s
    RegisterPendingRequest(&m_window, 0, 14);

    // Every 30 s of timer ticks a sweep; 120 s is the expiry.
    struct Step {
        // The two times are separate: advanceMs moves the clock that gives a request its age,
        // while elapsedMs feeds the counter that decides whether a sweep runs at all.
        uint64_t advanceMs;
        uint32_t elapsedMs;
        std::vector<LPARAM> expired;
    } steps[] = {
        {60000, 30000, {}},     // t = 120: the counter is not past 30 s yet
        {1000, 500, {0}},       // past it: the sweep at t = 121 expires 11, stops at 13
        {0, 30000, {}},         // counted towards the next sweep
        {0, 1, {}},             // t = 121 again: 13 and 14 are 61 s old
        {60000, 30001, {0, 0}}, // t = 181: 13 and 14
    };
    // Each expiry is tested one second past the limit: request 11, made at t = 0, is 121 s old at
    // t = 121, and requests 13 and 14, made at t = 60, are 121 s old at t = 181.
    for (const Step& step : steps) {
        BCClock::Advance(step.advanceMs);
        SweepPendingRequests(step.elapsedMs);
        std::vector<LPARAM> got;
        for (const Posted& p : m_window.Take()) {
            EXPECT_EQ(p.message, B_MSG_REQUEST_ABORTED);
            EXPECT_EQ(p.wParam, WPARAM(ABORT_EXPIRED));
            // An expired server request arrives with 0 and not with its sequence number, so the
            // number of zeros tells how many requests have expired.
            got.push_back(p.lParam);
        }
        EXPECT_EQ(got, step.expired) << step.advanceMs << " " << step.elapsedMs;
    }
    EXPECT_TRUE(other.Take().empty());
    // The three server requests are gone and the peer request remains at index 0, although at 181
    // s it is older than the limit.
    ASSERT_EQ(g_pendingRequests.GetCount(), 1);
    EXPECT_EQ(g_pendingRequests.EntryAt(0)->m_key, 77);
}

TEST_F(SignIn, FailedRequestsReachTheirWindowsWithTheirMessages)
{
    MakeOwner(2001);
    // The failed login has to have a second server to move on to, otherwise the index checked at
    // the end could not change.
    g_owner->m_preferences.m_servers.Add(new BCServerEntry("127.0.0.2", 4000, -1));
    // The code given to FailRequest and the one delivered differ in a single row: the connection
    // test gets 110 and its window is told 102.
    struct Case {
        uint16_t command;
        WPARAM code;
        UINT message;
        WPARAM delivered;
    } cases[] = {
        {1380, 110, WM_USER + 47, 110},                // random group
        {1390, 126, WM_USER + 51, 126},                // random user
        {1260, 110, BC_MSG_SEARCH_REPLY, 102},         // connection test
        {1010, 126, BC_MSG_PASSWORD_CHECK_REPLY, 126}, // password check before login
        {1000, 110, BC_MSG_LOGIN_REPLY, 110},          // the login: next server too
        {1180, 126, WM_USER + 50, 126},                // password change
    };
    // The rows use the sequences 41 to 46, so no packet can match an entry registered for another
    // row.
    uint16_t sequence = 40;
    for (const Case& c : cases) {
        RegisterPendingRequest(&m_window, 0, ++sequence);
        BCProtocolPacket packet(c.command, 0);
        // The sequence ties the packet to the entry registered just above. That is how FailRequest
        // finds the window to tell.
        packet.m_requestSequence = sequence;
        FailRequest(packet, c.code);
        std::vector<Posted> got = m_window.Take();
        ASSERT_EQ(got.size(), 1u) << c.command;
        EXPECT_EQ(got[0].message, c.message) << c.command;
        EXPECT_EQ(got[0].wParam, c.delivered) << c.command;
        // The entry must be gone once the failure is delivered, or a later sweep would report the
        // same request a second time.
        EXPECT_EQ(g_pendingRequests.GetCount(), 0) << c.command;
    }
    EXPECT_EQ(g_owner->m_preferences.m_currentServer, 1);
    // A command without a message and without an entry changes nothing.
    BCProtocolPacket stray(1320, 99);
    FailRequest(stray, 110);
    EXPECT_TRUE(m_window.Take().empty());
}

TEST_F(SignIn, OwnersAreTheUinSubkeysAndLastOwnerPicksOne)
{
    // A key of its own keeps the made-up owners apart from the Owners key, which is possible
    // because LoadOwnerList takes the path as a parameter.
    const std::string owners = std::string(CLIENT_REGISTRY_KEY) + "OwnersTest";
    DeleteRegTree(HKEY_CURRENT_USER, owners.c_str());
    // In the third row only 2001 of the five names becomes an owner: 999, abc, 2147483647 and a
    // number with a letter behind it are passed over. In the second row LastOwner names 2001, but
    // without a subkey of that name nothing is chosen.
    struct Case {
        std::vector<const char*> subkeys;
        long lastOwner; // -1: none
        uint32_t chosen;
        size_t count;
    } cases[] = {
        {{}, -1, 0, 0},
        {{"LastOwner"}, 2001, 0, 0},
        {{"999", "abc", "2147483647", "0002001x", "2001"}, 2001, 2001, 1},
        {{"2001", "3003"}, 3003, 3003, 2},
        {{"2001", "3003"}, 4004, 2001, 2}, // a "LastOwner" without a subkey
        {{"3003", "2001"}, -1, 2001, 2},   // enumeration order is the key's
    };
    for (const Case& c : cases) {
        // Each row starts from an absent key, so subkeys of the row before cannot be counted.
        DeleteRegTree(HKEY_CURRENT_USER, owners.c_str());
        BCRegKey key;
        ASSERT_TRUE(key.CreateKey(HKEY_CURRENT_USER, owners.c_str()));
        for (const char* sub : c.subkeys) {
            BCRegKey child;
            child.CreateKey(HKEY_CURRENT_USER, (owners + "\\" + sub).c_str());
        }
        if (c.lastOwner >= 0)
            key.WriteDword("LastOwner", DWORD(c.lastOwner));
        for (const char* sub : c.subkeys)
            if (std::string(sub) == "3003")
                WriteRegString(HKEY_CURRENT_USER, owners.c_str(), "\\3003", "Name", "Ann");
        key.Close();
        // The list is global and filled by LoadOwnerList, so owners of the previous row would
        // otherwise add to the count.
        g_owners.DeleteAllObjects<BCOwner>();
        BCOwner* chosen = LoadOwnerList(owners.c_str());
        // A null result is compared as 0, which is how the rows without any owner state their
        // expectation.
        EXPECT_EQ(chosen ? chosen->GetUin() : 0u, c.chosen);
        EXPECT_EQ(size_t(g_owners.GetCount()), c.count);
        // The name value was written for 3003 only. 2001 has none, and its display name is then
        // the UIN as text.
        if (BCOwner* ann = FindOwnerByUin(3003))
            EXPECT_STREQ(ann->GetDisplayName(), "Ann");
        if (BCOwner* plain = FindOwnerByUin(2001))
            EXPECT_STREQ(plain->GetDisplayName(), "2001");
    }
    g_owners.DeleteAllObjects<BCOwner>();
    DeleteRegTree(HKEY_CURRENT_USER, owners.c_str());
}

// The accepted login's body as the server writes it.
BCProtocolPacket* LoginAnswer(uint32_t uin, int16_t delay, uint16_t expiry, uint8_t mustChange)
{
    // The fields carry no tags, so their order and widths must agree with what OnLoginAccepted
    // reads; one field moved or resized shifts all that follow. The caller deletes the packet.
    auto* packet = new BCProtocolPacket(90, 1);
    packet->m_uin = uin;
    packet->WriteLong(0x0100007F);
    packet->WriteShort(3);    // servers
    packet->WriteShort(4);    // system messages
    packet->WriteShort(5);    // externals
    packet->WriteShort(6);    // tips
    // 70000 does not fit in 16 bits. If it were read as a short, 4464 would come back and the
    // following fields would be out of place.
    packet->WriteLong(70000); // departments
    packet->WriteByte(mustChange);
    packet->WriteByte(1); // broadcast right
    packet->WriteShort(int16_t(expiry));
    packet->WriteShort(delay);
    // Writing leaves the position at the end of the body, so it is set back for the reader.
    packet->Seek(0);
    return packet;
}

TEST_F(SignIn, AnAcceptedLoginReadsItsBodyAndShowsTheOwnersStatus)
{
    MakeOwner(2001);
    // An expiry of 0 in the answer leaves 120 in force, while 300 and 60 replace it. With busy and
    // away both set, busy is shown. The delay is kept as sent, including the negative one.
    struct Case {
        uint32_t flags;
        int16_t delay;
        uint16_t expiry;
        int status;
        int32_t expectedExpiry;
    } cases[] = {
        {0, 0, 0, SHOW_ONLINE, 120},
        {OWNER_STATUS_AWAY, 30, 300, SHOW_AWAY, 300},
        {OWNER_STATUS_DND | OWNER_STATUS_AWAY, -10, 60, SHOW_DND, 60},
        {OWNER_STATUS_INVISIBLE, 100, 60, SHOW_INVISIBLE, 60},
    };
    for (const Case& c : cases) {
        g_owner->m_statusFlags = c.flags;
        g_owner->m_realIp = 0;
        // Each row builds its connection anew, because the SetState(-1) at the end of the loop
        // took the previous one off line.
        g_connectSequence = g_sessionProxy->Connect("127.0.0.1", 4000, 4, 120, 0, nullptr, 0, 0, nullptr, nullptr);
        g_sessionProxy->SetConnected(1);
        // Whatever connecting has posted is dropped, so that the single message expected further
        // down is the login reply.
        m_window.Take();
        m_windows.m_statuses.clear();
        RegisterPendingRequest(&m_window, 0, 7);
        BCProtocolPacket* packet = LoginAnswer(2001, c.delay, c.expiry, 0);
        // It is the number registered two lines earlier, and through it the reply finds m_window.
        packet->m_requestSequence = 7;
        OnLoginAccepted(*packet);
        delete packet;
        EXPECT_EQ(g_connectionState, CONNECTION_ONLINE);
        EXPECT_EQ(m_windows.m_statuses, std::vector<int>{c.status});
        EXPECT_EQ(g_requestExpiry, c.expectedExpiry);
        EXPECT_EQ(g_postLoginDelay, c.delay);
        EXPECT_EQ(g_serverListNumbers.departments, 70000u);
        EXPECT_EQ(g_serverListNumbers.tips, 6);
        EXPECT_EQ(g_owner->m_realIp, 0x0100007Fu);
        EXPECT_TRUE(IsLoggedIn());
        std::vector<Posted> got = m_window.Take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, BC_MSG_LOGIN_REPLY);
        EXPECT_EQ(got[0].wParam, 114u);
        EXPECT_EQ(got[0].lParam, 0);
        g_sessionProxy->SetState(-1);
    }
    // An answer for another UIN is ignored.
    BCProtocolPacket* foreign = LoginAnswer(3003, 0, 0, 0);
    // The state is set by hand to something other than on line, so an answer that was wrongly
    // accepted would be seen as a change.
    g_connectionState = CONNECTION_CONNECTING;
    OnLoginAccepted(*foreign);
    delete foreign;
    EXPECT_EQ(g_connectionState, CONNECTION_CONNECTING);
}

TEST_F(SignIn, ALoginAcceptedAgainWhileOnLineSendsOnlyTheVisibilityAndTheList)
{
    MakeOwner(2001);
    g_connectSequence = g_sessionProxy->Connect("127.0.0.1", 4000, 4, 120, 0, nullptr, 0, 0, nullptr, nullptr);
    g_sessionProxy->SetConnected(1);
    // Being on line before the answer arrives is what makes this a repeated login and keeps the
    // full series of post-login requests from going out.
    g_sessionProxy->SetState(1);
    // One contact gives the list request 1030 something to carry.
    g_contacts.Add(new BCContact(2, 3003, "Bob", nullptr, nullptr, nullptr, 0));
    m_window.Take();
    m_window.m_sent.clear();
    BCProtocolPacket* packet = LoginAnswer(2001, 0, 0, 0);
    OnLoginAccepted(*packet);
    delete packet;
    m_window.Take();
    EXPECT_EQ(m_window.m_sent, (std::vector<uint16_t>{1320, 1030}));
    EXPECT_FALSE(g_isReconnect);
}

TEST_F(SignIn, PostLoginRequestsGoInOrderAndAReconnectSendsOnlyTheListAgain)
{
    // A day-old statistics date adds 1330 just before 1320, but only at a first login: the
    // reconnect row with the same date still sends 1320 and 1030 alone. The list takes one 1030
    // for one contact and three for 250.
    struct Case {
        const char* name;
        bool reconnect;
        int contacts;
        std::vector<uint16_t> sent;
        bool statisticsDue = false;
    } cases[] = {
        {"first login", false, 1, {1100, 1540, 1270, 1230, 1220, 1210, 1520, 1320, 1030}},
        {"statistics of yesterday", false, 1, {1100, 1540, 1270, 1230, 1220, 1210, 1520, 1330, 1320, 1030}, true},
        {"reconnect", true, 1, {1320, 1030}},
        {"reconnect, statistics due", true, 1, {1320, 1030}, true},
        {"250 contacts", true, 250, {1320, 1030, 1030, 1030}},
    };
    for (const Case& c : cases) {
        ClearCoreState();
        BCOwner* owner = MakeOwner(2001);
        owner->m_preferences.ResetStatistics();
        if (c.statisticsDue)
            owner->m_preferences.m_statsResetTime -= 86400;
        // This has to follow ClearCoreState, which would wipe the numbers again.
        g_serverListNumbers = {3, 4, 5, 6, 7};
        for (int i = 0; i < c.contacts; ++i)
            g_contacts.Add(new BCContact(0, uint32_t(5000 + i), "x", nullptr, nullptr, nullptr, 0));
        g_sessionProxy->SetState(1);
        g_isReconnect = c.reconnect;
        m_window.Take();
        // Messages from the set-up have just been taken, but their commands stay in m_sent until
        // it is cleared.
        m_window.m_sent.clear();
        SendPostLoginRequests();
        m_window.Take();
        EXPECT_EQ(m_window.m_sent, c.sent) << c.name;
        // The counter has to equal the number of 1030 packets sent: three for 250 contacts,
        // otherwise one.
        EXPECT_EQ(g_contactListPacketsLeft, uint16_t(c.contacts == 250 ? 3 : 1)) << c.name;
        // SetUp does not set this flag itself, so the loop puts it back after each row.
        g_isReconnect = false;
    }
}

TEST_F(SignIn, StatisticsGoHourlyWhileDueAndTheAcknowledgementResetsThem)
{
    BCOwner* owner = MakeOwner(2001);
    g_sessionProxy->SetState(1);
    owner->m_preferences.ResetStatistics();
    owner->m_preferences.m_statsResetTime -= 86400;
    m_window.Take();
    m_window.m_sent.clear();
    // With the counters at zero, 3599999 ms is one short of an hour and the next call with 1 ms
    // completes it. A remainder from another test would move that edge.
    ResetPeriodicCounters();
    InstallSignInLinks();
    CheckHourlyRequests(3599999);
    m_window.Take();
    EXPECT_TRUE(m_window.m_sent.empty());
    CheckHourlyRequests(1);
    m_window.Take();
    // Only 1330 is counted, so other requests that fall due in the same hour do not disturb the
    // check.
    EXPECT_EQ(std::count(m_window.m_sent.begin(), m_window.m_sent.end(), uint16_t(1330)), 1);
    EXPECT_EQ(m_window.m_statisticsLengths, (std::vector<int16_t>{68}));

    BCProtocolPacket ack(1330, 7);
    OnRequestAcked(ack);
    // The acknowledgement, not the sending, is what makes the statistics no longer due. The full
    // hour that follows then sends no 1330.
    EXPECT_EQ(owner->m_preferences.StatisticsDue(), 0);
    m_window.m_sent.clear();
    CheckHourlyRequests(3600000);
    m_window.Take();
    EXPECT_EQ(std::count(m_window.m_sent.begin(), m_window.m_sent.end(), uint16_t(1330)), 0);
    // TearDown does not remove the links, so the test that installed them does.
    SetCoreLinks(nullptr);
}

TEST_F(SignIn, StatusChangesWhileOnLineSendTheirFlags)
{
    // The flags kept here and the flags sent are separate columns, because for busy they differ.
    struct Case {
        void (*change)();
        uint32_t flags;
        uint32_t sent;
        int shown;
    } cases[] = {
        {SetAwayStatus, OWNER_STATUS_AWAY, OWNER_STATUS_AWAY, SHOW_AWAY},
        // Busy goes to the server together with away, and stays busy here.
        {SetDndStatus, OWNER_STATUS_DND, OWNER_STATUS_DND | OWNER_STATUS_AWAY, SHOW_DND},
        {SetInvisibleStatus, OWNER_STATUS_INVISIBLE, OWNER_STATUS_INVISIBLE, SHOW_INVISIBLE},
    };
    MakeOwner(2001);
    g_sessionProxy->SetState(1);
    // The rows run on the same owner without a reset, so each change must also remove the status
    // before it: after away, choosing busy leaves the busy flag alone.
    for (const Case& c : cases) {
        m_window.Take();
        m_window.m_statusSent.clear();
        m_windows.m_statuses.clear();
        c.change();
        m_window.Take();
        EXPECT_EQ(g_owner->m_statusFlags, c.flags);
        EXPECT_EQ(m_window.m_statusSent, std::vector<uint32_t>{c.sent});
        EXPECT_EQ(m_windows.m_statuses, std::vector<int>{c.shown});
        // The same status again sends nothing.
        c.change();
        m_window.Take();
        // m_statusSent is not cleared between the two calls, so a size of 1 is the first change
        // and nothing from the second.
        EXPECT_EQ(m_window.m_statusSent.size(), 1u);
    }
}

TEST_F(SignIn, ThreeServersAreTriedInTurnBeforeTheCannotConnectNotice)
{
    MakeOwner(2001);
    g_owner->m_preferences.m_servers.Add(new BCServerEntry("127.0.0.2", 4000, -1));
    g_owner->m_preferences.m_servers.Add(new BCServerEntry("127.0.0.3", 4000, -1));
    // The round begins at index 0, the current server, so all three servers get their turn.
    g_owner->m_preferences.m_firstServerTried = 0;
    std::vector<int> servers;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first failure moves from server 0 to 1 and the second from 1 to 2. The third finds
        // no server left to try, stays at 2 and shows the notice.
        OnConnectReply(&m_window, 102);
        servers.push_back(g_owner->m_preferences.m_currentServer);
    }
    EXPECT_EQ(servers, (std::vector<int>{1, 2, 2}));
    ASSERT_EQ(m_windows.m_notices.size(), 1u);
    EXPECT_EQ(m_windows.m_notices[0].caption, 61296u);
    EXPECT_EQ(m_windows.m_notices[0].text, 61297u);
    EXPECT_EQ(m_windows.m_notices[0].link, "View Network Status");
    EXPECT_TRUE(g_autoConnectBlocked);
}

TEST_F(SignIn, AnOwnerWhoseFilesCannotBeReadIsLeftOutAndNothingIsDeleted)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id keeps test runs side by side out of each other's folder. GetTempPath ends its
    // result with a backslash, so none is added before the name.
    std::snprintf(g_databaseDir, sizeof g_databaseDir, "%skiv_signin_%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(g_databaseDir, nullptr);
    // A record file that is not one.
    std::string data = std::string(g_databaseDir) + "\\2001.dat";
    std::string index = std::string(g_databaseDir) + "\\2001.idx";
    for (const std::string& name : {data, index}) {
        FILE* file = std::fopen(name.c_str(), "wb");
        std::fputs("not a record file", file);
        std::fclose(file);
    }
    const std::string key = std::string(CLIENT_REGISTRY_KEY) + "Owners\\2001";
    BCRegKey made;
    ASSERT_TRUE(made.CreateKey(HKEY_CURRENT_USER, key.c_str()));
    made.Close();
    // The owner is put into the list by hand, so that the empty list after LoadOwner shows that it
    // was taken out.
    g_owners.Add(new BCOwner(2001));

    LoadOwner(2001, 1, nullptr);

    EXPECT_EQ(g_owners.GetCount(), 0);
    ASSERT_NE(g_owner, nullptr);
    EXPECT_EQ(g_owner->GetUin(), 0u); // the registration's new owner
    ASSERT_EQ(m_windows.m_errors.size(), 1u);
    // The message has to name the UIN, since the user may have several owners and needs to know
    // which one is missing.
    EXPECT_NE(m_windows.m_errors[0].find("2001"), std::string::npos);
    BCRegKey still;
    EXPECT_TRUE(still.OpenKey(HKEY_CURRENT_USER, key.c_str()));
    still.Close();
    for (const std::string& name : {data, index}) {
        DWORD attributes = GetFileAttributesA(name.c_str());
        // The check comes before the deletion in the same loop, so it is LoadOwner that is shown
        // to have kept the files.
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name;
        DeleteFileA(name.c_str());
    }
    RemoveDirectoryA(g_databaseDir);
    DeleteRegTree(HKEY_CURRENT_USER, (std::string(CLIENT_REGISTRY_KEY) + "Owners").c_str());
}

TEST_F(SignIn, RemovingAnOwnersDataTakesItsOwnCardOnly)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "kiv_cards_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::snprintf(g_databaseDir, sizeof g_databaseDir, "%s", folder.c_str());
    // The cards are looked up in the folder named by this value, so it points to the test's own
    // folder.
    WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "UIN Dir", folder.c_str());
    struct Case {
        const char* name;
        const char* card;
        bool deleted;
    } cases[] = {
        {"Ann", "[Kiv User]\nUIN=2001\nEmail=\nNickName=Ann\n", true},
        {"Bob", "[Kiv User]\nUIN=3003\nEmail=\nNickName=Bob\n", false}, // another owner's card
        {"..\\Bob", "[Kiv User]\nUIN=2001\n", false},                   // not a plain name
    };
    // The owner's registry name gives the card its file name and the UIN line inside decides whose
    // card it is. Bob.uin with UIN 3003 therefore stays, even though the name matches.
    for (const Case& c : cases) {
        WriteRegString(HKEY_CURRENT_USER, (std::string(CLIENT_REGISTRY_KEY) + "Owners").c_str(), "\\2001", "Name",
                       c.name);
        std::string card = folder + "\\" + (std::string(c.name) == "..\\Bob" ? "Bob" : c.name) + ".uin";
        FILE* file = std::fopen(card.c_str(), "wb");
        std::fputs(c.card, file);
        std::fclose(file);
        DeleteOwnerData(2001);
        EXPECT_EQ(GetFileAttributesA(card.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted) << c.name;
        // This clears a card that was kept, so the next row starts with an empty folder. For a
        // card already deleted the call simply fails.
        DeleteFileA(card.c_str());
    }
    RemoveDirectoryA(folder.c_str());
    DeleteRegTree(HKEY_CURRENT_USER, (std::string(CLIENT_REGISTRY_KEY) + "Owners").c_str());
    DeleteRegTree(HKEY_CURRENT_USER, (std::string(CLIENT_REGISTRY_KEY) + DEFAULT_PREFS).c_str());
}

TEST_F(SignIn, ALostServerIsRetriedAtOnceThenEveryTenSecondsThenEveryTwoMinutes)
{
    MakeOwner(2001);
    std::vector<int32_t> delays;
    // The counter starts at 0 from SetUp. Attempt 1 gives a delay of 1 ms, attempts 2 to 9 give
    // 10000 and attempts 10 to 12 give 120000.
    for (int attempt = 1; attempt <= 12; ++attempt) {
        g_isReconnect = true;
        HandleConnectionLost(110);
        delays.push_back(g_reconnectDelay);
    }
    EXPECT_EQ(delays, (std::vector<int32_t>{1, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 120000, 120000,
                                            120000}));
    // While reconnecting, the retries go on without a dialog or an error box.
    EXPECT_EQ(m_windows.m_netErrors, 0);
    EXPECT_TRUE(m_windows.m_errors.empty());
}

TEST_F(SignIn, FourAnswersFromAnotherAddressEndWithTheRegisterError)
{
    MakeOwner(2001);
    g_connectionState = CONNECTION_CONNECTING;
    for (int answer = 1; answer <= 4; ++answer) {
        g_isReconnect = true;
        // 114 is also the code of an accepted login, so it is the second argument, 2 here and 0
        // there, that makes this a refusal.
        OnLoginReply(114, 2);
    }
    // A size of 1 after four answers means that the earlier ones were retried without bothering
    // the user.
    ASSERT_EQ(m_windows.m_errors.size(), 1u);
    EXPECT_EQ(m_windows.m_errors[0], "Can't register on the Kiv network.\nTry to connect again in a few seconds.");
    EXPECT_TRUE(g_autoConnectBlocked);
    EXPECT_EQ(g_busyRetries, 0);
    // No automatic connect follows: a timer's GoOnline is refused.
    GoOnline(&m_window, 0, 0);
    // The sequence is still 0, so GoOnline has not started a connection.
    EXPECT_EQ(g_connectSequence, 0);
}

TEST_F(SignIn, ConnectionErrorsHaveTheirTextsAndOtherCodesNone)
{
    struct Case {
        int code;
        const char* caption; // null: nothing shown
    } cases[] = {
        {0, "SOCKS Proxy Error"},
        {102, "Kiv Network Error"},
        {104, "Kiv Network Error"},
        {126, "Kiv Network Error"},
        {106, "Kiv Connection Error"},
        {125, "Kiv Network Error"},
        {130, "Kiv Security Error !"},
        {132, "Kiv Network Error !"},
        {136, "SOCKS Server Error"},
        {138, "Network Firewall Warning"},
        {141, "Older Version Note"},
        {146, "Not Supported Operation"},
        {105, nullptr},
        {114, nullptr},
    };
    // Both pointers start as null in each row, so a text from the previous code cannot pass for
    // this one's.
    for (const Case& c : cases) {
        const char* text = nullptr;
        const char* caption = nullptr;
        // The return value alone tells whether there is something to show. 105 and 114 must give
        // false, while code 0 does have a text.
        EXPECT_EQ(GetConnectionErrorTexts(c.code, &text, &caption), c.caption != nullptr) << c.code;
        if (c.caption)
            EXPECT_STREQ(caption, c.caption) << c.code;
    }
    const char* text = nullptr;
    const char* caption = nullptr;
    GetConnectionErrorTexts(104, &text, &caption);
    EXPECT_STREQ(text, "You are not connected to the Kiv network.");
}

// A registration asked for while off line waits through a lost connection
// and goes out once, after the post-login requests of the next login.
TEST_F(SignIn, AWaitingRandomGroupGoesOutOnceAfterTheNextLogin)
{
    MakeOwner(2001);
    // SetUp does not touch the waiting registration, so it is cleared here in case another test
    // left one.
    ClearRandomGroupRegistration();
    g_sessionProxy->SetState(1);
    EXPECT_EQ(SendWaitingRandomGroup(&m_window), 0) << "nothing waits";
    g_sessionProxy->SetState(-1);
    QueueRandomGroupRegistration(5);
    // There is room for one waiting group: 7 takes the place of 5, and no second registration is
    // queued.
    QueueRandomGroupRegistration(7);
    m_window.Take();
    m_window.m_sent.clear();
    // The main window's 1065 (connection dropped) while off line.
    OnLoginReply(104, 0);
    // Off line the call returns 0 and must leave the registration waiting, otherwise it would be
    // lost before the next login.
    EXPECT_EQ(SendWaitingRandomGroup(&m_window), 0);
    m_window.Take();
    EXPECT_TRUE(m_window.m_sent.empty());
    EXPECT_TRUE(IsRandomGroupWaiting());

    // The main window's 1081 for an accepted login.
    g_sessionProxy->SetState(1);
    // The post-login requests go out inside this call. The registration is sent after it, which is
    // why 1380 has to be the last command.
    OnLoginReply(114, 0);
    uint16_t sequence = SendWaitingRandomGroup(&m_window);
    EXPECT_NE(sequence, 0);
    EXPECT_EQ(SendWaitingRandomGroup(&m_window), 0) << "sent once";
    m_window.Take();
    ASSERT_FALSE(m_window.m_sent.empty());
    EXPECT_EQ(m_window.m_sent.back(), 1380) << "after the post-login requests";
    EXPECT_EQ(std::count(m_window.m_sent.begin(), m_window.m_sent.end(), uint16_t(1380)), 1);
    EXPECT_EQ(m_window.m_randomGroups, std::vector<uint32_t>{7}) << "the later group replaced the first";
    EXPECT_FALSE(IsRandomGroupWaiting());
    bool waiting = false;
    for (int i = 0; i < g_pendingRequests.GetCount(); ++i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        // Key 0 marks a request to the server, and the subkey is narrowed to 16 bits to match the
        // sequence that was returned. All three parts must fit for the answer to reach the main
        // window.
        waiting |= entry->m_key == 0 && uint16_t(entry->m_subkey) == sequence && entry->m_window == &m_window;
    }
    EXPECT_TRUE(waiting) << "the main window waits for the answer";
    g_sessionProxy->SetState(-1);
}

} // namespace
