// Listening-port choice of the listener window.
#include "ListenPortChoice.h"
#include "BCClock.h"
#include <cstdlib>

// Leaves all binding to tryPort, so the first call that succeeds settles the result and ends the
// search. Once a range is set, a requested port outside it is skipped and port 0 is not tried, so
// -1 can come back while other ports are free.
int ChooseListenPort(const BCNetSettings& settings, int requested, const std::function<bool(int port)>& tryPort)
{
    const int from = settings.m_firewallFromPort;
    const int to = settings.m_firewallToPort;
    const bool ranged = from != -1;
    if (requested != 0 && (!ranged || (requested >= from && requested <= to)) && tryPort(requested))
        return requested;
    if (!ranged)
        return tryPort(0) ? 0 : -1;
    if (from == to)
        return tryPort(from) ? from : -1;
    if (to < from)
        return -1; // a range no port lies in
    // Ranges wider than the random generator's reach still get a step.
    const int step = 32767 / (to - from) > 0 ? 32767 / (to - from) : 1;
    srand(unsigned(BCClock::Seconds()));
    for (int r = 0; r < 3; ++r) {
        int candidate;
        if (to - from <= 9)
            candidate = from + 3 * r;
        else
            candidate = from + int(float(rand()) / float(step));
        // Adding r spreads the picks: 5000 to 5009 gives 5000, 5004 and 5008. In a range such as
        // 5000 to 5003 the later picks fall outside and are skipped.
        candidate += r;
        if (candidate < from || candidate > to)
            continue;
        for (int attempt = 0; attempt < BC_LISTEN_TRIES_PER_PORT; ++attempt)
            if (tryPort(candidate))
                return candidate;
    }
    return -1;
}
