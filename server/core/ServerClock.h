// The server's one source of time: sessions, the address table, resends,
// the duplicate memory and the log read it here, so tests can set it.
#pragma once
#include <cstdint>
#include <ctime>

class BCClock {
public:
    virtual ~BCClock() = default;
    // Seconds since 1970 (UTC), as the server's 32-bit time stamps keep them.
    virtual uint32_t Now() = 0;
};

// The system clock unless a test has put another in its place.
uint32_t ServerNow();
// Installs a clock (null puts the system clock back); set it before any
// server thread runs.
void SetServerClock(BCClock* clock);
// Local calendar fields of a 32-bit time.
void ServerLocalTime(uint32_t seconds, struct tm* out);
