// Creating, starting and stopping the web thread.
#include "BCHttpd.h"

namespace {

// The web thread's entry: nobody waits for its start, so it does not need
// the start event that the other threads set.
DWORD WINAPI WebThreadProc(LPVOID thread)
{
    static_cast<BCWorkerThread*>(thread)->Run();
    return 1;
}

} // namespace

BCHttpd::~BCHttpd() { Stop(); }

int BCHttpd::Create(BCWorkerThread* mainThread, const BCHttpConfig& config)
{
    delete m_thread;
    m_thread = new BCHttpServerThread(mainThread, config);
    return m_thread->Init();
}

int BCHttpd::Start()
{
    if (!m_thread)
        return 0;
    if (m_threadHandle) {
        CloseHandle(m_threadHandle);
        m_threadHandle = nullptr;
    }
    // No wait for the start event: its entry does not set it.
    return StartWorkerThread(m_thread, &m_threadHandle, 0, WebThreadProc) && m_threadHandle;
}

void BCHttpd::Stop()
{
    if (m_thread && m_threadHandle) {
        StopWorkerThread(m_thread, m_threadHandle);
        CloseHandle(m_threadHandle);
        m_threadHandle = nullptr;
    }
    delete m_thread;
    m_thread = nullptr;
}
