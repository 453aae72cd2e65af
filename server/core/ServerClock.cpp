// Calendar fields of the server's 32-bit times.
#include "ServerClock.h"

void ServerLocalTime(uint32_t seconds, struct tm* out)
{
    time_t wide = time_t(seconds); // stored times are 32-bit, time_t is 64
    localtime_s(out, &wide);
}
