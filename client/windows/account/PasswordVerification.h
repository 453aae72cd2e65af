// The owner confirms his password (the password dialog in verification
// mode) before a change of his is sent.
#pragma once
#include "Framework.h"

class BCSubDialogSlot;

// Runs in the slot; IDOK when the password was confirmed.
INT_PTR VerifyOwnerPassword(BCSubDialogSlot& slot, CWnd* parent);
