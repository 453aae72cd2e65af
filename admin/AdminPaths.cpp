// The service key paths, built once from the service name.
#include "AdminPaths.h"
#include <cstdio>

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
