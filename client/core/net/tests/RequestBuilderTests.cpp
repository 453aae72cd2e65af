// The bytes of the requests that the session proxy builds, and its
// stamping: request sequences, the owner's UIN and the sign-in state.
#include "BCOwner.h"
#include "BCSessionProxy.h"
#include "UserFields.h"
#include "ClientMessages.h"
#include "SessionCodes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// What a post held, copied out so that the packet can be deleted at once. For the two codes that
// carry a bare number, uin holds that number and the rest is empty.
struct Posted {
    WPARAM code;
    uint16_t command;
    uint16_t requestSequence;
    uint32_t uin;
    Bytes body;
};

// Without a thread or windows, the proxy's posts land in this thread's
// queue; each packet is read and deleted.
std::vector<Posted> TakePosted()
{
    std::vector<Posted> all;
    MSG msg;
    // A null window also fetches messages posted to the thread itself, and the range lets only
    // session messages through. They come out in the order they were posted, which the sign-in
    // test relies on.
    while (PeekMessageA(&msg, nullptr, B_MSG_SESSION, B_MSG_SESSION, PM_REMOVE)) {
        // These two codes put a number in lParam, not a pointer. Read as a packet, UIN 2001 would
        // be taken for an address.
        if (msg.wParam == B_SESS_SET_UIN || msg.wParam == B_SESS_DISCONNECT) {
            all.push_back({msg.wParam, 0, 0, uint32_t(msg.lParam), {}});
            continue;
        }
        // The post hands the packet over to whoever takes it from the queue, so fields and body
        // are copied before the delete. This holds for refused requests as well: they come back as
        // packets too.
        auto* p = reinterpret_cast<BCProtocolPacket*>(msg.lParam);
        all.push_back({msg.wParam, p->m_command, p->m_requestSequence, p->m_uin,
                       Bytes(p->GetBuffer(), p->GetBuffer() + p->Tell())});
        delete p;
    }
    return all;
}

// Builds an expected body low byte first, independently of the proxy's own writing code. Each call
// returns the same object, so calls chain in wire order: U32(2001) appends 0xD1, 7, 0, 0.
struct Body {
    Bytes b;
    Body& U8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Body& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Body& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    // The length counts the closing zero: "hi" becomes 3, 0, 'h', 'i', 0, and an empty text still
    // takes three bytes, 1, 0, 0.
    Body& Str(const std::string& s)
    {
        U16(uint16_t(s.size() + 1));
        for (char c : s)
            U8(uint8_t(c));
        return U8(0);
    }
};

class RequestBuilders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue belongs to the thread and outlives a test, so leftovers of an earlier one are
        // thrown away first. State 1 stands for signed in; below it, ordinary requests would come
        // back as not connected.
        TakePosted();
        m_proxy.SetOwnerUin(2001);
        m_proxy.SetState(1);
    }
    // Empties the queue and expects exactly one post, so a builder that posts twice fails here.
    // The check doesn't stop the test, hence the empty result when nothing came, in place of
    // reading p[0].
    Posted One()
    {
        std::vector<Posted> p = TakePosted();
        EXPECT_EQ(p.size(), 1u);
        return p.empty() ? Posted{} : p[0];
    }
    BCSessionProxy m_proxy;
};

} // namespace

