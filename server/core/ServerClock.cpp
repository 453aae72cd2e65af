// System clock and the clock switch.
#include "ServerClock.h"

namespace {

class BCSystemClock : public BCClock {
public:
    uint32_t Now() override { return uint32_t(time(nullptr)); }
};

BCSystemClock g_systemClock;
BCClock* volatile g_clock = &g_systemClock;

} // namespace

uint32_t ServerNow() { return g_clock->Now(); }

void SetServerClock(BCClock* clock) { g_clock = clock ? clock : &g_systemClock; }

void ServerLocalTime(uint32_t seconds, struct tm* out)
{
    time_t wide = time_t(seconds); // stored times are 32-bit, time_t is 64
    localtime_s(out, &wide);
}
