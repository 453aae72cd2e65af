// Writing the session's datagrams.
#include "SessionDatagrams.h"
#include "SessionCodes.h"

// Puts a 16-byte header in front of a packet's body, or of a slice of it, and appends both to the
// caller's stream. The packets are only read, so the same one can be written again.
static void WriteHeader(ZCStream& out, uint16_t version, uint16_t command, uint16_t sequence, uint16_t requestSequence,
                        uint32_t uin, uint32_t check)
{
    out.WriteShort(int16_t(version));
    out.WriteShort(int16_t(command));
    out.WriteShort(int16_t(sequence));
    out.WriteShort(int16_t(requestSequence));
    out.WriteLong(int32_t(uin));
    out.WriteLong(int32_t(check));
}

void WritePacketDatagram(ZCStream& out, BCProtocolPacket& packet)
{
    WriteHeader(out, packet.m_version, packet.m_command, packet.m_sequence, packet.m_requestSequence, packet.m_uin,
                packet.m_check);
    // An empty body leaves a datagram of just the header.
    long length = packet.Tell();
    if (length > 0)
        out.WriteBlock(packet.GetBuffer(), int(length));
}

void WritePartDatagram(ZCStream& out, BCProtocolPacket& packet, const BCPacketPart& part)
{
    // The part has its own sequence but shares the request sequence, uin and check with its
    // packet.
    WriteHeader(out, packet.m_version, BC_CMD_MULTIPART_REQUEST, part.sequence, packet.m_requestSequence, packet.m_uin,
                packet.m_check);
    out.WriteByte(part.index);
    out.WriteByte(part.count);
    // Only this inner header carries the real command. Part 0 thus has 34 bytes before its slice,
    // the others 18.
    if (part.index == 0)
        WriteHeader(out, packet.m_version, packet.m_command, packet.m_sequence, packet.m_requestSequence, packet.m_uin,
                    packet.m_check);
    if (part.length)
        out.WriteBlock(packet.GetBuffer() + part.offset, part.length);
}

const char* CloseReasonText(uint16_t reason)
{
    // Indexed by reason, so the order must match BCCloseReason.
    static const char* const texts[] = {
        nullptr,         "B_ERROR_WRITING_SOCKET", "B_MAX_SERIAL",      "B_KEEPALIVE_ACK",
        "B_MESSAGE_ACK", "B_USER_DISCONNECTED",    "B_SC_DISCONNECTED", "B_SC_NOT_REGISTERD",
        "B_SOCKS_CLOSE"};
    return reason < sizeof(texts) / sizeof(texts[0]) ? texts[reason] : nullptr;
}
