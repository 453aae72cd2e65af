// The thread of one file transfer: it makes the transfer window, announces
// itself on the named event and runs the window's messages until told to
// quit.
#pragma once
#include "Framework.h"

// The event the starter waits on until the window exists.
constexpr const char* BC_FT_THREAD_EVENT = "file transfer semaphor";

class FCFileTransferThread : public CWinThread {
    DECLARE_DYNCREATE(FCFileTransferThread)
public:
    FCFileTransferThread() = default;
    ~FCFileTransferThread() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    HANDLE m_event = nullptr;
};
