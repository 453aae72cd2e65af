// How many requests of each asker wait in the database queue, so that one
// session cannot take the queue's records from everyone else: past its
// share an asker's next request is refused and the asker told busy.
#pragma once
#include <windows.h>
#include <cstdint>
#include <unordered_map>

class BCServerPacket;

// An asker's share of the queue's 1200 records: a fifth, so that a burst
// of messages for a user off line is still taken whole while no one
// session can take the queue from everyone else.
constexpr int BC_MAX_QUEUED_PER_ASKER = 256;

// Who asked: the UIN of a signed-in user's request, else the sender's
// address and port (never 0 for a request from the network).
uint64_t RequestAsker(const BCServerPacket& request);

class BCQueuedWork {
public:
    explicit BCQueuedWork(int limit = BC_MAX_QUEUED_PER_ASKER);
    ~BCQueuedWork();
    BCQueuedWork(const BCQueuedWork&) = delete;
    BCQueuedWork& operator=(const BCQueuedWork&) = delete;

    // Before posting: 0 when the asker already has its share queued.
    // Asker 0 is nobody's and always admitted.
    int Admit(uint64_t asker);
    // The request left the queue (taken by a database thread, or never posted).
    void Leave(uint64_t asker);
    int GetQueued(uint64_t asker);

private:
    CRITICAL_SECTION m_lock;
    std::unordered_map<uint64_t, int> m_counts;
    int m_limit;
};
