// The peer protocol on the wire: every body the proxy builds, byte for
// byte, the sequence counter, the frame header, the hellos, and the body
// reader against short and hostile input.
#include "BCPeerFrame.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "PeerTestSupport.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Pins the peer protocol to exact bytes by comparing what BCSocketsProxy posts, and what the frame
// and hello writers produce, with bodies spelled out through Bytes. A table of WireCase entries
// drives two tests: one sends each case through a fresh proxy attached to a CollectorWindow, the
// other feeds the expected bodies to ReadPeerBody, whole and cut short. The remaining tests cover
// the sequence counter, status bits, orders without a packet, refused bodies, frames and pinned
// UINs. Packets arrive as pointers in lParam, and the test that drains them owns them.
const uint32_t kSelfUin = 1001, kSelfIp = 0x0100007F, kSelfRealIp = 0x0200007F, kSelfPort = 4000;
const uint32_t kPeerUin = 2002;

void SetSelf(BCSocketsProxy& proxy)
{
    // Common repeats these values in the expected bodies, so a change here must be matched there,
    // where the connection type is a bare 4. The nickname appears only in cases sent to a version
    // 3 contact.
    BCPeerSelf& self = proxy.Self();
    self.uin = kSelfUin;
    self.ip = kSelfIp;
    self.realIp = kSelfRealIp;
    self.port = kSelfPort;
    self.connectionType = 4;
    self.nickname = "Ann";
}

// The UIN, both addresses and the port differ from the proxy's own, so code that mixes up owner
// and peer fails the comparison. The version is a parameter because it decides whether a text
// message carries the nickname.
BCPeerAddress Contact(uint16_t version)
{
    BCPeerAddress a;
    a.m_uin = kPeerUin;
    a.m_ip = 0x0300007F;
    a.m_realIp = 0x0400007F;
    a.m_port = 5000;
    a.m_connectionType = 4;
    a.m_version = version;
    a.m_revision = 7;
    return a;
}

// Builds the block that opens the peer bodies other than contact lists. With an empty text it
// takes 26 bytes, with "hi" 28. In answers the last field carries the status, such as 13 in the
// hold case.
Bytes Common(uint16_t type, const std::string& text, uint32_t flags)
{
    Bytes b;
    b.u32(kSelfUin).u16(type).str(text).u32(kSelfIp).u32(kSelfRealIp).u32(kSelfPort).u8(4).u32(flags);
    return b;
}

// The body of an answer to the external request "App" (sequence -9, port 7)
// up to the server text, which is present only when accepted.
Bytes ExternalReply(const std::string& text, uint32_t status)
{
    Bytes b = Common(10, text, status);
    // An empty string and an absent one differ on the wire: str("") gives the three bytes 01 00
    // 00, a length of 1 and the NUL, while absent() gives just a length of 0. The reply needs both
    // forms in the right places.
    b.u32(0).str("").str("App").str("").str("").str("").u32(7).u32(0xFFFFFFF7).absent().absent();
    return b;
}

// Copies the whole buffer whatever the read position is. A packet that nothing was written to
// gives an empty vector.
std::vector<uint8_t> BodyOf(const BCProtocolPacket& p)
{
    return std::vector<uint8_t>(p.GetBuffer(), p.GetBuffer() + p.GetCapacity());
}

// One call on the proxy and the packet it must post. A command of 0 marks an order that is not a
// peer packet; the command check and the reader test both pass over it.
struct WireCase {
    const char* name;
    // Returns the sequence the proxy used, which must equal headerSequence. For a cancel that is
    // the sequence handed in, not a new one.
    std::function<int(BCSocketsProxy&)> send;
    UINT message;
    int code;
    uint16_t command;
    int16_t headerSequence; // the second-sequence field of the posted packet
    std::vector<uint8_t> body;
};

const uint32_t N = B_PEER_FLAG_NORMAL;

// What follows the contacts in a contact-list request sent with no text.
Bytes ContactListTail(uint32_t sequence)
{
    // In contact lists the byte count and the contacts take the place of the text after the type,
    // so the text comes here, behind the flags.
    Bytes b;
    b.u32(kSelfIp).u32(kSelfRealIp).u32(kSelfPort).u8(4).u32(N).str("").u32(0).u32(0).u32(sequence);
    return b;
}

