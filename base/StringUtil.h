// Small string functions of the stream library, shared by every side.
#pragma once
#include <string>

// A new[] copy of s, or null for null.
char* DuplicateString(const char* s);
// Byte-wise unsigned comparison; two nulls are equal, null is greater
// than any string.
int CompareStrings(const char* a, const char* b);
// Frees the new[] text in the slot and stores the new one (taken over);
// storing the slot's own text again keeps it.
void ReplaceString(char** slot, char* text);
// The text with &, <, >, " and ' as HTML character references, for a page's
// text or an attribute's value; null gives "".
std::string EscapeHtml(const char* text);
