// The program's own menus as the command window uses them: the per-user
// menu of a user who need not be a contact, and the owner-drawn items
// measuring themselves.
#pragma once
#include <windows.h>

class BCContact;
class CWnd;

// Pops up the per-user menu at the screen point, owned by the window, which
// gets its commands.
void ShowTransientContactMenu(CWnd* owner, BCContact* user, POINT screen);
// TRUE when the item is one of the program's and was measured.
BOOL MeasureProgramMenuItem(LPMEASUREITEMSTRUCT item);
