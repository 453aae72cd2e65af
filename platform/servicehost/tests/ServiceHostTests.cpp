// The host's state machine in-process: a stand-in server, a recording
// status sink and a clock whose time moves only when the test says.
#include "BCServiceHost.h"
#include "BCClock.h"
#include "HostTestKit.h"
#include "ServerProgram.h"
#include "ServerStopEvent.h"
#include "BCRegReader.h"
#include "ServiceNames.h"
#include "StartedValue.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Real milliseconds, not those of the frozen clock: it bounds the waits on events, so that
// something that never comes ends the wait instead of blocking it for good.
constexpr DWORD kGuardMs = 30000; // only a broken host takes this long

// Real handles are waited for; the frozen clock moves only when the test
// says, and a timed wait ends when the time it waits for has passed.
class TestHostClock : public BCHostWaiter {
public:
    // Both events reset themselves and stay set until a wait takes them, so a signal sent just
    // before the other thread begins to wait is not lost.
    TestHostClock()
        : m_advanced(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          m_blockedNow(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    {
        // Wall clock at 1000000000 seconds, steady clock at 5000 ms; from here on time moves only
        // through Advance and SetSeconds.
        BCClock::Freeze(1000000000, 5000);
    }
    ~TestHostClock() override
    {
        BCClock::Release();
        CloseHandle(m_advanced);
        CloseHandle(m_blockedNow);
    }
    // Waits for the caller's handles plus m_advanced in the last place, and looks at the deadline
    // again after each advance. The result keeps the meaning of WaitForMultipleObjects: with two
    // handles, 0 and 1 are the caller's, while 2 is m_advanced and only goes round the loop.
    DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) override
    {
        // Kept in 64 bits: at 5000 ms a time-out of 1000 gives the deadline 6000, and an infinite
        // wait gets a deadline the clock does not reach.
        const uint64_t deadline = timeoutMs == INFINITE ? UINT64_MAX : BCClock::Milliseconds() + timeoutMs;
        const int id = ++m_waits;
        // Only timed waits are published for stepping. An infinite wait uses up a number but stays
        // invisible to AwaitTimedWait, since no amount of time would end it.
        if (timeoutMs != INFINITE) {
            m_blocked = id;
            SetEvent(m_blockedNow);
        }
        HANDLE all[MAXIMUM_WAIT_OBJECTS];
        std::copy(handles, handles + count, all);
        // The extra handle takes a slot of its own, so count must stay below MAXIMUM_WAIT_OBJECTS.
        all[count] = m_advanced;
        DWORD result;
        for (;;) {
            // Reaching the deadline exactly is enough, so a step as long as the time-out ends the
            // wait.
            if (BCClock::Milliseconds() >= deadline) {
                result = WAIT_TIMEOUT;
                break;
            }
            result = WaitForMultipleObjects(count + 1, all, FALSE, kGuardMs);
            // The real-time guard ran out. Passing WAIT_TIMEOUT on would tell the host that its
            // own time had passed, so this becomes a failure.
            if (result == WAIT_TIMEOUT) {
                result = WAIT_FAILED;
                break;
            }
            // When several handles are set the lowest index is returned, so a handle of the caller
            // wins over an advance that came at the same moment.
            if (result != WAIT_OBJECT_0 + count)
                break;
        }
        // Clears the mark only while it still holds this wait's number; an infinite wait never
        // published its number and so leaves the mark alone.
        int blocked = id;
        m_blocked.compare_exchange_strong(blocked, 0);
        return result;
    }
    // Returns once the host waits with a time-out that no step has yet
    // been given.
    bool AwaitTimedWait()
    {
        // Numbers only grow, so with m_stepped at 3 a 3 is the wait already stepped, 0 is no timed
        // wait, and 4 is a new one. A stale signal costs just one more look.
        while (m_blocked <= m_stepped)
            if (WaitForSingleObject(m_blockedNow, kGuardMs) != WAIT_OBJECT_0)
                return false;
        return true;
    }
    // That much time passes in that wait.
    bool Step(uint64_t ms)
    {
        if (!AwaitTimedWait())
            return false;
        // Noted before time moves. Afterwards the host could already be in its next wait, whose
        // number would then be taken as stepped and never get its time.
        m_stepped = m_blocked.load();
        Advance(ms);
        return true;
    }
    // Gives n separate waits one step each. A single jump of n * ms would end only one wait and
    // skip the host's work between ticks.
    bool Steps(int n, uint64_t ms)
    {
        for (int i = 0; i < n; ++i)
            if (!Step(ms))
                return false;
        return true;
    }
    // The clock moves before the event is set; the other way round the waiter could wake, see the
    // old time and go back to sleep with nothing left to wake it.
    void Advance(uint64_t ms)
    {
        BCClock::Advance(ms);
        SetEvent(m_advanced);
    }
    // The wall clock jumps; the steady one stays.
    void SetSeconds(uint32_t seconds) { BCClock::Freeze(seconds, BCClock::Milliseconds()); }

private:
    std::atomic<int> m_waits{0};
    std::atomic<int> m_blocked{0};
    int m_stepped = 0;
    HANDLE m_advanced;
    HANDLE m_blockedNow;
};

// Keeps the reports in order of arrival. They can come from the host's thread while the test
// reads, so list and cursor are used under m_lock. WaitFor consumes the list through the cursor,
// while Reports, Reported and Last look at the whole history.
class RecordingSink : public BCServiceStatusSink {
public:
    RecordingSink() : m_changed(CreateEventA(nullptr, FALSE, FALSE, nullptr)) { InitializeCriticalSection(&m_lock); }
    ~RecordingSink() override
    {
        CloseHandle(m_changed);
        DeleteCriticalSection(&m_lock);
    }
    void Report(const SERVICE_STATUS& status) override
    {
        EnterCriticalSection(&m_lock);
        m_reports.push_back(status);
        LeaveCriticalSection(&m_lock);
        // Set after the entry is in the list, so whoever wakes finds it. Several quick reports may
        // fold into one signal, which is why WaitFor scans all entries behind its cursor.
        SetEvent(m_changed);
    }
    // The next report (after the last one found) with this state.
    bool WaitFor(DWORD state, SERVICE_STATUS* found = nullptr)
    {
        // Entries with other states are passed over for good: after waiting for SERVICE_RUNNING,
        // an earlier SERVICE_START_PENDING can be found only through Reported or Reports.
        for (;;) {
            EnterCriticalSection(&m_lock);
            for (; m_cursor < m_reports.size(); ++m_cursor)
                if (m_reports[m_cursor].dwCurrentState == state) {
                    if (found)
                        *found = m_reports[m_cursor];
                    // Moves past the match, so waiting for the same state again needs a new report
                    // of it.
                    ++m_cursor;
                    LeaveCriticalSection(&m_lock);
                    return true;
                }
            LeaveCriticalSection(&m_lock);
            // Waits with the lock released, or Report could not add the entry this is waiting for.
            // The guard time starts anew after each signal.
            if (WaitForSingleObject(m_changed, kGuardMs) != WAIT_OBJECT_0)
                return false;
        }
    }
    std::vector<SERVICE_STATUS> Reports()
    {
        EnterCriticalSection(&m_lock);
        std::vector<SERVICE_STATUS> copy = m_reports;
        LeaveCriticalSection(&m_lock);
        return copy;
    }
    // Does not depend on the cursor, so it also finds states that WaitFor has passed, and asking
    // moves nothing.
    bool Reported(DWORD state)
    {
        for (const SERVICE_STATUS& s : Reports())
            if (s.dwCurrentState == state)
                return true;
        return false;
    }
    // Needs at least one report; back() of an empty list is undefined.
    DWORD Last() { return Reports().back().dwCurrentState; }

private:
    CRITICAL_SECTION m_lock;
    std::vector<SERVICE_STATUS> m_reports;
    size_t m_cursor = 0;
    HANDLE m_changed;
};

bool StandinAlive()
{
    HANDLE alive = OpenMutexA(SYNCHRONIZE, FALSE, "KivStandinAlive");
    if (!alive)
        return false;
    CloseHandle(alive);
    return true;
}

class ServiceHost : public testing::Test {
protected:
    void SetUp() override { ClearStartedValue(); }
    // Only after a failed test is the host still running here.
    void TearDown() override
    {
        if (m_thread.joinable()) {
            m_host->Control(SERVICE_CONTROL_STOP);
            // One jump covers the start and the stop limit together, so a timed wait the host is
            // in runs out. Further rounds serve waits it enters afterwards.
            for (int i = 0; i < 10 && !m_finished; ++i) {
                m_clock.Advance(BC_HOST_START_LIMIT_MS + BC_HOST_STOP_LIMIT_MS);
                m_sink.WaitFor(SERVICE_STOPPED);
            }
            // A std::thread destroyed while still joinable terminates the whole test program.
            m_thread.join();
        }
        ClearStartedValue();
        CloseHandle(m_started);
    }

