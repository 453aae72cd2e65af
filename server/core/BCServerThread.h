// The main server thread: start-up in its fixed order, the loop on its
// queue, stop event, UDP event, pipe event and 10-second timer, and the
// orderly stop.
#pragma once
#include "BCServerCore.h"
#include "BCWorkerThread.h"
#include "ServerMessages.h"
#include "ServerParts.h"

constexpr DWORD BC_PERIODIC_MS = 10000;
// At the stop, the stores still queued are waited for in turns of 10 ms: as
// long as each second brings headway, for a minute at most.
constexpr DWORD BC_STOP_TURN_MS = 10;
constexpr int BC_STOP_IDLE_TURNS = 100;
constexpr int BC_STOP_MOST_TURNS = 6000;
constexpr const char* BC_SERVER_VERSION_LINE = "Init Server ver 1.12 beta 98f";

class BCServerThread : public BCWorkerThread {
public:
    explicit BCServerThread(const BCServerParts& parts);
    ~BCServerThread() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer() override;
    int Init() override;
    void OnHandle(HANDLE handle) override;

    // Start-up, timer, running flag and the loop; 0 when start-up failed,
    // 1 once an orderly stop has ended the loop.
    int Start();
    int InitServer();
    // Runs when the stop event is signalled; the loop then ends.
    void Stop();
    void ShutdownServer();
    // Waits for the database threads to take what is queued for them.
    void WriteOutStores();
    // Re-reads the settings; 0 when the server cannot run with them.
    int ReloadSettings();
    void RunPeriodicTasks();
    // The pipe and the timer when due, after a drain that left the socket
    // signalled.
    void ServeStarvedHandles();
    // Fills the install directory from the server's "App Paths" entry.
    void GetInstallDirectory();

    // Any thread may ask for the orderly stop.
    void RequestStop();
    HANDLE GetStopEvent() const { return m_stopEvent; }
    BCServerCore& GetCore() { return m_core; }
    BCDatabasePoolPart* GetDatabasePool() const { return m_pool; }
    BCWebGatewayPart* GetWebGateway() const { return m_parts.web; }
    BCMessagingPart* GetMessaging() const { return m_parts.messaging; }
    const char* GetInstallDirectoryText() const { return m_installDirectory; }
    const char* GetExternalsFileName() const { return m_externalsFile; }

protected:
    // Whether start-up goes on past a part that was not given (tests run
    // with the parts that exist); the program stops at the first.
    virtual bool SkipsMissingParts() const { return false; }

private:
    int OpenDatabasePool();

    BCServerParts m_parts;
    BCServerCore m_core;
    HANDLE m_stopEvent = nullptr;
    BCDatabasePoolPart* m_pool = nullptr;
    char m_installDirectory[260] = "";
    char m_externalsFile[260] = "";
};
