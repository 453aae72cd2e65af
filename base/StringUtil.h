// Two small string functions of the stream library.
#pragma once

// A new[] copy of s, or null for null.
char* DuplicateString(const char* s);
// Byte-wise unsigned comparison; two nulls are equal, null is greater
// than any string.
int CompareStrings(const char* a, const char* b);
