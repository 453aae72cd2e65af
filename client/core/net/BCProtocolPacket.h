// One protocol packet in the client's memory: the header fields of the
// client-server protocol and a growable body. Requests, received datagrams,
// acknowledgements and the packets handed between the client's threads are
// all of this kind; whoever receives one last deletes it.
#pragma once
#include "BCGrowArray.h"
#include "DateTime.h"
#include "ProtocolCodes.h"
#include "ZCMemoryStream.h"
#include <cstdint>

// One part of a request that was cut for sending.
struct BCPacketPart {
    uint16_t sequence = 0;
    int32_t sentTime = 0; // whole seconds, as the packet's sent time
    uint16_t tries = 0;
    uint16_t length = 0;
    uint16_t offset = 0;
    uint8_t index = 0;
    uint8_t count = 0;
};

// The parts of a cut request, in part order; owned by its packet.
class BCPacketPartList : public BCGrowArray<BCPacketPart> {};

class BCProtocolPacket : public ZCMemoryStream {
public:
    BCProtocolPacket();
    BCProtocolPacket(uint16_t command, uint16_t sequence);
    // The copy holds the source's whole buffer as its body, positioned at
    // its end; the part list stays with the source.
    BCProtocolPacket(const BCProtocolPacket& source);
    BCProtocolPacket& operator=(const BCProtocolPacket&) = delete;
    ~BCProtocolPacket() override;

    // Header of a received datagram (6 bytes below version 3, else 16) and
    // the rest as the body. The caller has checked the length.
    void ParseHeader(const uint8_t* bytes, int length);
    // The first part of a joined packet carries the joined header behind its
    // index and count bytes; takes it and drops those 18 bytes.
    void ReadHeaderFromBody();
    // Header length of a datagram that starts with this version word.
    static int HeaderLength(uint16_t version) { return version >= BC_PROTOCOL_VERSION ? BC_HEADER_SIZE : 6; }
    // The part count byte of a multi-part body.
    uint8_t PartCount() const { return PeekByte(1); }
    void CountTry();
    void SetTries(uint16_t tries);
    void FreeAttachment();

    BCPacketPartList* GetParts() const { return m_parts; }
    void SetParts(BCPacketPartList* parts);
    // Whole seconds since the sent time.
    int32_t SecondsSinceSent() const;
    void MarkSentNow();

    uint16_t m_version = BC_PROTOCOL_VERSION;
    uint16_t m_peerRevision = 0;
    uint16_t m_command = 0;
    uint16_t m_sequence = 0;
    BCDateTime m_sentTime;
    uint16_t m_tries = 0;
    uint16_t m_requestSequence = 0;
    uint32_t m_uin = 0;
    uint32_t m_check = 0;

private:
    BCPacketPartList* m_parts = nullptr;
};
