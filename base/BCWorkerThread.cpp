// Worker thread loop, private queue and thread start and stop.
#include "BCWorkerThread.h"
#include <algorithm>

BCWorkerThread::BCWorkerThread() { InitializeCriticalSection(&m_lock); }

BCWorkerThread::~BCWorkerThread()
{
    DeleteCriticalSection(&m_lock);
    if (m_semaphore)
        CloseHandle(m_semaphore);
    if (m_timer)
        CloseHandle(m_timer);
    FreePool();
    delete[] m_waitHandles;
}

LRESULT BCWorkerThread::OnMessage(UINT, WPARAM, LPARAM) { return 1; }
void BCWorkerThread::OnTimer() {}
void BCWorkerThread::OnHandle(HANDLE) {}

void BCWorkerThread::FreePool()
{
    delete[] m_block;
    m_block = nullptr;
    m_freeHead = m_head = m_tail = nullptr;
    m_records = m_freeCount = m_queued = 0;
}

int BCWorkerThread::Init()
{
    m_semaphore = CreateSemaphoreA(nullptr, 0, BC_QUEUE_SEMAPHORE_MAX, nullptr);
    if (!m_semaphore)
        return 0;
    AddWaitHandle(m_semaphore);

    FreePool();
    m_block = new (std::nothrow) BCThreadMessage[BC_QUEUE_RECORDS];
    if (!m_block)
        return 0;
    for (int i = 0; i < BC_QUEUE_RECORDS; ++i)
        m_block[i].nextFree = i + 1 < BC_QUEUE_RECORDS ? &m_block[i + 1] : nullptr;
    m_freeHead = m_block;
    m_records = m_freeCount = BC_QUEUE_RECORDS;

    m_timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    return m_timer != nullptr;
}

int BCWorkerThread::Insert(UINT message, WPARAM wParam, LPARAM lParam, bool atHead)
{
    EnterCriticalSection(&m_lock);
    BCThreadMessage* record = m_freeHead;
    if (!record) {
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    m_freeHead = record->nextFree;
    --m_freeCount;
    record->message = message;
    record->wParam = wParam;
    record->lParam = lParam;
    if (atHead) {
        record->prev = nullptr;
        record->next = m_head;
        if (m_head)
            m_head->prev = record;
        else
            m_tail = record;
        m_head = record;
    } else {
        record->next = nullptr;
        record->prev = m_tail;
        if (m_tail)
            m_tail->next = record;
        else
            m_head = record;
        m_tail = record;
    }
    ++m_queued;
    LeaveCriticalSection(&m_lock);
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
    BCThreadMessage* record = m_head;
    if (!record) {
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    *message = record->message;
    *wParam = record->wParam;
    *lParam = record->lParam;
    m_head = record->next;
    if (m_head)
        m_head->prev = nullptr;
    else
        m_tail = nullptr;
    --m_queued;
    record->nextFree = m_freeHead;
    m_freeHead = record;
    ++m_freeCount;
    LeaveCriticalSection(&m_lock);
    return 1;
}

int BCWorkerThread::GetQueuedCount()
{
    EnterCriticalSection(&m_lock);
    int n = m_queued;
    LeaveCriticalSection(&m_lock);
    return n;
}

int BCWorkerThread::GetFreeCount()
{
    EnterCriticalSection(&m_lock);
    int n = m_freeCount;
    LeaveCriticalSection(&m_lock);
    return n;
}

int BCWorkerThread::StartTimer(DWORD periodMs)
{
    LARGE_INTEGER due;
    due.QuadPart = -1; // the first expiry comes at once
    if (!m_timer || !SetWaitableTimer(m_timer, &due, LONG(periodMs), nullptr, nullptr, FALSE))
        return 0;
    if (!AddWaitHandle(m_timer)) {
        CancelWaitableTimer(m_timer);
        return 0;
    }
    return 1;
}

void BCWorkerThread::StopTimer()
{
    RemoveWaitHandle(m_timer);
    if (m_timer)
        CancelWaitableTimer(m_timer);
}

int BCWorkerThread::AddWaitHandle(HANDLE handle)
{
    if (m_waitCount >= MAXIMUM_WAIT_OBJECTS)
        return 0;
    if (m_waitCount == m_waitCapacity) {
        int step = m_waitGrowStep ? m_waitGrowStep : std::clamp(m_waitCount / 8, 4, 1024);
        HANDLE* grown = new HANDLE[size_t(m_waitCapacity + step)];
        std::copy(m_waitHandles, m_waitHandles + m_waitCount, grown);
        delete[] m_waitHandles;
        m_waitHandles = grown;
        m_waitCapacity += step;
    }
    m_waitHandles[m_waitCount++] = handle;
    return 1;
}

void BCWorkerThread::RemoveWaitHandle(HANDLE handle)
{
    for (int i = m_waitCount - 1; i >= 0; --i) {
        if (m_waitHandles[i] == handle) {
            std::copy(m_waitHandles + i + 1, m_waitHandles + m_waitCount, m_waitHandles + i);
            --m_waitCount;
            return;
        }
    }
}

void BCWorkerThread::RunOnce(DWORD timeoutMs)
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (m_waitCount == 0)
        return;
    DWORD result = WaitForMultipleObjects(DWORD(m_waitCount), m_waitHandles, FALSE, timeoutMs);
    if (result == WAIT_TIMEOUT || result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + DWORD(m_waitCount))
        return;
    int index = int(result - WAIT_OBJECT_0);
    if (index == 0) {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        if (GetMessage(&message, &wParam, &lParam))
            OnMessage(message, wParam, lParam);
        return;
    }
    HANDLE handle = m_waitHandles[index];
    if (handle == m_timer)
        OnTimer();
    else
        OnHandle(handle);
}

void BCWorkerThread::Run()
{
    while (!m_loopEnded)
        RunOnce();
}

DWORD WINAPI BCWorkerThread::ThreadProc(LPVOID object)
{
    HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, BC_START_EVENT_NAME);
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

int StartWorkerThread(BCWorkerThread* thread, HANDLE* threadHandle, DWORD waitMs, LPTHREAD_START_ROUTINE entry)
{
    if (threadHandle)
        *threadHandle = nullptr;
    if (!SendThreadMessage(thread, BC_MSG_THREAD_CONTROL, BC_THREAD_START, 0))
        return 0;
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, BC_START_EVENT_NAME);
    HANDLE handle = CreateThread(nullptr, 0, entry, thread, 0, nullptr);
    if (handle && started) {
        WaitForSingleObject(started, waitMs);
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
    PostThreadMessageUrgent(thread, BC_MSG_THREAD_CONTROL, BC_THREAD_STOP, 0);
    if (threadHandle)
        WaitForSingleObject(threadHandle, INFINITE);
}
