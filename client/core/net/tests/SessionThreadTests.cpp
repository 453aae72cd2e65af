// The session thread, its window and its UDP socket against a scripted
// server: the connect order, the sign-in's bytes, acknowledgements both
// ways, hostile datagrams and the log-off.
#include "SessionRig.h"
#include <gtest/gtest.h>

namespace {

// Runs the session proxy end to end over loopback: the test plays the server with a scripted
// socket and pumps messages to receive the reports. SignIn has a fixed order, since it waits for
// the connected report and calls SetConnected before it sends the login. The tests then compare
// raw bytes, acknowledgements and reports, pumping until an expected report arrives, or for a
// fixed time when none should.
class SessionThread : public SessionProxyTest {
protected:
    // Connects to the scripted server and signs in; the login datagram.
    Datagram SignIn()
    {
        uint16_t connect = m_proxy.Connect("127.0.0.1", m_server.Port(), 4, -1, 0, "", 0, 0, "", "");
        EXPECT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_CONNECTED) != nullptr; }));
        const SessionReport* connected = m_reports.Find(B_SESS_CONNECTED);
        if (connected) {
            connected->Packet()->Seek(0);
            EXPECT_EQ(uint16_t(connected->Packet()->ReadShort()), connect);
        }
        m_proxy.SetConnected(1);
        BCLoginDetails login;
        login.uin = 2001;
        login.password = "secret1";
        login.listeningPort = 4100;
        login.realIp = 0x0A00000A;
        login.status = 0x11;
        m_proxy.SendLogin(login);
        Datagram d;
        EXPECT_TRUE(m_server.Receive(&d));
        // Pads a short datagram so that its header fields can be read without running past the end
        // when the receive failed.
        if (d.bytes.size() < 16)
            d.bytes.resize(16);
        return d;
    }
};

} // namespace

TEST_F(SessionThread, SignsInAcksAndLogsOff)
{
    Datagram login = SignIn();
    // The header starts with command 0x03E8 and sequence 1, low byte first. The request sequence
    // is copied from the received datagram, so its value is not checked here.
    Bytes expected = {3, 0, 0xE8, 3, 1, 0};
    Append(expected, {login.RequestSequence()}, 2);
    // 2001 and 0 complete the 16-byte header at offsets 8 and 12, and 4100 is the first field of
    // the body.
    Append(expected, {2001, 0, 4100}, 4);
    Bytes password = StreamString("secret1");
    expected.insert(expected.end(), password.begin(), password.end());
    Append(expected, {122, 2}, 2);
    Append(expected, {0x0A00000A}, 4);
    expected.push_back(4);
    Append(expected, {0x11}, 4);
    Append(expected, {2, 0}, 2);
    Append(expected, {0, 122u << 16}, 4);
    EXPECT_EQ(login.bytes, expected);

    m_server.Send(BC_CMD_ACK, login.Sequence(), 2001);
    m_server.Send(BC_CMD_LOGIN_ANSWER, 0, 2001, LoginAnswerBody());
    Datagram ack;
    ASSERT_TRUE(m_server.Receive(&ack));
    // The answer went out with sequence 0, so the acknowledgement, command 10, repeats 0; 0xD1, 7
    // is UIN 2001.
    EXPECT_EQ(ack.bytes, (Bytes{3, 0, 10, 0, 0, 0, 0, 0, 0xD1, 7, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_PACKET, BC_CMD_LOGIN_ANSWER) != nullptr; }));
    EXPECT_NE(m_reports.Find(B_SESS_REQUEST_ACKED, BC_CMD_LOGIN), nullptr);
    m_proxy.SetState(1);

    // Hostile datagrams are dropped and the session stays.
    m_server.SendRaw({});
    m_server.SendRaw({3, 0, 110, 0, 1});
    m_server.SendRaw(Bytes(800, 3));
    m_server.Send(110, 1, 2001);
    // The next datagram the server gets acknowledges sequence 1, which shows that none of the
    // three before it was acknowledged.
    ASSERT_TRUE(m_server.Receive(&ack));
    EXPECT_EQ(ack.Command(), BC_CMD_ACK);
    EXPECT_EQ(ack.Sequence(), 1);
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_PACKET, 110) != nullptr; }));
    EXPECT_EQ(m_reports.Count(B_SESS_LOST), 0);
    // The login answer and command 110.
    EXPECT_EQ(m_reports.Count(B_SESS_PACKET), 2);

    uint16_t message = m_proxy.SendMessageThroughServer(2002, 1, "hello");
    Datagram sent;
    ASSERT_TRUE(m_server.Receive(&sent));
    Bytes body;
    Append(body, {2002}, 4);
    Append(body, {1}, 2);
    Bytes text = StreamString("hello");
    body.insert(body.end(), text.begin(), text.end());
    EXPECT_EQ(sent.Command(), BC_CMD_STORED_MESSAGE);
    EXPECT_EQ(sent.RequestSequence(), message);
    EXPECT_EQ(sent.Body(), body);

    // Going off line with the message unanswered: it comes back failed.
    m_proxy.Disconnect(0);
    Datagram logoff;
    ASSERT_TRUE(m_server.Receive(&logoff));
    EXPECT_EQ(logoff.Command(), BC_CMD_LOGOFF);
    Bytes reason = StreamString("B_USER_DISCONNECTED");
    Append(reason, {5}, 2);
    EXPECT_EQ(logoff.Body(), reason);
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_REQUEST_FAILED) != nullptr; }));
    EXPECT_EQ(m_reports.Find(B_SESS_REQUEST_FAILED)->Packet()->m_requestSequence, message);
}

TEST_F(SessionThread, RequestsBeforeTheLoginComeBackAtOnce)
{
    uint16_t sequence = m_proxy.SendFetchUser(2002);
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_NOT_CONNECTED) != nullptr; }));
    EXPECT_EQ(m_reports.Find(B_SESS_NOT_CONNECTED)->Packet()->m_requestSequence, sequence);
    m_reports.Clear();
    m_proxy.Disconnect(0);
    // A report would come from the session thread, so the test waits a while before it takes the
    // empty list as proof.
    m_reports.PumpFor(200);
    EXPECT_TRUE(m_reports.reports.empty()) << "nothing to disconnect";
}

TEST_F(SessionThread, AnUnresolvableServerFailsTheConnect)
{
    uint16_t connect = m_proxy.Connect("no-such-host.invalid", 4000, 4, -1, 0, "", 0, 0, "", "");
    // The .invalid domain is reserved and does not resolve, but the resolver may take long to say
    // so, hence the generous limit.
    ASSERT_TRUE(m_reports.PumpUntil([&] { return m_reports.Find(B_SESS_CONNECT_FAILED) != nullptr; }, 30000));
    EXPECT_EQ(uint16_t(m_reports.Find(B_SESS_CONNECT_FAILED)->value), connect);
}
