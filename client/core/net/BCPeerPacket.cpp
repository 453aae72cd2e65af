// The peer packet's own constructor and destructor.
#include "BCPeerPacket.h"

BCPeerPacket::BCPeerPacket(uint32_t peerUin, uint16_t command) : BCProtocolPacket(command, 0), m_peerUin(peerUin) {}

BCPeerPacket::~BCPeerPacket() = default;
