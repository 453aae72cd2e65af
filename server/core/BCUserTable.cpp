// User table buckets and lookups.
#include "BCUserTable.h"
#include "BCSession.h"
#include <new>

BCOnlineUser::~BCOnlineUser()
{
    delete session;
    delete watchers;
}

int BCUserTable::Init(uint32_t buckets)
{
    Free();
    if (buckets == 0)
        return 0;
    m_buckets = new (std::nothrow) Bucket[buckets]();
    if (!m_buckets)
        return 0;
    m_bucketCount = buckets;
    return 1;
}

BCOnlineUser* BCUserTable::Find(uint32_t uin) const
{
    if (!m_buckets)
        return nullptr;
    for (BCOnlineUser* u = m_buckets[GetBucket(uin)].head; u; u = u->bucketNext)
        if (u->uin == uin)
            return u;
    return nullptr;
}

BCOnlineUser* BCUserTable::FindOrCreate(uint32_t uin)
{
    if (!m_buckets)
        return nullptr;
    if (BCOnlineUser* found = Find(uin))
        return found;
    auto* user = new (std::nothrow) BCOnlineUser(uin);
    if (!user)
        return nullptr;
    Bucket& b = m_buckets[GetBucket(uin)];
    user->bucketPrev = b.tail;
    if (b.tail)
        b.tail->bucketNext = user;
    else
        b.head = user;
    b.tail = user;
    ++m_count;
    return user;
}

void BCUserTable::Free()
{
    for (uint32_t i = 0; i < m_bucketCount; ++i) {
        for (BCOnlineUser* u = m_buckets[i].head; u;) {
            BCOnlineUser* next = u->bucketNext;
            delete u;
            u = next;
        }
    }
    delete[] m_buckets;
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_count = 0;
}