TEST_F(RequestBuilders, BodiesAreWrittenFieldByField)
{
    // Each row calls one builder and gives its command and body. In the two broadcast rows the
    // first argument picks the command, 5 for 1550 and 1 for 1560. The four texts are joined by
    // 0xFE, and an empty one keeps its separator. The length before them counts the separators and
    // the closing zero: "a", "bc" and two empty texts make 1 + 1 + 2 + 1 + 1 + 1 = 7.
    const struct {
        const char* name;
        std::function<void(BCSessionProxy&)> build;
        uint16_t command;
        Bytes body;
    } cases[] = {
        {"1090", [](BCSessionProxy& p) { p.SendAckOfflineMessages(77); }, 1090, Body().U32(77).b},
        {"1100", [](BCSessionProxy& p) { p.SendGetOfflineMessages(); }, 1100, {}},
        {"1110", [](BCSessionProxy& p) { p.SendMessageThroughServer(2002, 1, "hi"); }, 1110,
         Body().U32(2002).U16(1).Str("hi").b},
        {"270", [](BCSessionProxy& p) { p.SendNoticeThroughServer(2002, 4, ""); }, 270,
         Body().U32(2002).U16(4).Str("").b},
        {"1120", [](BCSessionProxy& p) { p.SendFetchUser(2003); }, 1120, Body().U32(2003).b},
        {"1180", [](BCSessionProxy& p) { p.SendChangePassword("new"); }, 1180, Body().Str("new").b},
        {"1210", [](BCSessionProxy& p) { p.SendGetServerList(3); }, 1210, Body().U32(3).b},
        {"1220", [](BCSessionProxy& p) { p.SendGetExternals(4); }, 1220, Body().U32(4).b},
        {"1230", [](BCSessionProxy& p) { p.SendGetTip(5); }, 1230, Body().U32(5).b},
        {"1240", [](BCSessionProxy& p) { p.SendStatus(0x11); }, 1240, Body().U32(0x11).b},
        {"1270", [](BCSessionProxy& p) { p.SendGetSystemMessages(6); }, 1270, Body().U32(6).b},
        {"1280", [](BCSessionProxy& p) { p.SendDeleteUser(2001, "pw"); }, 1280, Body().U32(2001).Str("pw").b},
        {"1290", [](BCSessionProxy& p) { p.SendUpdateMainInfo("n", "f", "l", "e"); }, 1290,
         Body().Str("n").Str("f").Str("l").Str("e").b},
        {"1300", [](BCSessionProxy& p) { p.SendSetAuthorization(1); }, 1300, Body().U8(1).b},
        {"1320", [](BCSessionProxy& p) { p.SendVisibility(2); }, 1320, Body().U8(2).b},
        {"1340", [](BCSessionProxy& p) { p.SendAddToServerList(2004); }, 1340, Body().U32(2004).b},
        {"360", [](BCSessionProxy& p) { p.SendRelayRequest(1, 2, 3); }, 360, Body().U32(1).U32(2).U32(3).b},
        {"1380", [](BCSessionProxy& p) { p.SendSetRandomGroup(7); }, 1380, Body().U32(7).b},
        {"1390", [](BCSessionProxy& p) { p.SendFindRandomUser(8); }, 1390, Body().U32(8).b},
        {"1420", [](BCSessionProxy& p) { p.SendUpdateHomePage("h"); }, 1420, Body().Str("h").b},
        {"1430", [](BCSessionProxy& p) { p.SendUpdateNotes("n"); }, 1430, Body().Str("n").b},
        {"1450", [](BCSessionProxy& p) { p.SendGetNotes(2005); }, 1450, Body().U32(2005).b},
        {"1470", [](BCSessionProxy& p) { p.SendUpdateWorkPage("w"); }, 1470, Body().Str("w").b},
        {"1520", [](BCSessionProxy& p) { p.SendGetDepartments(9); }, 1520, Body().U32(9).b},
        {"1530", [](BCSessionProxy& p) { p.SendGetUserInfo(2006); }, 1530, Body().U32(2006).b},
        {"1540", [](BCSessionProxy& p) { p.SendGetServerMessages(100, 3); }, 1540, Body().U32(100).U32(3).b},
        {"broadcast a bc", [](BCSessionProxy& p) { p.SendBroadcast(5, 0, "a", "bc", "", ""); }, 1550,
         Body().U32(0).U16(20).U16(7).U8('a').U8(0xFE).U8('b').U8('c').U8(0xFE).U8(0xFE).U8(0).b},
        {"broadcast on line", [](BCSessionProxy& p) { p.SendBroadcast(1, 3, "s", "t", "l", "c"); }, 1560,
         Body().U32(3).U16(20).U16(8).U8('s').U8(0xFE).U8('t').U8(0xFE).U8('l').U8(0xFE).U8('c').U8(0).b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.build(m_proxy);
        Posted p = One();
        EXPECT_EQ(p.code, WPARAM(B_SESS_SEND));
        EXPECT_EQ(p.command, c.command);
        // The packet is stamped with the owner's UIN even where the body names another user, such
        // as 2003 in request 1120.
        EXPECT_EQ(p.uin, 2001u);
        EXPECT_EQ(p.body, c.body);
    }
}

namespace {

// A new[] copy with room for the closing zero. The records' text fields are plain char pointers,
// and the tests hand these copies over without freeing them.
char* Copy(const char* text)
{
    char* c = new char[strlen(text) + 1];
    strcpy(c, text);
    return c;
}

// An owner with every field that the detail requests carry.
void FillDetails(BCOwner& o)
{
    // The work data is all in the details, but the home data is split: street, fax, mobile and zip
    // are here, while city, state, country and phone are in the owner. The values differ from each
    // other, 555 to 560 for the numbers, so two swapped fields would show.
    BCUserDetails& d = o.m_details;
    d.m_businessStreet = Copy("1 Quay");
    d.m_businessCity = Copy("Oslo");
    d.m_businessState = Copy("OS");
    d.m_businessCountry = 47;
    d.m_company = Copy("Kiv");
    d.m_jobTitle = Copy("Dev");
    d.m_departmentCode = 12;
    d.m_businessPhone = Copy("555");
    d.m_businessFax = Copy("556");
    d.m_pager = Copy("557");
    d.m_businessZip = 150;
    d.m_businessWebPage = Copy("w.kiv");
    d.m_homeStreet = Copy("2 Lane");
    d.m_homeFax = Copy("558");
    d.m_cellular = Copy("559");
    d.m_homeZip = 151;
    d.m_birthDay = 7;
    d.m_birthMonth = 12;
    d.m_birthYear = 1990;
    o.m_homeCity = Copy("Bergen");
    o.m_homeState = Copy("BG");
    o.m_homeCountry = 46;
    o.m_homePhone = Copy("560");
    o.m_gender = 2;
    o.m_age = 36;
    o.m_homePage = Copy("h.kiv");
    o.m_nick = Copy("ann");
    o.m_firstName = Copy("Ann");
    o.m_lastName = Copy("Lee");
    o.m_email = Copy("ann@kiv.test");
    o.m_authorization = 1;
}

// Appends the work block to the given body and returns that same body. The page is left out of the
// update request 1400 and added for the registration. Countries take two bytes, department and zip
// four.
Body& Business(Body& b, bool page)
{
    b.Str("1 Quay").Str("Oslo").Str("OS").U16(47).Str("Kiv").Str("Dev").U32(12).Str("555").Str("556").Str("557").U32(
        150);
    return page ? b.Str("w.kiv") : b;
}

// The home block in wire order, which isn't the order of the records: phone, fax and mobile are
// 560, 558, 559. Zip, gender, age and the birth date (day, month, year) follow.
Body& Home(Body& b, bool page)
{
    b.Str("2 Lane")
        .Str("Bergen")
        .Str("BG")
        .U16(46)
        .Str("560")
        .Str("558")
        .Str("559")
        .U32(151)
        .U8(2)
        .U16(36)
        .U8(7)
        .U8(12)
        .U16(1990);
    return page ? b.Str("h.kiv") : b;
}

} // namespace

// The builders that read a record: details, statistics, a search and the
// registration, which goes before any sign-in and is longer than a datagram.
TEST_F(RequestBuilders, RecordBuildersWriteTheRecordsFields)
{
    BCOwner owner(2001);
    FillDetails(owner);
    // Two bodies, because the helpers append to what they are given; one used twice would still
    // hold the work block.
    Body work, home;
    m_proxy.SendUpdateWorkInfo(owner);
    Posted p = One();
    EXPECT_EQ(p.command, 1400);
    EXPECT_EQ(p.body, Business(work, false).b);
    m_proxy.SendUpdateHomeInfo(owner);
    p = One();
    EXPECT_EQ(p.command, 1410);
    EXPECT_EQ(p.body, Home(home, false).b);

    m_proxy.SendStatistics(owner);
    p = One();
    EXPECT_EQ(p.command, 1330);
    ZCMemoryStream block;
    owner.m_preferences.FormatStatistics(block);
    // Stops the test if the block isn't 68 bytes long, since the next lines copy exactly that many
    // from its buffer. The request puts the length in two bytes before the block.
    ASSERT_EQ(block.GetPosition(), 68);
    Body stats;
    stats.U16(68);
    stats.b.insert(stats.b.end(), block.GetBuffer(), block.GetBuffer() + 68);
    EXPECT_EQ(p.body, stats.b);

    BCSearchCriterion first, second;
    first.text = Copy("ann");
    first.op = SEARCH_BEGINS_WITH;
    first.fieldIndex = 1;
    first.fieldKind = USER_FIELD_TEXT;
    second.connector = SEARCH_AND;
    second.fieldIndex = 2;
    second.fieldKind = USER_FIELD_NUMBER;
    second.text = Copy("36");
    // The criteria are passed by address and live on this stack. The expected body is the two of
    // them written one after the other, in the order of the list, with no count in front.
    m_proxy.SendSearch({&first, &second});
    p = One();
    EXPECT_EQ(p.command, 1480);
    ZCMemoryStream criteria;
    WriteSearchCriterion(first, criteria);
    WriteSearchCriterion(second, criteria);
    EXPECT_EQ(p.body, Bytes(criteria.GetBuffer(), criteria.GetBuffer() + criteria.GetPosition()));

    // Registration has to work for someone who can't sign in yet, so it is posted for sending in
    // state -1 and leaves the state alone.
    m_proxy.SetState(-1);
    // The reason alone takes 403 bytes with its length and zero. The proxy still posts a single
    // packet; cutting it into parts isn't its job.
    const std::string reason(400, 'r');
    m_proxy.SendRegistration(owner, reason.c_str());
    p = One();
    EXPECT_EQ(p.code, WPARAM(B_SESS_SEND));
    EXPECT_EQ(p.command, 1510);
    EXPECT_EQ(m_proxy.GetState(), -1);
    Body registration;
    // The next two calls extend this same body, so their order is the wire order: names and
    // e-mail, the home block, the work block, each with its page, and the reason last.
    registration.U16(122).Str("ann").Str("Ann").Str("Lee").Str("ann@kiv.test").U8(1);
    Home(registration, true);
    Business(registration, true).Str(reason);
    EXPECT_EQ(p.body, registration.b);
    EXPECT_GT(p.body.size(), 470u);
}

TEST_F(RequestBuilders, TheSignInAndItsCheckGoFirstWithTheUin)
{
    m_proxy.SetState(-1);
    BCLoginDetails login;
    login.uin = 2001;
    login.password = "pw";
    login.listeningPort = 4100;
    login.platform = 0;
    login.realIp = 0x0A00000A;
    login.connectionType = 2;
    login.status = 3;
    login.publishedAddress = 0x01020304;
    login.clientVersion = (122u << 16) | 9;
    m_proxy.SendLogin(login);
    std::vector<Posted> p = TakePosted();
    ASSERT_EQ(p.size(), 2u);
    // The UIN is posted before the login, and the queue keeps that order, so the session thread
    // has it when the login packet arrives.
    EXPECT_EQ(p[0].code, WPARAM(B_SESS_SET_UIN));
    EXPECT_EQ(p[0].uin, 2001u);
    EXPECT_EQ(p[1].code, WPARAM(B_SESS_SEND));
    // The body starts with the listening port, widened to four bytes, and the password. It ends
    // with the whole client version: 122 in the high half and 9 in the low, sent as 9, 0, 122, 0.
    EXPECT_EQ(p[1].body, Body()
                             .U32(4100)
                             .Str("pw")
                             .U16(122)
                             .U16(0)
                             .U32(0x0A00000A)
                             .U8(2)
                             .U32(3)
                             .U16(2)
                             .U16(0)
                             .U32(0x01020304)
                             .U32((122u << 16) | 9)
                             .b);
    EXPECT_EQ(m_proxy.GetState(), 0) << "login sent";

    m_proxy.SetState(-1);
    // The UIN posted is the one being checked, 2002, not the owner's 2001 from SetUp. Unlike a
    // login, the check leaves the state at -1.
    m_proxy.SendCheckPassword(2002, "pw");
    p = TakePosted();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].uin, 2002u);
    EXPECT_EQ(p[1].command, BC_CMD_CHECK_PASSWORD);
    EXPECT_EQ(p[1].body, Body().U32(2002).Str("pw").U16(122).b);
    EXPECT_EQ(m_proxy.GetState(), -1);
}

