// Creating, starting and stopping the database threads, posting requests to
// the first, and taking their replies on the main thread.
#include "BCDatabasePool.h"
#include <new>

// Stop waits for the running thread to end, so it has to come before the delete of the object that
// thread runs on.
BCDatabaseSlot::~BCDatabaseSlot()
{
    Stop();
    delete m_thread;
}

// When Init fails the thread object stays in m_thread, and the destructor deletes it.
int BCDatabaseSlot::Create(int index, BCWorkerThread* mainThread, BCFindExecutor findExecutor)
{
    m_thread = new (std::nothrow) BCDatabaseThread(index, mainThread, findExecutor);
    return m_thread ? m_thread->Init() : 0;
}

int BCDatabaseSlot::Start(DWORD waitMs)
{
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    if (!m_thread)
        return 0;
    // Set before the thread starts, because Stop sends its message and waits only when both the
    // handle and m_running are set, and the failure path below relies on that.
    m_running = m_thread;
    bool running = false;
    if (!StartWorkerThread(m_thread, &m_handle, waitMs, BCWorkerThread::ThreadProc, &running)) {
        m_running = nullptr;
        return 0;
    }
    if (running)
        return 1;
    // A thread that is not running would leave its requests unanswered.
    if (m_handle)
        Stop();
    else
        m_thread->Disconnect();
    m_running = nullptr;
    return 0;
}

void BCDatabaseSlot::Stop()
{
    if (m_handle && m_running) {
        // Any control code but BC_THREAD_START makes the thread's OnControl disconnect and end its
        // loop, which is what the wait on the handle is for.
        PostThreadMessageUrgent(m_running, BC_MSG_THREAD_CONTROL, BC_THREAD_STOP, 0);
        WaitForSingleObject(m_handle, INFINITE);
    }
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
    m_running = nullptr;
}

int BCDatabaseSlot::Post(BCServerPacket* request)
{
    return m_running ? PostThreadMessageTo(m_running, BC_MSG_REQUEST, 0, LPARAM(request)) : 0;
}

BCDatabasePool::BCDatabasePool(BCWorkerThread* mainThread, BCDbReplyRouter* router, BCFindExecutor findExecutor)
    : m_mainThread(mainThread), m_router(router), m_findExecutor(findExecutor)
{
}

BCDatabasePool::~BCDatabasePool() { Destroy(); }

// A failure halfway returns at once and leaves the slots made so far in m_members, where Stop
// deletes them.
int BCDatabasePool::Create()
{
    for (int i = 0; i < BC_DATABASE_THREADS; ++i) {
        m_members[i] = new (std::nothrow) BCDatabaseSlot;
        if (!m_members[i] || !m_members[i]->Create(i, m_mainThread, m_findExecutor))
            return 0;
        BCDatabaseThread* thread = m_members[i]->GetThread();
        thread->SetQueuedWork(&m_queued);
        // This adds a handle to the thread's wait set, so it is done here, before Start sets the
        // threads going.
        if (!thread->SetDigestPool(&m_digests))
            return 0;
    }
    return 1;
}

// The digest pool comes first, since a database thread may hand it work as soon as it runs. After
// a failure the members already started keep running until Stop.
int BCDatabasePool::Start()
{
    if (!m_digests.Start())
        return 0;
    for (BCDatabaseSlot* member : m_members)
        if (!member || !member->Start())
            return 0;
    return 1;
}

// The slots are deleted as well as stopped, so a later Start or post returns 0 until Create has
// run again. A second call, as from the destructor, finds only null slots.
void BCDatabasePool::Stop()
{
    // Verdicts still coming would go to threads that are gone.
    m_digests.Stop();
    for (BCDatabaseSlot*& member : m_members) {
        if (member)
            member->Stop();
        delete member;
        member = nullptr;
    }
}

void BCDatabasePool::Destroy() { Stop(); }

int BCDatabasePool::PostRequest(BCServerPacket* request)
{
    const uint64_t asker = RequestAsker(*request);
    // The asker is counted before the post: the database thread may take the request at once, and
    // its ExecuteRequest counts it off again.
    if (!m_queued.Admit(asker))
        return 0;
    if (Post(request, asker))
        return 1;
    // A request that was not queued never reaches the thread that would count it off, so that
    // happens here.
    m_queued.Leave(asker);
    return 0;
}

// Asker 0 skips Admit, so the limit on queued requests cannot turn the server's own requests away.
int BCDatabasePool::PostServerRequest(BCServerPacket* request) { return Post(request, 0); }

int BCDatabasePool::GetQueuedCount()
{
    int queued = 0;
    for (BCDatabaseSlot* member : m_members)
        if (member && member->GetThread())
            queued += member->GetThread()->GetQueuedCount();
    return queued;
}

int BCDatabasePool::Post(BCServerPacket* request, uint64_t asker)
{
    request->queuedAsker = asker;
    // The executor overwrites the packet's command with that of its reply, so the request's own is
    // kept aside. All three fields are set before the post, after which the packet belongs to the
    // thread.
    request->requestCommand = request->GetCommand();
    request->replyMessage = BC_MSG_REQUEST;
    return m_members[0] ? m_members[0]->Post(request) : 0;
}

int BCDatabasePool::PostPageRequest(BCServerPacket* request)
{
    request->requestCommand = request->GetCommand();
    // PostReply posts the answer under this message, with BC_PAGE_READY in place of the thread's
    // index.
    request->replyMessage = BC_MSG_PAGE;
    return m_members[0] ? m_members[0]->Post(request) : 0;
}

void BCDatabasePool::HandleReply(UINT message, WPARAM wParam, LPARAM lParam)
{
    OnReply(message, wParam, reinterpret_cast<BCServerPacket*>(lParam));
}

LRESULT BCDatabasePool::OnReply(UINT message, WPARAM, BCServerPacket* packet)
{
    if (!packet)
        return 1;
    if (message == BC_MSG_DB_RELEASE) {
        // Packets sent by PostRelease are only to be freed, so the router never sees them.
        FreePacketChain(packet);
        return 1;
    }
    // The chained replies reach the user before the head.
    BCOnlineUser* user = nullptr;
    if (packet->chain) {
        // The user found for the chain is passed on with the head. The chain is freed here whether
        // or not anyone took it, but the head only when nobody did.
        user = m_router ? m_router->RouteDbReply(packet->chain, 0, nullptr) : nullptr;
        FreePacketChain(packet->chain);
        packet->chain = nullptr;
    }
    if (!m_router || !m_router->RouteDbReply(packet, 1, user))
        delete packet;
    return 1;
}
