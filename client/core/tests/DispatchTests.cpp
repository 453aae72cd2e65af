// The dispatchers against a scripted server on a UDP port of 127.0.0.1:
// the real session thread signs in and hands each server command to the
// command window; every row reaches its handler or its waiting window.
// Cut and padded bodies of every command are handed in directly.
#include "BCExternalApp.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "EventsRig.h"
#include "PeerRoutes.h"
#include "PendingRequests.h"
#include "PeriodicWork.h"
#include "Openers.h"
#include "ClientGlobals.h"
#include "SessionCodes.h"
#include "SessionRig.h"

namespace {

// Appends the numbers with their widths in bytes first and the strings after them. A body that
// mixes the two is put together from several calls with Concat.
Bytes Body(std::initializer_list<std::pair<uint32_t, int>> fields, std::initializer_list<std::string> strings = {})
{
    Bytes b;
    for (auto [value, width] : fields)
        Append(b, {value}, width);
    for (const std::string& s : strings) {
        Bytes t = StreamString(s);
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes StatusBody(uint32_t uin, uint32_t flags)
{
    return Body({{uin, 4}, {0x0100007F, 4}, {4100, 4}, {0, 4}, {4, 1}, {flags, 4}, {2, 2}, {0, 2}});
}

// The time stands behind the UIN, and the tests sort and acknowledge by it.
Bytes StoredMessage(uint32_t uin, uint32_t time, const std::string& text)
{
    return Concat({Body({{uin, 4}, {time, 4}, {1, 2}}), StreamString(text)});
}

// Signed in to the scripted server, reporting to the dispatchers.
class ServerDispatch : public CoreEventsTest {
protected:
    void SetUp() override
    {
        CoreEventsTest::SetUp();
        ASSERT_TRUE(BindClientWinsock());
        ASSERT_EQ(m_proxy.Start(m_command.m_hWnd), 1);
        m_proxy.SetOwnerUin(2001);
        m_links.session = &m_proxy;
        // Connect returns a sequence, and Wait enters m_waiting under it; the report of the
        // connection is looked for in that window.
        g_connectSequence = m_proxy.Connect("127.0.0.1", m_server.Port(), 4, -1, 0, "", 0, 0, "", "");
        Wait(g_connectSequence);
        ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(B_MSG_SESSION) > 0; }));
        EXPECT_EQ(m_waiting.Last(B_MSG_SESSION)->wParam, REPLY_SUCCESS);
        BCLoginDetails login;
        login.uin = 2001;
        login.password = "secret1";
        m_proxy.SendLogin(login);
        Datagram d;
        // The login is read to learn its sequence, which the first answer must carry. The login
        // answer proper follows as command 90.
        ASSERT_TRUE(m_server.Receive(&d));
        m_server.Send(10, d.Sequence(), 2001);
        m_server.Send(90, 0, 2001, LoginAnswerBody());
        ASSERT_TRUE(PumpUntil([&] { return m_links.Count("OnLoginAccepted") == 1; }));
        m_proxy.SetState(1);
        m_links.loggedIn = true;
        // The sign-in left messages and calls behind. They are cleared so that the tests can count
        // from zero.
        m_waiting.Clear();
        m_links.calls.clear();
    }
    void TearDown() override
    {
        g_externalApps.DeleteAll();
        // The proxy is stopped before the base class ends, because its thread reports to the
        // command window. The session pointer is then cleared, as m_proxy is a member of this
        // fixture.
        m_proxy.Stop();
        m_links.session = nullptr;
        CoreEventsTest::TearDown();
    }
    // A server command in order, answering the request of the sequence.
    void Send(uint16_t command, uint16_t requestSequence, const Bytes& body = {}, uint32_t uin = 2001)
    {
        // The header is 16 bytes: two fixed ones, the command, the server's sequence and the
        // request's sequence with two bytes each, low byte first, then the UIN and four zero
        // bytes. Command 300 thus stands as 2c 01.
        Bytes d = {3,
                   0,
                   uint8_t(command),
                   uint8_t(command >> 8),
                   uint8_t(m_next),
                   uint8_t(m_next >> 8),
                   uint8_t(requestSequence),
                   uint8_t(requestSequence >> 8)};
        Append(d, {uin, 0}, 4);
        d.insert(d.end(), body.begin(), body.end());
        m_server.SendRaw(d);
        // These three come outside the order and use no sequence.
        if (command != 40 && command != 240 && command != 250)
            ++m_next;
    }
    // Pumps until the command window handled this many more reports.
    bool Handled(int more)
    {
        // The target is taken from the count at the time of this call. Reports handled before it
        // do not count, so nothing may pump between sending and calling this.
        int target = m_command.handled + more;
        return PumpUntil([&] { return m_command.handled >= target; });
    }
    // The client's datagrams of a command, acknowledgements left out.
    std::vector<Datagram> Sent(uint16_t command, DWORD quietMs = 300)
    {
        // Draining takes all datagrams, so those of other commands are lost to a later call.
        std::vector<Datagram> found;
        for (Datagram& d : m_server.Drain(quietMs))
            if (d.Command() == command)
                found.push_back(d);
        return found;
    }

