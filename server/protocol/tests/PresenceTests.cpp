// Presence between simulated clients on 127.0.0.1, over the database threads
// on SQLite and PostgreSQL: first contact lists, the privacy lists, status
// changes, keep-alive expiry on the test clock, and what a user going off
// line leaves in its contacts' watchers lists.
#include "BCUserList.h"
#include "ServerClock.h"
#include "LateServer.h"
#include "SignInRig.h"
#include <cstdio>

namespace {

using Heard = std::vector<std::string>;
using Uins = std::vector<uint32_t>;

constexpr uint32_t A = 2001, B = 2002, C = 2003, D = 2004, E = 2005;

uint32_t U32At(const BCTestDatagram& d, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < d.body.size(); ++i)
        v |= uint32_t(d.body[at + i]) << (8 * i);
    return v;
}

// "110 2002", "420 2002 0x11", "540": command, the UIN it is about and the
// status it gives.
std::string Describe(const BCTestDatagram& d)
{
    std::string s = std::to_string(d.command);
    if (d.command == 110 || d.command == 120 || d.command == 420)
        s += " " + std::to_string(U32At(d, 0));
    if (d.command == 420) {
        char status[16];
        snprintf(status, sizeof status, " 0x%x", unsigned(U32At(d, 4)));
        s += status;
    }
    return s;
}

BCTestBody UinList(const Uins& uins, int count = -1)
{
    BCTestBody b;
    b.U8(uint8_t(count < 0 ? int(uins.size()) : count));
    for (uint32_t uin : uins)
        b.U32(uin);
    return b;
}

std::string Password(uint32_t uin) { return "pw" + std::to_string(uin); }

class PresenceFlow : public SignInRig {
protected:
    void SetUp() override
    {
        SignInRig::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (uint32_t uin : {A, B, C, D, E})
            AddUser(long(uin), Password(uin).c_str());
        ASSERT_TRUE(m_b.Open());
        ASSERT_TRUE(m_c.Open());
    }

    BCOnlineUser* User(uint32_t uin) { return m_core.GetUserTable().Find(uin); }

    // The watched user's node for a watcher, or null.
    BCUserNode* WatcherNode(uint32_t watched, uint32_t watcher)
    {
        BCUserList* list = User(watched) ? GetWatchersList(User(watched), false) : nullptr;
        return list && User(watcher) ? list->Find(User(watcher)) : nullptr;
    }

    // What reached the client besides acknowledgements; each is
    // acknowledged and the acknowledgement served, as a client would.
    Heard Listen(BCTestClient& at)
    {
        Heard heard;
        // The server sent all it had to before Deliver returned; the quiet
        // time only has to let the loopback hand it over.
        for (const BCTestDatagram& d : at.Collect(40)) {
            if (d.command == BC_CMD_ACK)
                continue;
            heard.push_back(Describe(d));
            ServeAck(at, d);
        }
        return heard;
    }
    void ServeAck(BCTestClient& from, const BCTestDatagram& d)
    {
        ASSERT_TRUE(from.SendAck(d));
        ASSERT_EQ(WaitForSingleObject(m_core.GetUdpPort().GetEvent(), 5000), WAIT_OBJECT_0);
        m_core.OnUdpEvent();
    }

    // Signed in with this status and its first contact list sent: what the
    // client heard after the list.
    Heard OnLine(BCTestClient& client, uint32_t uin, uint32_t status, const Uins& contacts)
    {
        Deliver(client, 1000, ++m_sequence, uin, HelloBody(Password(uin), 122, status));
        ServeReplies();
        EXPECT_EQ(Listen(client), Heard{"90"});
        Deliver(client, 1030, ++m_sequence, uin, UinList(contacts));
        return Listen(client);
    }
    void LogOff(BCTestClient& client, uint32_t uin)
    {
        Deliver(client, 1080, ++m_sequence, uin, BCTestBody().String("B_USER_DISCONNECTED"));
    }
    void Tick() { m_dispatcher.CheckKeepAlives(m_core); }
    void FallBehind() { FallBehindOnce(m_core, m_c); }
    // Still on line this many seconds on, given up (40) one second later.
    void ExpectExpiresAfter(uint32_t seconds, BCTestClient& client, uint32_t uin)
    {
        Advance(seconds);
        Tick();
        EXPECT_EQ(User(uin)->state, BC_USER_ONLINE);
        Advance(1);
        Tick();
        EXPECT_EQ(Listen(client), Heard{"40"});
        EXPECT_EQ(User(uin)->state, BC_USER_IDLE);
    }
    void Advance(uint32_t seconds) { m_clock.clock.Advance(seconds); }

