// The dial-up state that the client asks of the Linkstat library, loaded by
// path at run time. Without the library the client runs as on a permanent
// connection.
#pragma once

enum BCDialupState {
    DIALUP_UNKNOWN = 0,
    DIALUP_NOT_MONITORED = 1, // no library, or assumed connected
    DIALUP_CONNECTED = 2,
    DIALUP_NEVER_CONNECTED = 3,
    DIALUP_DROPPED = 4, // was connected before, is not now
};

// Binds the library once; nonzero when bound.
int LoadDialupLibrary();
void FreeDialupLibrary();
void AssumeDialupConnected();
// The state 1 to 4.
int GetDialupState();
