// The sockets thread: a user-interface thread whose main window is the
// Sockets Window. It tells its starter by the named event "Sockets
// Semaphore" once the window exists.
#pragma once
#include "Framework.h"

constexpr const char* BC_SOCKETS_EVENT_NAME = "Sockets Semaphore";

class BCSocketsThread : public CWinThread {
    DECLARE_DYNCREATE(BCSocketsThread)
public:
    BCSocketsThread() = default;
    ~BCSocketsThread() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    HANDLE m_event = nullptr;
};
