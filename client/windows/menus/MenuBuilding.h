// Small steps shared by the menu builders.
#pragma once
#include "BCMenu.h"

class BCContact;

// The table's item of that id as an owner-drawn entry or title.
void AddItem(BCMenu& menu, UINT id);
void AddTitle(BCMenu& menu, UINT id);
// A plain string entry with the command's own caption.
void AddText(BCMenu& menu, UINT id);
void AddSeparator(BCMenu& menu);
// The submenu belongs to the menu afterwards (or is destroyed).
void AddSubmenu(BCMenu& menu, UINT id, HMENU submenu, DWORD helpContext = 0);
void GreyIf(CMenu& menu, UINT id, bool grey);
void CheckIf(CMenu& menu, UINT id, bool check);
void SetDefault(BCMenu& menu, UINT id);
// "E-Mail" and "HomePage" of the user, greyed without an address, the
// home page also without the browser link.
void AddMailAndHomePage(BCMenu& menu, const BCContact* user);
// The id of the first entry, the one whose measuring restarts the height sum.
void MarkFirstEntry(BCMenu& menu);
// Tracks a built menu unless it is empty.
void TrackBuiltMenu(BCMenu& menu, CWnd* owner, int x, int y);
