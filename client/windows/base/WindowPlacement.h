// A window's position kept per owner: the left and top of its normal
// rectangle as one DWORD (top in the high word) under the owner's "Windows"
// key. Nothing is kept while no owner is signed in.
#pragma once
#include "Framework.h"

void SaveWindowPosition(CWnd* window, const char* name);
// Moves the window to the stored position when that lies on the screen;
// size, Z order and visibility stay. TRUE when a value was read.
BOOL RestoreWindowPosition(CWnd* window, const char* name);