    BCTestClient m_b;
    BCTestClient m_c;
};

} // namespace

TEST_P(PresenceFlow, TheFirstContactListTakesTheUserOnLine)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    EXPECT_EQ(m_core.GetOnlineCount(), 1u);

    // A list that comes while the password is being checked pairs, answers
    // and leaves the user waiting.
    Deliver(m_b, 1000, ++m_sequence, B, HelloBody(Password(B), 122, 0x10));
    Deliver(m_b, 1030, ++m_sequence, B, UinList({C}));
    EXPECT_EQ(Listen(m_b), Heard{"540"});
    EXPECT_EQ(User(B)->state, BC_USER_CHECKING);
    EXPECT_NE(WatcherNode(C, B), nullptr);
    ServeReplies();
    EXPECT_EQ(Listen(m_b), Heard{"90"});
    EXPECT_TRUE(Listen(m_client).empty());

    // An empty first list in state 2: on line, announced, answered.
    User(B)->session->publishedAddress = 0x0D0C0B0A;
    Deliver(m_b, 1030, ++m_sequence, B, UinList({}));
    EXPECT_EQ(Listen(m_b), Heard{"540"});
    EXPECT_EQ(User(B)->state, BC_USER_ONLINE);
    EXPECT_EQ(m_core.GetOnlineCount(), 2u);
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(got.size(), 1u);
    const BCTestDatagram& online = got[0];
    EXPECT_EQ(online.command, 110);
    EXPECT_EQ(online.uin, A);
    EXPECT_EQ(online.second, 0);
    const std::vector<uint8_t> body = BCTestBody()
                                          .U32(B)
                                          .U32(0x0D0C0B0A) // published, not the source
                                          .U32(4100)
                                          .U32(0x0A00000A)
                                          .U8(4)
                                          .U32(0x10)
                                          .U16(2)
                                          .U16(0)
                                          .Get();
    EXPECT_EQ(online.body, body);
    ServeAck(m_client, online);

    // A later list only adds contacts; A is told of at once, from where it
    // came as it published nothing.
    Deliver(m_b, 1030, ++m_sequence, B, UinList({A}));
    got = Received(m_b);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Describe(got[1]), "110 2001");
    EXPECT_EQ(U32At(got[1], 4), 0x0100007Fu);
    EXPECT_EQ(Describe(got[2]), "540");
    EXPECT_EQ(got[2].second, 0);
    EXPECT_EQ(m_core.GetOnlineCount(), 2u);
    EXPECT_TRUE(Listen(m_client).empty());
    const std::string log = Log();
    EXPECT_NE(log.find("FriendsFirst2002"), std::string::npos);
    EXPECT_EQ(log.find("FriendsFirst2002"), log.rfind("FriendsFirst2002"));
}

TEST_P(PresenceFlow, SignInAnnouncementsFollowThePrivacyLists)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    EXPECT_EQ(OnLine(m_c, C, 0, {B}), Heard{"540"});
    const Heard online{"110 2002"}, none;
    const struct {
        uint32_t status;
        Heard first;      // A and C, after B's first list
        uint16_t request; // from B
        Uins listed;
        Heard toA, toC;
    } cases[] = {
        {0, online, 1700, {A}, none, online},       {0, online, 1710, {A}, none, none},
        {0x100, none, 1710, {A}, online, none},     {0x100, none, 1700, {A}, none, none},
        {0x100000, none, 1700, {}, online, online}, {0x100000 | 0x100, none, 1710, {C}, none, online},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", " + std::to_string(c.request));
        EXPECT_EQ(OnLine(m_b, B, c.status, {}), Heard{"540"});
        EXPECT_EQ(Listen(m_client), c.first);
        EXPECT_EQ(Listen(m_c), c.first);
        Deliver(m_b, c.request, ++m_sequence, B, UinList(c.listed));
        EXPECT_TRUE(Listen(m_b).empty());
        EXPECT_EQ(Listen(m_client), c.toA);
        EXPECT_EQ(Listen(m_c), c.toC);

        // Everybody hears of the sign-off, and B's choices end with it.
        LogOff(m_b, B);
        EXPECT_EQ(Listen(m_client), Heard{"120 2002"});
        EXPECT_EQ(Listen(m_c), Heard{"120 2002"});
        for (uint32_t watcher : {A, C}) {
            ASSERT_NE(WatcherNode(B, watcher), nullptr);
            EXPECT_EQ(WatcherNode(B, watcher)->flags, 0u);
        }
    }
}

