// What the window registry needs of the framework's window objects: the
// handle to post to, and deleting the object through its virtual
// destructor. The framework's CWnd provides both.
#pragma once
#include <windows.h>

class CWnd;

HWND GetWindowHandle(const CWnd* window);
void DeleteWindowObject(CWnd* window);