// The expected sequences hold only for a new proxy set up by SetSelf, as -1 is the first number it
// hands out. Codes 118, 119 and 120 go with requests, answers and cancels. Lambdas that need the
// locals below capture them by value, because they run after this function has returned.
std::vector<WireCase> WireCases()
{
    BCExternalApplication app;
    // Each member gets a value of its own, so two swapped fields show up in the comparison.
    app.type = 4;
    app.commandLine = "run %s";
    app.name = "App";
    app.extension = "ext";
    app.path = "C:\\app";
    app.description = "An app";
    app.serverCommandLine = "srv %s";
    app.serverPath = "C:\\srv";
    std::vector<BCPeerExternalParam> params = {{"level", "3", 1}};
    // The contact block takes 2 bytes for the count, 4 + 2 + 3 for "Bo" and 4 + 2 + 1 for the
    // empty nickname, which gives the 18 expected below.
    std::vector<BCPeerContactItem> contacts = {{3003, "Bo"}, {4004, ""}};
    const uint32_t S = 0xFFFFFFFF; // the first sequence, -1, sign-extended
    return {
        {"message to version 2: no nickname", [](BCSocketsProxy& p) { return p.SendText(Contact(2), 1, "hi", N); },
         B_MSG_SOCKETS, 118, B_PEER_REQUEST, -1, Common(1, "hi", N).u32(S)},
        {"URL to version 3: nickname before the sequence",
         [](BCSocketsProxy& p) { return p.SendText(Contact(3), 4, "http://x\xFEsite", N); }, B_MSG_SOCKETS, 118,
         B_PEER_REQUEST, -1, Common(4, "http://x\xFEsite", N).str("Ann").u32(S)},
        {"away query to version 3", [](BCSocketsProxy& p) { return p.SendText(Contact(3), 1000, "", N); },
         B_MSG_SOCKETS, 118, B_PEER_REQUEST, -1, Common(1000, "", N).str("Ann").u32(S)},
        {"random-user query: never a nickname",
         [](BCSocketsProxy& p) { return p.SendMessageRequest(Contact(3), 1003, "", N); }, B_MSG_SOCKETS, 118,
         B_PEER_REQUEST, -1, Common(1003, "", N).u32(S)},
        {"chat request: port then its htons form",
         [](BCSocketsProxy& p) { return p.SendChatRequest(Contact(2), "talk?", 0x1234, "Room", N); }, B_MSG_SOCKETS,
         118, B_PEER_REQUEST, -1, Common(2, "talk?", N).str("Room").u32(0x1234).u32(0x3412).u32(S)},
        {"chat invitation to a new chat", [](BCSocketsProxy& p) { return p.SendChatRequest(Contact(2), "", 0, "", N); },
         B_MSG_SOCKETS, 118, B_PEER_REQUEST, -1, Common(2, "", N).str("").u32(0).u32(0).u32(S)},
        {"file request", [](BCSocketsProxy& p) { return p.SendFileRequest(Contact(2), "take", "a.txt", 1000, N); },
         B_MSG_SOCKETS, 118, B_PEER_REQUEST, -1, Common(3, "take", N).u32(0).str("a.txt").u32(1000).u32(0).u32(S)},
        {"contact list: byte count 2 + 7 per contact + nicknames",
         [contacts](BCSocketsProxy& p) { return p.SendContactList(Contact(2), contacts, "", 0, N); }, B_MSG_SOCKETS,
         118, B_PEER_REQUEST, -1,
         Bytes().u32(kSelfUin).u16(19).u32(18).u16(2).u32(3003).str("Bo").u32(4004).str("").raw(ContactListTail(S))},
        {"contact list with no contacts", [](BCSocketsProxy& p) { return p.SendContactList(Contact(2), {}, "", 0, N); },
         B_MSG_SOCKETS, 118, B_PEER_REQUEST, -1, Bytes().u32(kSelfUin).u16(19).u32(2).u16(0).raw(ContactListTail(S))},
        {"external request: sequence inside the tail, none after",
         [app, params](BCSocketsProxy& p) {
             // The final 10 becomes the type in the common block, and the 7 goes in just before
             // the sequence. Of the two ones after the address text, the second is the number of
             // parameters; the last one belongs to the parameter "level" itself.
             return p.SendExternalRequest(Contact(2), "play", app, params, "10.0.0.1", 1, 7, N, 10);
         },
         B_MSG_SOCKETS, 118, B_PEER_REQUEST, -1,
         Common(10, "play", N)
             .u32(4)
             .str("run %s")
             .str("App")
             .str("ext")
             .str("C:\\app")
             .str("An app")
             .u32(7)
             .u32(S)
             .str("srv %s")
             .str("C:\\srv")
             .str("10.0.0.1")
             .u32(1)
             .u32(1)
             .str("level")
             .str("3")
             .u32(1)},
        {"reply: the answered sequence", [](BCSocketsProxy& p) { return p.SendReply(kPeerUin, 1, "ok", 0, -5); },
         B_MSG_SOCKETS, 119, B_PEER_ACK, -1, Common(1, "ok", 0).u32(0xFFFFFFFB)},
        {"contact-list reply: a byte count of 0 stands for the text",
         [](BCSocketsProxy& p) { return p.SendReply(kPeerUin, 19, "ignored", 0, -5); }, B_MSG_SOCKETS, 119, B_PEER_ACK,
         -1,
         Bytes()
             .u32(kSelfUin)
             .u16(19)
             .u32(0)
             .u32(kSelfIp)
             .u32(kSelfRealIp)
             .u32(kSelfPort)
             .u8(4)
             .u32(0)
             .u32(0xFFFFFFFB)},
        {"random-user answer", [](BCSocketsProxy& p) { return p.SendAckType1003(kPeerUin, "Name\xFEText", 0, -6); },
         B_MSG_SOCKETS, 119, B_PEER_ACK, -1, Common(1003, "Name\xFEText", 0).u32(0xFFFFFFFA)},
        {"file reply", [](BCSocketsProxy& p) { return p.SendFileReply(kPeerUin, "yes", 0, -7, 0x1234); }, B_MSG_SOCKETS,
         119, B_PEER_ACK, -1, Common(3, "yes", 0).u32(0x1234).str("").u32(0).u32(0x3412).u32(0xFFFFFFF9)},
        {"chat reply", [](BCSocketsProxy& p) { return p.SendChatReply(kPeerUin, "ok", "Room", 0, -8, 0x1234); },
         B_MSG_SOCKETS, 119, B_PEER_ACK, -1, Common(2, "ok", 0).str("Room").u32(0x1234).u32(0x3412).u32(0xFFFFFFF8)},
        {"external reply, accepted: server text",
         [](BCSocketsProxy& p) { return p.SendExternalReply(kPeerUin, "r", "App", 0, -9, "srv", 7, 10); },
         B_MSG_SOCKETS, 119, B_PEER_ACK, -1, ExternalReply("r", 0).str("srv").u32(0).u32(0)},
        {"external reply, refused: no server text",
         [](BCSocketsProxy& p) { return p.SendExternalReply(kPeerUin, "no", "App", 1, -9, "srv", 7, 10); },
         B_MSG_SOCKETS, 119, B_PEER_ACK, -1, ExternalReply("no", 1).absent().u32(0).u32(0)},
        {"hold", [](BCSocketsProxy& p) { return p.SendStatusReply(kPeerUin, 1, "wait", 13, -10); }, B_MSG_SOCKETS, 119,
         B_PEER_HOLD, -1, Common(1, "wait", 13).u32(0xFFFFFFF6)},
        {"chat cancel: the cancelled sequence in header and body",
         [](BCSocketsProxy& p) { return p.CancelChatRequest(kPeerUin, -11); }, B_MSG_SOCKETS, 120, B_PEER_CANCEL, -11,
         Common(2, "", 0).str("").u32(0).u32(0).u32(0xFFFFFFF5)},
        {"file cancel", [](BCSocketsProxy& p) { return p.CancelFileRequest(kPeerUin, -12); }, B_MSG_SOCKETS, 120,
         B_PEER_CANCEL, -12, Common(3, "", 0).u32(0).str("").u32(0).u32(0).u32(0xFFFFFFF4)},
        {"external cancel", [](BCSocketsProxy& p) { return p.CancelExternalRequest(kPeerUin, -13, 10); }, B_MSG_SOCKETS,
         120, B_PEER_CANCEL, -13,
         Common(10, "", 0)
             .u32(0)
             .str("")
             .str("")
             .str("")
             .str("")
             .str("")
             .u32(0)
             .u32(0xFFFFFFF3)
             .absent()
             .absent()
             .absent()
             .u32(0)
             .u32(0)},
        {"settings order",
         [](BCSocketsProxy& p) {
             // The fields go out in the order of the arguments. The connection type, the 5 and the
             // 1 take one byte each, the other numbers four, so the -1 appears as 0xFFFFFFFF.
             return p.SendSettings(kSelfUin, kSelfIp, kSelfRealIp, 4000, 4, -1, 4000, 4010, 1080, 0x0500007F, 5, 1,
                                   "user", "secret");
         },
         B_MSG_SOCKETS, 101, 0, -1,
         Bytes()
             .u32(kSelfUin)
             .u32(kSelfIp)
             .u32(kSelfRealIp)
             .u32(4000)
             .u8(4)
             .u32(0xFFFFFFFF)
             .u32(4000)
             .u32(4010)
             .u32(1080)
             .u32(0x0500007F)
             .u8(5)
             .u8(1)
             .str("user")
             .str("secret")},
        {"mail check", [](BCSocketsProxy& p) { return p.StartMailCheck("127.0.0.1", "ann", "pw"); }, B_MSG_MAIL, 101, 0,
         -1, Bytes().str("127.0.0.1").str("ann").str("pw")},
    };
}

} // namespace

