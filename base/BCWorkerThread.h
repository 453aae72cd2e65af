// Base of every server thread: a private queue of 1200 message records with
// a semaphore, a periodic timer and a wait set, served one item a loop.
#pragma once
#include "BCGrowArray.h"
#include "BCIntrusiveList.h"
#include <windows.h>
#include <cstdint>

// Thread control order: wParam 6 starts (run on the starter's thread before
// the thread exists), 22 stops (queued at the head).
constexpr UINT BC_MSG_THREAD_CONTROL = 1035;
constexpr WPARAM BC_THREAD_START = 6;
constexpr WPARAM BC_THREAD_STOP = 22;

constexpr int BC_QUEUE_RECORDS = 1200;
// Turns of a busy loop between two looks at the window-message queue.
constexpr int BC_TURNS_PER_PEEK = 64;
constexpr LONG BC_QUEUE_SEMAPHORE_MAX = 134217727;
// The named event a new thread sets once it runs.
constexpr const char* BC_START_EVENT_NAME = "HubrinEvent";
constexpr DWORD BC_START_WAIT_MS = 10000;

// A record is in the queue or in the free list, through its one link.
struct BCThreadMessage {
    BCListLink m_link;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class BCWorkerThread {
public:
    BCWorkerThread();
    virtual ~BCWorkerThread();
    BCWorkerThread(const BCWorkerThread&) = delete;
    BCWorkerThread& operator=(const BCWorkerThread&) = delete;

    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnTimer();
    // Serves the wait set until the thread ends itself (EndLoop); an item
    // that runs out of memory (std::bad_alloc) is dropped and the loop goes on.
    virtual void Run();
    virtual int Init();
    virtual void OnHandle(HANDLE handle);

    // Any thread may post; 0 when no record is free (nothing is queued and
    // the caller still owns what lParam points to).
    int PostMessage(UINT message, WPARAM wParam, LPARAM lParam);
    int PostUrgentMessage(UINT message, WPARAM wParam, LPARAM lParam);
    int GetMessage(UINT* message, WPARAM* wParam, LPARAM* lParam);

    int StartTimer(DWORD periodMs);
    void StopTimer();
    // 0 when the set already holds the most handles one wait can take.
    int AddWaitHandle(HANDLE handle);
    void RemoveWaitHandle(HANDLE handle);

    int GetWaitCount() const { return m_waitHandles.GetCount(); }
    int GetWaitCapacity() const { return m_waitHandles.GetCapacity(); }
    HANDLE GetWaitHandle(int i) const { return m_waitHandles[i]; }
    HANDLE GetTimer() const { return m_timer; }
    int GetQueuedCount();
    int GetFreeCount();

    // One pass of the loop: serves at most one message or handle (and now
    // and then one window message, see RunOnce).
    void RunOnce(DWORD timeoutMs = 1000);

    static DWORD WINAPI ThreadProc(LPVOID thread);

protected:
    // Makes Run return after the current item; the thread then ends.
    void EndLoop() { m_loopEnded = true; }
    void SetWaitGrowStep(int step) { m_waitHandles.SetStep(step); }

private:
    int Insert(UINT message, WPARAM wParam, LPARAM lParam, bool atHead);
    // One waiting window message (a quit is taken off and ignored).
    void PumpOneWindowMessage();
    void FreePool();

    CRITICAL_SECTION m_lock;
    HANDLE m_semaphore = nullptr;
    BCGrowArray<HANDLE> m_waitHandles;
    HANDLE m_timer = nullptr;
    BCThreadMessage* m_block = nullptr;
    BCIntrusiveList<BCThreadMessage> m_free;
    BCIntrusiveList<BCThreadMessage> m_queue;
    volatile bool m_loopEnded = false;
    int m_turnsSincePeek = BC_TURNS_PER_PEEK - 1; // the first turn looks
};

// The result of the thread's OnMessage, run at once on the caller's thread.
LRESULT SendThreadMessage(BCWorkerThread* thread, UINT message, WPARAM wParam, LPARAM lParam);
int PostThreadMessageTo(BCWorkerThread* thread, UINT message, WPARAM wParam, LPARAM lParam);
int PostThreadMessageUrgent(BCWorkerThread* thread, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the start order on this thread, then creates the thread and waits
// for "HubrinEvent" at most waitMs. Success once the start order succeeded;
// *threadHandle gets the new thread's handle (null when it was not made),
// *running whether the thread reported itself running in time.
int StartWorkerThread(BCWorkerThread* thread, HANDLE* threadHandle, DWORD waitMs = BC_START_WAIT_MS,
                      LPTHREAD_START_ROUTINE entry = BCWorkerThread::ThreadProc, bool* running = nullptr);
// Puts the stop order at the head of the queue and waits for the thread.
void StopWorkerThread(BCWorkerThread* thread, HANDLE threadHandle);
