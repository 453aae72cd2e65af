// The service host's state machine: launching, watching, stopping and
// relaunching Hubrin.exe, with the states reported as the service manager
// expects them.
#include "BCServiceHost.h"
#include "BCClock.h"
#include "ServerStopEvent.h"
#include "StartedValue.h"
#include <algorithm>

// Drives one server process through start, pause, continue and stop, and reports each change of
// state to the sink. Run works through Launch, Serve and EndServer on its own thread, while
// Control may arrive on another: it checks a request against the current state, queues it and
// wakes Run, which does the work. Once the host is built, m_status and m_controls are touched
// under m_lock, whereas m_process belongs to Run's thread. One Exit is passed down the calls to
// collect the reason for the end, and Run reports it with STOPPED.
BCServiceHost::BCServiceHost(const BCHostSettings& settings, BCServiceStatusSink& sink, BCHostWaiter& waiter)
    : m_settings(settings), m_sink(sink), m_waiter(waiter)
{
    InitializeCriticalSection(&m_lock);
    m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    m_status.dwCurrentState = SERVICE_START_PENDING;
    // Made here and not in Run, because Control may queue a stop before Run begins. It is
    // auto-reset, so one wake can stand for several controls; TakeControls therefore empties the
    // whole queue.
    m_controlEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

BCServiceHost::~BCServiceHost()
{
    CloseProcess();
    for (HANDLE h : {m_controlEvent, m_stopEvent, m_runningEvent})
        if (h)
            CloseHandle(h);
    DeleteCriticalSection(&m_lock);
}

void BCServiceHost::Run()
{
    Exit exit;
    // Manual-reset, as the server opens them; the host holds them for the
    // service's whole life so that a stop asked early is not lost.
    m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, BC_SERVER_STOP_EVENT);
    m_runningEvent = CreateEventA(nullptr, TRUE, FALSE, BC_SERVER_RUNNING_EVENT);
    if (!m_controlEvent || !m_stopEvent || !m_runningEvent)
        exit.win32 = GetLastError();
    else if (Launch(SERVICE_START_PENDING, &exit))
        Serve(&exit);
    ClearStartedValue();
    // STOPPED comes last: once it is reported the service manager may let the process end, so
    // nothing that matters may follow.
    SetState(SERVICE_STOPPED, &exit);
}

bool BCServiceHost::Launch(DWORD pendingState, Exit* exit)
{
    SetState(pendingState);
    // Both events are manual-reset and keep the state of the previous run. EndServer leaves the
    // stop event set after a pause, for example, and a running event left set would report the new
    // server as ready at once. The resets must therefore come before CreateProcessA.
    ClearStartedValue();
    ResetEvent(m_stopEvent);
    ResetEvent(m_runningEvent);

    // The quotes keep a path with spaces together as the server's first argument. CreateProcessA
    // takes a writable command line, hence the local string and &command[0].
    std::string command = "\"" + m_settings.program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(m_settings.program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        m_settings.directory.empty() ? nullptr : m_settings.directory.c_str(), &startup, &process)) {
        exit->win32 = GetLastError();
        return false;
    }
    CloseHandle(process.hThread);
    m_process = process.hProcess;

    const uint64_t begun = BCClock::Milliseconds();
    for (;;) {
        // When several handles are signalled, the lowest index is reported. A server that is ready
        // thus counts as running even if a stop is already queued; the stop stays in m_controls
        // with its event still set, and Serve takes it on its first wait.
        const HANDLE handles[] = {m_runningEvent, m_process, m_controlEvent};
        DWORD result = WaitPending(3, handles, begun, m_settings.startLimitMs);
        if (result == WAIT_OBJECT_0) {
            // Written before RUNNING is reported, so that whoever sees that state finds the value
            // in place.
            WriteStartedValue(uint32_t(BCClock::Seconds()));
            SetState(SERVICE_RUNNING);
            return true;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            CloseProcess();
            exit->Specific(BC_HOST_ENDED_IN_START_UP);
            return false;
        }
        if (result == WAIT_OBJECT_0 + 2) {
            // Only a stop is taken while starting.
            if (!HasStop(TakeControls()))
                continue;
            // With exit untouched so far, a stop asked during start-up ends as a normal stop,
            // unless EndServer has to end the server by force.
            SetState(SERVICE_STOP_PENDING);
            EndServer(exit);
            return false;
        }
        // The limit has passed, or the wait itself failed.
        const DWORD failure = result == WAIT_FAILED ? GetLastError() : NO_ERROR;
        SetState(SERVICE_STOP_PENDING);
        EndServer(exit);
        // A code set by EndServer has precedence. A start that passes its limit gives
        // BC_HOST_START_TIMED_OUT if the server then stops in order, but BC_HOST_STOP_TIMED_OUT if
        // it has to be terminated.
        if (exit->win32 == NO_ERROR && failure != NO_ERROR)
            exit->win32 = failure;
        else if (exit->win32 == NO_ERROR)
            exit->Specific(BC_HOST_START_TIMED_OUT);
        return false;
    }
}