// A new window and proxy for each case keep the counter at its start and the collection empty. The
// window is declared first, so it is destroyed after the proxy that posts to it.
TEST(PeerWire, EveryBodyByteExact)
{
    for (const WireCase& c : WireCases()) {
        SCOPED_TRACE(c.name);
        CollectorWindow window;
        BCSocketsProxy proxy;
        SetSelf(proxy);
        proxy.Attach(window.Handle());
        int used = c.send(proxy);
        // The caller learns the sequence from the return value and later matches answers by it, so
        // it has to agree with the one in the posted packet, checked below.
        EXPECT_EQ(used, c.headerSequence);
        std::vector<PostedMessage> posted = window.Drain();
        // This has to stop the test on a mismatch, because the lines below index posted[0].
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, c.message);
        EXPECT_EQ(int(posted[0].wParam), c.code);
        // The message carried a raw pointer; from here on the test owns the packet and frees it at
        // the end of the case.
        std::unique_ptr<BCProtocolPacket> packet(reinterpret_cast<BCProtocolPacket*>(posted[0].lParam));
        EXPECT_EQ(int16_t(packet->m_requestSequence), c.headerSequence);
        if (c.command) {
            EXPECT_EQ(packet->m_command, c.command);
        }
        EXPECT_EQ(BodyOf(*packet), c.body.size() ? c.body : std::vector<uint8_t>());
        // Cancels name an older request: they leave the counter alone.
        EXPECT_EQ(proxy.CurrentSequence(), c.code == 120 ? -1 : -2);
        proxy.Attach(nullptr);
    }
}

