// File names made from what users typed (bookmark folders, card files,
// shortcuts): the forbidden characters replaced, and names the system
// treats specially refused.
#pragma once

// Fills out with the name and returns true, or returns false for a name
// that is empty, "." or "..", ends in a dot or blank, or names a device
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool MakeSafeFileName(const char* text, char* out, int size);
