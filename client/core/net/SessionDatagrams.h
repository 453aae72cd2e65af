// The bytes of the datagrams the session sends: a whole packet, or one part
// of a request cut for sending.
#pragma once
#include "BCProtocolPacket.h"

// Header (16 bytes) and the packet's first Tell() bytes of body.
void WritePacketDatagram(ZCStream& out, BCProtocolPacket& packet);
// A request part: header with command 1490 and the part's sequence, index
// and count bytes, in part 0 the packet's own header, then the slice.
void WritePartDatagram(ZCStream& out, BCProtocolPacket& packet, const BCPacketPart& part);
