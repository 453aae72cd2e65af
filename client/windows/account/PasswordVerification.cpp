// The owner's password verification before his changes go out.
#include "PasswordVerification.h"

#include "BCConnectDialog.h"
#include "BCOwner.h"
#include "BCSubDialogSlot.h"
#include "CoreState.h"

INT_PTR VerifyOwnerPassword(BCSubDialogSlot& slot, CWnd* parent)
{
    BCConnectDialog verify(g_owner ? g_owner->GetName() : "", nullptr, 0, 61506, 61507, 0, 0, parent);
    return slot.Run(verify);
}