void BCServiceHost::Serve(Exit* exit)
{
    for (;;) {
        const HANDLE handles[] = {m_controlEvent, m_process};
        // While paused there is no process, so only the control event is waited for. It stands
        // first, so a queued control is handled before the server's end; EndServer then finds the
        // process already signalled and returns quickly.
        DWORD result = m_waiter.Wait(m_process ? 2 : 1, handles, INFINITE);
        if (result == WAIT_OBJECT_0 + 1) {
            // Ended without the host: an orderly stop that someone else
            // asked for through the stop event, or one the service manager
            // asked for just now, is no failure.
            CloseProcess();
            ClearStartedValue();
            if (WaitForSingleObject(m_stopEvent, 0) != WAIT_OBJECT_0 && !HasStop(TakeControls()))
                exit->Specific(BC_HOST_ENDED_WHILE_RUNNING);
            return;
        }
        if (result != WAIT_OBJECT_0) {
            exit->win32 = GetLastError();
            if (m_process)
                EndServer(exit);
            return;
        }
        // The batch is handled in the order of arrival. A pause followed by a stop first ends the
        // server and shows PAUSED, then leaves through the stop case, where m_process is already
        // null.
        for (DWORD control : TakeControls()) {
            switch (control) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN:
                SetState(SERVICE_STOP_PENDING);
                if (m_process)
                    EndServer(exit);
                return;
            case SERVICE_CONTROL_PAUSE:
                if (m_process) {
                    SetState(SERVICE_PAUSE_PENDING);
                    Exit ignored; // the service stays; the next start shows any fault
                    EndServer(&ignored);
                }
                SetState(SERVICE_PAUSED);
                break;
            case SERVICE_CONTROL_CONTINUE:
                // A failed relaunch ends the service instead of returning it to PAUSED; Launch has
                // put the reason in exit.
                if (!m_process && !Launch(SERVICE_CONTINUE_PENDING, exit))
                    return;
                break;
            default:
                break;
            }
        }
    }
}

