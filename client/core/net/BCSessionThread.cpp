// The session thread's start and end.
#include "BCSessionThread.h"
#include "BCSessionWnd.h"

IMPLEMENT_DYNCREATE(BCSessionThread, CWinThread)

BOOL BCSessionThread::InitInstance()
{
    auto* window = new BCSessionWnd;
    if (!window->CreateHidden("Session Window")) {
        delete window;
        return FALSE;
    }
    m_pMainWnd = window;
    // The event is set only once the window exists, so a starter waiting on it can post to the
    // window straight away.
    HANDLE ready = ::CreateEventA(nullptr, FALSE, FALSE, BC_SESSION_EVENT_NAME);
    if (ready) {
        ::SetEvent(ready);
        ::CloseHandle(ready);
    }
    return TRUE;
}

int BCSessionThread::ExitInstance()
{
    // Null when InitInstance failed, because the pointer is set only after the window was created.
    if (m_pMainWnd) {
        m_pMainWnd->DestroyWindow();
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
    }
    return CWinThread::ExitInstance();
}
