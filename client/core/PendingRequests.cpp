// The one list of pending requests of the process.
#include "PendingRequests.h"

BCWindowList g_pendingRequests;
