// The clock seam: system clocks unless a test has frozen them. A frozen clock
// keeps its starting values and the milliseconds advanced since, so both
// clocks move together exactly and every field can be read from any thread.
#include "BCClock.h"
#include <windows.h>
#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> g_frozen{false};
std::atomic<int64_t> g_frozenSeconds{0};
std::atomic<uint64_t> g_frozenMilliseconds{0};
std::atomic<uint64_t> g_advanced{0};

} // namespace

namespace BCClock {

int64_t Seconds()
{
    if (g_frozen.load())
        return g_frozenSeconds.load() + int64_t(g_advanced.load() / 1000);
    return int64_t(time(nullptr));
}

uint64_t Milliseconds()
{
    if (g_frozen.load())
        return g_frozenMilliseconds.load() + g_advanced.load();
    return GetTickCount64();
}

void Freeze(int64_t seconds, uint64_t milliseconds)
{
    g_frozen.store(false);
    g_frozenSeconds.store(seconds);
    g_frozenMilliseconds.store(milliseconds);
    g_advanced.store(0);
    g_frozen.store(true);
}

void Advance(uint64_t milliseconds) { g_advanced.fetch_add(milliseconds); }

void Release() { g_frozen.store(false); }

} // namespace BCClock
