// The transfer thread's start and end.
#include "FCFileTransferThread.h"
#include "BCFileTransferWindow.h"
#include <new>

// Creates a transfer's hidden window when the thread starts, signals the named event once the
// window is in place, and deletes the window when the thread ends.
IMPLEMENT_DYNCREATE(FCFileTransferThread, CWinThread)

FCFileTransferThread::~FCFileTransferThread()
{
    if (m_event)
        CloseHandle(m_event);
}

BOOL FCFileTransferThread::InitInstance()
{
    try {
        auto* window = new BCFileTransferWindow;
        if (!window->CreateHidden()) {
            delete window;
            return FALSE;
        }
        m_pMainWnd = window;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Auto-reset, so one signal releases one waiter. If the name already exists, this opens that
    // same event.
    m_event = CreateEventA(nullptr, FALSE, FALSE, BC_FT_THREAD_EVENT);
    if (m_event)
        SetEvent(m_event);
    return TRUE;
}

int FCFileTransferThread::ExitInstance()
{
    delete m_pMainWnd; // the window deletes its sockets
    m_pMainWnd = nullptr;
    return CWinThread::ExitInstance();
}