TEST_F(RequestBuilders, ContactListsGoInHundredsAndEndWithAShortOne)
{
    const struct {
        // A packet with fewer than 100 contacts marks the end of the list. So 100 contacts need a
        // second, empty packet, 250 end with the 50, and an empty list is still one packet with
        // count 0.
        int listed;
        std::vector<uint8_t> counts;
    } cases[] = {{0, {0}}, {99, {99}}, {100, {100, 0}}, {200, {100, 100, 0}}, {250, {100, 100, 50}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        std::vector<BCListedContact> contacts;
        for (int i = 0; i < c.listed; ++i) {
            // Values 0 and 2 are listed and 1 is left out. The entries alternate, so one that
            // slipped through would break the run of UINs from 3000 upwards.
            contacts.push_back({uint32_t(3000 + i), i % 2 ? 2 : 0});
            contacts.push_back({uint32_t(9000 + i), 1}); // not listed
        }
        EXPECT_EQ(m_proxy.SendContactList(contacts), int(c.counts.size()));
        std::vector<Posted> p = TakePosted();
        ASSERT_EQ(p.size(), c.counts.size());
        // Runs on across the packets: with 250 contacts the third packet must start at 3200. A
        // contact lost or sent twice at a boundary would be noticed.
        uint32_t next = 3000;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].command, BC_CMD_CONTACT_LIST);
            // One count byte and four bytes for each UIN, so 100 contacts take 401 bytes. The test
            // stops on a wrong size because the loop below indexes into the body.
            ASSERT_EQ(p[i].body.size(), 1u + 4u * c.counts[i]);
            EXPECT_EQ(p[i].body[0], c.counts[i]);
            for (int k = 0; k < c.counts[i]; ++k) {
                const uint8_t* u = &p[i].body[1 + 4 * size_t(k)];
                EXPECT_EQ(uint32_t(u[0] | (u[1] << 8) | (u[2] << 16) | (u[3] << 24)), next++);
            }
        }
    }
}