// Needs a live m_process, which callers check or have just launched. On return the handle is
// closed and m_process is null, which is how Serve knows that nothing is running.
void BCServiceHost::EndServer(Exit* exit)
{
    SetEvent(m_stopEvent);
    const HANDLE handles[] = {m_process};
    if (WaitPending(1, handles, BCClock::Milliseconds(), m_settings.stopLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(m_process, ERROR_SERVICE_SPECIFIC_ERROR);
        // TerminateProcess only starts the ending, so up to ten seconds are allowed for it to
        // complete before the handle is closed.
        WaitForSingleObject(m_process, 10000);
        exit->Specific(BC_HOST_STOP_TIMED_OUT);
    }
    CloseProcess();
    ClearStartedValue();
}

DWORD BCServiceHost::WaitPending(DWORD count, const HANDLE* handles, uint64_t begun, DWORD limitMs)
{
    for (;;) {
        // Time is measured from begun, not by counting slices. With a limit of 2500 ms and no
        // signal the waits are about 1000, 1000 and 500 ms, with a checkpoint after each; a limit
        // of 0 returns WAIT_TIMEOUT without waiting.
        const uint64_t elapsed = BCClock::Milliseconds() - begun;
        if (elapsed >= limitMs)
            return WAIT_TIMEOUT;
        DWORD slice = DWORD(std::min<uint64_t>(BC_HOST_TICK_MS, limitMs - elapsed));
        DWORD result = m_waiter.Wait(count, handles, slice);
        if (result != WAIT_TIMEOUT)
            return result;
        Checkpoint();
    }
}

void BCServiceHost::CloseProcess()
{
    if (m_process) {
        CloseHandle(m_process);
        m_process = nullptr;
    }
}

std::vector<DWORD> BCServiceHost::TakeControls()
{
    EnterCriticalSection(&m_lock);
    std::vector<DWORD> controls;
    // The swap empties the queue under the lock, so each control is handed out once and the caller
    // works on it without holding up Control.
    controls.swap(m_controls);
    LeaveCriticalSection(&m_lock);
    return controls;
}

bool BCServiceHost::HasStop(const std::vector<DWORD>& controls)
{
    return std::any_of(controls.begin(), controls.end(),
                       [](DWORD c) { return c == SERVICE_CONTROL_STOP || c == SERVICE_CONTROL_SHUTDOWN; });
}

DWORD BCServiceHost::Control(DWORD control)
{
    EnterCriticalSection(&m_lock);
    const DWORD state = m_status.dwCurrentState;
    DWORD result = NO_ERROR;
    DWORD pending = 0; // the state to show at once, 0 to leave it to Run
    bool queue = false;
    switch (control) {
    case SERVICE_CONTROL_INTERROGATE:
        break;
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // A stop is queued in the other pending states too, but the state shown is left alone
        // there, since Run is still in the middle of that step and moves on itself.
        queue = state != SERVICE_STOPPED && state != SERVICE_STOP_PENDING;
        if (state == SERVICE_RUNNING || state == SERVICE_PAUSED)
            pending = SERVICE_STOP_PENDING;
        break;
    case SERVICE_CONTROL_PAUSE:
        if (state == SERVICE_RUNNING) {
            queue = true;
            // Showing the pending state here, before Run wakes, makes a second pause find
            // PAUSE_PENDING: it succeeds without being queued again.
            pending = SERVICE_PAUSE_PENDING;
        } else if (state != SERVICE_PAUSED && state != SERVICE_PAUSE_PENDING) {
            result = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        }
        break;
    case SERVICE_CONTROL_CONTINUE:
        if (state == SERVICE_PAUSED) {
            queue = true;
            pending = SERVICE_CONTINUE_PENDING;
        } else if (state != SERVICE_RUNNING && state != SERVICE_CONTINUE_PENDING) {
            result = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        }
        break;
    default:
        result = ERROR_CALL_NOT_IMPLEMENTED;
        break;
    }
    if (queue) {
        // Queued before the event is set, so that a woken Run finds the control in the list.
        m_controls.push_back(control);
        SetEvent(m_controlEvent);
    }
    if (pending) {
        m_status.dwCurrentState = pending;
        m_status.dwCheckPoint = 1;
    }
    if (result == NO_ERROR)
        ReportLocked();
    LeaveCriticalSection(&m_lock);
    return result;
}

void BCServiceHost::SetState(DWORD state, const Exit* exit)
{
    EnterCriticalSection(&m_lock);
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING
                         || state == SERVICE_PAUSE_PENDING || state == SERVICE_CONTINUE_PENDING;
    m_status.dwCurrentState = state;
    // Each pending state starts its checkpoints at 1 and Checkpoint raises them; stable states
    // carry 0. Without an exit the codes go back to zero, so an earlier reason does not linger.
    m_status.dwCheckPoint = pending ? 1 : 0;
    m_status.dwWin32ExitCode = exit ? exit->win32 : NO_ERROR;
    m_status.dwServiceSpecificExitCode = exit ? exit->specific : 0;
    ReportLocked();
    LeaveCriticalSection(&m_lock);
}

void BCServiceHost::Checkpoint()
{
    EnterCriticalSection(&m_lock);
    ++m_status.dwCheckPoint;
    ReportLocked();
    LeaveCriticalSection(&m_lock);
}

// The caller must hold m_lock. Reporting inside it keeps the sink's reports in the same order as
// the changes to m_status.
void BCServiceHost::ReportLocked()
{
    const DWORD state = m_status.dwCurrentState;
    const bool stable = state == SERVICE_RUNNING || state == SERVICE_PAUSED || state == SERVICE_STOPPED;
    m_status.dwWaitHint = stable ? 0 : BC_HOST_WAIT_HINT_MS;
    if (state == SERVICE_STOPPED || state == SERVICE_STOP_PENDING)
        m_status.dwControlsAccepted = 0;
    else if (state == SERVICE_RUNNING || state == SERVICE_PAUSED)
        m_status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PAUSE_CONTINUE;
    else
        m_status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    m_sink.Report(m_status);
}
