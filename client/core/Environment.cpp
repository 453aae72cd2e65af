// Registry lookups of installation data and the sound scheme.
#include "Environment.h"
#include "Registry.h"
#include <windows.h>
#include <mmsystem.h>
#include <cstdio>

namespace {

const char* const kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Talvo.exe";

// Returning the caller's buffer doubles as the success flag, so nothing is allocated and the
// result lives as long as that buffer.
char* DefaultPref(const char* name, char* buffer, int size)
{
    return ReadRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, name, buffer, size) ? buffer : nullptr;
}

char* AppPathValue(const char* name, char* buffer, int size)
{
    return ReadRegValueUnder(HKEY_LOCAL_MACHINE, kAppPaths, name, buffer, size) ? buffer : nullptr;
}

} // namespace

char* ReadUinDir(char* buffer, int size) { return DefaultPref("UIN Dir", buffer, size); }

char* ReadDatabaseDir(char* buffer, int size) { return DefaultPref("DataBase", buffer, size); }

char* ReadProgramFilesDir(char* buffer, int size)
{
    return ReadRegString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\", "", "ProgramFilesDir",
                         buffer, size)
               ? buffer
               : nullptr;
}

// App Paths keeps the program's own path in the key's unnamed value, hence the null name; "Path"
// beside it holds the folder.
char* ReadAppPath(char* buffer, int size) { return AppPathValue(nullptr, buffer, size); }

char* ReadAgentPath(char* buffer, int size) { return AppPathValue("Agent", buffer, size); }

char* ReadInstallPath(char* buffer, int size) { return AppPathValue("Path", buffer, size); }

void PlayEventSound(const char* eventName)
{
    char path[512];
    // Windows names the chosen sound file in the unnamed value of the event's .current key. An
    // overlong event name is cut by snprintf and then matches no event.
    snprintf(path, sizeof path, "AppEvents\\Schemes\\Apps\\Talvo\\%s\\.current", eventName ? eventName : "");
    char file[260];
    // An event set to no sound still has the value, but empty, so finding it is not enough.
    // SND_ASYNC lets the caller go on while the sound plays.
    if (ReadRegValueUnder(HKEY_CURRENT_USER, path, nullptr, file, sizeof file) && file[0])
        PlaySoundA(file, nullptr, SND_FILENAME | SND_ASYNC);
}
