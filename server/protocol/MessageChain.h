// Message texts in packets: checking that a message head's length stays
// within the data that came, and cutting a text into as many packets as
// it needs.
#pragma once
#include "BCServerPacket.h"
#include <cstdint>

// Text bytes one packet of a message carries.
constexpr uint32_t BC_MESSAGE_CHUNK = 470;

// The message head at offset at of the first packet's body (UIN, type,
// 16-bit length) and a length that the text received can hold: the rest
// of the first body, then each later packet's body after skip bytes.
bool MessageHeadFits(BCServerPacket* first, uint32_t at, uint32_t skip);

// A chain of n new packets (at least 1); null when memory ran out.
BCServerPacket* AllocMessagePacket(int n);

// A text of n bytes behind the head {first field, type, n}, cut into
// packets of 470 text bytes (at least one packet). As parts: 870 parts
// whose inner command is the command, part 0 with the inner header;
// otherwise packets of the command without part headers. Header sequences
// and UINs are left to the caller; null when memory ran out.
BCServerPacket* BuildMessageChain(uint16_t command, bool asParts, uint32_t firstField, uint16_t type,
                                  const uint8_t* text, uint16_t n);
