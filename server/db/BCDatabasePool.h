// The pool of four database threads. Every request goes to the first, which
// executes them one at a time in posting order; the others connect and wait.
// Replies come back to the main thread, which hands them to the reply router.
#pragma once
#include "BCDatabaseThread.h"
#include "BCDigestPool.h"
#include "BCQueuedWork.h"
#include "ServerParts.h"

class BCOnlineUser;

constexpr int BC_DATABASE_THREADS = 4;

// Where the main thread sends what a database thread answered.
class BCDbReplyRouter {
public:
    virtual ~BCDbReplyRouter() = default;
    // The user (or address-table entry) that took the reply, or null when
    // nobody did (the caller then frees it).
    virtual BCOnlineUser* RouteDbReply(BCServerPacket* reply, int single, BCOnlineUser* user) = 0;
};

class BCDatabaseSlot {
public:
    BCDatabaseSlot() = default;
    virtual ~BCDatabaseSlot();
    BCDatabaseSlot(const BCDatabaseSlot&) = delete;
    BCDatabaseSlot& operator=(const BCDatabaseSlot&) = delete;

    int Create(int index, BCWorkerThread* mainThread, BCFindExecutor findExecutor);
    // Connects on the calling thread, then runs the thread; 0 when either
    // fails or the thread does not report itself running in time.
    int Start(DWORD waitMs = BC_START_WAIT_MS);
    void Stop();
    int Post(BCServerPacket* request);

    BCDatabaseThread* GetThread() const { return m_thread; }
    BCDatabaseThread* GetRunningThread() const { return m_running; }

private:
    BCDatabaseThread* m_running = nullptr;
    BCDatabaseThread* m_thread = nullptr;
    HANDLE m_handle = nullptr;
};

class BCDatabasePool : public BCDatabasePoolPart {
public:
    // Executors come from the command table through findExecutor.
    BCDatabasePool(BCWorkerThread* mainThread, BCDbReplyRouter* router, BCFindExecutor findExecutor);
    ~BCDatabasePool() override;
    BCDatabasePool(const BCDatabasePool&) = delete;
    BCDatabasePool& operator=(const BCDatabasePool&) = delete;

    int Create() override;
    int Start() override;
    void Stop() override;
    void HandleReply(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Destroy();

    // Nonzero when queued (the pool then owns the packet). The reply comes
    // back to the reply router, or for a page request to the page writer.
    int PostRequest(BCServerPacket* request) override;
    int PostServerRequest(BCServerPacket* request) override;
    int PostPageRequest(BCServerPacket* request) override;
    int GetQueuedCount() override;
    LRESULT OnReply(UINT message, WPARAM wParam, BCServerPacket* packet);

    BCDatabaseSlot* GetMember(int index) const { return m_members[index]; }
    BCDigestPool& GetDigestPool() { return m_digests; }
    BCQueuedWork& GetQueuedWork() { return m_queued; }

private:
    int Post(BCServerPacket* request, uint64_t asker);

    BCWorkerThread* m_mainThread;
    BCDbReplyRouter* m_router;
    BCFindExecutor m_findExecutor;
    BCDatabaseSlot* m_members[BC_DATABASE_THREADS] = {};
    BCDigestPool m_digests;
    BCQueuedWork m_queued;
};
