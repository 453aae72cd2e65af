// The on-line user table: one entry for every UIN the server has dealt
// with, in buckets by UIN; entries stay until the process ends.
#pragma once
#include "BCIntrusiveList.h"
#include <cstdint>

class BCSession;

// Base of the contact and watchers lists that presence keeps in entries
// and sessions, so whoever frees an entry or session can free them.
class BCUserListBase {
public:
    virtual ~BCUserListBase() = default;
};

enum BCUserState : uint32_t {
    BC_USER_IDLE = 0,     // no sign-in in progress
    BC_USER_ONLINE = 1,   // contact list received
    BC_USER_ACCEPTED = 2, // login reply sent
    BC_USER_CHECKING = 3, // password check posted
};

class BCOnlineUser {
public:
    explicit BCOnlineUser(uint32_t id) : uin(id) {}
    ~BCOnlineUser();
    BCOnlineUser(const BCOnlineUser&) = delete;
    BCOnlineUser& operator=(const BCOnlineUser&) = delete;

    int IsSignedIn() const { return session != nullptr && state != BC_USER_IDLE; }

    BCListLink m_link; // in its bucket
    uint32_t uin;      // 0 for an address-table entry
    BCSession* session = nullptr;
    BCUserListBase* watchers = nullptr;
    uint32_t state = BC_USER_IDLE;
};

class BCUserTable {
public:
    BCUserTable() = default;
    ~BCUserTable() { Free(); }
    BCUserTable(const BCUserTable&) = delete;
    BCUserTable& operator=(const BCUserTable&) = delete;

    int Init(uint32_t buckets);
    BCOnlineUser* FindOrCreate(uint32_t uin);
    // Looks without creating.
    BCOnlineUser* Find(uint32_t uin) const;
    // Frees every entry (with its session) and the buckets.
    void Free();

    uint32_t GetBucket(uint32_t uin) const { return uin % m_bucketCount; }
    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetCount() const { return m_count; }
    BCOnlineUser* GetBucketHead(uint32_t bucket) const { return m_buckets[bucket].Front(); }
    static BCOnlineUser* Next(const BCOnlineUser* user) { return BCIntrusiveList<BCOnlineUser>::Next(user); }

private:
    BCIntrusiveList<BCOnlineUser>* m_buckets = nullptr;
    uint32_t m_bucketCount = 0;
    uint32_t m_count = 0;
};
