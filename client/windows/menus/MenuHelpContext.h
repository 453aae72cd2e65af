// The help context of a menu command, as the program's menu tables give it
// (0 when a command has none). The dialogs use it for help asked from a
// menu item.
#pragma once
#include <windows.h>

UINT GetMenuHelpContext(UINT commandId);
