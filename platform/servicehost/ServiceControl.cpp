// Installing, starting and stopping the service through the service manager.
#include "ServiceControl.h"
#include "BCClock.h"
#include "BCServiceHost.h"
#include "ServiceNames.h"
#include <cstdio>

namespace {

// Sends install, start and stop requests to the service manager and turns the outcome into a
// result and a message. Start and stop follow one path: open the service, query its state, send a
// request if that state needs one, then poll with WaitWhilePending and judge by the last status
// seen. DescribeServiceExit puts the exit codes reported by the host into words. ServiceHandles
// closes what was opened on every way out.
constexpr DWORD kPollMs = 100;
constexpr DWORD kEndPollMs = 500;
// Beyond the host's own limits, so that the host decides.
constexpr DWORD kStartWaitMs = BC_HOST_START_LIMIT_MS + BC_HOST_STOP_LIMIT_MS + 10000;
// This comes to 70000 ms. The start wait above is 190000 ms, because a start that runs out of its
// 120000 ms is followed by a stop that may take another 60000.
constexpr DWORD kStopWaitMs = BC_HOST_STOP_LIMIT_MS + 10000;

std::string SystemText(DWORD code)
{
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    // System messages end in a line break, which would split the caller's line. Without a text for
    // the code n is 0, and code 5 gives just "error 5".
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        text[--n] = '\0';
    char line[320];
    snprintf(line, sizeof line, "error %lu%s%s", static_cast<unsigned long>(code), n ? ": " : "", text);
    return line;
}

// The service manager and the service, closed together.
struct ServiceHandles {
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    ~ServiceHandles()
    {
        if (service)
            CloseServiceHandle(service);
        if (manager)
            CloseServiceHandle(manager);
    }
    bool Open(DWORD access, std::string* message)
    {
        manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        // If the manager cannot be opened, service stays null, so the one test below covers both
        // failures. A manager opened without its service is closed by the destructor.
        if (manager)
            service = OpenServiceA(manager, BC_SERVICE_NAME, access);
        if (!service)
            *message = "cannot open the service " + std::string(BC_SERVICE_NAME) + ": " + SystemText(GetLastError());
        return service != nullptr;
    }
};

} // namespace

int InstallHostService(const std::string& hostPath, std::string* message)
{
    ServiceHandles h;
    h.manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    if (!h.manager) {
        *message = "cannot open the service manager: " + SystemText(GetLastError());
        return 0;
    }
    // Quoted because the service manager reads this as a command line, where an unquoted path with
    // spaces could be split at the first one.
    const std::string binary = "\"" + hostPath + "\"";
    h.service = OpenServiceA(h.manager, BC_SERVICE_NAME, SERVICE_CHANGE_CONFIG);
    if (h.service) {
        // The null arguments leave the load group, dependencies, account and password as they are.
        // The start type is set again, so an update returns the service to manual start.
        if (!ChangeServiceConfigA(h.service, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                  BC_SERVICE_DISPLAY_NAME)) {
            *message = "cannot update the service: " + SystemText(GetLastError());
            return 0;
        }
        *message = "service " + std::string(BC_SERVICE_NAME) + " updated: " + binary;
        return 1;
    }
    // Reached whenever the open above failed, for whatever reason; an error from this call is then
    // the one reported. The null account makes the service run as LocalSystem.
    h.service = CreateServiceA(h.manager, BC_SERVICE_NAME, BC_SERVICE_DISPLAY_NAME, SERVICE_QUERY_STATUS,
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(),
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!h.service) {
        *message = "cannot create the service: " + SystemText(GetLastError());
        return 0;
    }
    *message = "service " + std::string(BC_SERVICE_NAME) + " created: " + binary;
    return 1;
}

int StartHostService(std::string* message)
{
    ServiceHandles h;
    if (!h.Open(SERVICE_START | SERVICE_PAUSE_CONTINUE | SERVICE_QUERY_STATUS, message))
        return 0;
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(h.service, &status)) {
        *message = "cannot query the service: " + SystemText(GetLastError());
        return 0;
    }
    DWORD pending = SERVICE_START_PENDING;
    // A paused service already has its host process, so it is continued, not started. If the
    // service is already running, nothing is sent, the wait ends at its first query and the call
    // succeeds.
    if (status.dwCurrentState == SERVICE_PAUSED) {
        pending = SERVICE_CONTINUE_PENDING;
        if (!ControlService(h.service, SERVICE_CONTROL_CONTINUE, &status)) {
            *message = "cannot continue the service: " + SystemText(GetLastError());
            return 0;
        }
    } else if (status.dwCurrentState == SERVICE_STOPPED) {
        if (!StartServiceA(h.service, 0, nullptr)) {
            *message = "cannot start the service: " + SystemText(GetLastError());
            return 0;
        }
    }
    // The result is not needed: the last state in status tells running, stopped and still pending
    // apart.
    WaitWhilePending(h.service, pending, kStartWaitMs, &status);
    if (status.dwCurrentState == SERVICE_RUNNING) {
        *message = "service " + std::string(BC_SERVICE_NAME) + " is running";
        return 1;
    }
    *message = status.dwCurrentState == SERVICE_STOPPED ? "the service stopped: " + DescribeServiceExit(status)
                                                        : "the service did not start in time";
    return 0;
}

