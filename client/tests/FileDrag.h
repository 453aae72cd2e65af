// Paths dragged onto another program's window as a user drags them from a
// file manager: a real OLE drag of the test's own CF_HDROP data, begun on a
// window of the test and carried by real mouse input (SendInput).
#pragma once
#include <windows.h>
#include <ole2.h>
#include <string>
#include <vector>

// Drags the paths from a small window of the test, placed away from the
// target point, onto that point (screen coordinates) and lets go there: the
// effect the target chose, none when it refused the drop.
DWORD DragFilesTo(const std::vector<std::string>& paths, POINT target);

// The centre of a row of another process's list box, in screen coordinates
// (its rectangle asked across the process boundary); false when the list
// gives no rectangle for it.
bool ListRowCentre(HWND list, int row, POINT* centre);
