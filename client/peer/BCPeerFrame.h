// Peer packets as frames on a peer connection: the 10-byte packet header
// around a body, the hellos of older peers, and the identity rule that
// keeps one connection to the one UIN it announced.
#pragma once
#include "BCProtocolPacket.h"
#include "ZCStream.h"
#include <cstdint>

constexpr int BC_PEER_FRAME_HEADER = 10;
constexpr int BC_PEER_OLD_HELLO_SIZE = 18;
constexpr int BC_PEER_GREETING_SIZE = 26;

// Sender UIN, version 2, command, the (zero) sequence field, then the body.
void WritePeerFrame(ZCStream& out, uint32_t senderUin, const BCProtocolPacket& packet);
// A received packet frame as a new packet, rewound at its body; null when
// the frame is shorter than the packet header.
BCProtocolPacket* ReadPeerFrame(const uint8_t* frame, int length, uint16_t peerRevision, uint32_t& senderUin);
// The 18-byte hello of older peers: UIN, version, command 2020, 10 bytes.
bool ReadOlderHello(const uint8_t* frame, int length, uint32_t& uin, uint16_t& version);
// The 14-byte hello sent back to a peer of version 1 or lower.
void WriteLegacyHello(ZCStream& out, uint32_t uin);
// Whether a first frame may be a greeting (26 bytes starting with 0xFF).
bool IsGreetingFrame(const uint8_t* frame, int length);
// A connection takes packets only from the UIN it was pinned to (0: not yet
// pinned, the first packet pins it), and only when the body's owner UIN is
// the header's.
bool AcceptPeerIdentity(uint32_t& pinnedUin, uint32_t headerUin, const BCProtocolPacket& packet);

class BCNetSettings;
class BCPeerAddress;

// The 26-byte greeting that opens a connection to a peer of version 2 or
// more: marker, version, 0, first port, UIN, IP, real IP, type, port.
void WritePeerGreeting(ZCStream& out, const BCNetSettings& settings, uint32_t firstPort);
// Takes a greeting's fields into the address record; false when the frame
// is not a greeting.
bool ReadPeerGreeting(const uint8_t* frame, int length, BCPeerAddress& peer);
