// The server's 32-bit time stamps, read from the base clock: sessions, the
// address table, resends, the duplicate memory and the log take their
// seconds here.
#pragma once
#include "BCClock.h"
#include <cstdint>
#include <ctime>

// Seconds since 1970 (UTC), as the server's 32-bit time stamps keep them.
inline uint32_t ServerNow() { return uint32_t(BCClock::Seconds()); }
// Local calendar fields of a 32-bit time.
void ServerLocalTime(uint32_t seconds, struct tm* out);
