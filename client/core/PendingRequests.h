// The requests that wait for a reply: each entry names the waiting window,
// the peer (0 for the server, the contact's UIN, 1 for a transient user)
// and the request's 16-bit sequence. A window that goes away forgets its
// entries, so that a late reply finds nobody.
#pragma once
#include "BCWindowList.h"

extern BCWindowList g_pendingRequests;
