// Worker thread loop, private queue and thread start and stop.
#include "BCWorkerThread.h"
#include <algorithm>
#include <new>

// Runs a loop over one wait set: the queue's semaphore, the timer when started, and handles added
// by others. A post takes a record from the free list, queues it under m_lock and releases the
// semaphore; RunOnce wakes, takes one record off and hands it to OnMessage. Init has to come
// first, as it makes the semaphore and the records. The lock guards the two record lists, not the
// wait set. Starting sends the start order before the thread exists; stopping queues an order and
// waits for the thread to end.
BCWorkerThread::BCWorkerThread() { InitializeCriticalSection(&m_lock); }

BCWorkerThread::~BCWorkerThread()
{
    DeleteCriticalSection(&m_lock);
    if (m_semaphore)
        CloseHandle(m_semaphore);
    if (m_timer)
        CloseHandle(m_timer);
    FreePool();
}

LRESULT BCWorkerThread::OnMessage(UINT, WPARAM, LPARAM) { return 1; }
void BCWorkerThread::OnTimer() {}
void BCWorkerThread::OnHandle(HANDLE) {}

void BCWorkerThread::FreePool()
{
    // The lists link records that live inside m_block, so both are emptied before the block is
    // deleted.
    m_free.Clear();
    m_queue.Clear();
    delete[] m_block;
    m_block = nullptr;
}

int BCWorkerThread::Init()
{
    m_semaphore = CreateSemaphoreA(nullptr, 0, BC_QUEUE_SEMAPHORE_MAX, nullptr);
    if (!m_semaphore)
        return 0;
    // Must be the first handle added: RunOnce takes index 0 to be the queue.
    AddWaitHandle(m_semaphore);

    FreePool();
    m_block = new BCThreadMessage[BC_QUEUE_RECORDS];
    for (int i = 0; i < BC_QUEUE_RECORDS; ++i)
        m_free.PushBack(&m_block[i]);

    // FALSE makes the timer auto-reset: the wait that sees an expiry also clears it, so OnTimer
    // runs once for it.
    m_timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    return m_timer != nullptr;
}

int BCWorkerThread::Insert(UINT message, WPARAM wParam, LPARAM lParam, bool atHead)
{
    EnterCriticalSection(&m_lock);
    // Posting allocates nothing; with all 1200 records queued the free list is empty and the post
    // fails.
    BCThreadMessage* record = m_free.PopFront();
    if (!record) {
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    record->message = message;
    record->wParam = wParam;
    record->lParam = lParam;
    if (atHead)
        m_queue.PushFront(record);
    else
        m_queue.PushBack(record);
    LeaveCriticalSection(&m_lock);
    // Released only once the record is queued, so the woken loop finds it. One release for each
    // record lets the loop wake once for each message.
    ReleaseSemaphore(m_semaphore, 1, nullptr);
    return 1;
}

int BCWorkerThread::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Insert(message, wParam, lParam, false);
}

int BCWorkerThread::PostUrgentMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Insert(message, wParam, lParam, true);
}