    bool StandinStarted() { return WaitForSingleObject(m_started, kGuardMs) == WAIT_OBJECT_0; }

    void Start(const char* mode, const std::string& program = WindowsPath(STANDIN_EXE))
    {
        SetEnvironmentVariableA("KIV_STANDIN_MODE", mode);
        ResetEvent(m_started);
        BCHostSettings settings;
        settings.program = program;
        settings.directory = FolderOf(program);
        m_host = std::make_unique<BCServiceHost>(settings, m_sink, m_clock);
        m_thread = std::thread([this] {
            m_host->Run();
            m_finished = true;
        });
    }
    // The host's end, once it has stopped.
    SERVICE_STATUS Stopped()
    {
        SERVICE_STATUS status = {};
        EXPECT_TRUE(m_sink.WaitFor(SERVICE_STOPPED, &status));
        // The report comes from inside Run, so the join makes sure Run has returned. It also
        // leaves the thread unjoinable, which tells TearDown that nothing is left to stop.
        m_thread.join();
        EXPECT_EQ(status.dwControlsAccepted, 0u);
        return status;
    }

    // The host works on the clock and the sink, so both are declared before it and destroyed after
    // it.
    TestHostClock m_clock;
    RecordingSink m_sink;
    std::unique_ptr<BCServiceHost> m_host;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    HANDLE m_started = CreateEventA(nullptr, TRUE, FALSE, "KivStandinStarted");
};

} // namespace

