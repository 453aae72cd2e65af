// Writing and clearing "Started" under the service's key.
#include "StartedValue.h"
#include "BCRegReader.h"
#include "ServiceNames.h"
#include <windows.h>

// Keeps one DWORD under HKEY_LOCAL_MACHINE: written as given, deleted when cleared, and read back
// as plain seconds.
int WriteStartedValue(uint32_t seconds)
{
    return SetRegistryDword(HKEY_LOCAL_MACHINE, BC_SERVICE_KEY, "", "Started", seconds);
}

void ClearStartedValue()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BC_SERVICE_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "Started");
    RegCloseKey(key);
}

uint32_t ReadStartedValue()
{
    // The result of the read is not looked at; this starting 0 is what stands for a missing value.
    DWORD seconds = 0;
    GetRegistryDword(HKEY_LOCAL_MACHINE, BC_SERVICE_KEY, "", "Started", &seconds);
    return seconds;
}
