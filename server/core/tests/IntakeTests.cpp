// The road of a datagram to its handler: running flag, address rules,
// acknowledgements, the intake of signed-in and address-table requests,
// duplicates, part collection and malformed datagrams.
#include "ServerTestSupport.h"
#include <gtest/gtest.h>

namespace {

class Intake : public CoreRig {
protected:
    void SetUp() override
    {
        CoreRig::SetUp();
        // Each command stands for one kind of intake: 1070 has the duplicate check, 1240 is the
        // same without it, 1510 goes by address instead of sign-in, 1490 collects parts and 1080
        // is not acknowledged. The tests below rely on these differences.
        m_protocol.intakes[1070] = BC_INTAKE_SIGNED_IN | BC_INTAKE_ACK | BC_INTAKE_UNIQUE;
        m_protocol.intakes[1240] = BC_INTAKE_SIGNED_IN | BC_INTAKE_ACK;
        m_protocol.intakes[1510] = BC_INTAKE_ADDRESS | BC_INTAKE_ACK | BC_INTAKE_UNIQUE;
        m_protocol.intakes[1490] = BC_INTAKE_SIGNED_IN | BC_INTAKE_ACK | BC_INTAKE_UNIQUE | BC_INTAKE_PARTS;
        m_protocol.intakes[1080] = BC_INTAKE_SIGNED_IN;
    }
    // Sends one datagram and serves it.
    void Deliver(uint16_t command, uint16_t sequence, uint32_t uin, const std::vector<uint8_t>& body = {})
    {
        // A failing ASSERT leaves only this helper, not the calling test, which then goes on to
        // its own checks.
        ASSERT_TRUE(m_client.Send(command, sequence, uin, 0, body));
        ASSERT_TRUE(Pump());
    }
    std::string Log()
    {
        // The name follows the date, so it is asked of the log each time. The file may still be
        // open, but EndLogLine has flushed every finished line.
        char name[260];
        GetLogFileName(name, sizeof name);
        return ReadWhole(name);
    }
};

} // namespace

TEST_F(Intake, WithoutAProtocolEveryDatagramIsAcknowledgedWithItsSequence)
{
    m_core.SetProtocol(nullptr);
    // Neither UIN is signed in and the commands differ, so the answers cannot depend on a session
    // or a command row.
    Deliver(1000, 321, 5000, {1, 2, 3});
    Deliver(4444, 7, 0);
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].command, BC_CMD_ACK);
    EXPECT_EQ(got[0].sequence, 321);
    EXPECT_EQ(got[0].uin, 5000u);
    EXPECT_EQ(got[0].version, 3);
    EXPECT_EQ(got[0].check, 0u);
    // The three bytes of the request do not come back: an acknowledgement is a header without a
    // body.
    EXPECT_TRUE(got[0].body.empty());
    EXPECT_EQ(got[1].sequence, 7);
}

TEST_F(Intake, NothingIsAnsweredBeforeTheServerRunsOrToARefusedAddress)
{
    // The first datagram meets a stopped server, the second a running one that refuses its
    // address; each is served before the next change, so each tests one rule.
    m_core.SetServerRunning(0);
    Deliver(1000, 1, 5000);
    m_core.SetServerRunning(1);
    m_key.String("IP Grant", "Yes");
    m_key.String("127.0.0.1", "", "Parameters\\IP Except");
    // The new registry values count only once the settings are read again, so this has to come
    // before the second datagram.
    ReloadGlobalSettings();
    Deliver(1000, 2, 5000);
    // One check covers both datagrams, as an answer to either would still be waiting at the
    // client.
    EXPECT_TRUE(Received(m_client).empty());
    EXPECT_TRUE(m_protocol.handled.empty());
}

TEST_F(Intake, SignedInRequestsNeedTheUinFromItsOwnAddress)
{
    Deliver(1070, 1, 3001); // nobody signed in
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, BC_CMD_NOT_LOGGED_IN);
    // The refusal does not repeat the request's sequence number 1, unlike an acknowledgement.
    EXPECT_EQ(got[0].sequence, 0);
    EXPECT_EQ(got[0].uin, 3001u);
    // A refused request must leave no entry behind, or made-up UINs would fill the user table.
    EXPECT_EQ(m_core.GetUserTable().Find(3001), nullptr);

    // Another client claiming a signed-in UIN does not reach its session.
    BCTestClient owner;
    ASSERT_TRUE(owner.Open());
    // Binds 3001 to the owner's socket; m_client sends from another port, so its claim to the same
    // UIN must fail.
    BCOnlineUser* user = SignIn(3001, owner);
    Deliver(1070, 2, 3001);
    EXPECT_EQ(Received(m_client)[0].command, BC_CMD_NOT_LOGGED_IN);
    // Sequence 2 must not be remembered: the owner's own request with that number would then be
    // dropped as a repeat.
    EXPECT_EQ(user->session->GetRememberedCount(), 0);
    EXPECT_TRUE(m_protocol.handled.empty());

    // A request without acknowledgement gets none.
    SignIn(3002, m_client);
    // The intake of 1080 is BC_INTAKE_SIGNED_IN alone, so the request is handled but nothing is
    // sent back.
    Deliver(1080, 3, 3002);
    EXPECT_TRUE(Received(m_client).empty());
    ASSERT_EQ(m_protocol.handled.size(), 1u);
    EXPECT_EQ(m_protocol.handled[0].command, 1080);
}

