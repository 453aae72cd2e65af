// The service's life around one Hubrin.exe at a time. Start: launch it and
// wait for its running event; stop: set its stop event so that its orderly
// stop runs, and wait for it to end. The server has no pause of its own, so
// pausing the service stops the server in order and keeps the service
// (PAUSED, nothing serving); continuing starts it afresh. "Started" is
// written while a server runs and cleared whenever none does.
#pragma once
#include "HostWaiter.h"
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

constexpr DWORD BC_HOST_START_LIMIT_MS = 120000;
constexpr DWORD BC_HOST_STOP_LIMIT_MS = 60000;
// Pending states report a new checkpoint every tick; the hint covers a few.
constexpr DWORD BC_HOST_TICK_MS = 1000;
constexpr DWORD BC_HOST_WAIT_HINT_MS = 5000;

// Service-specific exit codes, reported with ERROR_SERVICE_SPECIFIC_ERROR.
enum : DWORD {
    BC_HOST_ENDED_IN_START_UP = 1,
    BC_HOST_ENDED_WHILE_RUNNING = 2,
    BC_HOST_START_TIMED_OUT = 3,
    BC_HOST_STOP_TIMED_OUT = 4,
};

// Where the host's states go: SetServiceStatus in the service.
class BCServiceStatusSink {
public:
    virtual ~BCServiceStatusSink() = default;
    virtual void Report(const SERVICE_STATUS& status) = 0;
};

struct BCHostSettings {
    std::string program;
    std::string directory;
    DWORD startLimitMs = BC_HOST_START_LIMIT_MS;
    DWORD stopLimitMs = BC_HOST_STOP_LIMIT_MS;
};

class BCServiceHost {
public:
    BCServiceHost(const BCHostSettings& settings, BCServiceStatusSink& sink, BCHostWaiter& waiter);
    ~BCServiceHost();
    BCServiceHost(const BCServiceHost&) = delete;
    BCServiceHost& operator=(const BCServiceHost&) = delete;

    // From START_PENDING to STOPPED, on the calling thread.
    void Run();
    // The control handler's part, from any thread: the handler's result.
    DWORD Control(DWORD control);

private:
    struct Exit {
        DWORD win32 = NO_ERROR;
        DWORD specific = 0;
        void Specific(DWORD code)
        {
            win32 = ERROR_SERVICE_SPECIFIC_ERROR;
            specific = code;
        }
    };

    // Launches the server and waits for it to run; false when the service
    // must stop (exit says why).
    bool Launch(DWORD pendingState, Exit* exit);
    // Waits while the server runs or the service is paused.
    void Serve(Exit* exit);
    // Asks the server for its orderly stop and waits for its end.
    void EndServer(Exit* exit);
    // Waits with a checkpoint every tick until one handle is signalled, or
    // WAIT_TIMEOUT once the limit has passed since begun.
    DWORD WaitPending(DWORD count, const HANDLE* handles, uint64_t begun, DWORD limitMs);
    void CloseProcess();
    std::vector<DWORD> TakeControls();
    static bool HasStop(const std::vector<DWORD>& controls);

    void SetState(DWORD state, const Exit* exit = nullptr);
    void Checkpoint();
    void ReportLocked();

    BCHostSettings m_settings;
    BCServiceStatusSink& m_sink;
    BCHostWaiter& m_waiter;

    CRITICAL_SECTION m_lock;
    SERVICE_STATUS m_status = {};
    std::vector<DWORD> m_controls;
    HANDLE m_controlEvent = nullptr;

    HANDLE m_stopEvent = nullptr;
    HANDLE m_runningEvent = nullptr;
    HANDLE m_process = nullptr;
};
