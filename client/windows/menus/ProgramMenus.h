// The program's pop-up menus, built each time they open from the item
// table. Each Build* fills an empty pop-up; each Show* builds and tracks it
// at the screen point, owned by the window, which gets the WM_COMMAND.
#pragma once
#include "BCMenu.h"
#include <cstdint>

class BCContact;
class BCEvent;
class BCListItem;

void BuildMainMenu(BCMenu& menu);
void ShowMainMenu(CWnd* mainWindow, int x, int y);
// variant 1: the tray; 0: the owner's floating window; -1: the status button.
void BuildTrayMenu(BCMenu& menu, int variant);
void ShowTrayMenu(CWnd* mainWindow, int x, int y, int variant);
void BuildContactMenu(BCMenu& menu, BCContact* contact, bool fromFloating);
void ShowContactMenu(CWnd* window, int x, int y, BCContact* contact, bool fromFloating);
void BuildTransientContactMenu(BCMenu& menu, BCContact* user);
void ShowTransientContactMenu(BCContact* user, int x, int y, CWnd* commandWindow);
// The "Alert/Accept Modes" entries, checked per the contact's flags.
void BuildModesMenu(BCMenu& menu, BCContact* contact);
// The contact's flag that the "Alert/Accept Modes" command toggles, or null.
int32_t* FindContactModeFlag(BCContact* contact, UINT id);
void BuildEventTextMenu(BCMenu& menu, BCEvent* event);
void ShowEventTextMenu(CWnd* window, int x, int y, BCEvent* event);
// flag 1: a user who may be ignored; 0: one on the ignore list.
void BuildIgnoreMenu(BCMenu& menu, uint32_t uin, int flag);
void ShowIgnoreMenu(CWnd* window, int x, int y, uint32_t uin, int flag);
void BuildSearchResultMenu(BCMenu& menu, uint32_t uin);
void ShowSearchResultMenu(CWnd* window, int x, int y, uint32_t uin);
void BuildPhoneFolderMenu(BCMenu& menu, BCListItem* folder, bool deleteAllowed);
void ShowPhoneFolderMenu(CWnd* window, int x, int y, BCListItem* folder, bool deleteAllowed);
void BuildPhoneEntryMenu(BCMenu& menu, BCListItem* entry);
void ShowPhoneEntryMenu(CWnd* window, int x, int y, BCListItem* entry);
