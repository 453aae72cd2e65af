// The transfers that an accepted file request opens: the receiving one,
// listening for the requester, when the owner accepts; the sending one,
// connecting to the port of the answer, when the peer accepts the owner's.
#pragma once
#include <cstdint>

class BCContact;
class BCEvent;
class BCFileList;

// The listening port of the receiving transfer dialog for the requester's
// connection, -1 when the dialog could not be made, -2 when no port could
// be opened.
int32_t PrepareFileReceive(BCContact* requester, BCEvent* request, const char* folder, bool minimised);
// Sends the list to the peer at the port and address of its acceptance:
// above 0 when the transfer took the list (the caller then forgets it, and
// it is freed here), -2 when the transfer could not start, -1 otherwise;
// on failure the list stays the caller's.
int StartFileSend(BCContact* recipient, BCEvent* answer, BCFileList* files);