    ScriptedServer m_server;
    BCSessionProxy m_proxy;
    // The server's next sequence. Send raises it for the commands that come in order, so the
    // client sees no gap.
    uint16_t m_next = 1;
};

TEST_F(ServerDispatch, EveryReplyRowReachesItsWaitingWindow)
{
    // One server command with the message, code and lParam its waiting window must get. dropped
    // says whether the entry in g_pendingRequests is gone afterwards; with 740, 760, 800 and 820
    // it stays.
    struct Row {
        uint16_t command;
        Bytes body;
        UINT message;
        WPARAM code;
        bool dropped;
    };
    const Row rows[] = {
        {160, {7}, BC_MSG_SEARCH_REPLY, 114, true},
        {180, {}, BC_MSG_MAIN_INFO_REPLY, 114, true},
        {200, {}, BC_MSG_DETAILS_STORED, 114, true},
        {210, {}, BC_MSG_DETAILS_STORED, 112, true},
        {300, {}, BC_MSG_USER_DETAILS_REPLY, 132, true},
        {310, {}, BC_MSG_USER_INFO_REPLY, 132, true},
        {320, {}, BC_MSG_PASSWORD_REPLY, 114, true},
        {340, {}, BC_MSG_PASSWORD_REPLY, 112, true},
        {460, Body({{1, 4}}), BC_MSG_DELETE_USER_REPLY, 114, true},
        {470, Body({{0, 4}}), BC_MSG_DELETE_USER_REPLY, 112, true},
        {480, {}, BC_MSG_MAIN_INFO_REPLY, 114, true},
        {490, {}, BC_MSG_MAIN_INFO_REPLY, 112, true},
        {500, {}, BC_MSG_AUTHORIZATION_REPLY, 114, true},
        {510, {}, BC_MSG_AUTHORIZATION_REPLY, 112, true},
        {600, {}, BC_MSG_WORK_PAGE_STORED, 114, true},
        {610, {}, BC_MSG_WORK_PAGE_STORED, 112, true},
        {620, {}, BC_MSG_WORK_INFO_STORED, 114, true},
        {630, {}, BC_MSG_WORK_INFO_STORED, 112, true},
        {640, {}, BC_MSG_HOME_INFO_STORED, 114, true},
        {650, {}, BC_MSG_HOME_INFO_STORED, 112, true},
        {660, {}, BC_MSG_HOME_PAGE_STORED, 114, true},
        {670, {}, BC_MSG_HOME_PAGE_STORED, 112, true},
        {680, {}, BC_MSG_NOTES_UPDATED, 114, true},
        {690, {}, BC_MSG_NOTES_UPDATED, 112, true},
        // Packet copies: the receiver gets the body whole.
        {280, {1, 2, 3}, BC_MSG_USER_DETAILS_REPLY, 114, true},
        {290, {1, 2, 3}, BC_MSG_USER_INFO_REPLY, 114, true},
        {590, {1, 2, 3}, BC_MSG_RANDOM_USER_REPLY, 114, true},
        {740, {1, 2, 3}, BC_MSG_USER_DETAILS_REPLY, 114, false},
        {750, {1, 2, 3}, BC_MSG_USER_DETAILS_REPLY, 132, true},
        {760, {1, 2, 3}, BC_MSG_WORK_INFO_REPLY, 114, false},
        {770, {1, 2, 3}, BC_MSG_WORK_INFO_REPLY, 132, true},
        {780, {1, 2, 3}, BC_MSG_WORK_PAGE_REPLY, 114, true},
        {790, {1, 2, 3}, BC_MSG_WORK_PAGE_REPLY, 132, true},
        {800, {1, 2, 3}, BC_MSG_HOME_INFO_REPLY, 114, false},
        {810, {1, 2, 3}, BC_MSG_HOME_INFO_REPLY, 132, true},
        {820, {1, 2, 3}, BC_MSG_HOME_PAGE_REPLY, 114, false},
        {830, {1, 2, 3}, BC_MSG_HOME_PAGE_REPLY, 132, true},
        {850, {1, 2, 3}, BC_MSG_NOTES_REPLY, 114, true},
        {860, {1, 2, 3}, BC_MSG_NOTES_REPLY, 132, true},
        {890, {1, 2, 3}, BC_MSG_REGISTRATION_NOTES, 114, true},
        {900, {1, 2, 3}, BC_MSG_REGISTRATION_REPLY, 114, true},
    };
    uint16_t sequence = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // A fresh sequence for each row keeps an answer from matching the entry of an earlier row.
        ++sequence;
        Wait(sequence);
        Send(row.command, sequence, row.body);
        ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(row.message) > 0; }));
        const PostedMessage* got = m_waiting.Last(row.message);
        EXPECT_EQ(got->wParam, row.code);
        // A body of three bytes marks the rows that pass on a packet. The other bodies have none,
        // one or four bytes and are read by the dispatcher itself.
        bool copy = !row.body.empty() && row.body.size() == 3;
        if (copy) {
            auto* packet = reinterpret_cast<BCProtocolPacket*>(got->lParam);
            EXPECT_EQ(packet->m_command, row.command);
            EXPECT_EQ(packet->GetCapacity(), 3);
            // The packet belongs to the window that receives the message, so the test deletes it
            // in that role.
            delete packet;
        } else if (row.command == 160)
            EXPECT_EQ(got->lParam, 7);
        else if (row.message == BC_MSG_USER_DETAILS_REPLY || row.message == BC_MSG_USER_INFO_REPLY)
            EXPECT_EQ(got->lParam, 0) << "their receivers take the value for a packet";
        else
            EXPECT_EQ(got->lParam, sequence);
        EXPECT_EQ(g_pendingRequests.ContainsKeyAndSubkey(0, sequence), !row.dropped);
        // Removes the entry of a row that keeps it, so that the next row starts without it.
        g_pendingRequests.ForgetByKeyAndSubkey(0, sequence);
        m_waiting.Clear();
    }
}

