// The client core's one set of global state on the user-interface thread:
// the owners, the current owner's contacts and events, the other users and
// windows the core keeps, and the state of the connection to the server.
// The waiting requests are in PendingRequests.h, the other users and the
// owner's record file in AddressBook.h, the reconnect counter and delay in
// BCPreferences.h.
#pragma once
#include "AddressBook.h"
#include "BCPreferences.h"
#include "BCPtrArray.h"
#include "BCWindowList.h"
#include "PendingRequests.h"
#include <cstdint>

class BCBrowserLink;
class BCOwner;
class CWnd;

extern BCPtrArray g_owners;         // BCOwner, in enumeration order; owns them
extern BCOwner* g_owner;            // one of g_owners, or a new one (UIN 0); null while none
extern BCPtrArray g_contacts;       // BCContact, ascending UIN; owns them
extern BCPtrArray g_transientUsers; // BCContact, reference-counted users not on the list
extern BCPtrArray g_handedRecords;  // BCContact, copies an add flow's window still holds
extern BCPtrArray g_pendingEvents;  // BCEvent, unread incoming events in time order
extern BCPtrArray g_queuedEvents;   // BCEvent, sent to peers and not yet acknowledged
extern BCWindowList g_floatingWindows;
extern BCPtrArray g_windowKindIds;  // int (as intptr_t), handed out from 2038 upward
extern BCPtrArray g_sessionWindows; // records of open chat and file-transfer windows
extern CWnd* g_helperWnd;           // hidden parent of the floating windows
extern BCBrowserLink* g_browser;    // the user's web browser, from start-up to exit; null when none

// 0 disconnected, 1 on line, 2 connecting, 3 registering.
enum BCOwnerConnectionState : int32_t {
    CONNECTION_OFFLINE = 0,
    CONNECTION_ONLINE = 1,
    CONNECTION_CONNECTING = 2,
    CONNECTION_REGISTERING = 3,
};
extern int32_t g_connectionState;

// Status shown by the main window.
enum BCStatusDisplay : int {
    SHOW_DISCONNECTED = 0,
    SHOW_ONLINE = 1,
    SHOW_CONNECTING = 2,
    SHOW_REGISTERING = 3,
    SHOW_AWAY = 5,
    SHOW_INVISIBLE = 6,
    SHOW_DND = 7,
};

// The owner's status flags, sent to the server unchanged.
constexpr uint32_t OWNER_STATUS_AWAY = 0x001;
constexpr uint32_t OWNER_STATUS_DND = 0x010;
constexpr uint32_t OWNER_STATUS_INVISIBLE = 0x100;

// Sign-in state.
extern uint16_t g_connectSequence;  // the last connect order; 0 when off line
extern uint16_t g_listenerSequence; // the last settings order to the sockets thread; 0 when off line
extern bool g_wasLoggedIn;
extern bool g_isReconnect;
extern bool g_autoConnectBlocked;
extern bool g_useRedirectTarget;
extern bool g_updateRequired;
extern bool g_passwordJustEntered;
extern bool g_mustChangePassword;
// Seconds from the login answer until the post-login requests, then the
// milliseconds left; 32 bits so that delays above 65 s keep their value.
extern int32_t g_postLoginDelay;
extern uint16_t g_contactListPacketsLeft; // 1030 packets not yet answered by 540
extern int32_t g_busyRetries;             // "other address" answers in a row
extern uint32_t g_proxyAddress;           // the proxy's address as the session thread found it
extern uint32_t g_previousOwnerUin;       // the owner before the current one; 0 when none

// The five list numbers of the login answer.
struct BCServerListNumbers {
    uint16_t servers = 0;
    uint16_t systemMessages = 0;
    uint16_t externals = 0;
    uint16_t tips = 0;
    uint32_t departments = 0;
};
extern BCServerListNumbers g_serverListNumbers;

// Empties every container above (deleting what they own) and sets the
// connection state back to its start values.
void ClearCoreState();
