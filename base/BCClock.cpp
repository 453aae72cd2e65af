// The clock seam: system clocks unless a test has frozen them. A frozen clock
// keeps its starting values and the milliseconds advanced since, so both
// clocks move together exactly. The frozen state is read and changed under
// one lock (only tests pay for it); running programs read one flag.
#include "BCClock.h"
#include <windows.h>
#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> g_frozen{false};
SRWLOCK g_lock = SRWLOCK_INIT;
int64_t g_frozenSeconds = 0;
uint64_t g_frozenMilliseconds = 0;
uint64_t g_advanced = 0;

} // namespace

namespace BCClock {

int64_t Seconds()
{
    if (!g_frozen.load())
        return int64_t(time(nullptr));
    AcquireSRWLockShared(&g_lock);
    int64_t seconds = g_frozenSeconds + int64_t(g_advanced / 1000);
    ReleaseSRWLockShared(&g_lock);
    return seconds;
}

uint64_t Milliseconds()
{
    if (!g_frozen.load())
        return GetTickCount64();
    AcquireSRWLockShared(&g_lock);
    uint64_t milliseconds = g_frozenMilliseconds + g_advanced;
    ReleaseSRWLockShared(&g_lock);
    return milliseconds;
}

void Freeze(int64_t seconds, uint64_t milliseconds)
{
    AcquireSRWLockExclusive(&g_lock);
    g_frozenSeconds = seconds;
    g_frozenMilliseconds = milliseconds;
    g_advanced = 0;
    g_frozen.store(true);
    ReleaseSRWLockExclusive(&g_lock);
}

void Advance(uint64_t milliseconds)
{
    AcquireSRWLockExclusive(&g_lock);
    g_advanced += milliseconds;
    ReleaseSRWLockExclusive(&g_lock);
}

void Release() { g_frozen.store(false); }

} // namespace BCClock
