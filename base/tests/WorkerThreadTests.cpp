// Worker thread queue, wait set precedence, timer and thread start/stop.
#include "BCWorkerThread.h"
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {

// A message with this lParam runs out of memory in its handler.
constexpr LPARAM kOutOfMemory = -7;

// Records what the loop served; the stop order ends the loop.
class RecordingThread : public BCWorkerThread {
public:
    // Start and stop orders are recognised before anything else. The start branch returns
    // startResult without recording it, which lets a test make the start fail. Other messages are
    // recorded as "msg" plus their lParam, so lParam 5 gives "msg5".
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == BC_MSG_THREAD_CONTROL && wParam == BC_THREAD_START) {
            startThreadId = GetCurrentThreadId();
            return startResult;
        }
        if (message == BC_MSG_THREAD_CONTROL && wParam == BC_THREAD_STOP) {
            // The stop order returns before the servedEvent code, so stopping never sets that
            // event.
            served.push_back("stop");
            EndLoop();
            return 1;
        }
        if (lParam == kOutOfMemory)
            throw std::bad_alloc();
        served.push_back("msg" + std::to_string(lParam));
        if (servedEvent)
            SetEvent(servedEvent);
        return 1;
    }
    void OnTimer() override { served.push_back("timer"); }
    // Handles are recorded by letter, so a test can compare the order of service as plain strings.
    void OnHandle(HANDLE h) override { served.push_back(h == a ? "A" : h == b ? "B" : "?"); }
    void Run() override
    {
        // Set before the base loop is entered, so a test can tell whether the thread got as far as
        // Run at all.
        ran = true;
        BCWorkerThread::Run();
    }

    std::vector<std::string> served;
    HANDLE a = nullptr, b = nullptr, servedEvent = nullptr;
    DWORD startThreadId = 0;
    LRESULT startResult = 1;
    volatile bool ran = false;
};

// These values are only stored and compared, never waited on. They are distinct and not null: 1
// gives 0x1001.
HANDLE FakeHandle(int i) { return reinterpret_cast<HANDLE>(intptr_t(0x1000 + i)); }

} // namespace

// Fills the queue, checks that ordinary and urgent posts are both refused, then frees one record
// and posts into it. The last loop expects lParam 1200 at i == BC_QUEUE_RECORDS, so the test holds
// only while that constant is 1200.
TEST(WorkerThread, FullPoolRefusesThe1201stPost)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    for (int i = 0; i < BC_QUEUE_RECORDS; ++i)
        ASSERT_EQ(t.PostMessage(1, 0, i), 1);
    EXPECT_EQ(t.PostMessage(1, 0, 9999), 0);
    EXPECT_EQ(t.PostUrgentMessage(1, 0, 9999), 0);
    EXPECT_EQ(t.GetQueuedCount(), BC_QUEUE_RECORDS);
    EXPECT_EQ(t.GetFreeCount(), 0);

    UINT m;
    WPARAM w;
    LPARAM l;
    ASSERT_EQ(t.GetMessage(&m, &w, &l), 1);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t.PostMessage(1, 0, 1200), 1);
    for (int i = 1; i <= BC_QUEUE_RECORDS; ++i) {
        ASSERT_EQ(t.GetMessage(&m, &w, &l), 1);
        EXPECT_EQ(l, i);
    }
    EXPECT_EQ(t.GetMessage(&m, &w, &l), 0);
    EXPECT_EQ(t.GetFreeCount(), BC_QUEUE_RECORDS);
}

TEST(WorkerThread, UrgentPostsAreServedFirst)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    t.PostMessage(1, 0, 1);
    t.PostMessage(1, 0, 2);
    t.PostUrgentMessage(1, 0, 3);
    UINT m;
    WPARAM w;
    LPARAM l;
    std::vector<LPARAM> order;
    while (t.GetMessage(&m, &w, &l))
        order.push_back(l);
    EXPECT_EQ(order, (std::vector<LPARAM>{3, 1, 2}));
}

