// The window registry's seam over the framework's window objects.
#include "WindowSeam.h"
#include "Wnd.h"

HWND GetWindowHandle(const CWnd* window) { return window ? window->GetSafeHwnd() : nullptr; }

void DeleteWindowObject(CWnd* window) { delete window; }
