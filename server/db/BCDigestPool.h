// Password digests computed beside the database threads: a pool of threads,
// one per core, takes checks and makes of digests and hands each finished
// job back to the thread that asked through that thread's return box, so
// that one slow digest never holds the database thread's queue. Waiting
// jobs are taken from their source addresses in turn: an address that asks
// for thousands delays another's by a few digests, not by thousands.
#pragma once
#include "BCIntrusiveList.h"
#include "PasswordDigest.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class BCDigestReturn;

// One check of a password against a stored digest, or the making of a new
// digest. Derived jobs carry what the asker continues with; deleting a job
// frees that too.
struct BCDigestJob {
    virtual ~BCDigestJob() = default;

    BCListLink m_link;
    BCDigestReturn* back = nullptr;
    uint32_t source = 0; // the asker's address: whose turn it waits for
    bool make = false;
    char password[16] = "";
    char digest[PASSWORD_DIGEST_SIZE] = ""; // the stored one, or the one made
    int verdict = 0;                        // 1: it matches, or it was made

    // Runs on whichever thread computes it.
    void Compute();
};

// Finished jobs waiting for the thread that asked; its event stands in that
// thread's wait set.
class BCDigestReturn {
public:
    BCDigestReturn();
    ~BCDigestReturn(); // deletes jobs nobody took
    BCDigestReturn(const BCDigestReturn&) = delete;
    BCDigestReturn& operator=(const BCDigestReturn&) = delete;

    int Init();
    HANDLE GetEvent() const { return m_event; }
    // Any thread.
    void Complete(BCDigestJob* job);
    // Moves the finished jobs, oldest first, to jobs; the caller owns them.
    void TakeAll(BCIntrusiveList<BCDigestJob>* jobs);

private:
    CRITICAL_SECTION m_lock;
    HANDLE m_event = nullptr;
    BCIntrusiveList<BCDigestJob> m_done;
};

// A job waits at most this many digests' time per thread before it is
// refused: past that the asker answers busy rather than late. One address
// may hold half of that.
constexpr int BC_DIGEST_BACKLOG_PER_THREAD = 48;

class BCDigestPool {
public:
    // threads 0: one per core but one.
    explicit BCDigestPool(int threads = 0);
    ~BCDigestPool();
    BCDigestPool(const BCDigestPool&) = delete;
    BCDigestPool& operator=(const BCDigestPool&) = delete;

    int Start();
    // Waits for the threads; jobs not begun are deleted.
    void Stop();
    // 0 when the backlog is full or the pool is not running (the caller
    // keeps the job); otherwise the job comes back through job->back.
    int Submit(BCDigestJob* job);

    int GetThreadCount() const { return m_threadCount; }
    int GetBacklog();

private:
    // The waiting jobs of one source address, in the order they came.
    struct Source {
        BCListLink m_link;
        uint32_t address = 0;
        BCIntrusiveList<BCDigestJob> jobs;
    };

    static DWORD WINAPI ThreadProc(LPVOID pool);
    void Serve();
    // The next source's oldest job; under the lock.
    BCDigestJob* TakeNext();

    CRITICAL_SECTION m_lock;
    HANDLE m_ready = nullptr; // counts the waiting jobs
    std::unordered_map<uint32_t, std::unique_ptr<Source>> m_sources;
    BCIntrusiveList<Source> m_turns; // sources with waiting jobs, next first
    int m_waiting = 0;
    std::vector<HANDLE> m_threads;
    int m_threadCount;
    bool m_stopping = false;
};
