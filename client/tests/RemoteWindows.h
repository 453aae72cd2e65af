// Driving the windows of a Talvo beside the test (another process, the
// same wineserver): finding them, reading and setting texts, and clicks
// posted rather than sent, so that a box the click opens never holds the
// test.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The first window below the top one (at any depth) with that id, or null.
HWND FindDescendant(HWND top, int controlId);
// Every window below the top one whose class name holds the text (given
// in lower case; the names are compared in lower case).
std::vector<HWND> DescendantsOfClass(HWND top, const char* classPart);
// A visible top-level window of the process holding, at any depth, every
// one of the ids; null while there is none.
HWND FindProcessWindowWith(DWORD processId, std::initializer_list<int> controlIds);
// The window's text (through the other process, in UTF-16, narrowed).
std::string RemoteText(HWND window);
bool SetRemoteText(HWND window, const std::string& text);
// A button's click as its parent receives it; false when the button or a
// window it is in is disabled, as for a user.
bool PostClick(HWND button);
// Selects the row in every contact list of the main window, so that a
// contact command acts on it whichever list shows.
void SelectContactRow(HWND mainWindow, int row);
// Characters typed into a window one by one.
void PostChars(HWND window, const std::string& text);