TEST_F(ServiceHost, RunsTheServerUntilTheStopAndKeepsStartedWhileItRuns)
{
    // Set before the start and different from the clock's initial 1000000000, so the value read
    // back must come from the wall clock at this start.
    m_clock.SetSeconds(1234567890u);
    Start("runs");
    SERVICE_STATUS running = {};
    ASSERT_TRUE(m_sink.WaitFor(SERVICE_RUNNING, &running));
    EXPECT_EQ(m_sink.Reports().front().dwCurrentState, DWORD(SERVICE_START_PENDING));
    EXPECT_EQ(m_sink.Reports().front().dwWaitHint, BC_HOST_WAIT_HINT_MS);
    EXPECT_EQ(running.dwControlsAccepted,
              DWORD(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PAUSE_CONTINUE));
    EXPECT_EQ(ReadStartedValue(), 1234567890u);
    EXPECT_TRUE(StandinAlive());

    // The service manager gets the pending state with the handler's answer.
    const size_t before = m_sink.Reports().size();
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_STOP), DWORD(NO_ERROR));
    std::vector<SERVICE_STATUS> reports = m_sink.Reports();
    // Looked at right after Control returns, with no wait for a report. The entry at index before
    // is the first one added since the count was taken.
    ASSERT_GT(reports.size(), before);
    EXPECT_EQ(reports[before].dwCurrentState, DWORD(SERVICE_STOP_PENDING));
    SERVICE_STATUS end = Stopped();
    EXPECT_EQ(end.dwWin32ExitCode, DWORD(NO_ERROR));
    EXPECT_EQ(ReadStartedValue(), 0u);
    EXPECT_FALSE(StandinAlive());
}

TEST_F(ServiceHost, PauseStopsTheServerAndContinueStartsItAfresh)
{
    Start("runs");
    ASSERT_TRUE(m_sink.WaitFor(SERVICE_RUNNING));
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_CONTINUE), DWORD(NO_ERROR)); // running already: nothing to do
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_PAUSE), DWORD(NO_ERROR));
    SERVICE_STATUS paused = {};
    ASSERT_TRUE(m_sink.WaitFor(SERVICE_PAUSED, &paused));
    EXPECT_EQ(paused.dwControlsAccepted,
              DWORD(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PAUSE_CONTINUE));
    // The wait for SERVICE_PAUSED has moved past the pending report, so the history is searched
    // instead.
    EXPECT_TRUE(m_sink.Reported(SERVICE_PAUSE_PENDING));
    EXPECT_FALSE(StandinAlive());
    EXPECT_EQ(ReadStartedValue(), 0u);
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_PAUSE), DWORD(NO_ERROR)); // paused already

    // A new time shows that continuing writes the value afresh rather than bringing back the one
    // from the first start.
    m_clock.SetSeconds(1300000000u);
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_CONTINUE), DWORD(NO_ERROR));
    // The cursor is already past the first SERVICE_RUNNING, so only the report of the second start
    // satisfies this.
    ASSERT_TRUE(m_sink.WaitFor(SERVICE_RUNNING));
    EXPECT_TRUE(m_sink.Reported(SERVICE_CONTINUE_PENDING));
    EXPECT_TRUE(StandinAlive());
    EXPECT_EQ(ReadStartedValue(), 1300000000u);

    // A stop while paused has no server to wait for.
    m_host->Control(SERVICE_CONTROL_PAUSE);
    ASSERT_TRUE(m_sink.WaitFor(SERVICE_PAUSED));
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_STOP), DWORD(NO_ERROR));
    EXPECT_EQ(Stopped().dwWin32ExitCode, DWORD(NO_ERROR));
    EXPECT_EQ(ReadStartedValue(), 0u);
}