TEST_P(PresenceFlow, AnAddedContactIsReportedAsItsChoicesAllow)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {}), Heard{"540"});
    Deliver(m_client, 1340, ++m_sequence, A, BCTestBody().U32(B));
    EXPECT_TRUE(Listen(m_client).empty()) << "B is off line";
    const Heard online{"110 2002"}, none;
    const struct {
        uint32_t status;
        Heard atSignIn;   // A, when B's first list comes
        uint16_t request; // B's list naming A, or 0
        Heard afterList, onAdd;
    } cases[] = {
        {0, online, 0, none, online}, {0x100000, none, 0, none, online},   {0, online, 1700, none, none},
        {0x100, none, 0, none, none}, {0x100, none, 1710, online, online},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", " + std::to_string(c.request));
        EXPECT_EQ(OnLine(m_b, B, c.status, {}), Heard{"540"});
        EXPECT_EQ(Listen(m_client), c.atSignIn);
        if (c.request)
            Deliver(m_b, c.request, ++m_sequence, B, UinList({A}));
        EXPECT_EQ(Listen(m_client), c.afterList);
        Deliver(m_client, 1340, ++m_sequence, A, BCTestBody().U32(B));
        EXPECT_EQ(Listen(m_client), c.onAdd);
        LogOff(m_b, B);
        EXPECT_EQ(Listen(m_client), Heard{"120 2002"});
    }
    EXPECT_EQ(GetContactList(User(A)->session, false)->GetCount(), 1u);
}

