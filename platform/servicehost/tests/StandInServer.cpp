// A stand-in for Hubrin.exe in the service host's tests: it speaks the
// server's two named events and behaves as KIV_STANDIN_MODE says, so that
// failures and time limits can be shown that the real server never shows
// on demand. It holds the mutex "KivStandinAlive" while it lives and sets
// "KivStandinStarted" once it holds it.
#include "ServerStopEvent.h"
#include <windows.h>
#include <cstring>

namespace {

void AnnounceRunning()
{
    HANDLE running = OpenEventA(EVENT_MODIFY_STATE, FALSE, BC_SERVER_RUNNING_EVENT);
    if (running) {
        SetEvent(running);
        CloseHandle(running);
    }
}

void WaitForEvent(const char* name)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
    WaitForSingleObject(event, INFINITE);
}

} // namespace

int main()
{
    CreateMutexA(nullptr, FALSE, "KivStandinAlive");
    HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KivStandinStarted");
    if (started)
        SetEvent(started);
    char mode[32] = "";
    GetEnvironmentVariableA("KIV_STANDIN_MODE", mode, sizeof mode);
    if (strcmp(mode, "exits") == 0)
        return 7;
    if (strcmp(mode, "slow") == 0) { // never finishes its start-up
        WaitForEvent(BC_SERVER_STOP_EVENT);
        return 0;
    }
    AnnounceRunning();
    if (strcmp(mode, "stubborn") == 0) // takes no notice of the stop
        Sleep(INFINITE);
    if (strcmp(mode, "quits") == 0) // ends by itself when the test says
        WaitForEvent("KivStandinQuit");
    else
        WaitForEvent(BC_SERVER_STOP_EVENT);
    return 0;
}