namespace {

enum class Then { Nothing, ServerQuits, StopEventSet };

// One way for the server to end, with the codes expected in the last status. The field specific
// carries meaning only when win32 is ERROR_SERVICE_SPECIFIC_ERROR; the other rows expect 0 there.
struct Fate {
    const char* name;
    const char* mode;
    const char* program; // null: the stand-in
    Then then;           // once it runs
    bool runs;
    DWORD win32;
    DWORD specific;
};

class ServerFate : public ServiceHost, public testing::WithParamInterface<Fate> {};

} // namespace

TEST_P(ServerFate, EndsTheServiceWithTheRightCode)
{
    const Fate& f = GetParam();
    // With a value already there, the closing check for 0 also means something in the rows where
    // the server never runs: the host has to remove what it did not write.
    WriteStartedValue(42); // left over from a host that died
    Start(f.mode, f.program ? std::string(f.program) : WindowsPath(STANDIN_EXE));
    if (f.runs) {
        ASSERT_TRUE(m_sink.WaitFor(SERVICE_RUNNING));
        EXPECT_NE(ReadStartedValue(), 0u);
        const char* name = f.then == Then::ServerQuits ? "KivStandinQuit" : BC_SERVER_STOP_EVENT;
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
        SetEvent(event);
        SERVICE_STATUS end = Stopped();
        CloseHandle(event);
        EXPECT_EQ(end.dwWin32ExitCode, f.win32);
        EXPECT_EQ(end.dwServiceSpecificExitCode, f.specific);
    } else {
        SERVICE_STATUS end = Stopped();
        // Asked after Stopped, when Run has returned and no later report can change the answer.
        EXPECT_FALSE(m_sink.Reported(SERVICE_RUNNING));
        EXPECT_EQ(end.dwWin32ExitCode, f.win32);
        EXPECT_EQ(end.dwServiceSpecificExitCode, f.specific);
    }
    EXPECT_EQ(ReadStartedValue(), 0u);
    EXPECT_FALSE(StandinAlive());
}

INSTANTIATE_TEST_SUITE_P(Fates, ServerFate,
                         testing::Values(Fate{"EndsDuringStartUp", "exits", nullptr, Then::Nothing, false,
                                              ERROR_SERVICE_SPECIFIC_ERROR, BC_HOST_ENDED_IN_START_UP},
                                         Fate{"ProgramMissing", "runs", "C:\\windows\\Hubrin.exe", Then::Nothing, false,
                                              ERROR_FILE_NOT_FOUND, 0},
                                         Fate{"FolderMissing", "runs", "Z:\\nowhere\\at\\all\\Hubrin.exe",
                                              Then::Nothing, false, ERROR_DIRECTORY, 0},
                                         Fate{"EndsByItselfWhileRunning", "quits", nullptr, Then::ServerQuits, true,
                                              ERROR_SERVICE_SPECIFIC_ERROR, BC_HOST_ENDED_WHILE_RUNNING},
                                         Fate{"StoppedThroughItsStopEventFromOutside", "runs", nullptr,
                                              Then::StopEventSet, true, NO_ERROR, 0}),
                         [](const testing::TestParamInfo<Fate>& info) { return std::string(info.param.name); });

