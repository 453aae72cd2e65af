// Framing and identity of peer packets.
#include "BCPeerFrame.h"
#include "PeerCodes.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"

// Turns peer packets into frames and back, and settles which UIN a connection belongs to. An
// outgoing packet gets a 10-byte header in front of its body; an incoming frame is split into a
// header that BCProtocolPacket can parse and the body after it. A first frame is recognised as
// greeting or older hello by its exact length plus a marker, and AcceptPeerIdentity holds the
// packets after it to one UIN. Fields are read low byte first, and the frame readers check pointer
// and length before the first field.
static uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
static uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more shifted by
    // 24 as an int would reach the sign bit. Bytes 01 02 00 00 give 513.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WritePeerFrame(ZCStream& out, uint32_t senderUin, const BCProtocolPacket& packet)
{
    out.WriteLong(int32_t(senderUin));
    out.WriteShort(int16_t(B_PEER_VERSION));
    out.WriteShort(int16_t(packet.m_command));
    out.WriteShort(int16_t(packet.m_sequence));
    if (packet.GetCapacity())
        out.WriteBlock(packet.GetBuffer(), packet.GetCapacity());
}

BCProtocolPacket* ReadPeerFrame(const uint8_t* frame, int length, uint16_t peerRevision, uint32_t& senderUin)
{
    if (!frame || length < BC_PEER_FRAME_HEADER)
        return nullptr;
    senderUin = Get32(frame);
    BCProtocolPacket* packet = new BCProtocolPacket();
    // Versions below 3 have the 6-byte header: version, command, sequence.
    uint16_t version = Get16(frame + 4);
    // A frame of version 5, say, is parsed as version 2 to keep ParseHeader on the six-byte
    // layout; m_version gets the real number back after the parse.
    if (version >= 3)
        version = 2;
    uint8_t header[6] = {uint8_t(version), uint8_t(version >> 8), frame[6], frame[7], frame[8], frame[9]};
    packet->ParseHeader(header, 6);
    if (length > BC_PEER_FRAME_HEADER)
        packet->WriteBlock(frame + BC_PEER_FRAME_HEADER, length - BC_PEER_FRAME_HEADER);
    packet->m_version = Get16(frame + 4);
    packet->m_peerRevision = peerRevision;
    packet->m_uin = senderUin;
    packet->Seek(0);
    return packet;
}

bool ReadOlderHello(const uint8_t* frame, int length, uint32_t& uin, uint16_t& version)
{
    if (!frame || length != BC_PEER_OLD_HELLO_SIZE || Get16(frame + 6) != B_PEER_HELLO)
        return false;
    uin = Get32(frame);
    version = Get16(frame + 4);
    return true;
}

void WriteLegacyHello(ZCStream& out, uint32_t uin)
{
    out.WriteLong(int32_t(uin));
    out.WriteShort(2);
    out.WriteShort(int16_t(B_PEER_HELLO));
    out.WriteShort(int16_t(-1));
    out.WriteLong(int32_t(uin));
}

bool IsGreetingFrame(const uint8_t* frame, int length)
{
    return frame && length == BC_PEER_GREETING_SIZE && frame[0] == 0xFF;
}

bool AcceptPeerIdentity(uint32_t& pinnedUin, uint32_t headerUin, const BCProtocolPacket& packet)
{
    // UIN 0 is refused because a pin of 0 means that no UIN is pinned yet.
    if (headerUin == 0 || (pinnedUin != 0 && pinnedUin != headerUin))
        return false;
    // Keep-alives and old hellos carry no owner block.
    bool hasBlock = packet.m_command != B_PEER_KEEPALIVE && packet.m_command != B_PEER_HELLO;
    if (hasBlock && (packet.GetCapacity() < 4 || Get32(packet.GetBuffer()) != headerUin))
        return false;
    // Pinned only after the checks, so a refused packet cannot claim the connection.
    pinnedUin = headerUin;
    return true;
}

void WritePeerGreeting(ZCStream& out, const BCNetSettings& settings, uint32_t firstPort)
{
    out.WriteByte(0xFF);
    out.WriteShort(int16_t(B_PEER_VERSION));
    out.WriteShort(0);
    out.WriteLong(int32_t(firstPort));
    out.WriteLong(int32_t(settings.m_uin));
    out.WriteLong(int32_t(settings.m_ip));
    out.WriteLong(int32_t(settings.m_realIp));
    out.WriteByte(settings.m_connectionType);
    out.WriteLong(settings.m_port);
}

bool ReadPeerGreeting(const uint8_t* frame, int length, BCPeerAddress& peer)
{
    if (!IsGreetingFrame(frame, length))
        return false;
    peer.m_version = Get16(frame + 1);
    peer.m_revision = Get16(frame + 3);
    peer.m_listenPort = int32_t(Get32(frame + 5));
    peer.m_uin = Get32(frame + 9);
    peer.m_ip = Get32(frame + 13);
    peer.m_realIp = Get32(frame + 17);
    peer.m_connectionType = frame[21];
    peer.m_port = int32_t(Get32(frame + 22));
    // A greeting has one such port, so both fields take it; its first port went to m_listenPort.
    peer.m_secondPort = peer.m_port;
    return true;
}
