// Failed password checks per source address, on the base clock.
#include "BCGuessLimit.h"
#include "BCClock.h"

namespace {

// Counts failed checks per address and turns the count into a time until which that address is
// refused. A caller asks MayCheck first, then reports the result with Failed or Succeeded. The
// public methods take the one lock through this guard, which lets go on every return path;
// ForgetQuiet relies on its caller, Failed, holding it.
struct BCLockGuard {
    explicit BCLockGuard(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
    ~BCLockGuard() { LeaveCriticalSection(m_lock); }
    CRITICAL_SECTION* m_lock;
};

// The sixth failure holds for 1000 ms, the seventh 2000, the fourteenth 256000; the fifteenth
// would be 512000 and is cut to 300000. Stopping at the longest hold also keeps the doubling from
// overflowing.
uint64_t HoldFor(uint32_t failures)
{
    uint64_t hold = BC_GUESS_FIRST_HOLD_MS;
    for (uint32_t n = BC_GUESS_BURST + 1; n < failures && hold < BC_GUESS_LONGEST_HOLD_MS; ++n)
        hold *= 2;
    return hold < BC_GUESS_LONGEST_HOLD_MS ? hold : BC_GUESS_LONGEST_HOLD_MS;
}

} // namespace

BCGuessLimit::BCGuessLimit() { InitializeCriticalSection(&m_lock); }

BCGuessLimit::~BCGuessLimit() { DeleteCriticalSection(&m_lock); }

int BCGuessLimit::MayCheck(uint32_t address)
{
    BCLockGuard guard(&m_lock);
    auto it = m_entries.find(address);
    // An address still within its burst has heldUntil 0 and passes.
    return it == m_entries.end() || BCClock::Milliseconds() >= it->second.heldUntil;
}

void BCGuessLimit::Failed(uint32_t address)
{
    BCLockGuard guard(&m_lock);
    const uint64_t now = BCClock::Milliseconds();
    auto it = m_entries.find(address);
    // Both conditions count: a hold that is still running is never wiped by the quiet time alone.
    if (it != m_entries.end() && now - it->second.lastFailure >= BC_GUESS_FORGET_MS && now >= it->second.heldUntil)
        it->second = Entry();
    if (it == m_entries.end()) {
        if (m_entries.size() >= BC_GUESS_MAX_ADDRESSES)
            ForgetQuiet(now);
        it = m_entries.emplace(address, Entry()).first;
    }
    Entry& e = it->second;
    // Stops at the maximum, since wrapping to 0 would give the address a new burst.
    if (e.failures < UINT32_MAX)
        ++e.failures;
    e.lastFailure = now;
    if (e.failures > BC_GUESS_BURST)
        e.heldUntil = now + HoldFor(e.failures);
}

void BCGuessLimit::Succeeded(uint32_t address)
{
    BCLockGuard guard(&m_lock);
    m_entries.erase(address);
}

size_t BCGuessLimit::GetAddressCount()
{
    BCLockGuard guard(&m_lock);
    return m_entries.size();
}

// Drops every address past its forgetting time; when none is, the one
// whose last failure is the oldest, so the table never grows past its bound.
void BCGuessLimit::ForgetQuiet(uint64_t now)
{
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry& e = it->second;
        if (now - e.lastFailure >= BC_GUESS_FORGET_MS && now >= e.heldUntil) {
            it = m_entries.erase(it);
            continue;
        }
        // Only entries that stay become the candidate, and erasing others leaves its iterator
        // valid.
        if (oldest == m_entries.end() || e.lastFailure < oldest->second.lastFailure)
            oldest = it;
        ++it;
    }
    // Evicts one more only if the sweep made no room.
    if (m_entries.size() >= BC_GUESS_MAX_ADDRESSES && oldest != m_entries.end())
        m_entries.erase(oldest);
}
