// The session thread: a user-interface thread whose main window is the
// hidden session window. It tells its starter by the named event "Session
// Semaphore" once the window exists.
#pragma once
#include "Framework.h"

constexpr const char* BC_SESSION_EVENT_NAME = "Session Semaphore";

class BCSessionThread : public CWinThread {
    DECLARE_DYNCREATE(BCSessionThread)
public:
    BOOL InitInstance() override;
    // Shared by the client's network threads: the main window object goes,
    // then the base's end.
    int ExitInstance() override;
};