TEST_F(ServerDispatch, CommandsReachTheirHandlers)
{
    // A null call stands for a command that must change nothing: 40 for a UIN other than the
    // owner's 2001, and the unknown 999.
    struct Row {
        uint16_t command;
        Bytes body;
        uint32_t uin;
        const char* call; // null: nothing is called
    };
    // With one packet left, the single 540 below is the last one and so leads to
    // SendNextPeerRequest.
    g_contactListPacketsLeft = 1;
    const Row rows[] = {
        {30, {}, 2001, "RejectWaitingRequest 77"},
        {40, {}, 2999, nullptr},
        {40, {}, 2001, "HandleConnectionLost 110"},
        {100, {}, 2001, "OnLoginWrongPassword"},
        {880, StreamString("disabled"), 2001, "OnLoginRefusedText"},
        {240, {}, 2001, "HandleConnectionLost 110"},
        {540, {}, 2001, "SendNextPeerRequest"},
        {999, {}, 2001, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        m_links.calls.clear();
        Send(row.command, 77, row.body, row.uin);
        // Waits for the report itself, so that finding no call means the command was handled and
        // ignored, not that it has yet to arrive.
        ASSERT_TRUE(Handled(1));
        if (row.call)
            EXPECT_EQ(m_links.Count(row.call), 1);
        else
            EXPECT_TRUE(m_links.calls.empty());
    }
    // A second login answer while logged in: the sign-in runs as a
    // reconnect (the contact list and visibility go out again).
    g_isReconnect = false;
    Send(90, 0, LoginAnswerBody());
    ASSERT_TRUE(PumpUntil([&] { return m_links.Count("OnLoginAccepted") == 1; }));
    EXPECT_TRUE(g_isReconnect);
}

TEST_F(ServerDispatch, OtherAddressAnswersTheLoginByItsSequence)
{
    RecorderWindow other;
    ASSERT_TRUE(other.CreateHidden());
    // Waits under the same key but another sequence. The answer carries 41, so this window must
    // hear nothing and its entry must stay.
    g_pendingRequests.Add(&other, 0, 40);
    Wait(41);
    Send(250, 41);
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(BC_MSG_LOGIN_REPLY) > 0; }));
    EXPECT_EQ(m_waiting.Last(BC_MSG_LOGIN_REPLY)->wParam, 114u);
    EXPECT_EQ(m_waiting.Last(BC_MSG_LOGIN_REPLY)->lParam, 2);
    EXPECT_EQ(other.Count(BC_MSG_LOGIN_REPLY), 0);
    EXPECT_TRUE(g_pendingRequests.ContainsKeyAndSubkey(0, 40));
    // The table still refers to the window on this function's stack, so its entry has to go before
    // the window does.
    g_pendingRequests.ForgetAll();
}