// Sends one request and one answer through the same proxy and compares the fields that travel
// beside the body. A request has a whole BCPeerAddress to copy from, while an answer is given just
// a UIN.
TEST(PeerWire, RequestsCarryTheContactsAddressBlockRepliesOnlyTheUin)
{
    CollectorWindow window;
    BCSocketsProxy proxy;
    SetSelf(proxy);
    proxy.Attach(window.Handle());
    proxy.SendText(Contact(3), 1, "hi", N);
    proxy.SendReply(kPeerUin, 1, "ok", 0, -1);
    std::vector<PostedMessage> posted = window.Drain();
    // Both packets come back in posting order, so index 0 is the request and index 1 the reply.
    ASSERT_EQ(posted.size(), 2u);
    std::unique_ptr<BCPeerPacket> request(reinterpret_cast<BCPeerPacket*>(posted[0].lParam));
    std::unique_ptr<BCPeerPacket> reply(reinterpret_cast<BCPeerPacket*>(posted[1].lParam));
    EXPECT_EQ(request->m_peerUin, kPeerUin);
    EXPECT_EQ(request->m_peerVersion, 3);
    EXPECT_EQ(request->m_peerRevisionWord, 7);
    EXPECT_EQ(request->m_peerPort, 5000u);
    EXPECT_EQ(request->m_peerIp, 0x0300007Fu);
    EXPECT_EQ(request->m_peerRealIp, 0x0400007Fu);
    EXPECT_EQ(request->m_peerConnectionType, 4);
    // The owner fields come from Self(), so SetSelf must have run before the request is sent.
    EXPECT_EQ(request->m_ownerUin, kSelfUin);
    EXPECT_EQ(request->m_ownerIp, kSelfIp);
    EXPECT_EQ(reply->m_peerUin, kPeerUin);
    // Version and address stay 0 in an answer, since SendReply is never told them.
    EXPECT_EQ(reply->m_peerVersion, 0);
    EXPECT_EQ(reply->m_peerIp, 0u);
    proxy.Attach(nullptr);
}

