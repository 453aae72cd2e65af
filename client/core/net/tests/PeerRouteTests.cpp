// Route choice between two ends' types and addresses, and the bytes of the
// greetings and SOCKS requests that open peer connections.
#include "PeerRoutes.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the writer on a fresh stream and copies the bytes from the start up to Tell(), so the
// result holds what was written and no spare buffer space. The copy outlives the stream. A writer
// that refuses and writes nothing gives an empty vector, which the login cases below count on.
Bytes Written(const std::function<void(ZCStream&)>& write)
{
    ZCMemoryStream out;
    write(out);
    return Bytes(out.GetBuffer(), out.GetBuffer() + out.Tell());
}

// Own end with only the type left to vary. The three addresses differ, so a record shows which of
// them was taken. They are plain numbers written low byte first: 0x0A000001 becomes 1, 0, 0, 10,
// and port 4100 (0x1004) becomes 4, 16.
BCNetSettings Own(uint8_t type)
{
    BCNetSettings s;
    s.m_uin = 2001;
    s.m_ip = 0x0A000001;
    s.m_realIp = 0xC0A80001;
    s.m_connectionType = type;
    s.m_port = 4100;
    s.m_listenPort = 4100;
    s.m_version = 2;
    s.m_revision = 7;
    s.m_socksIp = 0x0A0000FE;
    return s;
}

} // namespace

TEST(PeerRoutes, EveryRowOfTheRouteTable)
{
    using A = BCRouteChoice;
    const uint32_t other = 0x0A000002;
    // One row for each pair of types that takes its own branch. The first row has equal addresses
    // and comes out direct although the own type is 2, so the address is weighed before the types.
    // The record columns count for ASK_PEER rows and are 0 elsewhere. With both ends of type 2 the
    // record names the proxy's address, 0x0A0000FE, and type 1; the other ASK_PEER rows give the
    // own address and the own type.
    const struct {
        const char* name;
        uint32_t peerIp;
        uint32_t peerType;
        uint8_t ownType;
        A::Action action;
        int32_t route, socksState, state;
        uint32_t recordIp;
        uint8_t recordType;
    } cases[] = {
        {"same address, even through a proxy", 0x0A000001, 4, 2, A::CONNECT, 0, 9, 11, 0, 0},
        {"both cannot accept", other, 1, 1, A::NO_WAY, 0, 9, 10, 0, 0},
        {"peer cannot accept, own proxy: BIND", other, 1, 2, A::CONNECT, 2, 3, 11, 0, 0},
        {"peer cannot accept: it connects in", other, 1, 4, A::ASK_PEER, 0, 9, 12, 0x0A000001, 4},
        {"peer proxied, own cannot accept", other, 2, 1, A::ASK_PEER, 0, 9, 13, 0x0A000001, 1},
        {"both proxied", other, 2, 2, A::ASK_PEER, 1, 3, 13, 0x0A0000FE, 1},
        {"peer proxied, own accepts", other, 2, 4, A::ASK_PEER, 0, 9, 12, 0x0A000001, 4},
        {"own proxied: CONNECT", other, 4, 2, A::CONNECT, 1, 3, 11, 0, 0},
        {"both accept", other, 4, 4, A::CONNECT, 0, 9, 11, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BCRouteChoice r = ChooseRoute(Own(c.ownType), c.peerIp, c.peerType);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.route, c.route);
        EXPECT_EQ(r.socksState, c.socksState);
        if (c.action != A::CONNECT) {
            EXPECT_EQ(r.state, c.state);
        }
        // A record goes out only when the peer is asked to connect, so its address, port and type
        // have a meaning in these rows alone.
        if (c.action == A::ASK_PEER) {
            EXPECT_EQ(r.recordIp, c.recordIp);
            EXPECT_EQ(r.recordPort, 4100);
            EXPECT_EQ(r.recordType, c.recordType);
        }
    }
}

// The packet's header fields are reused here: the peer's version 2 travels as the request sequence
// and port 4100 as the sequence. The 17 body bytes are the peer's UIN 2002 (0xD2, 7), the address,
// port 4100, type 4, and the peer's own listen port 5200 (0x1450, so 0x50, 0x14).
TEST(PeerRoutes, TheConnectBackRecordCarriesThePeersVersionAndOurListenPort)
{
    BCPeerAddress peer;
    peer.m_uin = 2002;
    peer.m_version = 2;
    peer.m_listenPort = 5200;
    BCProtocolPacket* record = MakeConnectBackRecord(Own(4), peer, 0x0A000001, 4100, 4);
    EXPECT_EQ(record->m_requestSequence, 2);
    EXPECT_EQ(record->m_sequence, 4100);
    EXPECT_EQ(Bytes(record->GetBuffer(), record->GetBuffer() + record->Tell()),
              (Bytes{0xD2, 7, 0, 0, 1, 0, 0, 10, 4, 16, 0, 0, 4, 0x50, 0x14, 0, 0}));
    delete record;
}

