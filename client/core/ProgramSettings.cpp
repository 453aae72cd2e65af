// The program's own registry entries the core writes: starting with
// Windows and the default server.
#include "BCPreferences.h"
#include "Environment.h"
#include "PeriodicWork.h"
#include "Registry.h"
#include <cstdio>

namespace {
// Writes or removes the entry that starts the program with Windows, and stores the default server.
// Failures are not reported to the caller in either case.
const char RUN_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char RUN_NAME[] = "Orvelline Kiv";
} // namespace

void SetAutoStart(bool on)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    if (!on) {
        // A value that is already absent is no problem, as the result is ignored.
        RegDeleteValueA(key, RUN_NAME);
        RegCloseKey(key);
        return;
    }
    char path[300];
    char command[400];
    bool have = false;
    // On dial-up the agent is started instead; without an agent path the program itself is used,
    // minimized.
    if (BCPreferences::Connection().connectionType == CONNECTION_DIALUP && ReadAgentPath(path, sizeof path)) {
        snprintf(command, sizeof command, "%s", path);
        have = true;
    } else if (ReadAppPath(path, sizeof path)) {
        snprintf(command, sizeof command, "%s -minimize", path);
        have = true;
    }
    // With no path found, an existing entry stays as it was. The length counts the terminating
    // NUL.
    if (have)
        RegSetValueExA(key, RUN_NAME, 0, REG_SZ, reinterpret_cast<const BYTE*>(command), DWORD(strlen(command) + 1));
    RegCloseKey(key);
}

void SaveDefaultServer(int32_t port, const char* host)
{
    WriteRegDword(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\", "DefaultPrefs", "Default Server Port",
                  DWORD(port));
    // A null host is stored as an empty text.
    WriteRegString(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\", "DefaultPrefs", "Default Server Host",
                   host ? host : "");
}
