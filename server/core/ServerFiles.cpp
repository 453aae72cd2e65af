// Locations of the server's files from the registry.
#include "ServerFiles.h"
#include "BCRegReader.h"
#include "BCSettings.h"
#include <cstdio>

void ReadInstallDirectory(char* buffer, int size)
{
    if (size < 1)
        return;
    // Set first, so that an entry that cannot be opened also leaves an empty string.
    buffer[0] = '\0';
    BCRegReader key;
    // The null name asks for the key's unnamed value; a failed query empties the buffer again.
    if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe")
        && !key.QueryString(nullptr, buffer, size))
        buffer[0] = '\0';
}

void GetServerFileName(const char* installDirectory, const char* valueName, const char* defaultName, char* buffer,
                       int size)
{
    if (size < 1)
        return;
    // The default path is cut to the buffer, NUL included, when it is too long.
    if (!GetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Files", valueName, buffer, size))
        snprintf(buffer, size_t(size), "%s\\Data\\%s", installDirectory, defaultName);
}