TEST_P(PresenceFlow, StatusChangesReachEachWatcherAsItsFlagsSay)
{
    // B's watchers: A plain, C hidden from, D shown to, E both.
    BCTestClient d, e;
    ASSERT_TRUE(d.Open());
    ASSERT_TRUE(e.Open());
    BCTestClient* watchers[] = {&m_client, &m_c, &d, &e};
    const uint32_t uins[] = {A, C, D, E};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(OnLine(*watchers[i], uins[i], 0, {B}), Heard{"540"});
    EXPECT_EQ(OnLine(m_b, B, 0, {}), Heard{"540"});
    Deliver(m_b, 1700, ++m_sequence, B, UinList({C, E}));
    Deliver(m_b, 1710, ++m_sequence, B, UinList({D, E}));
    for (BCTestClient* w : watchers)
        Listen(*w);
    ASSERT_EQ(WatcherNode(B, E)->flags, uint32_t(BC_WATCH_HIDDEN | BC_WATCH_SHOWN));

    const Heard none;
    const struct {
        uint32_t status;
        bool resent; // the same sequence number as the change before
        Heard toA, toC, toD, toE;
    } cases[] = {
        {0x1, false, {"420 2002 0x1"}, none, {"420 2002 0x1"}, none},
        {0x11, true, {"420 2002 0x11"}, none, {"420 2002 0x11"}, none},
        {0x11, false, none, none, none, none},
        {0x111, false, {"120 2002"}, none, {"420 2002 0x111"}, {"110 2002"}},
        {0x101, false, {"420 2002 0x101"}, none, {"420 2002 0x101"}, none},
        {0x10, false, {"110 2002"}, none, {"420 2002 0x10"}, {"120 2002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        const uint16_t sequence = c.resent ? m_sequence : ++m_sequence;
        const uint32_t before = User(B)->session->status;
        Deliver(m_b, 1240, sequence, B, BCTestBody().U32(c.status));
        EXPECT_TRUE(Listen(m_b).empty());
        EXPECT_EQ(User(B)->session->status, c.status);
        EXPECT_EQ(User(B)->session->previousStatus, before);
        EXPECT_EQ(Listen(m_client), c.toA);
        EXPECT_EQ(Listen(m_c), c.toC);
        EXPECT_EQ(Listen(d), c.toD);
        EXPECT_EQ(Listen(e), c.toE);
    }
}

TEST_P(PresenceFlow, OneListEntryChangesOneFlag)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    EXPECT_EQ(OnLine(m_b, B, 0, {}), Heard{"540"});
    Listen(m_client);
    const Heard none;
    const struct {
        uint32_t status; // B's, changed first when it differs
        uint8_t list, value;
        Heard toA;
        uint32_t flags;
    } cases[] = {
        {0, 1, 1, {"120 2002"}, 0x1},
        {0, 1, 1, none, 0x1},
        {0, 2, 2, none, 0x3},
        {0, 1, 0, {"110 2002"}, 0x2},
        {0x100, 2, 0, {"120 2002"}, 0x0},
        {0x100, 2, 2, {"110 2002"}, 0x2},
        {0x100, 1, 1, none, 0x3},
        {0x100, 3, 0, none, 0x3}, // no such list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("list " + std::to_string(c.list) + " value " + std::to_string(c.value));
        if (User(B)->session->status != c.status) {
            Deliver(m_b, 1240, ++m_sequence, B, BCTestBody().U32(c.status));
            Listen(m_client);
        }
        Deliver(m_b, 1720, ++m_sequence, B, BCTestBody().U32(A).U8(c.list).U8(c.value));
        EXPECT_TRUE(Listen(m_b).empty());
        EXPECT_EQ(Listen(m_client), c.toA);
        EXPECT_EQ(WatcherNode(B, A)->flags, c.flags);
    }

    // A user that is off line gets a node and no flag; UIN 0 gets nothing.
    Deliver(m_b, 1720, ++m_sequence, B, BCTestBody().U32(C).U8(1).U8(1));
    Deliver(m_b, 1720, ++m_sequence, B, BCTestBody().U32(0).U8(1).U8(1));
    ASSERT_NE(WatcherNode(B, C), nullptr);
    EXPECT_EQ(WatcherNode(B, C)->flags, 0u);
    EXPECT_EQ(User(0), nullptr);
}

TEST_P(PresenceFlow, KeepAlivesKeepUsersOnLineAndSilenceEndsThem)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    EXPECT_EQ(OnLine(m_b, B, 0, {A}), (Heard{"110 2001", "540"}));
    Listen(m_client);
    const uint32_t start = ServerNow();

    // A's keep-alive puts A behind B, whose sign-in deadline is later: the
    // walk stops at B even when A is overdue.
    Advance(10);
    Deliver(m_client, 1070, ++m_sequence, A);
    EXPECT_EQ(User(A)->session->deadline, start + 75);
    Advance(66);
    Tick();
    EXPECT_EQ(User(A)->state, BC_USER_ONLINE);

    // B's keep-alive takes B to the end; the next tick finds A first.
    Advance(4);
    Deliver(m_b, 1070, ++m_sequence, B);
    EXPECT_EQ(User(B)->session->deadline, start + 145);
    Advance(1);
    Tick();
    EXPECT_EQ(Listen(m_client), Heard{"40"});
    EXPECT_EQ(Listen(m_b), Heard{"120 2001"});
    EXPECT_EQ(User(A)->state, BC_USER_IDLE);
    EXPECT_EQ(User(A)->session, nullptr);
    EXPECT_EQ(m_core.GetOnlineCount(), 1u);
    EXPECT_NE(Log().find("Didnt Get KA2001"), std::string::npos);

    // 60 seconds between keep-alives is in time; a resent one moves nothing.
    Advance(59);
    const uint16_t keepAlive = ++m_sequence;
    Deliver(m_b, 1070, keepAlive, B);
    EXPECT_EQ(User(B)->session->deadline, start + 205);
    Advance(5);
    Deliver(m_b, 1070, keepAlive, B);
    EXPECT_EQ(User(B)->session->deadline, start + 205);
    ExpectExpiresAfter(60, m_b, B);
    EXPECT_EQ(m_core.GetOnlineCount(), 0u);
    EXPECT_EQ(m_core.GetKeepAliveList().GetCount(), 0);
}

TEST_P(PresenceFlow, AKeepAliveDueWhileTheServerWasLateExpiresNobodyForAnInterval)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {}), Heard{"540"});
    const uint32_t start = ServerNow();
    Deliver(m_client, 1070, ++m_sequence, A); // due again at +45, expired after +65

    // Late before A's keep-alive was due: A is the one late.
    Advance(30);
    FallBehind();
    Advance(36);
    Tick();
    EXPECT_EQ(Listen(m_client), Heard{"40"});
    EXPECT_EQ(User(A)->state, BC_USER_IDLE);

    // Late after B's was due: B may be waiting in our queue, until a whole
    // interval after the lateness has brought nothing either.
    EXPECT_EQ(OnLine(m_b, B, 0, {}), Heard{"540"});
    Deliver(m_b, 1070, ++m_sequence, B);
    EXPECT_EQ(User(B)->session->deadline, start + 131);
    Advance(50);
    FallBehind(); // start + 116
    Advance(16);
    Tick();
    EXPECT_EQ(User(B)->state, BC_USER_ONLINE);
    ExpectExpiresAfter(49, m_b, B);
}

