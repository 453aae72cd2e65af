// The real clock: wall time for "Started", the tick count for limits.
#include "HostClock.h"
#include <ctime>

uint32_t BCSystemHostClock::NowSeconds()
{
    // The stored value is 32-bit; time_t is 64-bit here.
    return uint32_t(std::time(nullptr));
}

uint64_t BCSystemHostClock::NowMs() { return GetTickCount64(); }

DWORD BCSystemHostClock::Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}
