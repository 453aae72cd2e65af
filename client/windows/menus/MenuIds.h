// Resource ids of the program's menus and the command-id ranges that carry
// an index.
#pragma once

#define IDR_MENU_MODES 163  // submenu 0: the per-contact alert and accept modes
#define IDR_MENU_HELP 165   // submenu 0: the main menu's "Help"
#define IDR_MENU_OWNERS 293 // submenu 0: the main menu's "Current User (UIN)"
#define IDM_OWNER_PLACEHOLDER 33481

#define ID_EXTERNAL_FIRST 33078
#define ID_EXTERNAL_LAST 33278
#define ID_SWITCH_OWNER_FIRST 33279
#define ID_SWITCH_OWNER_LAST 33379
#define ID_REMOVE_OWNER_FIRST 33380
#define ID_REMOVE_OWNER_LAST 33480
