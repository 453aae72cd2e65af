// Talvo's application object: once per desktop (a second start hands its
// command over to the first by DDE), the shared resources, the main window
// and the core's start; the core's shutdown at exit.
#pragma once
#include "Framework.h"

class BCCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(LPCSTR param, BOOL flag, BOOL last) override;
    int m_minimise = 0;
};

class BCClientApp : public CWinApp {
public:
    BCClientApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Nonzero when this is the only instance; otherwise the file argument
    // (or "RUN") has gone to the running one.
    int CheckSingleInstance(const char* fileArgument);

protected:
    DECLARE_MESSAGE_MAP()
    void OnHelpIndex();
    void OnHelpTopics();
};

extern HANDLE g_instanceMutex;
// The command text a second start hands over: the file or "RUN".
const char* HandOverCommand(const char* fileArgument);
