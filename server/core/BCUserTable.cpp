// User table buckets and lookups.
#include "BCUserTable.h"
#include "BCSession.h"
#include <new>

BCOnlineUser::~BCOnlineUser()
{
    delete session;
    delete watchers;
}

// Discards all earlier entries, even when it then fails. Zero buckets are refused because
// GetBucket divides by the count.
int BCUserTable::Init(uint32_t buckets)
{
    Free();
    if (buckets == 0)
        return 0;
    m_buckets = new (std::nothrow) BCIntrusiveList<BCOnlineUser>[buckets];
    if (!m_buckets)
        return 0;
    m_bucketCount = buckets;
    return 1;
}

BCOnlineUser* BCUserTable::Find(uint32_t uin) const
{
    // Also keeps GetBucket from dividing by zero before Init or after Free.
    if (!m_buckets)
        return nullptr;
    for (BCOnlineUser* u : m_buckets[GetBucket(uin)])
        if (u->uin == uin)
            return u;
    return nullptr;
}

// The table owns the new entry. Null means no buckets or no memory.
BCOnlineUser* BCUserTable::FindOrCreate(uint32_t uin)
{
    if (!m_buckets)
        return nullptr;
    if (BCOnlineUser* found = Find(uin))
        return found;
    auto* user = new (std::nothrow) BCOnlineUser(uin);
    if (!user)
        return nullptr;
    m_buckets[GetBucket(uin)].PushBack(user);
    ++m_count;
    return user;
}

// Resets every member, so the destructor or Init can call it again without harm.
void BCUserTable::Free()
{
    for (uint32_t i = 0; i < m_bucketCount; ++i) {
        while (BCOnlineUser* u = m_buckets[i].PopFront())
            delete u;
    }
    delete[] m_buckets;
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_count = 0;
}
