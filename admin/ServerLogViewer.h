// The end of the server's current log in a list box: the log file is the
// one the server names in "Last Login File".
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The last lines of the file as ReadFileTail shows them, or one line that
// says why the file could not be read.
std::vector<std::string> ReadTailLines(const char* path, int lineCount);
// Fills the list box with those lines and scrolls it to the end.
void ReadFileTail(const char* path, int lineCount, HWND listBox);
// "Last Login File" of the Parameters key, 100 lines; nothing when unset.
void ShowServerHistory(HWND listBox);
