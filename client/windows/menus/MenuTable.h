// The table of the program's menu items, made once at start-up: every
// owner-drawn entry of every menu points into it. A second table holds the
// items of the external applications, rebuilt when a per-contact menu opens.
#pragma once
#include "BCMenuItem.h"

class BCMenu;

void BuildMenus();
void DestroyMenus();
BCMenuItem* FindMenuItem(UINT commandId);
// Height() or Width() of the table's item; 0 when there is none.
int GetMenuItemHeight(UINT commandId);
int GetMenuItemWidth(UINT commandId);
// Fills the installed menu with the applications that have an icon and the
// supported menu with the others, then appends the supported menu to the
// installed one ("View List - Download"), which then owns it.
void BuildExternalsMenus(BCMenu& installed, BCMenu& supported);
// The external applications' item of that index, or null.
BCMenuItem* GetExternalMenuItem(int index);