TEST_F(RequestBuilders, RequestSequencesRunFrom1To32766AndSkip0)
{
    uint16_t first = m_proxy.SendGetTip(1);
    EXPECT_EQ(first, 1);
    for (int i = 2; i <= 32766; ++i) {
        m_proxy.SendGetTip(1);
        if (i % 1000 == 0)
            TakePosted(); // a thread's queue holds some thousands only
    }
    // The last emptying was at 32000, so 766 packets are still queued; One() below would count
    // them along with its own.
    TakePosted();
    EXPECT_EQ(m_proxy.SendGetTip(1), 1) << "after 32766 comes 1";
    EXPECT_EQ(One().requestSequence, 1);
}

TEST_F(RequestBuilders, RequestsBeforeTheLoginAnswerComeBackNotConnected)
{
    // State 0 counts as not signed in too: the login is sent but not answered. The request isn't
    // dropped; its packet comes back under another code, so the caller can learn that it failed.
    for (int32_t state : {-1, 0}) {
        SCOPED_TRACE(state);
        m_proxy.SetState(state);
        m_proxy.SendFetchUser(2002);
        EXPECT_EQ(One().code, WPARAM(B_SESS_NOT_CONNECTED));
    }
    // The ones that must reach the session before any login still do.
    m_proxy.SetState(-1);
    m_proxy.SendConnectionTest();
    m_proxy.SendRegistrationQuery();
    std::vector<Posted> p = TakePosted();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].code, WPARAM(B_SESS_SEND));
    EXPECT_EQ(p[0].command, 1260);
    EXPECT_EQ(p[1].command, 1500);
    EXPECT_EQ(m_proxy.GetState(), -1);
}