// Walks the counter through its full range of 32767 values. The -1 passed as the last argument is
// the sequence being answered and has no influence on the numbers returned.
TEST(PeerWire, SequenceRunsDownToMinus32767ThenStartsAgainAtMinus1)
{
    BCSocketsProxy proxy; // no window: each packet is dropped, the counter still runs
    EXPECT_EQ(proxy.SendReply(kPeerUin, 1, "", 0, -1), -1);
    // ASSERT ends the test at the first wrong number; with EXPECT a single slip could report
    // thousands of failures.
    for (int expected = -2; expected >= -32767; --expected)
        ASSERT_EQ(proxy.SendReply(kPeerUin, 1, "", 0, -1), expected);
    // The step after -32767 goes back to -1, so neither -32768 nor 0 is handed out. The mail check
    // then takes -2 from the same counter.
    EXPECT_EQ(proxy.SendReply(kPeerUin, 1, "", 0, -1), -1);
    EXPECT_EQ(proxy.StartMailCheck("h", "u", "p"), -2); // one counter for mail checks too
}

// At most one status bit is added to the flags: invisible wins over DND, and DND wins over away.
// The cases set several owner bits at once to show this order, so an owner who is both DND and
// away sends N with the DND bit alone.
TEST(PeerWire, StatusBitsFollowTheOwnersStatus)
{
    struct {
        uint32_t status, expected;
    } cases[] = {
        {0, N},
        {BC_OWNER_STATUS_AWAY, N | B_PEER_FLAG_AWAY},
        {BC_OWNER_STATUS_DND | BC_OWNER_STATUS_AWAY, N | B_PEER_FLAG_DND},
        {BC_OWNER_STATUS_INVISIBLE | BC_OWNER_STATUS_DND | BC_OWNER_STATUS_AWAY, N | B_PEER_FLAG_INVISIBLE},
    };
    for (auto& c : cases) {
        CollectorWindow window;
        BCSocketsProxy proxy;
        SetSelf(proxy);
        // The status has to be set before the sends, as the flags are worked out when the request
        // body is built.
        proxy.Self().statusFlags = c.status;
        proxy.Attach(window.Handle());
        proxy.SendFileRequest(Contact(2), "", "f", 1, N);
        proxy.SendReply(kPeerUin, 1, "", 4, -1); // answers never carry status bits
        std::vector<PostedMessage> posted = window.Drain();
        ASSERT_EQ(posted.size(), 2u);
        std::unique_ptr<BCProtocolPacket> request(reinterpret_cast<BCProtocolPacket*>(posted[0].lParam));
        std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(posted[1].lParam));
        // The flags are read back through ReadPeerBody instead of at a fixed offset, because the
        // text in front of them varies in length.
        BCPeerBody body, answer;
        ASSERT_TRUE(ReadPeerBody(request->GetBuffer(), request->GetCapacity(), B_PEER_REQUEST, body));
        ASSERT_TRUE(ReadPeerBody(reply->GetBuffer(), reply->GetCapacity(), B_PEER_ACK, answer));
        EXPECT_EQ(body.flags, c.expected) << c.status;
        // The status of 4 given to SendReply comes back unchanged even when the owner is away, DND
        // or invisible.
        EXPECT_EQ(answer.flags, 4u);
        proxy.Attach(nullptr);
    }
}

