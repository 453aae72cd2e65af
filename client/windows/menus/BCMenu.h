// The pop-up menu of the program's owner-drawn items: measuring and drawing
// are handed to the items, with the height of everything measured so far as
// the menu height (the side bar is anchored to the menu's bottom).
#pragma once
#include "Framework.h"

class BCMenuItem;

class BCMenu : public CMenu {
public:
    BOOL AppendOwnerDrawItem(UINT id, BCMenuItem* item);
    BOOL AppendTitle(UINT id, BCMenuItem* item);
    // The submenu belongs to this menu from now on.
    BOOL AppendSubmenu(BCMenuItem* item, HMENU submenu);
    // where is a position when flags hold MF_BYPOSITION, else a command id.
    BOOL InsertTitle(UINT where, UINT flags, UINT id, BCMenuItem* item);

    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

    UINT m_defaultId = 0;
    UINT m_firstId = 0;
    int m_heightSum = 0;
};

// Tracks the menu with TPM_RIGHTBUTTON at the screen point, owned by the
// window; the menu is the tracked one meanwhile.
void TrackProgramMenu(BCMenu& menu, CWnd* owner, int x, int y);
// The menu being tracked, or null.
BCMenu* GetTrackedMenu();
// For the owner windows' WM_MEASUREITEM and WM_DRAWITEM: TRUE when the entry
// is one of the tracked menu's and was handled.
BOOL MeasureProgramMenuItem(LPMEASUREITEMSTRUCT measure);
BOOL DrawProgramMenuItem(LPDRAWITEMSTRUCT draw);