TEST_F(ServiceHost, StartThatNeverFinishesIsStoppedAtItsLimit)
{
    Start("slow");
    ASSERT_TRUE(StandinStarted());
    // The first report comes at the start and one more after each tick. If the limit were 5 ticks,
    // 4 steps would give 5 reports with checkpoints 1 to 5, and the fifth step would reach the
    // limit.
    const int ticks = BC_HOST_START_LIMIT_MS / BC_HOST_TICK_MS;
    ASSERT_TRUE(m_clock.Steps(ticks - 1, BC_HOST_TICK_MS));
    // The host's next timed wait shows that it has dealt with the last step, so its report is in
    // the list before the list is read.
    ASSERT_TRUE(m_clock.AwaitTimedWait());
    // Each second of waiting was a new checkpoint under the same hint.
    std::vector<SERVICE_STATUS> reports = m_sink.Reports();
    ASSERT_EQ(reports.size(), size_t(ticks));
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].dwCurrentState, DWORD(SERVICE_START_PENDING));
        EXPECT_EQ(reports[i].dwCheckPoint, DWORD(i + 1));
        EXPECT_EQ(reports[i].dwWaitHint, BC_HOST_WAIT_HINT_MS);
    }
    EXPECT_TRUE(StandinAlive());
    // A pause cannot be taken before the server runs.
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_PAUSE), DWORD(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));

    ASSERT_TRUE(m_clock.Step(BC_HOST_TICK_MS));
    SERVICE_STATUS end = Stopped();
    EXPECT_TRUE(m_sink.Reported(SERVICE_STOP_PENDING));
    EXPECT_FALSE(m_sink.Reported(SERVICE_RUNNING));
    EXPECT_EQ(end.dwWin32ExitCode, DWORD(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(end.dwServiceSpecificExitCode, BC_HOST_START_TIMED_OUT);
    EXPECT_FALSE(StandinAlive()); // it took the stop
}

TEST_F(ServiceHost, StopDuringTheStartEndsTheServerInOrder)
{
    Start("slow");
    // Without this the stop could arrive before the server process exists, and the test would not
    // show a starting server being ended.
    ASSERT_TRUE(StandinStarted());
    EXPECT_EQ(m_host->Control(SERVICE_CONTROL_STOP), DWORD(NO_ERROR));
    SERVICE_STATUS end = Stopped();
    EXPECT_FALSE(m_sink.Reported(SERVICE_RUNNING));
    // A stop that was asked for is no failure, even though the server never finished its start-up.
    EXPECT_EQ(end.dwWin32ExitCode, DWORD(NO_ERROR));
    EXPECT_FALSE(StandinAlive());
}

TEST_F(ServiceHost, ServerThatIgnoresTheStopIsEndedAtTheLimit)
{
    Start("stubborn");
    ASSERT_TRUE(m_sink.WaitFor(SERVICE_RUNNING));
    m_host->Control(SERVICE_CONTROL_STOP);
    // One tick short of the limit, so that the checks below see the server alive at the last
    // moment before it is ended.
    ASSERT_TRUE(m_clock.Steps(BC_HOST_STOP_LIMIT_MS / BC_HOST_TICK_MS - 1, BC_HOST_TICK_MS));
    ASSERT_TRUE(m_clock.AwaitTimedWait());
    EXPECT_TRUE(StandinAlive()); // still given its time
    EXPECT_EQ(m_sink.Last(), DWORD(SERVICE_STOP_PENDING));
    ASSERT_TRUE(m_clock.Step(BC_HOST_TICK_MS));
    SERVICE_STATUS end = Stopped();
    EXPECT_EQ(end.dwWin32ExitCode, DWORD(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(end.dwServiceSpecificExitCode, BC_HOST_STOP_TIMED_OUT);
    EXPECT_EQ(ReadStartedValue(), 0u);
    EXPECT_FALSE(StandinAlive());
}

TEST(ServerProgram, ComesFromTheAppPathsFolderElseBesideTheHost)
{
    struct Case {
        const char* appPaths; // null: no entry
        const char* path;
        const char* directory;
    };
    // The last two rows give the folder with and without a closing backslash; both must lead to
    // the same path, with one separator before the file name and none at the end of the directory.
    const Case cases[] = {
        {nullptr, "C:\\host\\Hubrin.exe", "C:\\host"},
        {"", "C:\\host\\Hubrin.exe", "C:\\host"},
        {"D:\\Kiv Server", "D:\\Kiv Server\\Hubrin.exe", "D:\\Kiv Server"},
        {"D:\\Kiv Server\\", "D:\\Kiv Server\\Hubrin.exe", "D:\\Kiv Server"},
    };
    for (const Case& c : cases) {
        // A row without an entry writes nothing, so the key left by the row before it has to go
        // first.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, BC_SERVER_APP_PATHS_KEY);
        if (c.appPaths)
            SetRegistryString(HKEY_LOCAL_MACHINE, BC_SERVER_APP_PATHS_KEY, "", "", c.appPaths);
        BCServerProgram program = FindServerProgram("C:\\host");
        EXPECT_EQ(program.path, c.path) << (c.appPaths ? c.appPaths : "(none)");
        EXPECT_EQ(program.directory, c.directory);
    }
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, BC_SERVER_APP_PATHS_KEY);
}