TEST_F(ServerDispatch, PresenceNoticesMoveContacts)
{
    BCContact* a = AddContact(2002, LIST_STATE_OFFLINE);
    BCContact* b = AddContact(2003, LIST_STATE_OFFLINE);
    // 0x011 holds away and do-not-disturb together; the contact keeps 0x010.
    Send(110, 0, StatusBody(2002, 0x011));
    Send(110, 0, StatusBody(2003, 0x100)); // invisible: as off line
    ASSERT_TRUE(Handled(2));
    EXPECT_EQ(a->GetState(), LIST_STATE_ONLINE);
    EXPECT_EQ(a->m_statusFlags, 0x010u) << "do-not-disturb clears away";
    EXPECT_EQ(a->m_port, 4100u);
    EXPECT_EQ(a->m_realIp, 0x0100007Fu) << "no real address: the address";
    EXPECT_EQ(b->GetState(), LIST_STATE_OFFLINE);
    EXPECT_EQ(m_links.Count("ResumePeerRequests 2002"), 1);

    Send(420, 0, Body({{2002, 4}, {0x001, 4}}));
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(a->m_statusFlags, 0x001u);
    Send(120, 0, Body({{2002, 4}}));
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(a->GetState(), LIST_STATE_OFFLINE);

    // After the last 540 whoever was not reported goes off line; one that
    // came on line while the list was answered stays on line.
    BCContact* c = AddContact(2004, LIST_STATE_OFFLINE);
    a->SetState(LIST_STATE_ONLINE);
    a->m_reported = 0;
    b->SetState(LIST_STATE_ONLINE);
    b->m_reported = 0;
    // Two list packets are open. 2003 and 2004 are reported before the second 540 and stay on
    // line; 2002 is not, so it goes off line then. SendNextPeerRequest is called once, since the
    // first 540 does not end the list.
    g_contactListPacketsLeft = 2;
    Send(110, 0, StatusBody(2003, 0));
    Send(110, 0, StatusBody(2004, 0));
    Send(540, 0);
    Send(540, 0);
    ASSERT_TRUE(Handled(4));
    EXPECT_EQ(a->GetState(), LIST_STATE_OFFLINE);
    EXPECT_EQ(b->GetState(), LIST_STATE_ONLINE);
    EXPECT_EQ(c->GetState(), LIST_STATE_ONLINE);
    EXPECT_EQ(m_links.Count("SendNextPeerRequest"), 1);
}