TEST(WorkerThread, WaitSetGrowsByAnEighthWithinLimits)
{
    BCWorkerThread t;
    t.RemoveWaitHandle(FakeHandle(1));
    EXPECT_EQ(t.GetWaitCount(), 0);
    // Pairs of handles added and capacity after it; entry i - 1 belongs to the i-th add.
    std::vector<std::pair<int, int>> capacityAfter;
    for (int i = 1; i <= 41; ++i) {
        ASSERT_EQ(t.AddWaitHandle(FakeHandle(i)), 1);
        capacityAfter.emplace_back(i, t.GetWaitCapacity());
    }
    // The first handle gives room for 4 and the fifth for 8. At 40 the set is exactly full, and
    // the 41st handle adds an eighth of 40, which is 5, making 45.
    EXPECT_EQ(capacityAfter[0].second, 4);
    EXPECT_EQ(capacityAfter[4].second, 8);
    EXPECT_EQ(capacityAfter[39].second, 40);
    EXPECT_EQ(capacityAfter[40].second, 45);

    // Removing a handle that is not in the set changes nothing. Removing one that is closes the
    // gap and keeps the order: handle 3 moves to index 1 and handle 41 from index 40 to 39. The
    // order matters because it is also the order of service.
    t.RemoveWaitHandle(FakeHandle(99));
    EXPECT_EQ(t.GetWaitCount(), 41);
    t.RemoveWaitHandle(FakeHandle(2));
    EXPECT_EQ(t.GetWaitCount(), 40);
    EXPECT_EQ(t.GetWaitHandle(0), FakeHandle(1));
    EXPECT_EQ(t.GetWaitHandle(1), FakeHandle(3));
    EXPECT_EQ(t.GetWaitHandle(39), FakeHandle(41));
}

// A single Win32 wait takes at most MAXIMUM_WAIT_OBJECTS handles, 64, so the 65th add must fail
// and leave the count as it was.
TEST(WorkerThread, WaitSetRefusesMoreThanOneWaitTakes)
{
    BCWorkerThread t;
    for (int i = 0; i < MAXIMUM_WAIT_OBJECTS; ++i)
        ASSERT_EQ(t.AddWaitHandle(FakeHandle(i)), 1);
    EXPECT_EQ(t.AddWaitHandle(FakeHandle(100)), 0);
    EXPECT_EQ(t.GetWaitCount(), MAXIMUM_WAIT_OBJECTS);
}

TEST(WorkerThread, QueueComesBeforeHandlesAddedInOrderThenTimer)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    // Both events reset themselves and start signalled, so each is served exactly once.
    t.a = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    t.b = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    t.AddWaitHandle(t.a);
    t.AddWaitHandle(t.b);
    ASSERT_EQ(t.StartTimer(3600 * 1000), 1); // first expiry at once, next in an hour
    t.PostMessage(1, 0, 1);
    t.PostMessage(1, 0, 2);
    // Everything is ready before the first turn, so the five turns show precedence alone. The long
    // limit is not used up, as each turn finds something to serve.
    for (int i = 0; i < 5; ++i)
        t.RunOnce(60000);
    EXPECT_EQ(t.served, (std::vector<std::string>{"msg1", "msg2", "A", "B", "timer"}));

    t.StopTimer();
    // Stopping the timer does not shrink the wait set: it still holds the two events and one entry
    // more.
    EXPECT_EQ(t.GetWaitCount(), 3);
    t.RunOnce(0);
    EXPECT_EQ(t.served.size(), 5u) << "nothing left to serve";
    CloseHandle(t.a);
    CloseHandle(t.b);
}

TEST(WorkerThread, TheWindowQueueIsDrainedWhenIdleAndNowAndThenWhenBusy)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // this thread's queue exists
    auto waiting = [] {
        MSG m;
        return PeekMessageA(&m, nullptr, WM_APP, WM_APP, PM_NOREMOVE) != 0;
    };
    // Twice the peek interval keeps the thread's own queue busy through all the turns below, so no
    // turn falls into the idle case.
    for (int i = 0; i < 2 * BC_TURNS_PER_PEEK; ++i)
        ASSERT_EQ(t.PostMessage(1, WPARAM(i), 0), 1);
    t.RunOnce(0); // the first turn looks
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
    // These are turns 2 to BC_TURNS_PER_PEEK. None may look at the window queue; the turn after
    // them, a full interval after the first look, must.
    for (int i = 1; i < BC_TURNS_PER_PEEK; ++i)
        t.RunOnce(0);
    EXPECT_TRUE(waiting()) << "busy turns in between leave the queue alone";
    t.RunOnce(0);
    EXPECT_FALSE(waiting());
    EXPECT_EQ(t.served.size(), size_t(BC_TURNS_PER_PEEK + 1)) << "each turn still served one message";

    while (t.GetQueuedCount() > 0)
        t.RunOnce(0);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
    t.RunOnce(0); // nothing signalled: the wait times out and looks
    EXPECT_FALSE(waiting());
}

