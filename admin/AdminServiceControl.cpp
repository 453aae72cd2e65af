// Service control on the handle that start-up opened.
#include "AdminServiceControl.h"
#include "AdminPaths.h"
#include "AdminState.h"
#include "BCClock.h"
#include "BCRegReader.h"

// Reads and changes the state of the server's service through the handle in Admin(), which
// OpenServerService has to fill first. Without a handle the state reads as 0 and a command returns
// 0. Commands do not wait for a pending state to end; WaitForServiceState polls for that.
DWORD GetRawServiceState()
{
    SERVICE_STATUS status = {};
    if (!Admin().service || !QueryServiceStatus(Admin().service, &status))
        return 0;
    return status.dwCurrentState;
}

int GetServiceState()
{
    switch (GetRawServiceState()) {
    case SERVICE_PAUSE_PENDING:
    case SERVICE_PAUSED:
        return 0;
    case SERVICE_START_PENDING:
    case SERVICE_RUNNING:
    case SERVICE_CONTINUE_PENDING:
        return 1;
    default:
        return -1;
    }
}

int ControlServerService(int op)
{
    SC_HANDLE service = Admin().service;
    if (!service)
        return 0;
    SERVICE_STATUS status = {};
    switch (op) {
    case BC_SERVICE_STOP:
        // The status is the one reported with the request: a service that answers
        // SERVICE_STOP_PENDING gives 0 although it took the command.
        return ControlService(service, SERVICE_CONTROL_STOP, &status) && status.dwCurrentState == SERVICE_STOPPED;
    case BC_SERVICE_PAUSE:
        return ControlService(service, SERVICE_CONTROL_PAUSE, &status) && status.dwCurrentState == SERVICE_PAUSED;
    case BC_SERVICE_START:
        if (!QueryServiceStatus(service, &status))
            return 0;
        // Start means continue for a paused service; a running or pending one is left alone with
        // 0.
        if (status.dwCurrentState == SERVICE_PAUSED)
            return ControlService(service, SERVICE_CONTROL_CONTINUE, &status)
                   && status.dwCurrentState == SERVICE_RUNNING;
        if (status.dwCurrentState == SERVICE_STOPPED)
            return StartServiceA(service, 0, nullptr) ? 1 : 0;
        return 0;
    default:
        return 0;
    }
}

DWORD WaitForServiceState(uint32_t wantedMask, uint32_t budgetMs)
{
    constexpr uint32_t kPollMs = 100;
    const uint64_t start = BCClock::Milliseconds();
    DWORD state = GetRawServiceState();
    // The state is tested before the time, so a budget of 0 still gives one reading. Waiting for
    // SERVICE_RUNNING (4) takes the mask 16.
    while (!(wantedMask & BC_SERVICE_STATE_BIT(state)) && BCClock::Milliseconds() - start < budgetMs) {
        Sleep(kPollMs);
        state = GetRawServiceState();
    }
    return state;
}

uint32_t ReadServiceStarted()
{
    char path[300];
    lstrcpynA(path, GetServiceKeyPath(), sizeof path);
    path[lstrlenA(path) - 1] = '\0'; // the service's own key, without the closing backslash
    BCRegReader key;
    DWORD started = 0;
    if (!key.Open(HKEY_LOCAL_MACHINE, path) || !key.QueryDword("Started", &started))
        return 0;
    return started;
}
