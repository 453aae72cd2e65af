// The digest threads: each takes the oldest waiting job, computes it and
// returns it to its asker.
#include "BCDigestPool.h"

// With make set, digest is the output; otherwise it must already hold the stored digest to check
// against.
void BCDigestJob::Compute()
{
    if (make)
        verdict = MakePasswordDigest(password, digest, sizeof digest);
    else
        verdict = VerifyPasswordDigest(password, digest);
    // The password is not kept longer than the digest needs it.
    SecureZeroMemory(password, sizeof password);
}

BCDigestReturn::BCDigestReturn() { InitializeCriticalSection(&m_lock); }

BCDigestReturn::~BCDigestReturn()
{
    while (BCDigestJob* job = m_done.PopFront())
        delete job;
    if (m_event)
        CloseHandle(m_event);
    DeleteCriticalSection(&m_lock);
}

int BCDigestReturn::Init()
{
    // Auto-reset: one wait consumes the signal, so several completions may show as a single
    // wake-up and the woken thread has to empty the box with TakeAll.
    if (!m_event)
        m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return m_event != nullptr;
}

void BCDigestReturn::Complete(BCDigestJob* job)
{
    EnterCriticalSection(&m_lock);
    m_done.PushBack(job);
    LeaveCriticalSection(&m_lock);
    // Signalled after the job is in the list, so the woken thread finds it there.
    SetEvent(m_event);
}

void BCDigestReturn::TakeAll(BCIntrusiveList<BCDigestJob>* jobs)
{
    EnterCriticalSection(&m_lock);
    while (BCDigestJob* job = m_done.PopFront())
        jobs->PushBack(job);
    LeaveCriticalSection(&m_lock);
}

namespace {

int DefaultThreadCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const int cores = int(info.dwNumberOfProcessors);
    return cores > 1 ? cores - 1 : 1; // the main thread keeps a core
}

} // namespace

BCDigestPool::BCDigestPool(int threads) : m_threadCount(threads > 0 ? threads : DefaultThreadCount())
{
    InitializeCriticalSection(&m_lock);
}

BCDigestPool::~BCDigestPool()
{
    Stop();
    DeleteCriticalSection(&m_lock);
}

int BCDigestPool::Start()
{
    if (!m_threads.empty())
        return 1;
    m_stopping = false;
    m_ready = CreateSemaphoreA(nullptr, 0, 0x7FFFFFF, nullptr);
    if (!m_ready)
        return 0;
    for (int i = 0; i < m_threadCount; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
        if (!thread) {
            // Also ends the threads already started, so a failed Start leaves none running.
            Stop();
            return 0;
        }
        m_threads.push_back(thread);
    }
    return 1;
}

void BCDigestPool::Stop()
{
    EnterCriticalSection(&m_lock);
    m_stopping = true;
    LeaveCriticalSection(&m_lock);
    // Wakes each thread, which may be asleep with no job waiting; m_stopping is set first so that
    // they leave instead of taking a job.
    if (m_ready)
        ReleaseSemaphore(m_ready, LONG(m_threads.size()) + 1, nullptr);
    for (HANDLE thread : m_threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    m_threads.clear();
    while (BCDigestJob* job = TakeNext())
        delete job;
    if (m_ready)
        CloseHandle(m_ready);
    m_ready = nullptr;
}

int BCDigestPool::Submit(BCDigestJob* job)
{
    // With 4 threads the pool holds 192 waiting jobs, and one address at most 96 of them.
    const int most = m_threadCount * BC_DIGEST_BACKLOG_PER_THREAD;
    EnterCriticalSection(&m_lock);
    bool taken = !m_stopping && !m_threads.empty() && m_waiting < most;
    if (taken) {
        std::unique_ptr<Source>& source = m_sources[job->source];
        if (!source) {
            source.reset(new Source);
            source->address = job->source;
        }
        taken = source->jobs.GetCount() < most / 2;
        if (taken) {
            source->jobs.PushBack(job);
            // A source stands in m_turns once however many jobs it has; a second entry would give
            // it extra turns and outlive the Source that TakeNext erases.
            if (!m_turns.Contains(source.get()))
                m_turns.PushBack(source.get());
            ++m_waiting;
        } else if (source->jobs.IsEmpty()) {
            m_sources.erase(job->source);
        }
    }
    LeaveCriticalSection(&m_lock);
    if (taken)
        ReleaseSemaphore(m_ready, 1, nullptr);
    return taken;
}

int BCDigestPool::GetBacklog()
{
    EnterCriticalSection(&m_lock);
    const int count = m_waiting;
    LeaveCriticalSection(&m_lock);
    return count;
}

// Takes one job and sends its source to the back: with a1, a2, a3 from one address and b1 from
// another, the order is a1, b1, a2, a3. The source leaves m_turns before m_sources deletes it.
BCDigestJob* BCDigestPool::TakeNext()
{
    Source* source = m_turns.PopFront();
    if (!source)
        return nullptr;
    BCDigestJob* job = source->jobs.PopFront();
    --m_waiting;
    if (source->jobs.IsEmpty())
        m_sources.erase(source->address);
    else
        m_turns.PushBack(source); // the others first
    return job;
}

DWORD WINAPI BCDigestPool::ThreadProc(LPVOID pool)
{
    static_cast<BCDigestPool*>(pool)->Serve();
    return 0;
}

void BCDigestPool::Serve()
{
    for (;;) {
        WaitForSingleObject(m_ready, INFINITE);
        EnterCriticalSection(&m_lock);
        BCDigestJob* job = m_stopping ? nullptr : TakeNext();
        const bool stopping = m_stopping;
        LeaveCriticalSection(&m_lock);
        if (stopping)
            return;
        if (!job)
            continue;
        job->Compute();
        // The asker owns the job from here and may delete it at once, so it must not be touched
        // again. A job begun before Stop still arrives here, so its return box must outlive the
        // pool's threads.
        job->back->Complete(job);
    }
}
