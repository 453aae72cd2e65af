// How a peer connection is reached, and the bytes that open it: the choice
// of route from both ends' addresses and types, the greetings that tell the
// other side who calls, and the SOCKS requests of the proxied routes.
#pragma once
#include "BCNetSettings.h"
#include "BCPeerAddress.h"
#include "BCProtocolPacket.h"

enum BCPeerRoute : int32_t {
    BC_ROUTE_DIRECT = 0,
    BC_ROUTE_SOCKS_CONNECT = 1,
    BC_ROUTE_SOCKS_BIND = 2,
};

// What a connection does to reach its peer.
struct BCRouteChoice {
    enum Action { CONNECT, ASK_PEER, NO_WAY } action;
    int32_t route;
    int32_t socksState; // 3 not begun, 9 not used
    int32_t state;      // for ASK_PEER: 12 the peer connects in, 13 it sends an address
    // For ASK_PEER: the connect-back record's address, port and type.
    uint32_t recordIp;
    int32_t recordPort;
    uint8_t recordType;
};

BCRouteChoice ChooseRoute(const BCNetSettings& own, uint32_t peerIp, uint32_t peerType);

// The connect-back record that asks the peer, through the server, to
// connect: request sequence = the peer's version, sequence = own listen
// port; the body as the listener and request 350 read it.
BCProtocolPacket* MakeConnectBackRecord(const BCNetSettings& own, const BCPeerAddress& peer, uint32_t ip, int32_t port,
                                        uint8_t type);

constexpr int BC_GREETING_LENGTH = 26;
constexpr uint8_t BC_GREETING_MARK = 0xFF;
constexpr int BC_LEGACY_GREETING_LENGTH = 14;

// The greeting frame's 26 bytes from the own settings.
void WriteGreeting(ZCStream& out, const BCNetSettings& own);
// A 26-byte frame starting 0xFF is a greeting: its fields go into the
// record (second port = port). Anything else changes nothing.
bool ReadGreeting(const uint8_t* frame, int length, BCPeerAddress* peer);
// The 14-byte greeting for a peer of version below 2.
void WriteLegacyGreeting(ZCStream& out, const BCNetSettings& own);

// SOCKS4 CONNECT (route 1) or BIND, user id "a".
void WriteSocks4Request(ZCStream& out, int32_t route, uint32_t peerIp, uint16_t peerPort);
// SOCKS5 greeting with the one method offered.
void WriteSocks5Greeting(ZCStream& out, bool authenticate);
// RFC 1929 user name and password; false (nothing written) when either is
// longer than 255 bytes.
bool WriteSocks5Login(ZCStream& out, const char* user, const char* password);
// SOCKS5 CONNECT (route 1) or BIND for an IPv4 peer.
void WriteSocks5Request(ZCStream& out, int32_t route, uint32_t peerIp, uint16_t peerPort);
