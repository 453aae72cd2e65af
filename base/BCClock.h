// The one source of time for every program: wall-clock seconds and steady
// milliseconds. Timed rules read these; tests freeze them and move them on
// with Advance instead of sleeping.
#pragma once
#include <cstdint>

namespace BCClock {

// Seconds since 1970, UTC.
int64_t Seconds();
// Steady milliseconds from some fixed point; never goes back.
uint64_t Milliseconds();

// Tests: both clocks stop at the given values; afterwards only Advance moves them.
void Freeze(int64_t seconds, uint64_t milliseconds);
// Moves both frozen clocks on; the seconds follow the milliseconds exactly,
// carrying the part of a second left over from earlier steps.
void Advance(uint64_t milliseconds);
// Back to the system clocks.
void Release();

} // namespace BCClock
