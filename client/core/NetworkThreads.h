// The two thread proxies of the client (the session with the server and
// the sockets thread of the peers), made, started and stopped together.
#pragma once
#include <windows.h>

class BCSessionProxy;
class BCSocketsProxy;

extern BCSessionProxy* g_sessionProxy;
extern BCSocketsProxy* g_socketsProxy;

// Binds a sockets library and starts both threads, reporting to the
// command window; nonzero on success. The replacement library is taken only
// on the Windows 95 family.
int StartNetworkThreads(HWND commandWindow, int useReplacementLibrary, int showFailure);
// Stops and deletes both proxies and unloads the library; unless final,
// two new idle proxies take their place.
void ResetNetworkProxies(int final);
// The library StartNetworkThreads would bind.
const char* ChooseSocketsLibrary(int useReplacementLibrary, char* buffer, int size);
