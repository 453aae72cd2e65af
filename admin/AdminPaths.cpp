// The service key paths, built once from the service name.
#include "AdminPaths.h"
#include <windows.h>
#include <cstdio>

// Builds the registry paths of the server's service and finds its file names there. Each path is
// composed on the first call into a static buffer, which later calls return again, so callers must
// not free it.
const char* GetServiceKeyPath()
{
    static char path[300];
    if (!path[0])
        snprintf(path, sizeof path, "%s%s\\", BC_ADMIN_SERVICES_ROOT, BC_ADMIN_SERVICE_NAME);
    return path;
}

const char* GetParametersKeyPath()
{
    static char path[320];
    if (!path[0])
        snprintf(path, sizeof path, "%sParameters", GetServiceKeyPath());
    return path;
}

std::string ServerFilesValue(const char* name, const char* serverDirectory, const char* defaultName)
{
    char value[261] = {};
    DWORD size = sizeof value - 1;
    const std::string key = std::string(GetServiceKeyPath()) + "Files";
    // An empty value counts as missing, and the default name applies.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS
        && value[0])
        return value;
    return std::string(serverDirectory) + "\\Data\\" + defaultName;
}
