// The session through a SOCKS5 proxy's UDP relay: dante started by the test
// script, and a scripted proxy whose answers the test chooses.
#include "ScriptedProxy.h"
#include "SessionRig.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Signs in and exchanges datagrams through a SOCKS5 proxy's relay and watches what the session
// reports. A real proxy covers the ordinary path; a scripted one, given the length of each request
// to expect and the answer to send, covers refusals and exact bytes. Where the connect succeeds,
// SetConnected follows the report and precedes the first request. The refusal test reuses one
// session, so each case disconnects and clears the reports before the next one connects.
class SocksSession : public SessionProxyTest {};

} // namespace

TEST_F(SocksSession, SignsInThroughDantesUdpRelay)
{
    uint16_t port = DantePort();
    if (!port) {
        // With CI set a missing proxy is a failure; elsewhere the test is skipped.
        if (getenv("CI"))
            FAIL() << "no SOCKS server: " << (getenv("KIV_TEST_SOCKS_ERROR") ? getenv("KIV_TEST_SOCKS_ERROR") : "");
        GTEST_SKIP() << "no SOCKS server (scripts/test starts one)";
    }
    m_proxy.Connect("127.0.0.1", m_server.Port(), 2, -1, port, "127.0.0.1", 5, 0, "", "");
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_CONNECTED) != nullptr; }));
    ASSERT_NE(m_reports.Find(B_SESS_PROXY_ADDRESS), nullptr);
    EXPECT_EQ(uint32_t(m_reports.Find(B_SESS_PROXY_ADDRESS)->value), htonl(INADDR_LOOPBACK));
    m_proxy.SetConnected(1);
    BCLoginDetails login;
    login.uin = 2001;
    login.password = "secret1";
    login.connectionType = 2;
    m_proxy.SendLogin(login);
    Datagram d;
    ASSERT_TRUE(m_server.Receive(&d));
    EXPECT_EQ(d.Command(), BC_CMD_LOGIN);
    EXPECT_EQ(d.Uin(), 2001u);
    m_server.Send(BC_CMD_ACK, d.Sequence(), 2001);
    m_server.Send(BC_CMD_LOGIN_ANSWER, 0, 2001, LoginAnswerBody());
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_PACKET, BC_CMD_LOGIN_ANSWER) != nullptr; }));
    ASSERT_TRUE(m_server.Receive(&d));
    // The login answer carried sequence 0, and the acknowledgement with that sequence reaches the
    // server through the relay.
    EXPECT_EQ(d.bytes, (Bytes{3, 0, 10, 0, 0, 0, 0, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0}));

    // Anyone may send to a relay: what does not come from the server is
    // dropped.
    ScriptedServer stranger;
    // The server sees the relay as the sender, so this is the relay's outer address, the one a
    // stranger could write to.
    sockaddr_in relay = m_server.LastSender();
    // Same command, sequence and UIN as the genuine datagram sent below; only the sender differs.
    stranger.SendTo(relay, {3, 0, 240, 0, 9, 0, 0, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0});
    m_reports.PumpFor(300);
    EXPECT_EQ(m_reports.Count(B_SESS_PACKET, 240), 0);
    m_server.Send(240, 9, 2001);
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_PACKET, 240) != nullptr; }));
    EXPECT_EQ(m_reports.Count(B_SESS_PACKET, 240), 1);

    // The log-off goes out just before the control connection closes, and
    // the proxy may end the association first: it is not awaited here.
    m_proxy.Disconnect(1);
}