TEST_F(Intake, AResentRequestIsAcknowledgedAgainAndHandledOnce)
{
    BCOnlineUser* user = SignIn(3003, m_client);
    Deliver(1070, 40, 3003);
    m_clock.clock.Advance(10);
    Deliver(1070, 40, 3003); // the acknowledgement was lost
    Deliver(1240, 41, 3003);
    Deliver(1240, 41, 3003); // handled again: no duplicate check for it
    // All four datagrams are acknowledged, the dropped repeat as well, since otherwise the client
    // would go on resending it. Handled are three: 1070 once and 1240 twice.
    EXPECT_EQ(Received(m_client).size(), 4u);
    ASSERT_EQ(m_protocol.handled.size(), 3u);
    EXPECT_EQ(m_protocol.handled[0].user, user);
    // The second request handled is already 1240, so the one missing is the repeated 1070.
    EXPECT_EQ(m_protocol.handled[1].command, 1240);
}

TEST_F(Intake, ClientsNotSignedInGetAnAddressSessionOfTheirOwn)
{
    Deliver(1510, 5, 0);
    Deliver(1510, 5, 0); // resent registration: one request
    ASSERT_EQ(m_protocol.handled.size(), 1u);
    BCOnlineUser* entry = m_protocol.handled[0].user;
    ASSERT_NE(entry, nullptr);
    // The entry belongs to the address and not to a user, hence UIN 0; it still remembers sequence
    // 5, which is how the repeat was recognised.
    EXPECT_EQ(entry->uin, 0u);
    EXPECT_EQ(m_core.GetAddressTable().GetCount(), 1);
    // The repeat is acknowledged too, although it made neither a second request nor a second
    // entry.
    EXPECT_EQ(Received(m_client).size(), 2u);
}

TEST_F(Intake, PartsReachTheHandlerAsOneRequest)
{
    SignIn(3004, m_client);
    std::vector<uint8_t> text(1000, 'k');
    // The 1110 request travels inside 1490 datagrams, each with a sequence number of its own, so
    // the duplicate check lets all three through.
    std::vector<uint16_t> sequences = m_client.SendInParts(1110, 60, 3004, 9, text);
    ASSERT_EQ(sequences.size(), 3u);
    for (size_t i = 0; i < sequences.size(); ++i)
        ASSERT_TRUE(Pump());
    // Three datagrams, one call: the handler must not see the request before its last part is
    // there.
    ASSERT_EQ(m_protocol.handled.size(), 1u);
    EXPECT_EQ(m_protocol.handled[0].chainLength, 3);
    EXPECT_EQ(m_protocol.handled[0].partIndexes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Received(m_client).size(), 3u); // every part acknowledged
}

TEST_F(Intake, MalformedDatagramsAreDroppedAndLogged)
{
    BCOnlineUser* user = SignIn(3005, m_client);
    // The sequence number is made from the arguments, giving 116, 105 and 106 for the cases below.
    // They must differ, or the duplicate check would drop a part before its contents are looked
    // at.
    auto part = [](uint8_t index, uint8_t count, size_t extra) {
        std::vector<uint8_t> body = {index, count};
        body.resize(body.size() + extra, 0);
        return BCTestClient::BuildDatagram(1490, uint16_t(100 + index + count + extra), 3005, 4, body);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        const char* reason;
        // A datagram of the wrong length is dropped without an answer; a bad part has a valid
        // header and is acknowledged before its index and count are checked.
        bool acknowledged;
    } cases[] = {
        {"ten bytes", std::vector<uint8_t>(10, 0), "short", false},
        {"600 bytes", std::vector<uint8_t>(600, 0), "too long", false},
        {"part count 0", part(0, 0, 16), "part", true},
        {"index beyond count", part(3, 2, 0), "part", true},
        {"part 0 without inner header", part(0, 2, 4), "part", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_client.SendRaw(c.datagram)) << c.what;
        ASSERT_TRUE(Pump()) << c.what;
        std::vector<BCTestDatagram> got = Received(m_client);
        EXPECT_EQ(got.size(), c.acknowledged ? 1u : 0u) << c.what;
        // The line must name the sender's address and port and then the reason.
        EXPECT_NE(Log().find(std::string("Malformed Packet 127.0.0.1:") + std::to_string(m_client.GetLocalPort()) + " "
                             + c.reason + " "),
                  std::string::npos)
            << c.what;
    }
    EXPECT_TRUE(m_protocol.handled.empty());
    // No bad part may stay in the session, where it would mix with the parts of a later request.
    EXPECT_EQ(user->session->GetHeldParts(), 0);

    // A repeated part (its own new sequence number) is refused too.
    m_client.Send(1490, 200, 3005, 4, {1, 3, 'a'});
    ASSERT_TRUE(Pump());
    m_client.Send(1490, 201, 3005, 4, {1, 3, 'b'});
    ASSERT_TRUE(Pump());
    // Still one part after two datagrams: sequence 201 passes the duplicate check, so it is the
    // collection that refuses the second index 1.
    EXPECT_EQ(user->session->GetHeldParts(), 1);
}
