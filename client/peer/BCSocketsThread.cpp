// The sockets thread's start and end.
#include "BCSocketsThread.h"
#include "BCSocketsWindow.h"
#include <new>

// Creates the hidden sockets window when the thread starts, signals a named event once that window
// exists, and takes the window down again when the thread ends.
IMPLEMENT_DYNCREATE(BCSocketsThread, CWinThread)

BCSocketsThread::~BCSocketsThread()
{
    if (m_event)
        ::CloseHandle(m_event);
}

BOOL BCSocketsThread::InitInstance()
{
    try {
        auto* window = new BCSocketsWindow;
        if (!window->CreateHidden(BC_SOCKETS_WINDOW_TITLE)) {
            delete window;
            return FALSE;
        }
        m_pMainWnd = window;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // The event resets itself after releasing one waiter. A failed window creation returns
    // earlier, leaving it unsignalled.
    m_event = ::CreateEventA(nullptr, FALSE, FALSE, BC_SOCKETS_EVENT_NAME);
    if (m_event)
        ::SetEvent(m_event);
    return TRUE;
}

int BCSocketsThread::ExitInstance()
{
    if (m_pMainWnd) {
        m_pMainWnd->DestroyWindow();
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
    }
    return CWinThread::ExitInstance();
}
