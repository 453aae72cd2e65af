// The client's asynchronous sockets are base's window-owned event sockets:
// non-blocking, their events posted to a hidden window of the owning thread,
// which keeps the map from handles to socket objects.
#pragma once
#include "BCEventSocket.h"
#include "BCSocketTable.h"

using BCAsyncSocket = BCEventSocket;
using BCSocketMap = BCSocketTable;
