// Writing one value into an open key: texts as REG_SZ, numbers as
// REG_DWORD and switches as the texts "Yes" and "No". Failures are ignored
// by the callers, as the settings leave nothing half-written to report.
#pragma once
#include <windows.h>

void WriteRegText(HKEY key, const char* name, const char* text);
void WriteRegNumber(HKEY key, const char* name, DWORD number);
void WriteRegSwitch(HKEY key, const char* name, bool on);
// A key of HKEY_LOCAL_MACHINE created or opened for writing, or null.
HKEY CreateWriteKey(const char* path);
