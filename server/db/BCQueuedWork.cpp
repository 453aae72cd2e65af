// Counting each asker's queued database requests under a short lock: the
// main thread admits, the database thread lets go.
#include "BCQueuedWork.h"
#include "BCServerPacket.h"

// Names each requester with a 64-bit key and counts its queued requests under that key. Admit
// raises the count until it reaches the limit, so each admitted request needs exactly one Leave.
// Address keys set bit 63, out of reach of a 32-bit UIN, so the two kinds cannot collide.
uint64_t RequestAsker(const BCServerPacket& request)
{
    if (request.GetUin())
        return request.GetUin();
    const sockaddr_in& a = request.GetAddress();
    return (uint64_t(1) << 63) | (uint64_t(ntohl(a.sin_addr.s_addr)) << 16) | ntohs(a.sin_port);
}

BCQueuedWork::BCQueuedWork(int limit) : m_limit(limit) { InitializeCriticalSection(&m_lock); }

BCQueuedWork::~BCQueuedWork() { DeleteCriticalSection(&m_lock); }

int BCQueuedWork::Admit(uint64_t asker)
{
    if (!asker)
        return 1;
    EnterCriticalSection(&m_lock);
    int& count = m_counts[asker];
    const int admitted = count < m_limit;
    if (admitted)
        ++count;
    LeaveCriticalSection(&m_lock);
    return admitted;
}

void BCQueuedWork::Leave(uint64_t asker)
{
    if (!asker)
        return;
    EnterCriticalSection(&m_lock);
    auto it = m_counts.find(asker);
    // Dropping the entry at zero keeps idle askers from piling up; an unknown asker changes
    // nothing.
    if (it != m_counts.end() && --it->second <= 0)
        m_counts.erase(it);
    LeaveCriticalSection(&m_lock);
}

int BCQueuedWork::GetQueued(uint64_t asker)
{
    EnterCriticalSection(&m_lock);
    auto it = m_counts.find(asker);
    const int count = it == m_counts.end() ? 0 : it->second;
    LeaveCriticalSection(&m_lock);
    return count;
}
