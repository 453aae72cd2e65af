// Where the server's own files are: the install directory from its
// "App Paths" entry, and the files named in the service's "Files" key.
#pragma once
#include <cstddef>

// The unnamed value of the server's "App Paths" entry; "" when missing.
void ReadInstallDirectory(char* buffer, int size);
// The string value of "Files" beside "Parameters", else
// "<install directory>\Data\<defaultName>".
void GetServerFileName(const char* installDirectory, const char* valueName, const char* defaultName, char* buffer,
                       int size);
