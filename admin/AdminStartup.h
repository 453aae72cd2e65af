// Start-up and shutdown of the program-wide parts: the settings, the
// sockets library and the service handles.
#pragma once
#include "Framework.h"

// 1 when the sockets library was bound, else 0 (the service stays closed then).
int InitAdmin(CWnd* window);
void ShutdownAdmin();
// The library InitAdmin binds; tests name one that is missing.
extern const char* g_socketsLibraryName;
// Whether the database worker runs; it starts when a connect string is set.
bool StartDatabaseClient();
void StopDatabaseClient();
// Passes a worker reply to the window that made the latest request, when
// the sequence is that request's; a stale reply's object is deleted.
void ForwardDatabaseReply(UINT message, WPARAM sequence, LPARAM object, void (*deleteObject)(LPARAM));