TEST_F(SocksSession, RefusalsAndBadRepliesOfTheProxyFailTheConnect)
{
    Bytes associateOk = {5, 0, 0, 1, 127, 0, 0, 1, 0x30, 0x39};
    // A successful reply except for address type 3, a domain name, where type 1 is an IPv4
    // address.
    Bytes associateName = {5, 0, 0, 3, 127, 0, 0, 1, 0x30, 0x39};
    const struct {
        const char* name;
        uint8_t auth;
        // Size of each request in turn; the login of user and pass takes 1 + 1 + 4 + 1 + 4 = 11
        // bytes.
        std::vector<int> lengths;
        std::vector<Bytes> answers;
        WPARAM report;
    } cases[] = {
        {"no acceptable method", 0, {3}, {{5, 255}}, B_SESS_CONNECT_FAILED},
        {"a version 4 answer", 0, {3}, {{4, 0}}, B_SESS_CONNECT_FAILED},
        {"a cut answer", 0, {3}, {{5}}, B_SESS_CONNECT_FAILED},
        {"user name refused", 1, {3, 1 + 1 + 4 + 1 + 4}, {{5, 2}, {1, 1}}, B_SESS_SOCKS_AUTH_FAILED},
        {"association refused", 0, {3, 10}, {{5, 0}, {5, 1, 0, 1, 0, 0, 0, 0, 0, 0}}, B_SESS_SOCKS5_FAILED},
        {"association by name", 0, {3, 10}, {{5, 0}, associateName}, B_SESS_SOCKS5_FAILED},
        {"garbage", 0, {3, 10}, {{5, 0}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}, B_SESS_SOCKS5_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy(c.lengths, c.answers);
        uint16_t sequence =
            m_proxy.Connect("127.0.0.1", m_server.Port(), 2, -1, proxy.Port(), "127.0.0.1", 5, c.auth, "user", "pass");
        ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(c.report) != nullptr; }));
        EXPECT_EQ(uint16_t(m_reports.Find(c.report)->value), sequence);
        EXPECT_EQ(m_reports.Find(B_SESS_CONNECTED), nullptr);
        if (c.auth && proxy.m_requests.size() > 1)
            EXPECT_EQ(proxy.m_requests[1], (Bytes{1, 4, 'u', 's', 'e', 'r', 4, 'p', 'a', 's', 's'}));
        m_proxy.Disconnect(1);
        // Lets late messages of this attempt arrive before the list is cleared, so the next case
        // does not find them.
        m_reports.PumpFor(100);
        m_reports.Clear();
    }
    (void)associateOk;
}

TEST_F(SocksSession, TheRelayRequestAndEncapsulationAreByteExact)
{
    // The proxy grants a relay at its own address (0.0.0.0) and a port of
    // the test, which then sees the encapsulated datagrams.
    ScriptedServer relay;
    uint16_t relayPort = relay.Port();
    // Unlike the fields of the session's own header, the port goes high byte first.
    Bytes grant = {5, 0, 0, 1, 0, 0, 0, 0, uint8_t(relayPort >> 8), uint8_t(relayPort)};
    ScriptedProxy proxy({3, 10}, {{5, 0}, grant});
    m_proxy.Connect("127.0.0.1", 4000, 2, -1, proxy.Port(), "127.0.0.1", 5, 0, "", "");
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_CONNECTED) != nullptr; }));
    ASSERT_EQ(proxy.m_requests.size(), 2u);
    EXPECT_EQ(proxy.m_requests[0], (Bytes{5, 1, 0}));
    EXPECT_EQ(Bytes(proxy.m_requests[1].begin(), proxy.m_requests[1].begin() + 4), (Bytes{5, 3, 0, 1}));
    m_proxy.SetConnected(1);
    m_proxy.SetState(1);
    m_proxy.SendGetTip(3);
    Datagram d;
    ASSERT_TRUE(relay.Receive(&d));
    ASSERT_GE(d.bytes.size(), 10u + 16u);
    // Ten bytes precede the datagram: two reserved, fragment 0, address type 1, the server's
    // address, and port 4000 as 0x0F, 0xA0.
    EXPECT_EQ(Bytes(d.bytes.begin(), d.bytes.begin() + 10), (Bytes{0, 0, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0}));
    // The command's low byte lies at offset 2 of the inner datagram; for 1230 it is 206.
    EXPECT_EQ(d.bytes[10 + 2], 1230 & 0xFF);
    // A reply with a fragment number or from elsewhere is dropped; the
    // server's own comes through.
    Bytes inner = {3, 0, 240, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto wrapped = [&](Bytes head) {
        head.insert(head.end(), inner.begin(), inner.end());
        return head;
    };
    // Each of the first four heads has one thing wrong: fragment 1, another address, port 4001,
    // address type 3. The fifth matches the head the client itself sent.
    relay.SendRaw(wrapped({0, 0, 1, 1, 127, 0, 0, 1, 0x0F, 0xA0}));
    relay.SendRaw(wrapped({0, 0, 0, 1, 127, 0, 0, 2, 0x0F, 0xA0}));
    relay.SendRaw(wrapped({0, 0, 0, 1, 127, 0, 0, 1, 0x0F, 0xA1}));
    relay.SendRaw(wrapped({0, 0, 0, 3, 127, 0, 0, 1, 0x0F, 0xA0}));
    relay.SendRaw(wrapped({0, 0, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0}));
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_PACKET, 240) != nullptr; }));
    // A wrongly accepted copy might still be on its way, so the count is taken after a further
    // wait.
    m_reports.PumpFor(200);
    EXPECT_EQ(m_reports.Count(B_SESS_PACKET, 240), 1);
    m_proxy.Disconnect(1);
}