// These orders carry a plain number in lParam instead of a packet, so nothing has to be deleted
// after Drain. CloseAll depends on the listening flag, while the cancel, the contact close, the
// owner UIN and the mail stop are posted without it.
TEST(PeerWire, PlainOrdersAndCloseAllOnlyOnceListening)
{
    CollectorWindow window;
    BCSocketsProxy proxy;
    SetSelf(proxy);
    proxy.Attach(window.Handle());
    proxy.CloseAll(1); // not listening yet: nothing
    proxy.CancelBySequence(-3);
    proxy.CloseContactConnections(kPeerUin);
    proxy.SendOwnerUin();
    EXPECT_EQ(proxy.StopMailCheck(), 1);
    proxy.SetListening(true);
    // With the argument 0 the order is posted but the proxy still counts as listening.
    proxy.CloseAll(0);
    EXPECT_TRUE(proxy.IsListening());
    // StopListening posts the same code 104 with the value 1 and clears the flag, which is why the
    // CloseAll after it adds no seventh message.
    proxy.StopListening();
    EXPECT_FALSE(proxy.IsListening());
    proxy.CloseAll(1); // listening flag now clear: nothing
    std::vector<PostedMessage> posted = window.Drain();
    struct {
        UINT message;
        WPARAM code;
        LPARAM value;
    } expected[] = {{B_MSG_SOCKETS, 121, -3},       {B_MSG_SOCKETS, 133, LPARAM(kPeerUin)},
                    {B_MSG_SOCKETS, 124, kSelfUin}, {B_MSG_MAIL, 104, 0},
                    {B_MSG_SOCKETS, 104, 0},        {B_MSG_SOCKETS, 104, 1}};
    // The sizes must match before the loop, which indexes expected by the position in posted.
    ASSERT_EQ(posted.size(), std::size(expected));
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].message, expected[i].message) << i;
        EXPECT_EQ(posted[i].wParam, expected[i].code) << i;
        EXPECT_EQ(posted[i].lParam, expected[i].value) << i;
    }
    proxy.Attach(nullptr);
}

// Uses the expected bodies of the table as input, so the reader is tested against the same bytes
// as the writer, without the proxy in between. The settings and mail orders have no command and no
// peer body, so they are left out.
TEST(PeerWire, ReaderTakesBackEveryBodyAndNeverReadsPastOne)
{
    for (const WireCase& c : WireCases()) {
        if (!c.command)
            continue;
        SCOPED_TRACE(c.name);
        BCPeerBody body;
        // The command goes in beside the bytes, since the body itself does not hold it.
        ASSERT_TRUE(ReadPeerBody(c.body.data(), int(c.body.size()), c.command, body));
        EXPECT_EQ(body.ownerUin, kSelfUin);
        EXPECT_TRUE(body.hasSequence || body.type == B_PEER_TYPE_KEEPALIVE);
        // Every shorter prefix is read without a fault; the common block
        // alone is never enough.
        for (size_t n = 0; n < c.body.size(); ++n) {
            // The prefix is copied into a vector of its own, so the bytes behind n are not simply
            // the rest of the full body and an overrun can show up. At n = 0 the data pointer may
            // be null.
            std::vector<uint8_t> cut(c.body.begin(), c.body.begin() + n);
            BCPeerBody partial;
            bool ok = ReadPeerBody(cut.data(), int(n), c.command, partial);
            // From 19 bytes on either result is accepted, because how much a body needs depends on
            // its type and text; there the call only has to return.
            if (n < 19) {
                EXPECT_FALSE(ok) << n;
            }
        }
    }
    BCPeerBody chat;
    // The sequence is sent as 32 bits with the sign extended: 0xFFFF8001 reads back as -32767, the
    // last number of the counter. Of the two port fields the first, 0x1234, ends up in tailPort,
    // not its swapped form 0x3412.
    Bytes chatBody = Common(2, "talk?", N).str("Room").u32(0x1234).u32(0x3412).u32(0xFFFF8001);
    ASSERT_TRUE(ReadPeerBody(chatBody.get().data(), int(chatBody.get().size()), B_PEER_REQUEST, chat));
    EXPECT_EQ(chat.name, "Room");
    EXPECT_EQ(chat.tailPort, 0x1234u);
    EXPECT_EQ(chat.sequence, -32767);
}

