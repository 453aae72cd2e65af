// The core's start and end: the data folders, the owners, the network
// threads and the first sign-in; closing the owner's session when the main
// window goes, and freeing the core's state at exit.
#pragma once
#include <windows.h>

class CWnd;

// Set by the application at start-up.
extern char g_versionText[40];
extern UINT g_userClipboardFormat;

// 1 when the clock can be read; otherwise 0 after "Please Check The Clock
// Settings" (the start ends).
int CheckClientClock();
// Nonzero on success.
int StartClientCore(int minimise, const char* fileArgument);
void CloseOwnerSession();
void ShutdownClientCore();
// 1 when the last owner's "All Options" asks for the start-up sound (or
// when "LastOwner" cannot be read).
int ReadStartupSoundOption();
