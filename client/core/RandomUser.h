// The owner's random-group registration that waits for a login, and the
// random-user window (kind 2035) of the owner.
#pragma once
#include <cstdint>

class CWnd;

// Keeps the group to register until the owner is signed in; a later call
// replaces an earlier one.
void QueueRandomGroupRegistration(int32_t group);
bool IsRandomGroupWaiting();
void ClearRandomGroupRegistration();
// After a login reply or an off-line notice at the main window: sends the
// waiting registration for the window when signed in (it then stops
// waiting); nothing otherwise. The request's sequence, or 0.
uint16_t SendWaitingRandomGroup(CWnd* window);
// Brings the owner's random-user window to the front when it is open.
void ActivateWindowOfKind2035();
