// Where a received file may go: the name and sub-directory a sender gives
// are checked component by component, and the result must stay below the
// target directory. Anything else is skipped, never written.
#pragma once
#include <string>

// One path component a file may be created under: non-empty, not "." or
// "..", no control character or \/:*?"<>|, no trailing dot or blank, no
// device name (CON, NUL, COM1, ... with or without an extension).
bool IsSafePathComponent(const std::string& component);
// target + "\" + sub-directory + "\" + name (the sub-directory may be empty),
// each component safe and the full path within 256 characters and below the
// target; false leaves out untouched.
bool MakeSafeTargetPath(const char* target, const char* subDirectory, const char* name, std::string& out);
