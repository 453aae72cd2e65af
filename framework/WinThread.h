// CWinThread: a thread with its own message loop (a user-interface thread,
// made from its run-time class) or a plain worker function.
#pragma once
#include <windows.h>

#include "CmdTarget.h"

class CWnd;
typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    // ---- Operations
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr; // its destruction ends the thread's loop
    BOOL m_bAutoDelete = TRUE;  // the object is deleted when the thread ends
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    operator HANDLE() const { return m_hThread; }

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
    BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
    }

    // ---- Overridables: a user-interface thread overrides these; the loop calls them
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    // A user-interface thread's start; FALSE ends the thread (after ExitInstance).
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    // Thread messages go to the thread's own map; window messages along the
    // window chain from the innermost window out.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // One message from the queue; FALSE at WM_QUIT.
    virtual BOOL PumpMessage();
    // Called when the queue is empty; the base frees the temporary wrappers.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // At the thread's end: deletes the object when m_bAutoDelete is set.
    virtual void Delete();

protected:
    DECLARE_MESSAGE_MAP()

private:
    // ---- The framework's own: the thread's entry and a worker's function
    static DWORD WINAPI ThreadEntry(LPVOID pThread);
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Makes a user-interface thread object from its class and starts it.
CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Starts a worker thread that runs pfnThreadProc(pParam).
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// The thread object of the calling thread (the application on the main thread).
CWinThread* AfxGetThread();
// One message through the calling thread's loop (PreTranslateMessage and all);
// FALSE at WM_QUIT.
BOOL AfxPumpMessage();

// void fn(WPARAM, LPARAM), for messages posted to the thread itself.
#define ON_THREAD_MESSAGE(message, fn) KIV_ENTRY(message, 0, 0, 0, ThreadMessage, fn)
namespace kiv {
template <auto F>
LRESULT ThreadMessage(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(m.wParam, m.lParam);
    return 0;
}
} // namespace kiv
