// User-interface threads made from their run-time class, each with its own
// message loop and main window, and plain worker threads.
#include <gtest/gtest.h>

#include <new>

#include "Framework.h"

namespace {

// Starts threads through AfxBeginThread, from run-time classes and from plain functions, and
// checks how they run and end. Threads meant to run are created suspended, so the test can clear
// m_bAutoDelete first; the object then outlives its thread, and the test reads the exit code from
// it and deletes it. CAgentThread and CWorkThread set an event in InitInstance, and the test waits
// for it before sending them messages. Results come back through exit codes and static members.
constexpr UINT WM_ASK_THREAD = WM_USER + 7;

// The reply adds the id of the thread running the handler to wParam, which lets the sender see
// where the message was handled.
class CAgentWnd : public CWnd {
protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnAsk(WPARAM wParam, LPARAM) { return (LRESULT)(::GetCurrentThreadId() + wParam); }
    // PostNcDestroy is the last call a window object gets, so the object frees itself here. It
    // must therefore be made with new and not deleted by its creator.
    void PostNcDestroy() override { delete this; }
};

BEGIN_MESSAGE_MAP(CAgentWnd, CWnd)
    ON_MESSAGE(WM_ASK_THREAD, OnAsk)
END_MESSAGE_MAP()

// Shaped like the programs' network and database threads: a hidden window
// as the main window, a named event set once it exists.
class CAgentThread : public CWinThread {
    // AfxBeginThread gets only the run-time class and needs the factory this macro declares to
    // make the object.
    DECLARE_DYNCREATE(CAgentThread)
public:
    // Static, because the framework creates the thread object and the test has no other way to
    // hand it the event.
    static HANDLE s_ready;
    static HWND s_window;
    static int s_exitValue;

    BOOL InitInstance() override
    {
        auto* wnd = new CAgentWnd;
        if (!wnd->CreateEx(0, AfxRegisterWndClass(0), "Agent Window", 0, 0, 0, 0, 0, nullptr, nullptr))
            return FALSE;
        // Makes this window the one whose destruction ends the thread's message loop.
        m_pMainWnd = wnd;
        // Stored before the event is set, so the handle is there when the test's wait returns.
        s_window = wnd->m_hWnd;
        ::SetEvent(s_ready);
        return TRUE;
    }
    int ExitInstance() override { return s_exitValue; }
};
IMPLEMENT_DYNCREATE(CAgentThread, CWinThread)
HANDLE CAgentThread::s_ready = nullptr;
HWND CAgentThread::s_window = nullptr;
int CAgentThread::s_exitValue = 0;

TEST(Threads, UserInterfaceThreadFromItsRuntimeClass)
{
    CAgentThread::s_ready = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CAgentThread::s_exitValue = 41;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CAgentThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(thread->IsKindOf(RUNTIME_CLASS(CAgentThread)));
    // This has to happen before ResumeThread; otherwise the object could delete itself at the
    // thread's end while the test still uses it.
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(CAgentThread::s_ready, 10000), WAIT_OBJECT_0);

    // The window answers on its own thread.
    const LRESULT answer = ::SendMessageA(CAgentThread::s_window, WM_ASK_THREAD, 1, 0);
    // The test sent 1 as wParam, so a thread with id 1200 would answer 1201.
    EXPECT_EQ(answer, (LRESULT)thread->m_nThreadID + 1);
    EXPECT_NE(thread->m_nThreadID, ::GetCurrentThreadId());

