// Starting, pausing, continuing and stopping the server's service through
// the service handle of the program state.
#pragma once
#include <windows.h>
#include <cstdint>

// 1 running (or starting, continuing), 0 suspended (or pausing), -1 stopped,
// stopping, no handle or a failed query.
int GetServiceState();
// The service manager's own state (SERVICE_RUNNING, ...), 0 when unknown.
DWORD GetRawServiceState();
enum { BC_SERVICE_STOP = 1, BC_SERVICE_PAUSE = 2, BC_SERVICE_START = 3 };
// 1 when the service manager took the command (see the source for each).
int ControlServerService(int op);
// Waits, polling every 100 ms, until the service settles in one of the
// wanted states (a mask of 1 << state) or the budget is spent; the state
// reached. The service's own pending states never end the wait.
DWORD WaitForServiceState(uint32_t wantedMask, uint32_t budgetMs);
constexpr uint32_t BC_SERVICE_STATE_BIT(DWORD state) { return 1u << state; }
// The DWORD "Started" of the service's key (seconds since 1970), 0 when missing.
uint32_t ReadServiceStarted();
