// Until the program's menus are here there is no per-user menu to show and
// no item of the program's to measure.
#include "ProgramMenus.h"

void ShowTransientContactMenu(CWnd*, BCContact*, POINT) {}

BOOL MeasureProgramMenuItem(LPMEASUREITEMSTRUCT) { return FALSE; }
