// hubrinstop: asks a running Hubrin for its orderly stop. Exits 0 when the
// request was made, 1 when no server is running.
#include "../ServerStopEvent.h"
#include <windows.h>
#include <cstdio>

int main()
{
    HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, BC_SERVER_STOP_EVENT);
    if (!stop) {
        fprintf(stderr, "hubrinstop: Hubrin is not running\n");
        return 1;
    }
    int ok = SetEvent(stop) != 0;
    CloseHandle(stop);
    return ok ? 0 : 1;
}
