// The client core's global state, and putting it back to its start values.
#include "CoreState.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "AddressBook.h"
#include "BCOwner.h"

// Holds the core's shared globals and tears them down in ClearCoreState(). The arrays store
// untyped pointers, so the teardown names the class to delete for each list that owns its objects
// and merely empties the others. Its order matters: records that two places may hold are sorted
// out before the owning lists are deleted.
BCPtrArray g_owners;
BCOwner* g_owner = nullptr;
BCPtrArray g_contacts;
BCPtrArray g_transientUsers;
BCPtrArray g_handedRecords;
BCPtrArray g_pendingEvents;
BCPtrArray g_queuedEvents;
BCWindowList g_floatingWindows;
BCPtrArray g_windowKindIds;
BCPtrArray g_sessionWindows;
CWnd* g_helperWnd = nullptr;
BCBrowserLink* g_browser = nullptr;

int32_t g_connectionState = CONNECTION_OFFLINE;
uint16_t g_connectSequence = 0;
uint16_t g_listenerSequence = 0;
bool g_wasLoggedIn = false;
bool g_isReconnect = false;
bool g_autoConnectBlocked = false;
bool g_useRedirectTarget = false;
bool g_updateRequired = false;
bool g_passwordJustEntered = false;
bool g_mustChangePassword = false;
int32_t g_postLoginDelay = 0;
uint16_t g_contactListPacketsLeft = 0;
int32_t g_busyRetries = 0;
uint32_t g_proxyAddress = 0;
uint32_t g_previousOwnerUin = 0;
BCServerListNumbers g_serverListNumbers;

void ClearCoreState()
{
    // A handed copy that a list took goes with that list.
    auto holds = [](const BCPtrArray& list, const void* record) {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list[i] == record)
                return true;
        return false;
    };
    // This must run while g_contacts is still filled, since a copy found there is deleted with
    // that list and would otherwise be freed twice. A copy in g_otherUsers is left alive, as that
    // list is not cleared here.
    for (int i = 0; i < g_handedRecords.GetCount(); ++i)
        if (!holds(g_contacts, g_handedRecords[i]) && !holds(g_otherUsers, g_handedRecords[i]))
            delete static_cast<BCContact*>(g_handedRecords[i]);
    g_handedRecords.RemoveAll();
    // The current owner is one of g_owners or a new one that is not.
    bool listed = false;
    // With owners A and B listed and B current, B is freed once, by the list. A current owner C
    // outside the list is deleted here. A null owner is harmless to delete.
    for (int i = 0; i < g_owners.GetCount(); ++i)
        listed = listed || g_owners[i] == g_owner;
    if (!listed)
        delete g_owner;
    g_owner = nullptr;
    g_owners.DeleteAllObjects<BCOwner>();
    g_contacts.DeleteAllObjects<BCContact>();
    g_transientUsers.DeleteAllObjects<BCContact>();
    g_queuedEvents.DeleteAllObjects<BCEvent>();
    // Pending events belong to their users' event lists.
    g_pendingEvents.RemoveAll();
    g_floatingWindows.ForgetAll();
    g_windowKindIds.RemoveAll();
    g_sessionWindows.RemoveAll();
    g_connectionState = CONNECTION_OFFLINE;
    g_connectSequence = 0;
    g_listenerSequence = 0;
    g_wasLoggedIn = false;
    g_isReconnect = false;
    g_useRedirectTarget = false;
    g_updateRequired = false;
    g_passwordJustEntered = false;
    g_mustChangePassword = false;
    g_postLoginDelay = 0;
    g_contactListPacketsLeft = 0;
    g_busyRetries = 0;
    g_proxyAddress = 0;
    g_previousOwnerUin = 0;
    // A fresh struct takes its member defaults, which sets all the numbers to 0.
    g_serverListNumbers = BCServerListNumbers();
}