    // Closing its main window ends the thread's loop, then ExitInstance.
    ::PostMessageA(CAgentThread::s_window, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(thread->m_hThread, &code);
    EXPECT_EQ(code, 41u);
    // The window object has deleted itself by now, so the thread must no longer point to it.
    EXPECT_EQ(thread->m_pMainWnd, nullptr);
    delete thread;
    ::CloseHandle(CAgentThread::s_ready);
}

class CFailingThread : public CWinThread {
    DECLARE_DYNCREATE(CFailingThread)
public:
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override { return 9; }
};
IMPLEMENT_DYNCREATE(CFailingThread, CWinThread)

TEST(Threads, FailedStartWorkersAndWrongClasses)
{
    CWinThread* failing = AfxBeginThread(RUNTIME_CLASS(CFailingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(failing, nullptr);
    failing->m_bAutoDelete = FALSE;
    failing->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(failing->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(failing->m_hThread, &code);
    EXPECT_EQ(code, 9u) << "a refused InitInstance ends with ExitInstance's code";
    delete failing;

    // Static variables can be used in a lambda without a capture, and only a lambda without
    // captures converts to the plain function pointer needed here.
    static int seen = 0;
    static int param = 17;
    CWinThread* worker = AfxBeginThread(
        [](LPVOID p) -> UINT {
            seen = *(int*)p;
            return 5;
        },
        &param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(worker->m_hThread, 10000), WAIT_OBJECT_0);
    ::GetExitCodeThread(worker->m_hThread, &code);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(seen, 17);
    delete worker;

    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr) << "not a thread class";
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CDialog)), nullptr) << "not creatable";
}

// A thread message whose handler runs out of memory costs that message only:
// the loop goes on with the next one.
constexpr UINT WM_WORK_ITEM = WM_USER + 8;

// Has no window, so its work arrives as thread messages, dispatched through the message map.
class CWorkThread : public CWinThread {
    DECLARE_DYNCREATE(CWorkThread)
public:
    static HANDLE s_ready;
    // Written by the work thread alone once it runs, and read by the test after that thread has
    // ended, so it needs no lock.
    static LONG s_done;

    BOOL InitInstance() override
    {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists before anyone posts
        ::SetEvent(s_ready);
        return TRUE;
    }
    int ExitInstance() override { return 3; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnWorkItem(WPARAM wParam, LPARAM)
    {
        // Zero stands for the item that fails; other values are added up.
        if (wParam == 0)
            throw std::bad_alloc();
        s_done += (LONG)wParam;
    }
};
IMPLEMENT_DYNCREATE(CWorkThread, CWinThread)
HANDLE CWorkThread::s_ready = nullptr;
LONG CWorkThread::s_done = 0;

BEGIN_MESSAGE_MAP(CWorkThread, CWinThread)
    ON_THREAD_MESSAGE(WM_WORK_ITEM, OnWorkItem)
END_MESSAGE_MAP()

TEST(Threads, ExceptionsEndAtTheLoopOrTheThreadNeverThePrograms)
{
    CWorkThread::s_ready = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CWorkThread::s_done = 0;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CWorkThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(CWorkThread::s_ready, 10000), WAIT_OBJECT_0);
    // The three messages are handled in the order posted: the first throws, the second adds 5, the
    // third ends the loop. A sum of 5 thus shows that the loop outlived the exception.
    EXPECT_TRUE(thread->PostThreadMessage(WM_WORK_ITEM, 0, 0)) << "this one throws";
    EXPECT_TRUE(thread->PostThreadMessage(WM_WORK_ITEM, 5, 0));
    EXPECT_TRUE(thread->PostThreadMessage(WM_QUIT, 0, 0));
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(thread->m_hThread, &code);
    EXPECT_EQ(code, 3u) << "the loop ran on to its normal end";
    EXPECT_EQ(CWorkThread::s_done, 5);
    delete thread;
    ::CloseHandle(CWorkThread::s_ready);

    // A worker has no message loop to catch the exception, so it ends the thread function itself,
    // and the exit code is -1, read as a DWORD.
    CWinThread* worker = AfxBeginThread([](LPVOID) -> UINT { throw std::bad_alloc(); }, nullptr, THREAD_PRIORITY_NORMAL,
                                        0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(worker->m_hThread, 10000), WAIT_OBJECT_0);
    ::GetExitCodeThread(worker->m_hThread, &code);
    EXPECT_EQ(code, (DWORD)-1) << "a worker that throws ends alone";
    delete worker;
}

} // namespace
