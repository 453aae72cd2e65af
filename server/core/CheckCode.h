// The header's check code: a value computed from the other header bytes,
// the datagram's length and a fixed byte table. The switch is off: every
// datagram is sent with 0 there and every value is accepted on receipt.
#pragma once
#include <cstdint>

struct BCCheckCodeState {
    uint8_t table[256];
    uint16_t enabled;
};

BCCheckCodeState& GetCheckCodeState();
// Nothing in the server turns the check on.
void SetCheckCodeEnabled(int enabled);

uint32_t ComputeCheckCode(const uint8_t* datagram, int length);
// Stores the code in the header when the check is on; leaves it otherwise.
void ApplyCheckCode(uint8_t* datagram, int length);
// 1 when the datagram passes (always, with the check off).
int VerifyCheckCode(const uint8_t* datagram, int length);
