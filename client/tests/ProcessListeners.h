// The TCP ports another process listens on, read through its own socket
// handles: Wine's connection table names no owning process.
#pragma once
#include <windows.h>
#include <set>

// The local ports of the process's TCP listeners; empty when its handles
// cannot be read.
std::set<int> ListeningPorts(DWORD processId);
