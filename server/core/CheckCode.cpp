// Check-code table and computation.
#include "CheckCode.h"
#include "ServerCommands.h"
#include <cstring>

namespace {

// The code sits right after the 12 bytes it is computed from, so storing it does not change the
// result.
constexpr int kCheckOffset = 12;

BCCheckCodeState MakeState()
{
    BCCheckCodeState s{};
    // A fixed permutation of the byte values (167 is odd, so every value
    // appears once).
    for (int i = 0; i < 256; ++i)
        s.table[i] = uint8_t(i * 167 + 91);
    s.enabled = 0;
    return s;
}

} // namespace

BCCheckCodeState& GetCheckCodeState()
{
    static BCCheckCodeState state = MakeState();
    return state;
}

void SetCheckCodeEnabled(int enabled) { GetCheckCodeState().enabled = enabled ? 1 : 0; }

// For each byte the code is rotated left by 5 bits and mixed with a table entry. The position is
// added to the byte and wraps at 256: byte 250 at position 10 picks entry 4.
uint32_t ComputeCheckCode(const uint8_t* datagram, int length)
{
    const uint8_t* table = GetCheckCodeState().table;
    uint32_t code = uint32_t(length) * 0x9E3779B1u;
    for (int i = 0; i < kCheckOffset && i < length; ++i)
        code = ((code << 5) | (code >> 27)) ^ table[uint8_t(datagram[i] + i)];
    return code;
}

void ApplyCheckCode(uint8_t* datagram, int length)
{
    if (!GetCheckCodeState().enabled || length < BC_HEADER_SIZE)
        return;
    uint32_t code = ComputeCheckCode(datagram, length);
    // memcpy because the datagram need not be aligned for a 32-bit store.
    memcpy(datagram + kCheckOffset, &code, sizeof code);
}

int VerifyCheckCode(const uint8_t* datagram, int length)
{
    if (!GetCheckCodeState().enabled)
        return 1;
    // Tested before the read below, which would otherwise run past a short datagram.
    if (length < BC_HEADER_SIZE)
        return 0;
    uint32_t stored;
    memcpy(&stored, datagram + kCheckOffset, sizeof stored);
    return stored == ComputeCheckCode(datagram, length);
}
