// Message boxes of the client core: texts from the string resources, or
// given texts, shown in a box owned by a window.
#pragma once
#include <windows.h>
#include <string>

class CWnd;

// A string of the program's string table ("" when missing).
std::string LoadResourceText(UINT id);
// Loads the text and, for a nonzero caption id, the caption, and shows
// them with the style; returns the box's result.
int ShowResourceMessage(UINT textId, UINT captionId, UINT style, CWnd* window);
// A null caption leaves the platform's own.
int ShowMessageText(const char* text, const char* caption, UINT style, CWnd* window);
