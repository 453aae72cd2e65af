// The server log: one text line per event, written by any thread under one
// lock into a file whose name follows the date (and, by size, a part
// number), published in the registry as "Last Login File".
#pragma once
#include <windows.h>
#include <ctime>

constexpr DWORD BC_LOG_ERROR = 1;
constexpr DWORD BC_LOG_INFO = 4;
constexpr DWORD BC_LOG_WARNING = 16;
constexpr DWORD BC_LOG_DEBUG = 128;

constexpr const char* BC_LOG_SERVER = "Server";
constexpr const char* BC_LOG_ODBC = "ODBC";

// Level, ctime text, source, text and up to two fields, each with a blank.
void WriteLog(DWORD level, const char* source, const char* text, const char* extra1 = nullptr,
              const char* extra2 = nullptr);
// WriteLog with the text formatted first (source "Server").
void WriteServerLog(DWORD level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Derives the current file name from today's date and reads its size.
void OpenLog();
// 1 with the lock held and the file open; EndLogLine writes the line out
// and leaves the lock (the file may stay open for the next line).
int BeginLogLine(DWORD level);
void EndLogLine();
// Closes the file until the next line: the periodic pass and the stop.
void CloseLogFile();
const char* GetLogLevelName(DWORD level);

// The file that the next line goes to ("" before OpenLog).
void GetLogFileName(char* buffer, int size);
// The 24-character local time text of a 32-bit time, as ctime writes it.
void FormatLogTime(unsigned seconds, char (&out)[32]);