TEST(PeerRoutes, GreetingsAreWrittenAndReadBack)
{
    BCNetSettings own = Own(4);
    Bytes greeting = Written([&](ZCStream& out) { WriteGreeting(out, own); });
    // 26 bytes: the mark 0xFF, version and revision in two bytes each, the port in four, UIN,
    // address and real address in four each, one byte of type and the port again in four.
    EXPECT_EQ(greeting,
              (Bytes{0xFF, 2, 0, 7, 0, 4, 16, 0, 0, 0xD1, 7, 0, 0, 1, 0, 0, 10, 1, 0, 0xA8, 0xC0, 4, 4, 16, 0, 0}));
    BCPeerAddress peer;
    ASSERT_TRUE(ReadGreeting(greeting.data(), int(greeting.size()), &peer));
    EXPECT_EQ(peer.m_uin, 2001u);
    EXPECT_EQ(peer.m_version, 2);
    EXPECT_EQ(peer.m_revision, 7);
    EXPECT_EQ(peer.m_listenPort, 4100);
    EXPECT_EQ(peer.m_ip, 0x0A000001u);
    EXPECT_EQ(peer.m_realIp, 0xC0A80001u);
    EXPECT_EQ(peer.m_connectionType, 4);
    EXPECT_EQ(peer.m_port, 4100);
    EXPECT_EQ(peer.m_secondPort, 4100);

    Bytes notMarked = greeting;
    notMarked[0] = 0xFE;
    Bytes longer = greeting;
    longer.push_back(0);
    BCPeerAddress untouched;
    // The length must match exactly: one byte more or less is refused just as a wrong first byte
    // is. All three attempts share one record, and its UIN must still be 0 afterwards.
    for (const Bytes& frame : {notMarked, longer, Bytes(greeting.begin(), greeting.end() - 1)})
        EXPECT_FALSE(ReadGreeting(frame.data(), int(frame.size()), &untouched));
    EXPECT_EQ(untouched.m_uin, 0u);

    // The older form has no 0xFF mark in front; it starts and ends with the UIN.
    EXPECT_EQ(Written([&](ZCStream& out) { WriteLegacyGreeting(out, own); }),
              (Bytes{0xD1, 7, 0, 0, 2, 0, 0xE4, 7, 0xFF, 0xFF, 0xD1, 7, 0, 0}));
}

TEST(PeerRoutes, SocksRequestsAreByteExact)
{
    const uint32_t ip = 0x0200000A; // 10.0.0.2 as held
    // SOCKS4 wants the port before the address, high byte first, so 4100 is 0x10, 0x04 here and
    // not 4, 16 as in the greetings. The user name ends with a zero byte.
    EXPECT_EQ(Written([&](ZCStream& o) { WriteSocks4Request(o, BC_ROUTE_SOCKS_CONNECT, ip, 4100); }),
              (Bytes{4, 1, 0x10, 0x04, 10, 0, 0, 2, 'a', 0}));
    EXPECT_EQ(Written([&](ZCStream& o) { WriteSocks4Request(o, BC_ROUTE_SOCKS_BIND, ip, 4100); }),
              (Bytes{4, 2, 0x10, 0x04, 10, 0, 0, 2, 'a', 0}));
    // One method is offered, never a choice: 2 is name and password, 0 is no authentication.
    EXPECT_EQ(Written([&](ZCStream& o) { WriteSocks5Greeting(o, true); }), (Bytes{5, 1, 2}));
    EXPECT_EQ(Written([&](ZCStream& o) { WriteSocks5Greeting(o, false); }), (Bytes{5, 1, 0}));
    // SOCKS5 turns the order round: the address, marked by type 1 as IPv4, comes before the port.
    EXPECT_EQ(Written([&](ZCStream& o) { WriteSocks5Request(o, BC_ROUTE_SOCKS_CONNECT, ip, 4100); }),
              (Bytes{5, 1, 0, 1, 10, 0, 0, 2, 0x10, 0x04}));
    EXPECT_EQ(Written([&](ZCStream& o) { WriteSocks5Request(o, BC_ROUTE_SOCKS_BIND, ip, 4100); }),
              (Bytes{5, 2, 0, 1, 10, 0, 0, 2, 0x10, 0x04}));
    EXPECT_EQ(Written([&](ZCStream& o) { EXPECT_TRUE(WriteSocks5Login(o, "ab", "c")); }),
              (Bytes{1, 2, 'a', 'b', 1, 'c'}));
    // Each length has a single byte, so 255 is the longest text that fits: 1 + 1 + 255 + 1 + 0 =
    // 258 bytes. A length of 256 would be sent as 0.
    std::string longest(255, 'u'), tooLong(256, 'u');
    EXPECT_EQ(Written([&](ZCStream& o) { EXPECT_TRUE(WriteSocks5Login(o, longest.c_str(), "")); }).size(), 258u);
    EXPECT_TRUE(Written([&](ZCStream& o) { EXPECT_FALSE(WriteSocks5Login(o, tooLong.c_str(), "p")); }).empty())
        << "refused, not cut to its low 8 bits";
    // A password that is too long must be noticed before the name is written, or half a login
    // would be left in the stream.
    EXPECT_TRUE(Written([&](ZCStream& o) { EXPECT_FALSE(WriteSocks5Login(o, "u", tooLong.c_str())); }).empty());
}
