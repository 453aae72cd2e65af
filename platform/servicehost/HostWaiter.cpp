// The real waiter: the system's wait for the handles.
#include "HostWaiter.h"

DWORD BCSystemHostWaiter::Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}