TEST_F(ServerDispatch, StoredMessagesArriveInTimeOrderOnlyAfterTheEndMarker)
{
    AddContact(2002, LIST_STATE_OFFLINE);
    // The times arrive as 3000, 1000, 2000. Until the end marker 230 the messages are only
    // collected and no event is pending; then they come out in the order 1000, 2000, 3000.
    Send(220, 0, StoredMessage(2002, 3000, "third"));
    Send(220, 0, StoredMessage(2002, 1000, "first"));
    Send(220, 0, StoredMessage(2002, 2000, "second"));
    ASSERT_TRUE(Handled(3));
    EXPECT_EQ(g_pendingEvents.GetCount(), 0);
    EXPECT_EQ(CountCollectedOfflineMessages(), 3);
    // Empties what the client has sent so far, so that the check after the marker sees the new
    // datagrams.
    m_server.Drain(100);
    Send(230, 0);
    ASSERT_TRUE(PumpUntil([&] { return g_pendingEvents.GetCount() == 3; }));
    const char* texts[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(static_cast<BCEvent*>(g_pendingEvents[i])->GetText(), texts[i]);
    std::vector<Datagram> acks = Sent(1090);
    ASSERT_EQ(acks.size(), 1u);
    // One acknowledgement covers all three and names the latest time, 3000.
    EXPECT_EQ(acks[0].Body(), Body({{3000, 4}}));

    // A connection lost between them: the server keeps them.
    Send(220, 0, StoredMessage(2002, 4000, "kept"));
    ASSERT_TRUE(Handled(1));
    // Stands for the lost connection and drops what was collected. The marker that follows then
    // finds nothing: the three earlier events remain, and no 1090 goes out that would let the
    // server discard the message.
    CollectOfflineMessages(nullptr, false);
    Send(230, 0);
    ASSERT_TRUE(Handled(1));
    PumpPending();
    EXPECT_EQ(g_pendingEvents.GetCount(), 3);
    EXPECT_TRUE(Sent(1090).empty());
}

TEST_F(ServerDispatch, ExternalRemovalsInBothForms)
{
    for (bool longForm : {false, true}) {
        SCOPED_TRACE(longForm);
        g_externalApps.Add(new BCExternalApp(2, "Board", "board.exe", nullptr, nullptr, nullptr, nullptr, nullptr, 5));
        // Both forms begin with 40 and 5. The short one adds the number 2 alone, the long one the
        // name, the 2, the program and three empty texts; either must remove the entry added
        // above.
        Bytes body = Body({{40, 2}, {5, 4}});
        if (longForm)
            body = Concat({body, StreamString("Board"), Body({{2, 4}}), StreamString("board.exe"), StreamString(""),
                           StreamString(""), StreamString("")});
        else
            body = Concat({body, Body({{2, 4}})});
        m_links.calls.clear();
        Send(130, 0, body);
        ASSERT_TRUE(Handled(1));
        EXPECT_EQ(g_externalApps.GetCount(), 0);
        EXPECT_EQ(m_links.Count("SaveOwnerPrefsGroup 11"), 1);
        // The next definitions are asked for.
        std::vector<Datagram> asks = Sent(1220);
        ASSERT_EQ(asks.size(), 1u);
    }
}

// Hostile bodies are handed straight to the session dispatcher.
using HostileBodies = CoreEventsTest;

TEST_F(HostileBodies, CutOrPaddedBodiesOfEveryCommand)
{
    BCContact* contact = AddContact(2002, LIST_STATE_OFFLINE);
    // The packets below carry sequence 9. If a handler answered from a cut body, this entry would
    // be used up, which the loop checks after each cut.
    Wait(9);
    // Complete bodies, one for each command and two for 130, whose layout depends on its first
    // field. A handler that reads a body belongs in this list.
    const std::pair<uint16_t, Bytes> full[] = {
        {110, StatusBody(2002, 0)},
        {120, Body({{2002, 4}})},
        {130, Concat({Body({{10, 2}, {3, 4}}), StreamString("kiv.example"), Body({{4000, 4}})})},
        {130, Concat({Body({{20, 2}, {3, 4}}), StreamString("App"), Body({{2, 4}}), StreamString("a"),
                      StreamString("b"), StreamString("c"), StreamString("d")})},
        {140, Concat({Body({{2005, 4}}), StreamString("nick"), StreamString("f"), StreamString("l"),
                      StreamString("e@x"), Body({{1, 1}})})},
        {160, {1}},
        {220, StoredMessage(2002, 10, "hello")},
        {260, Concat({Body({{2002, 4}, {1, 2}}), StreamString("hi")})},
        {330, Concat({StreamString("v"), StreamString("w"), Body({{5, 4}, {0, 1}}), StreamString("a"),
                      StreamString("b"), StreamString("c")})},
        {350, Body({{1, 4}, {2, 4}, {3, 4}, {4, 1}, {5, 4}, {6, 4}, {2, 2}})},
        {360, Body({{1, 4}, {2, 4}, {3, 4}})},
        {420, Body({{2002, 4}, {1, 4}})},
        {440, Body({{2002, 4}})},
        {450, Concat({Body({{9, 4}}), StreamString("a"), StreamString("b"), StreamString("c")})},
        {460, Body({{1, 4}})},
        {520, StoredMessage(2002, 10, "late")},
        {910, Concat({Body({{1, 4}, {77, 4}, {20, 2}}), StreamString("all")})},
        {920, {0}},
        {2040, StoredMessage(2002, 10, "again")},
    };
    for (const auto& [command, body] : full)
        for (size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE(std::to_string(command) + " cut at " + std::to_string(cut));
            DispatchSessionEvent(B_SESS_PACKET,
                                 LPARAM(ServerPacket(command, 9, Bytes(body.begin(), body.begin() + long(cut)))));
            PumpPending();
            // A complete 110 would bring the contact on line and a complete 260 would add an
            // event, so these values show that nothing was applied from part of a body.
            EXPECT_EQ(contact->GetState(), LIST_STATE_OFFLINE);
            EXPECT_EQ(g_pendingEvents.GetCount(), 0);
            EXPECT_EQ(CountCollectedOfflineMessages(), 0);
            EXPECT_TRUE(g_pendingRequests.ContainsKeyAndSubkey(0, 9)) << "a cut body answers nobody";
        }
    // Padded, each reads what it needs and leaves the rest.
    Bytes padding(16, 0xEE);
    DispatchSessionEvent(B_SESS_PACKET, LPARAM(ServerPacket(110, 0, Concat({StatusBody(2002, 0), padding}))));
    EXPECT_EQ(contact->GetState(), LIST_STATE_ONLINE);
    DispatchSessionEvent(
        B_SESS_PACKET, LPARAM(ServerPacket(260, 0, Concat({Body({{2002, 4}, {1, 2}}), StreamString("hi"), padding}))));
    ASSERT_EQ(g_pendingEvents.GetCount(), 1);
    EXPECT_STREQ(static_cast<BCEvent*>(g_pendingEvents[0])->GetText(), "hi");
    DispatchSessionEvent(B_SESS_PACKET, LPARAM(ServerPacket(160, 9, Concat({Bytes{4}, padding}))));
    PumpPending();
    ASSERT_EQ(m_waiting.Count(BC_MSG_SEARCH_REPLY), 1);
    EXPECT_EQ(m_waiting.Last(BC_MSG_SEARCH_REPLY)->lParam, 4);
}

TEST_F(HostileBodies, SessionCodesWithoutPackets)
{
    // These codes must be handled without a session to talk to.
    m_links.session = nullptr;
    Wait(12);
    // Connect failures name the connect sequence, not a packet.
    DispatchSessionEvent(B_SESS_CONNECT_FAILED, 12);
    PumpPending();
    ASSERT_EQ(m_waiting.Count(B_MSG_SESSION), 1);
    EXPECT_EQ(m_waiting.Last(B_MSG_SESSION)->wParam, WPARAM(B_SESS_CONNECT_FAILED));
    // For this code the lParam is the address itself. It differs from code to code: a sequence
    // above, an address here, a packet for the request codes below.
    DispatchSessionEvent(B_SESS_PROXY_ADDRESS, 0x0A000001);
    EXPECT_EQ(g_proxyAddress, 0x0A000001u);
    DispatchSessionEvent(B_SESS_OUT_OF_RANGE, 0);
    DispatchSessionEvent(B_SESS_LOST, 0);
    // Both codes before this line end in the same call, hence 2.
    EXPECT_EQ(m_links.Count("HandleConnectionLost 110"), 2);
    DispatchSessionEvent(B_SESS_REQUEST_FAILED, LPARAM(ServerPacket(1120, 3, {})));
    DispatchSessionEvent(B_SESS_NOT_CONNECTED, LPARAM(ServerPacket(1120, 4, {})));
    DispatchSessionEvent(B_SESS_REQUEST_ACKED, LPARAM(ServerPacket(1120, 5, {})));
    // A failed request gives code 110 and one sent without a connection 126; both pass on the
    // request's command, 1120.
    EXPECT_EQ(m_links.Count("FailRequest 110 1120"), 1);
    EXPECT_EQ(m_links.Count("FailRequest 126 1120"), 1);
    EXPECT_EQ(m_links.Count("OnRequestAcked 1120"), 1);
}

TEST(ReplyTable, RequestsAndTheirMessages)
{
    // Several requests may share a message, as 1050, 1060 and 1480 share 1066. A request that no
    // window waits for gives 0, as do numbers that are no request.
    const std::pair<uint16_t, UINT> rows[] = {
        {1190, 1070}, {1290, 1071}, {1200, 1073}, {1300, 1072}, {1180, 1074}, {1020, 1067}, {1010, 1079},
        {1000, 1081}, {1280, 1080}, {1050, 1066}, {1060, 1066}, {1130, 1069}, {1120, 1068}, {1530, 1068},
        {1410, 1115}, {1420, 1116}, {1400, 1117}, {1470, 1118}, {1500, 1119}, {1430, 1121}, {1450, 1122},
        {1480, 1066}, {1550, 1056}, {1560, 1056}, {1100, 0},    {0, 0},       {30, 0},
    };
    for (const auto& [request, message] : rows)
        EXPECT_EQ(ReplyCodeToMessage(request), message) << request;
}

} // namespace