TEST(WorkerThread, StopOrderAtTheHeadEndsTheLoopBeforeEarlierMessages)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    t.PostMessage(1, 0, 1);
    t.PostMessage(1, 0, 2);
    PostThreadMessageUrgent(&t, BC_MSG_THREAD_CONTROL, BC_THREAD_STOP, 0);
    t.Run();
    EXPECT_EQ(t.served, (std::vector<std::string>{"stop"}));
    // The two earlier messages are still queued, so the loop ended right after the stop order
    // instead of emptying the queue first.
    EXPECT_EQ(t.GetQueuedCount(), 2);
}

TEST(WorkerThread, StartRunsTheStartOrderHereThenTheThreadSignals)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    HANDLE handle = nullptr;
    ASSERT_EQ(StartWorkerThread(&t, &handle), 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(t.startThreadId, GetCurrentThreadId());
    EXPECT_EQ(SendThreadMessage(&t, 7, 0, 0), 1);
    // Drops what the sent message recorded, so that the final comparison sees only the post and
    // the stop order.
    t.served.clear();
    // The event has to be in place before the post, because the handler sets it only when it is
    // not null.
    t.servedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    PostThreadMessageTo(&t, 1, 0, 5);
    ASSERT_EQ(WaitForSingleObject(t.servedEvent, 60000), WAIT_OBJECT_0);
    StopWorkerThread(&t, handle);
    CloseHandle(t.servedEvent);
    DWORD code = 99;
    GetExitCodeThread(handle, &code);
    // A thread that ran its loop exits with 1. Reading that here also shows that StopWorkerThread
    // waited for the end; closing the handle is left to the caller.
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(t.ran);
    EXPECT_EQ(t.served, (std::vector<std::string>{"msg5", "stop"}));
    CloseHandle(handle);
}

TEST(WorkerThread, FailedStartOrderMakesNoThread)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    t.startResult = 0;
    // Starts as a non-null value, so the check below proves that a failed start sets the handle to
    // null.
    HANDLE handle = FakeHandle(1);
    EXPECT_EQ(StartWorkerThread(&t, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(t.ran);
}

TEST(WorkerThread, ThreadWithoutTheStartEventEndsWithoutItsLoop)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    // Precondition: the named start event must not exist, or the thread would find it and enter
    // its loop.
    ASSERT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, BC_START_EVENT_NAME), nullptr);
    HANDLE handle = CreateThread(nullptr, 0, BCWorkerThread::ThreadProc, &t, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(handle, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(handle, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(t.ran);
    CloseHandle(handle);
}

namespace {
HANDLE g_release;
DWORD WINAPI SilentEntry(LPVOID) // never sets the start event
{
    WaitForSingleObject(g_release, INFINITE);
    return 0;
}
} // namespace

TEST(WorkerThread, StartCountsAsDoneWhenTheThreadNeverSignals)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    // Manual reset and not signalled, so SilentEntry stays blocked until the test releases it.
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE handle = nullptr;
    // The limit is injected; the real starters wait BC_START_WAIT_MS.
    EXPECT_EQ(StartWorkerThread(&t, &handle, 50, SilentEntry), 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT) << "the thread is still running";
    SetEvent(g_release);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    CloseHandle(g_release);
    EXPECT_EQ(BC_START_WAIT_MS, 10000u);
}

TEST(WorkerThread, ItemThatRunsOutOfMemoryIsDroppedAndTheLoopGoesOn)
{
    RecordingThread t;
    ASSERT_EQ(t.Init(), 1);
    t.PostMessage(1, 0, 1);
    t.PostMessage(1, 0, kOutOfMemory);
    t.PostMessage(1, 0, 2);
    t.PostMessage(BC_MSG_THREAD_CONTROL, BC_THREAD_STOP, 0);
    t.Run();
    EXPECT_EQ(t.served, (std::vector<std::string>{"msg1", "msg2", "stop"}));
    // The three other messages return their records by being fetched, so a full free count shows
    // that the failed one did too.
    EXPECT_EQ(t.GetFreeCount(), BC_QUEUE_RECORDS) << "the dropped item's record is free again";
}
