// The windows open for a user record (the owner or a contact), keyed by
// window kind, and what the windows read of the owner. Removing a window's
// entry tells the window to close (B_MSG_CLOSE_WINDOW).
#pragma once
#include "BCWindowList.h"

class BCContact;
class BCOwner;
class BCPreferences;
class CWnd;

// The record's list; null for no record.
BCWindowList* GetUserWindowList(BCContact* user);
// The owner's preferences; null for no owner.
BCPreferences* GetOwnerPreferences(BCOwner* owner);
// Removes the window's entry, which posts it B_MSG_CLOSE_WINDOW; false and
// nothing posted when the window has no entry.
bool UnregisterUserWindow(BCContact* user, CWnd* window);