namespace {

// Runs the periodic work as the main timer would, but without waiting. A tick is 500 ms, as 60 of
// them make the 30 s named below.
void Ticks(int count)
{
    for (int i = 0; i < count; ++i)
        RunPeriodicWork(MAIN_TIMER_PERIOD);
}

// Kept outside the test because the probe is a lambda without captures and has to read it from
// here.
bool g_saverRuns = false;

TEST_F(ServerDispatch, TimedRequestsGoOutOnTheirTick)
{
    // The post-login requests wait out the login answer's delay.
    g_postLoginDelay = 1500;
    // Two ticks make 1000 ms of the 1500, so nothing goes out; the third reaches it.
    Ticks(2);
    EXPECT_EQ(m_links.Count("SendPostLoginRequests"), 0);
    Ticks(1);
    EXPECT_EQ(m_links.Count("SendPostLoginRequests"), 1);

    // The hourly requests: stored messages and the broadcasts since the last.
    ResetPeriodicCounters();
    m_server.Drain(100);
    // An hour is 7200 ticks of 500 ms: the requests must be absent after 7199 and leave on the
    // next one.
    Ticks(7199);
    EXPECT_TRUE(Sent(1100, 100).empty());
    Ticks(1);
    std::vector<Datagram> hourly = m_server.Drain(300);
    std::vector<uint16_t> commands;
    // Leaves out the acknowledgements the client sends as command 10, whose number depends on what
    // else arrived.
    for (const Datagram& d : hourly)
        if (d.Command() != 10)
            commands.push_back(d.Command());
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], 1100);
    EXPECT_EQ(commands[1], 1540);
}

TEST_F(ServerDispatch, TheScreenSaverSetsAwayAndTellsTheServerLater)
{
    SetScreenSaverProbe([] { return g_saverRuns; });
    g_connectionState = CONNECTION_ONLINE;
    m_server.Drain(100);
    g_saverRuns = true;
    Ticks(1);
    EXPECT_EQ(g_owner->m_statusFlags, STATUS_AWAY) << "away at once, here";
    // With the tick before, this makes 59, half a second short of the 30 s after which the server
    // is told.
    Ticks(58);
    EXPECT_TRUE(Sent(1240, 100).empty());
    Ticks(1); // 30 s
    std::vector<Datagram> status = Sent(1240);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].Body(), Body({{STATUS_AWAY, 4}}));
    g_saverRuns = false;
    Ticks(1);
    EXPECT_EQ(g_owner->m_statusFlags, 0u);
    // The way back has no delay: one tick without the saver clears the status and sends 0.
    status = Sent(1240);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].Body(), Body({{0, 4}}));

    // Invisible: left alone.
    g_owner->m_statusFlags = STATUS_INVISIBLE;
    g_saverRuns = true;
    // Seventy ticks are past the 60 that brought the away status to the server above, so the
    // silence here comes from being invisible.
    Ticks(70);
    EXPECT_EQ(g_owner->m_statusFlags, STATUS_INVISIBLE);
    EXPECT_TRUE(Sent(1240).empty());
    g_saverRuns = false;
}

} // namespace

