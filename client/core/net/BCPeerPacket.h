// A protocol packet for the direct client-to-client connections: it also
// carries both ends' addresses.
#pragma once
#include "BCProtocolPacket.h"

class BCOwner;
class BCContact;

class BCPeerPacket : public BCProtocolPacket {
public:
    BCPeerPacket(uint32_t peerUin, uint16_t command);
    // Addresses copied from the contact's and the owner's records.
    BCPeerPacket(const BCOwner& owner, const BCContact& contact, uint16_t command);
    ~BCPeerPacket() override;

    uint16_t m_peerVersion = 0;
    uint16_t m_peerRevisionWord = 0;
    uint32_t m_peerUin = 0;
    uint32_t m_ownerUin = 0;
    uint32_t m_peerPort = 0;
    uint32_t m_ownerIp = 0;
    uint32_t m_ownerRealIp = 0;
    uint32_t m_peerIp = 0;
    uint32_t m_peerRealIp = 0;
    uint32_t m_peerConnectionType = 0;
};