int BCWorkerThread::GetMessage(UINT* message, WPARAM* wParam, LPARAM* lParam)
{
    EnterCriticalSection(&m_lock);
    BCThreadMessage* record = m_queue.PopFront();
    if (!record) {
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    *message = record->message;
    *wParam = record->wParam;
    *lParam = record->lParam;
    // The record is free again before the handler runs, so even with 1200 messages queued a
    // handler can post one, unless another thread takes the record first.
    m_free.PushFront(record);
    LeaveCriticalSection(&m_lock);
    return 1;
}

int BCWorkerThread::GetQueuedCount()
{
    EnterCriticalSection(&m_lock);
    int n = m_queue.GetCount();
    LeaveCriticalSection(&m_lock);
    return n;
}

int BCWorkerThread::GetFreeCount()
{
    EnterCriticalSection(&m_lock);
    int n = m_free.GetCount();
    LeaveCriticalSection(&m_lock);
    return n;
}

int BCWorkerThread::StartTimer(DWORD periodMs)
{
    LARGE_INTEGER due;
    due.QuadPart = -1; // the first expiry comes at once
    // A period of 0 makes the timer expire just once.
    if (!m_timer || !SetWaitableTimer(m_timer, &due, LONG(periodMs), nullptr, nullptr, FALSE))
        return 0;
    // Outside the wait set the expiries would go unnoticed, so the timer is cancelled again.
    if (!AddWaitHandle(m_timer)) {
        CancelWaitableTimer(m_timer);
        return 0;
    }
    return 1;
}

void BCWorkerThread::StopTimer()
{
    // Taken out of the set first, so an expiry not yet served does not reach OnTimer any more.
    RemoveWaitHandle(m_timer);
    if (m_timer)
        CancelWaitableTimer(m_timer);
}

int BCWorkerThread::AddWaitHandle(HANDLE handle)
{
    // Windows allows 64 handles in one wait; with the semaphore and the timer in the set, 62
    // places remain.
    if (m_waitHandles.GetCount() >= MAXIMUM_WAIT_OBJECTS)
        return 0;
    m_waitHandles.Append(handle);
    return 1;
}

void BCWorkerThread::RemoveWaitHandle(HANDLE handle)
{
    // Removes a single entry, the one added last if the handle is listed twice.
    for (int i = m_waitHandles.GetCount() - 1; i >= 0; --i) {
        if (m_waitHandles[i] == handle) {
            m_waitHandles.RemoveAt(i);
            return;
        }
    }
}

void BCWorkerThread::RunOnce(DWORD timeoutMs)
{
    // Server threads own no windows; their window-message queue is only
    // kept drained: looked at when the wait times out, and every so many
    // turns while the thread is busy. A look every turn costs a round trip
    // to the wineserver and a yield, and so does a wait that includes the
    // queue, which re-arms its queue mask after every wake.
    if (++m_turnsSincePeek >= BC_TURNS_PER_PEEK) {
        // The counter starts at 63, so a loop that stays busy looks on turns 1, 65, 129 and so on;
        // a timeout starts the count anew.
        m_turnsSincePeek = 0;
        PumpOneWindowMessage();
    }
    const DWORD count = DWORD(m_waitHandles.GetCount());
    if (count == 0)
        return;
    // If several handles are signalled, the lowest index is returned: queued messages go before
    // the timer and the sockets.
    DWORD result = WaitForMultipleObjects(count, &m_waitHandles[0], FALSE, timeoutMs);
    if (result == WAIT_TIMEOUT) {
        m_turnsSincePeek = 0;
        PumpOneWindowMessage();
        return;
    }
    // Filters out WAIT_FAILED and the abandoned-mutex results, which are not indexes into the set.
    if (result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + count)
        return;
    int index = int(result - WAIT_OBJECT_0);
    if (index == 0) {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // The wait took one count off the semaphore, and one record is taken for it; if the queue
        // is empty the turn ends without a call.
        if (GetMessage(&message, &wParam, &lParam))
            OnMessage(message, wParam, lParam);
        return;
    }
    // Copied before the call, since a handler may change the wait set.
    HANDLE handle = m_waitHandles[index];
    if (handle == m_timer)
        OnTimer();
    else
        OnHandle(handle);
}

void BCWorkerThread::PumpOneWindowMessage()
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void BCWorkerThread::Run()
{
    // The flag is looked at between items, so the item that ends the loop is still finished.
    // Exceptions other than bad_alloc leave Run.
    while (!m_loopEnded) {
        try {
            RunOnce();
        } catch (const std::bad_alloc&) {
            // The item that ran out of memory is dropped; the loop serves on.
        }
    }
}

DWORD WINAPI BCWorkerThread::ThreadProc(LPVOID object)
{
    HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, BC_START_EVENT_NAME);
    // Without the starter's event the thread ends with 0 and the loop does not run.
    if (!started)
        return 0;
    SetEvent(started);
    CloseHandle(started);
    static_cast<BCWorkerThread*>(object)->Run();
    return 1;
}

LRESULT SendThreadMessage(BCWorkerThread* thread, UINT message, WPARAM wParam, LPARAM lParam)
{
    return thread->OnMessage(message, wParam, lParam);
}

int PostThreadMessageTo(BCWorkerThread* thread, UINT message, WPARAM wParam, LPARAM lParam)
{
    return thread->PostMessage(message, wParam, lParam);
}

int PostThreadMessageUrgent(BCWorkerThread* thread, UINT message, WPARAM wParam, LPARAM lParam)
{
    return thread->PostUrgentMessage(message, wParam, lParam);
}

int StartWorkerThread(BCWorkerThread* thread, HANDLE* threadHandle, DWORD waitMs, LPTHREAD_START_ROUTINE entry,
                      bool* running)
{
    if (threadHandle)
        *threadHandle = nullptr;
    if (running)
        *running = false;
    // A 0 from OnMessage refuses the start before an event or a thread is made.
    if (!SendThreadMessage(thread, BC_MSG_THREAD_CONTROL, BC_THREAD_START, 0))
        return 0;
    // Created before the thread, which opens it by name.
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, BC_START_EVENT_NAME);
    HANDLE handle = CreateThread(nullptr, 0, entry, thread, 0, nullptr);
    if (handle && started) {
        const bool signalled = WaitForSingleObject(started, waitMs) == WAIT_OBJECT_0;
        if (running)
            *running = signalled;
        // The event is manual-reset and shared by name; left signalled while another handle keeps
        // it alive, it would make a later start look running at once.
        ResetEvent(started);
    }
    if (started)
        CloseHandle(started);
    if (threadHandle)
        *threadHandle = handle;
    else if (handle)
        CloseHandle(handle);
    return 1;
}

void StopWorkerThread(BCWorkerThread* thread, HANDLE threadHandle)
{
    // At the head it overtakes the messages already queued.
    PostThreadMessageUrgent(thread, BC_MSG_THREAD_CONTROL, BC_THREAD_STOP, 0);
    // Must not be called with a handle on the worker thread itself, which would wait for its own
    // end. The handle stays open for the caller to close.
    if (threadHandle)
        WaitForSingleObject(threadHandle, INFINITE);
}