namespace {

// Windows made so far: index 0 for system messages, 1 for the new version and 2 for the refusal
// notice.
int g_made[3];

CWnd* MakeCounted(int slot)
{
    ++g_made[slot];
    auto* window = new RecorderWindow;
    window->CreateHidden();
    return window;
}

TEST_F(ServerDispatch, NoticesChangeTheOwnersState)
{
    g_made[0] = g_made[1] = g_made[2] = 0;
    SetWindowMaker(KIND_SYSTEM_MESSAGE, [](const BCOpenerRequest&) { return MakeCounted(0); });
    SetWindowMaker(KIND_PATCH, [](const BCOpenerRequest&) { return MakeCounted(1); });
    SetWindowMaker(KIND_REFUSED_NOTICE, [](const BCOpenerRequest&) { return MakeCounted(2); });
    BCContact* contact = AddContact(2002, LIST_STATE_OFFLINE);

    // Refused authorization: awaiting again, with its notice.
    Send(440, 0, Body({{2002, 4}}));
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(contact->GetState(), LIST_STATE_AWAITING);
    EXPECT_EQ(g_made[2], 1);

    // A system message is shown once per number.
    Bytes system = Concat({Body({{9, 4}}), StreamString("a"), StreamString("b"), StreamString("c")});
    Send(450, 0, system);
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(g_owner->m_preferences.m_serverMsgVersion, 9);
    // Forgets the first window, so that an open window cannot be why no second one is made. The
    // stored number 9 alone must hold the repeated message back.
    g_owner->m_windows.ForgetAll();
    Send(450, 0, system);
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(g_made[0], 1);

    // A required new version.
    Send(330, 0,
         Concat({StreamString("3.1"), StreamString("notes"), Body({{100, 4}, {1, 1}}), StreamString("host"),
                 StreamString("remote"), StreamString("local")}));
    ASSERT_TRUE(Handled(1));
    EXPECT_TRUE(g_updateRequired);
    EXPECT_EQ(g_made[1], 1);
    // The flag is global and would otherwise stay set for the rest of this test and for later
    // ones.
    g_updateRequired = false;

    // Broadcasts: the owner's, and the time kept for the next fetch.
    Send(910, 0, Concat({Body({{1, 4}, {1234567, 4}, {20, 2}}), StreamString("to all")}));
    ASSERT_TRUE(Handled(1));
    // The time comes from the second field of the broadcast and is stored in the owner's
    // preferences.
    EXPECT_EQ(g_owner->m_preferences.m_lastBroadcastTime, 1234567);
    ASSERT_TRUE(g_owner->HasNewEvents());
    EXPECT_EQ(g_owner->FirstNewEvent()->m_kind, EVENT_BROADCAST);
    m_server.Drain(100);
    Send(920, 0, {1});
    ASSERT_TRUE(Handled(1));
    std::vector<Datagram> fetch = Sent(1540);
    ASSERT_EQ(fetch.size(), 1u);
    EXPECT_EQ(fetch[0].Body().size(), 8u);

    // A user found for a waiting search; the window owns the record.
    Wait(61);
    Send(140, 61,
         Concat({Body({{2010, 4}}), StreamString("nick"), StreamString("F"), StreamString("L"), StreamString("e@x"),
                 Body({{1, 1}})}));
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(BC_MSG_ADDRESS_NODE_ADDED) == 1; }));
    auto* found = reinterpret_cast<BCContact*>(m_waiting.Last(BC_MSG_ADDRESS_NODE_ADDED)->lParam);
    EXPECT_EQ(found->GetUin(), 2010u);
    EXPECT_EQ(found->GetState(), LIST_STATE_REPLY);
    EXPECT_STREQ(found->m_nick, "nick");
    delete found;
    EXPECT_TRUE(g_pendingRequests.ContainsKeyAndSubkey(0, 61)) << "more may follow";
    g_pendingRequests.ForgetAll();

    // Relays: to the session window of the key, else asked again.
    g_sessionWindows.Add(new BCSessionWindowRecord{5, m_waiting.m_hWnd});
    // The third field, 5, is the key that finds the window record added above; the first field,
    // 44, reaches the window as lParam.
    Send(360, 0, Body({{44, 4}, {0, 4}, {5, 4}}));
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(B_MSG_LISTENER_COMMAND) == 1; }));
    EXPECT_EQ(m_waiting.Last(B_MSG_LISTENER_COMMAND)->lParam, 44);
    Send(350, 0, Body({{1, 4}, {2, 4}, {3, 4}, {4, 1}, {5, 4}, {6, 4}, {2, 2}}));
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(B_MSG_LISTENER_COMMAND) == 2; }));
    EXPECT_EQ(m_waiting.Last(B_MSG_LISTENER_COMMAND)->wParam, 7u);
    // As with the replies, the packet in lParam belongs to the receiver.
    delete reinterpret_cast<BCProtocolPacket*>(m_waiting.Last(B_MSG_LISTENER_COMMAND)->lParam);
    // The same relay with key 8, for which no window is recorded. The client asks the server for a
    // relay instead, passing the first field 1, the sixth field 6 and the key 8.
    Send(350, 0, Body({{1, 4}, {2, 4}, {3, 4}, {4, 1}, {8, 4}, {6, 4}, {2, 2}}));
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(m_links.Count("RequestServerRelay 1 6 8"), 1);

    // A temporary redirect: connect there, nothing stored.
    Send(370, 0, Concat({StreamString("127.0.0.2"), Body({{4001, 4}, {0, 1}})}));
    ASSERT_TRUE(Handled(1));
    EXPECT_STREQ(g_defaultServerHost, "127.0.0.2");
    EXPECT_EQ(g_defaultServerPort, 4001);
    EXPECT_TRUE(g_useRedirectTarget);
    EXPECT_EQ(m_links.Count("GoOffline 0 0"), 1);
    EXPECT_EQ(m_links.Count("GoOnline 0"), 1);
    g_useRedirectTarget = false;

    // Password check answers: accepted, then refused (which ends the session).
    Wait(70);
    Send(50, 70, Body({{3, 4}, {0, 4}}));
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(BC_MSG_PASSWORD_CHECK_REPLY) == 1; }));
    EXPECT_EQ(m_waiting.Last(BC_MSG_PASSWORD_CHECK_REPLY)->lParam, 0);
    Wait(71);
    // The refusal answers with 1 instead of 0 and also changes the program's state: automatic
    // connecting is blocked and the connection state goes back to registering.
    Send(60, 71);
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(BC_MSG_PASSWORD_CHECK_REPLY) == 2; }));
    EXPECT_EQ(m_waiting.Last(BC_MSG_PASSWORD_CHECK_REPLY)->lParam, 1);
    EXPECT_TRUE(g_autoConnectBlocked);
    EXPECT_EQ(g_connectionState, CONNECTION_REGISTERING);
    g_autoConnectBlocked = false;

    // The makers are global, so they are taken back to keep later tests from making these counted
    // windows. The session record is deleted as well, since it holds the handle of this fixture's
    // window.
    for (int32_t kind : {KIND_SYSTEM_MESSAGE, KIND_PATCH, KIND_REFUSED_NOTICE})
        SetWindowMaker(kind, nullptr);
    g_sessionWindows.DeleteAllObjects<BCSessionWindowRecord>();
}