TEST_P(PresenceFlow, AUserNeverOnLineLeavesWithoutTellingItsWatchers)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    Deliver(m_b, 1000, ++m_sequence, B, HelloBody(Password(B)));
    ServeReplies();
    EXPECT_EQ(Listen(m_b), Heard{"90"});
    ASSERT_EQ(User(B)->state, BC_USER_ACCEPTED);

    Advance(100);
    Deliver(m_client, 1070, ++m_sequence, A);
    Advance(46);
    Tick();
    EXPECT_EQ(Listen(m_b), Heard{"40"});
    EXPECT_TRUE(Listen(m_client).empty());
    EXPECT_EQ(User(B)->state, BC_USER_IDLE);
    EXPECT_EQ(User(A)->state, BC_USER_ONLINE);
    EXPECT_EQ(m_core.GetOnlineCount(), 1u);
    EXPECT_NE(WatcherNode(B, A), nullptr);
}

TEST_P(PresenceFlow, WatcherNodesGoWithTheirContactUnlessFlagged)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    EXPECT_EQ(OnLine(m_c, C, 0, {B}), Heard{"540"});
    EXPECT_EQ(OnLine(m_b, B, 0, {}), Heard{"540"});
    Deliver(m_b, 1700, ++m_sequence, B, UinList({A}));
    Listen(m_client);
    Listen(m_c);

    LogOff(m_client, A);
    ASSERT_NE(WatcherNode(B, A), nullptr);
    EXPECT_EQ(WatcherNode(B, A)->flags, uint32_t(BC_WATCH_HIDDEN));
    EXPECT_EQ(WatcherNode(B, A)->partner, nullptr);
    LogOff(m_c, C);
    EXPECT_EQ(WatcherNode(B, C), nullptr);
    EXPECT_EQ(GetWatchersList(User(B), false)->GetCount(), 1u);

    // Hidden from C while C is away; A back finds itself still hidden from.
    Deliver(m_b, 1700, ++m_sequence, B, UinList({C}));
    ASSERT_NE(WatcherNode(B, C), nullptr);
    EXPECT_EQ(OnLine(m_client, A, 0, {B}), Heard{"540"});
    EXPECT_NE(WatcherNode(B, A)->partner, nullptr);

    // B's sign-off clears its choices; a node no contact holds goes.
    LogOff(m_b, B);
    EXPECT_EQ(Listen(m_client), Heard{"120 2002"});
    EXPECT_EQ(WatcherNode(B, C), nullptr);
    ASSERT_NE(WatcherNode(B, A), nullptr);
    EXPECT_EQ(WatcherNode(B, A)->flags, 0u);

    // The last watcher of a user that is off line takes the list with it.
    LogOff(m_client, A);
    EXPECT_EQ(User(B)->watchers, nullptr);
}

TEST_P(PresenceFlow, ListsAreReadNoFurtherThanTheirBodies)
{
    EXPECT_EQ(OnLine(m_client, A, 0, {}), Heard{"540"});
    BCSession* s = User(A)->session;
    const Heard done{"540"}, none;
    const struct {
        const char* what;
        uint16_t command;
        BCTestBody body;
        Heard heard;
        uint32_t contacts, watchers; // A's lists after it
    } cases[] = {
        {"count over the UINs", 1030, UinList({B, C}, 5), done, 2, 0},
        {"no count", 1030, BCTestBody(), none, 2, 0},
        {"UIN 0", 1030, UinList({0, D}), done, 3, 0},
        {"short contact", 1340, BCTestBody().U16(1), none, 3, 0},
        {"contact 0", 1340, BCTestBody().U32(0), none, 3, 0},
        {"invisible count over the UINs", 1700, UinList({C}, 200), none, 3, 1},
        {"short list entry", 1720, BCTestBody().U32(D).U8(1), none, 3, 1},
        {"short status", 1240, BCTestBody().U8(1), none, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver(m_client, c.command, ++m_sequence, A, c.body);
        EXPECT_EQ(Listen(m_client), c.heard);
        EXPECT_EQ(GetContactList(s, false)->GetCount(), c.contacts);
        BCUserList* watchers = GetWatchersList(User(A), false);
        EXPECT_EQ(watchers ? watchers->GetCount() : 0u, c.watchers);
    }
    EXPECT_EQ(User(0), nullptr);
    EXPECT_EQ(s->status, 0u);
    EXPECT_EQ(User(A)->state, BC_USER_ONLINE);
    EXPECT_EQ(WatcherNode(A, C)->flags, uint32_t(BC_WATCH_HIDDEN));
    EXPECT_NE(Log().find("Malformed Packet"), std::string::npos);
}

KIV_DATABASE_SUITE(PresenceFlow);