int StopHostService(std::string* message)
{
    ServiceHandles h;
    if (!h.Open(SERVICE_STOP | SERVICE_QUERY_STATUS, message))
        return 0;
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(h.service, &status)) {
        *message = "cannot query the service: " + SystemText(GetLastError());
        return 0;
    }
    if (status.dwCurrentState == SERVICE_STOPPED) {
        *message = "service " + std::string(BC_SERVICE_NAME) + " is not running";
        return 1;
    }
    // A service that is already stopping accepts no further stop, so the request is left out and
    // only the wait remains.
    if (status.dwCurrentState != SERVICE_STOP_PENDING && !ControlService(h.service, SERVICE_CONTROL_STOP, &status)) {
        *message = "cannot stop the service: " + SystemText(GetLastError());
        return 0;
    }
    WaitWhilePending(h.service, SERVICE_STOP_PENDING, kStopWaitMs, &status);
    if (status.dwCurrentState != SERVICE_STOPPED) {
        *message = "the service did not stop in time";
        return 0;
    }
    *message = "service " + std::string(BC_SERVICE_NAME) + " " + DescribeServiceExit(status);
    // Success means that the service has stopped, even if the server had to be ended by force; the
    // message then gives that reason. AwaitHostServiceEnd is stricter and returns 1 only for a
    // zero exit code.
    return 1;
}

int AwaitHostServiceEnd(std::string* message)
{
    ServiceHandles h;
    if (!h.Open(SERVICE_QUERY_STATUS, message))
        return 0;
    SERVICE_STATUS status = {};
    // There is no time limit, since a service may run for as long as it likes. A service that is
    // already stopped is reported at once with the exit code the service manager holds for it.
    for (;;) {
        if (!QueryServiceStatus(h.service, &status)) {
            *message = "cannot query the service: " + SystemText(GetLastError());
            return 0;
        }
        if (status.dwCurrentState == SERVICE_STOPPED)
            break;
        Sleep(kEndPollMs);
    }
    *message = "service " + std::string(BC_SERVICE_NAME) + " " + DescribeServiceExit(status);
    return status.dwWin32ExitCode == NO_ERROR;
}

// True means only that the waiting is over, not that the wanted state was reached: a failed start
// gives true with STOPPED in status. False means that a query failed or the limit passed.
bool WaitWhilePending(SC_HANDLE service, DWORD pending, DWORD limitMs, SERVICE_STATUS* status)
{
    const uint64_t begun = BCClock::Milliseconds();
    for (;;) {
        if (!QueryServiceStatus(service, status))
            return false;
        // A control is answered before the host shows its pending state.
        bool waiting = status->dwCurrentState == pending
                       || (pending == SERVICE_STOP_PENDING && status->dwCurrentState != SERVICE_STOPPED)
                       || (pending == SERVICE_CONTINUE_PENDING && status->dwCurrentState == SERVICE_PAUSED);
        if (!waiting)
            return true;
        // Checked after the query, so the state is read at least once even with a limit of 0.
        if (BCClock::Milliseconds() - begun >= limitMs)
            return false;
        Sleep(kPollMs);
    }
}

std::string DescribeServiceExit(const SERVICE_STATUS& status)
{
    if (status.dwWin32ExitCode == NO_ERROR)
        return "stopped";
    if (status.dwWin32ExitCode != ERROR_SERVICE_SPECIFIC_ERROR)
        return "stopped with " + SystemText(status.dwWin32ExitCode);
    // The specific code has a meaning only together with ERROR_SERVICE_SPECIFIC_ERROR; other codes
    // were handled above as system errors. A new BC_HOST_ code needs its own case here, or 5, for
    // instance, would read "stopped with service error 5".
    switch (status.dwServiceSpecificExitCode) {
    case BC_HOST_ENDED_IN_START_UP:
        return "Hubrin.exe ended during its start-up (its log shows how far it came; without \"UDP Listen Port\" "
               "or \"Connect String\" it writes none)";
    case BC_HOST_ENDED_WHILE_RUNNING:
        return "Hubrin.exe ended while it was running";
    case BC_HOST_START_TIMED_OUT:
        return "Hubrin.exe did not finish its start-up in time and was stopped";
    case BC_HOST_STOP_TIMED_OUT:
        return "Hubrin.exe did not end in time after the stop request and was ended";
    default:
        return "stopped with service error " + std::to_string(status.dwServiceSpecificExitCode);
    }
}
