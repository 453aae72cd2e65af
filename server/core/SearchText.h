// Search values as the directory search compares them: lower case, cut to
// its buffer.
#pragma once

// Copies the text with A to Z turned into a to z, at most size - 1
// characters and a NUL.
void LowerCaseText(const char* text, char* buffer, int size);
