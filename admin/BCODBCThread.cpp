// The worker's start and end.
#include "BCODBCThread.h"
#include "BCODBCAgent.h"
#include <new>

// Runs the agent on its own thread: InitInstance makes the agent and its window, publishes the
// window handle and then sets the named event. ExitInstance deletes the agent on that same thread,
// also after a failed start.
IMPLEMENT_DYNCREATE(BCODBCThread, CWinThread)

BCODBCThread::~BCODBCThread()
{
    if (m_event)
        CloseHandle(m_event);
}

BOOL BCODBCThread::InitInstance()
{
    try {
        m_agent = new BCODBCAgent;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    m_pMainWnd = m_agent;
    if (!m_agent->CreateAgentWindow())
        return FALSE;
    agentWindow = m_agent->GetSafeHwnd();
    m_event = CreateEventA(nullptr, FALSE, FALSE, BC_WORKER_EVENT_NAME);
    if (m_event)
        SetEvent(m_event);
    return TRUE;
}

int BCODBCThread::ExitInstance()
{
    // Cleared before the delete, so that the thread object never points at a deleted main window.
    m_pMainWnd = nullptr;
    delete m_agent;
    m_agent = nullptr;
    return CWinThread::ExitInstance();
}