TEST_F(RequestBuilders, TheConnectOrderCarriesTheProxySettings)
{
    m_proxy.SetState(-1);
    // Connecting is allowed in state -1. The body's order differs from the arguments': the 30 goes
    // out before the 2, and the 2 shrinks to one byte while ports take four.
    uint16_t sequence = m_proxy.Connect("server", 4000, 2, 30, 1080, "proxy", 5, 1, "user", "pass");
    Posted p = One();
    EXPECT_EQ(p.code, WPARAM(B_SESS_CONNECT));
    EXPECT_EQ(p.requestSequence, sequence);
    EXPECT_EQ(
        p.body,
        Body().Str("server").U32(4000).U32(30).U8(2).U32(1080).Str("proxy").U8(5).U8(1).Str("user").Str("pass").b);
    // The returned sequence identifies this attempt. Nothing has answered the order yet, so it is
    // in progress but not connected.
    EXPECT_TRUE(m_proxy.IsConnectInProgress(sequence));
    EXPECT_FALSE(m_proxy.IsConnected(sequence));
    // Ends the attempt in the proxy at once, without waiting for the session thread. The post
    // carries a bare number and no packet.
    m_proxy.Disconnect(1);
    std::vector<Posted> d = TakePosted();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].code, WPARAM(B_SESS_DISCONNECT));
    EXPECT_FALSE(m_proxy.IsConnectInProgress(sequence));
}