TEST_F(ServerDispatch, ARegistrationAnswerGivesTheNewOwnerItsUin)
{
    // A UIN of 0 marks an owner who is not registered yet, the one case in which the answer is
    // accepted. The new UIN arrives in the packet's header, not in its body, which is empty here.
    g_owner->SetUin(0);
    Wait(80);
    Send(70, 80, {}, 5005);
    ASSERT_TRUE(PumpUntil([&] { return m_waiting.Count(BC_MSG_REGISTER_REPLY) == 1; }));
    EXPECT_EQ(m_waiting.Last(BC_MSG_REGISTER_REPLY)->lParam, 0);
    EXPECT_EQ(g_owner->GetUin(), 5005u);
    EXPECT_EQ(m_links.Count("RequestLogin"), 1);
    // A second answer finds an owner with a UIN and is ignored.
    Wait(81);
    Send(80, 81, {}, 5006);
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(m_waiting.Count(BC_MSG_REGISTER_REPLY), 1);
    // The ignored answer left the entry of sequence 81 in the table, so it is removed by hand.
    g_pendingRequests.ForgetAll();
}

} // namespace

// A session window's request to connect back goes to the server as the
// relay request, whatever version the peer has; only a relay that names a
// window of this program by its key stops that window's wait instead.
TEST_F(ServerDispatch, ARequestToConnectBackIsRelayedForAPeerOfAnyVersion)
{
    for (uint16_t version : {0, 1, 2, 7}) {
        BCNetSettings own;
        own.m_ip = 0x0100007F;
        own.m_port = own.m_listenPort = 4100;
        BCPeerAddress peer;
        peer.m_uin = 5005;
        peer.m_version = version;
        peer.m_listenPort = 4200;
        // The version goes into the record's making through the peer, yet the relay expected below
        // is the same for 0, 1, 2 and 7.
        BCProtocolPacket* record = MakeConnectBackRecord(own, peer, own.m_ip, own.m_port, 4);
        // As the listener hands it on: its own listen port and 2 appended.
        record->WriteLong(4100);
        record->WriteShort(2);
        // Hands the record over as the listener's event; the test does not use or delete it
        // afterwards.
        OnSocketsEvent(11, LPARAM(record));
        // Sent also empties the server's queue, so the next version is counted by itself.
        std::vector<Datagram> relayed = Sent(350);
        ASSERT_EQ(relayed.size(), 1u) << "version " << version;
        // In order: the peer's UIN, the own address and port, the byte 4, the peer's listen port
        // 4200, and then the 4100 and 2 that were appended above.
        EXPECT_EQ(relayed[0].Body(),
                  Body({{5005, 4}, {0x0100007F, 4}, {4100, 4}, {4, 1}, {4200, 4}, {4100, 4}, {2, 2}}))
            << "version " << version;
    }
}
