// The one state object and the service handles.
#include "AdminState.h"
#include "AdminPaths.h"

// Holds the program's one state object, built on the first call of Admin(), and opens and closes
// the service handles in it. CloseServerService clears both handles, so a second call closes
// nothing twice.
BCAdminState& Admin()
{
    static BCAdminState state;
    return state;
}

void OpenServerService()
{
    BCAdminState& a = Admin();
    a.serviceManager = OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE | SC_MANAGER_ALL_ACCESS);
    if (a.serviceManager)
        a.service = OpenServiceA(a.serviceManager, BC_ADMIN_SERVICE_NAME, SERVICE_ALL_ACCESS);
}

void CloseServerService()
{
    BCAdminState& a = Admin();
    if (a.service)
        CloseServiceHandle(a.service);
    if (a.serviceManager)
        CloseServiceHandle(a.serviceManager);
    a.service = nullptr;
    a.serviceManager = nullptr;
}
