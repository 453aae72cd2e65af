// Small text functions used across the client: addresses and sizes for
// display, fields of separated texts, and the C-string helpers with which
// the records manage their texts.
#pragma once
#include "StringUtil.h" // ReplaceString
#include <windows.h>
#include <cstdint>
#include <string>

// The separator after each user field inside event texts.
constexpr char USER_FIELD_SEPARATOR = char(0xFE);

// "%d.%d.%d.%d" from the lowest byte up; address 0 gives "" and null.
char* FormatIpAddress(uint32_t address, char* buffer);
// "%d Bytes", "%d Kb" or "%.2f Mb".
char* FormatByteSize(uint32_t bytes, char* buffer);
// The built-in name of formats 1 to 12, else the registered name, else "".
std::string GetClipboardFormatName(UINT format);

// Copies the characters before the first separator (or the end), at most
// size - 1 of them, and returns the length of the whole field.
int CopyField(const char* source, char* buffer, char separator, int size);
// The text with the first pattern replaced; without one, "text replacement".
char* ReplaceSubstring(const char* text, const char* pattern, const char* replacement, char* out, int size);
// 1 and what follows the tag (at most size - 1 characters) when it occurs.
int ExtractAfterTag(const char* holder, const char* tag, char* out, int size);
void TrimLeadingBlanks(char* text);
void TrimTrailingNewlines(char* text);
// Replaces a file name's forbidden characters with underscores.
void StripInvalidFileChars(const char* source, char* out);

char* DupString(const char* text);
char* IntToString(int n);
// Null for null or an empty text, else a copy.
char* DupUnlessEmptyMarker(const char* text);