// Each case breaks one length or count and expects false from the reader. The cases with a wrong
// contact list still go on with a complete tail, so the body does not simply end too early.
TEST(PeerWire, HostileBodiesAreRefused)
{
    Bytes tail;
    // These 17 bytes are what follows the text or the contact block: two addresses, port,
    // connection type and flags.
    tail.u32(kSelfIp).u32(kSelfRealIp).u32(kSelfPort).u8(4).u32(N);
    // All 600 bytes are really there, so this count does not run past the body, unlike the 100 in
    // the next case, where just 2 bytes follow.
    std::vector<uint8_t> big(600, 'x');
    // In the overrun case a block of 4 bytes holds the contact count of 5 and half of the first
    // UIN. In the leftover case the block of 5 holds a count of 0 and three bytes that no contact
    // uses.
    struct {
        const char* name;
        Bytes body;
    } cases[] = {
        {"contact block over 512 bytes", Bytes().u32(kSelfUin).u16(19).u32(600).raw(big).raw(tail)},
        {"contact block count past the body", Bytes().u32(kSelfUin).u16(19).u32(100).u16(0)},
        {"contact block whose list overruns its count",
         Bytes().u32(kSelfUin).u16(19).u32(4).u16(5).u32(1).str("x").raw(tail).str("").u32(0).u32(0).u32(1)},
        {"contact block with bytes left over",
         Bytes().u32(kSelfUin).u16(19).u32(5).u16(0).u8(1).u8(2).u8(3).raw(tail).str("").u32(0).u32(0).u32(1)},
        {"string longer than the body", Bytes().u32(kSelfUin).u16(1).u16(65535).raw(tail)},
        {"external parameter count far past the body", Common(10, "", N)
                                                           .u32(1)
                                                           .str("")
                                                           .str("")
                                                           .str("")
                                                           .str("")
                                                           .str("")
                                                           .u32(0)
                                                           .u32(1)
                                                           .absent()
                                                           .absent()
                                                           .absent()
                                                           .u32(0)
                                                           .u32(0xFFFFFFFF)},
    };
    for (auto& c : cases) {
        BCPeerBody body;
        // The parameter count of 0xFFFFFFFF in the last case has no bytes behind it, so the reader
        // must fail without relying on the count for its loop or storage.
        EXPECT_FALSE(ReadPeerBody(c.body.get().data(), int(c.body.get().size()), B_PEER_REQUEST, body)) << c.name;
    }
    BCPeerBody keepAlive;
    ZCMemoryStream stream;
    // The keep-alive is the one body accepted without a sequence. Its UIN also fills the address,
    // port and flags fields, so 77 appears five times, with a connection type of 1.
    WriteKeepAliveBody(stream, 77);
    ASSERT_TRUE(ReadPeerBody(stream.GetBuffer(), stream.GetCapacity(), B_PEER_REQUEST, keepAlive));
    EXPECT_EQ(BodyOf(static_cast<const BCProtocolPacket&>(BCProtocolPacket())), std::vector<uint8_t>());
    std::vector<uint8_t> expected = Bytes().u32(77).u16(1002).str("").u32(77).u32(77).u32(77).u8(1).u32(77);
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetCapacity()), expected);
    EXPECT_FALSE(keepAlive.hasSequence);
}

