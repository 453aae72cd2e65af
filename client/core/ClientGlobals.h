// Process-wide values that the client's start-up fills in and the core
// reads: the system kind, the default server and the program folder.
//
// The client core's ground rules (README, "The client core"): each worker
// thread is a framework CWinThread with a hidden window; its sockets are
// the base library's window-owned event sockets (kivnet); net/ holds the
// protocol, sockets and session, records/ the record files, dde/ and
// services/ their parts, and ClientMessages.h every private message.
#pragma once

// 95 the Windows 95 family, 35 Windows NT 3.x, 4 later Windows NT, 31 Win32s.
extern int g_osKind;
extern int g_defaultServerPort;
// Owned (new[]); "Enter Your Server IP" until one is read.
extern char* g_defaultServerHost;
extern char g_installDir[240];

// The default server from "DefaultPrefs" (port 4000 and the prompt text
// "Enter Your Server IP" when missing).
void ReadDefaultServer();
// The program folder and the owners' data folder (made when missing).
void ReadClientFolders();
