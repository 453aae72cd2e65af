// Threads: creation from a run-time class, the message loop and its end.
#include "WinThread.h"

#include "Guard.h"
#include "ThreadState.h"
#include "WinApp.h"
#include "Wnd.h"

// Starts threads as objects and runs their message loops. A thread is created suspended, given its
// priority and then let go. ThreadEntry records the object in the new thread's state, calls either
// the worker function or InitInstance and Run, then deletes the object and ends the state. Run
// alternates idle work with PumpMessage, which leaves the current message in msgCur, where the
// idle test and ExitInstance read it.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

// The state is cleared only if it names this object: StartThread deletes a failed one on the
// creating thread, whose state belongs to another.
CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
    AFX_THREAD_STATE* s = AfxGetThreadState();
    if (s->pThread == this)
        s->pThread = nullptr;
}

DWORD WINAPI CWinThread::ThreadEntry(LPVOID pv)
{
    auto* pThread = static_cast<CWinThread*>(pv);
    AfxGetThreadState()->pThread = pThread;
    int code = -1; // what a thread ended by an exception answers
    KivRunGuarded("thread", 0, [&] {
        if (pThread->m_pfnThreadProc) {
            code = (int)pThread->m_pfnThreadProc(pThread->m_pThreadParams);
        } else if (!pThread->InitInstance()) {
            if (pThread->m_pMainWnd)
                pThread->m_pMainWnd->DestroyWindow();
            code = pThread->ExitInstance();
        } else {
            code = pThread->Run();
        }
    });
    // The destructor reads the thread state, so the object goes before the state does. The exit
    // code is a local and outlives both.
    pThread->Delete();
    AfxTermThreadState();
    return (DWORD)code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // Starting suspended lets the handle and ID be stored before the thread runs; a quick thread
    // could otherwise delete the object while they are still being written.
    m_hThread =
        ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread)
        return FALSE;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

namespace {
CWinThread* StartThread(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                        LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pThread)
        return nullptr;
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    // From here an object with m_bAutoDelete set may vanish at any moment. A caller that wants to
    // keep the pointer passes CREATE_SUSPENDED and clears the flag before resuming.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}
} // namespace

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    CObject* obj = pThreadClass ? pThreadClass->CreateObject() : nullptr;
    CWinThread* pThread = DYNAMIC_DOWNCAST(CWinThread, obj);
    // A null class, a failed creation and an object of some other class all end here.
    if (!pThread) {
        delete obj;
        return nullptr;
    }
    return StartThread(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxGetThread()
{
    CWinThread* p = AfxGetThreadState()->pThread;
    // A thread that has no object of its own gets the application.
    return p ? p : AfxGetApp();
}

// A thread class that does not override this ends without ever reaching Run.
BOOL CWinThread::InitInstance() { return FALSE; }

// After the loop msgCur holds WM_QUIT, so PostQuitMessage(3) gives exit code 3.
int CWinThread::ExitInstance() { return (int)AfxGetThreadState()->msgCur.wParam; }

int CWinThread::Run()
{
    bool idle = true;
    LONG idleCount = 0;
    MSG peek;
    for (;;) {
        // OnIdle gets 0, 1, 2 and so on until it returns FALSE or a message arrives. Then
        // PumpMessage waits in GetMessage without using the processor.
        while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++))
                idle = false;
        do {
            if (!PumpMessage())
                return ExitInstance();
            // Only a message that may have changed something restarts the idle count at 0; after a
            // mouse move the loop just waits again.
            if (IsIdleMessage(&AfxGetThreadState()->msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

namespace {
template <class PreTranslate>
BOOL PumpOneMessage(PreTranslate preTranslate)
{
    MSG& msg = AfxGetThreadState()->msgCur;
    // GetMessage answers 0 for WM_QUIT and -1 for an error; both end the loop.
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0)
        return FALSE;
    // Thread messages and the PreTranslateMessage chain run outside any window procedure.
    KivRunGuarded("message loop", msg.message, [&] {
        if (!preTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    });
    return TRUE;
}
} // namespace

BOOL CWinThread::PumpMessage()
{
    return PumpOneMessage([this](MSG* pMsg) { return PreTranslateMessage(pMsg); });
}

BOOL AfxPumpMessage()
{
    if (CWinThread* t = AfxGetThread())
        return t->PumpMessage();
    return PumpOneMessage([](MSG* pMsg) { return CWnd::WalkPreTranslateTree(nullptr, pMsg); });
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // A message without a window has no procedure to reach, so the thread's own map is its one
    // chance.
    if (!pMsg->hwnd) {
        KivMsg m{pMsg->message, pMsg->wParam, pMsg->lParam, 0, 0, 0, nullptr};
        return DispatchToMap(m, nullptr);
    }
    CWnd* pMain = GetMainWnd();
    return CWnd::WalkPreTranslateTree(pMain ? pMain->m_hWnd : nullptr, pMsg);
}

BOOL CWinThread::OnIdle(LONG)
{
    // Pointers to temporary wrappers must therefore not be kept from one message to a later one.
    AfxDeleteTempMap();
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // Mouse moves and the caret's blink come all the time; they are no reason to idle again.
    return pMsg->message != WM_MOUSEMOVE && pMsg->message != WM_NCMOUSEMOVE && pMsg->message != WM_TIMER
           && pMsg->message != 0x0118 /* WM_SYSTIMER */;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}