// Checks the frame around a packet in both directions, then the hellos, which are told apart by
// length, command or first byte.
TEST(PeerWire, FramesAndHellos)
{
    // A packet frame: sender UIN, version 2, command, zero sequence, body.
    BCProtocolPacket packet(B_PEER_KEEPALIVE, 0);
    packet.WriteByte(1);
    ZCMemoryStream out;
    // The header takes 4 + 2 + 2 + 2 = 10 bytes, so with the one body byte the frame has 11.
    WritePeerFrame(out, kSelfUin, packet);
    std::vector<uint8_t> frame(out.GetBuffer(), out.GetBuffer() + out.GetCapacity());
    EXPECT_EQ(frame, std::vector<uint8_t>(Bytes().u32(kSelfUin).u16(2).u16(2050).u16(0).u8(1)));

    uint32_t sender = 0;
    // The 9 is a revision supplied by the caller, not read from the frame; it ends up in
    // m_peerRevision. The returned packet belongs to the caller.
    std::unique_ptr<BCProtocolPacket> read(ReadPeerFrame(frame.data(), int(frame.size()), 9, sender));
    ASSERT_TRUE(read);
    EXPECT_EQ(sender, kSelfUin);
    EXPECT_EQ(read->m_command, B_PEER_KEEPALIVE);
    EXPECT_EQ(read->m_peerRevision, 9);
    EXPECT_EQ(read->GetCapacity(), 1);
    // The packet comes back rewound, so the next read starts at the first body byte, not behind
    // the header.
    EXPECT_EQ(read->GetPosition(), 0);
    // Nine bytes are one short of the header, and the result is null instead of a partly filled
    // packet.
    EXPECT_EQ(ReadPeerFrame(frame.data(), 9, 0, sender), nullptr);

    // 18 bytes with command 2020 are a hello; with another command a packet.
    uint32_t uin = 0;
    uint16_t version = 0;
    std::vector<uint8_t> hello = Bytes().u32(555).u16(1).u16(2020).raw(std::vector<uint8_t>(10, 0xAA));
    EXPECT_TRUE(ReadOlderHello(hello.data(), int(hello.size()), uin, version));
    EXPECT_EQ(uin, 555u);
    EXPECT_EQ(version, 1);
    // Byte 6 is the low byte of the little-endian command. 2020 is 0x07E4, so 0xEB makes it
    // 0x07EB, which is 2027, and the same 18 bytes no longer pass as a hello.
    hello[6] = 0xEB; // 2030
    EXPECT_FALSE(ReadOlderHello(hello.data(), int(hello.size()), uin, version));
    EXPECT_FALSE(ReadOlderHello(hello.data(), 17, uin, version));

    std::vector<uint8_t> greeting(26, 0);
    greeting[0] = 0xFF;
    // Length and the other 25 bytes are the same in both calls, so the first byte alone decides
    // between them.
    EXPECT_TRUE(IsGreetingFrame(greeting.data(), 26));
    greeting[0] = 0xFE;
    EXPECT_FALSE(IsGreetingFrame(greeting.data(), 26));

    ZCMemoryStream legacy;
    WriteLegacyHello(legacy, 321);
    // The written hello is 14 bytes long and carries the UIN twice, at the start and after the
    // 0xFFFF.
    EXPECT_EQ(std::vector<uint8_t>(legacy.GetBuffer(), legacy.GetBuffer() + legacy.GetCapacity()),
              std::vector<uint8_t>(Bytes().u32(321).u16(2).u16(2020).u16(0xFFFF).u32(321)));
}

// The pin starts at 0, meaning no UIN yet, and is set by the first packet accepted. A packet
// passes when the sender from its frame agrees with the UIN at the start of its body and with the
// pin.
TEST(PeerWire, AConnectionKeepsTheUinItFirstHeard)
{
    auto Packet = [](uint32_t bodyUin, uint16_t command) {
        std::unique_ptr<BCProtocolPacket> p(new BCProtocolPacket(command, 0));
        p->WriteLong(int32_t(bodyUin));
        return p;
    };
    uint32_t pinned = 0;
    EXPECT_FALSE(AcceptPeerIdentity(pinned, 10, *Packet(11, B_PEER_REQUEST))) << "body UIN differs";
    // A refused packet must leave the pin alone, or a mismatched first packet would lock the real
    // peer out.
    EXPECT_EQ(pinned, 0u);
    EXPECT_TRUE(AcceptPeerIdentity(pinned, 10, *Packet(10, B_PEER_REQUEST)));
    EXPECT_EQ(pinned, 10u);
    // Frame and body agree on 12 here, so the refusal comes from the pin of 10 alone.
    EXPECT_FALSE(AcceptPeerIdentity(pinned, 12, *Packet(12, B_PEER_ACK))) << "another UIN on a pinned connection";
    BCProtocolPacket keepAlive(B_PEER_KEEPALIVE, 0);
    // A one-byte body has no room for a UIN, so a keep-alive is judged by its frame sender alone:
    // 10 passes and 12 does not.
    keepAlive.WriteByte(1);
    EXPECT_TRUE(AcceptPeerIdentity(pinned, 10, keepAlive));
    EXPECT_FALSE(AcceptPeerIdentity(pinned, 12, keepAlive));
}
