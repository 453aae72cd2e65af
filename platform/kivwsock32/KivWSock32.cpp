// KivWSock32.dll: the sockets library that the client may load instead of
// "WSock32.dll" on the Windows 95 family. Every entry point is forwarded to
// the system's ws2_32 by the module definition; this file only gives the
// library its entry.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
