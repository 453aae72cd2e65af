// The database worker thread: its main window is the agent, which it
// makes before it signals "Kestrim Semaphore".
#pragma once
#include "Framework.h"
#include <atomic>

class BCODBCAgent;

class BCODBCThread : public CWinThread {
    DECLARE_DYNCREATE(BCODBCThread)
public:
    BCODBCThread() = default;
    ~BCODBCThread() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Set before the event is signalled; null until then.
    std::atomic<HWND> agentWindow{nullptr};

private:
    BCODBCAgent* m_agent = nullptr;
    HANDLE m_event = nullptr;
};

constexpr const char* BC_WORKER_EVENT_NAME = "Kestrim Semaphore";
