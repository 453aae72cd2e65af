// The maker of the user details dialog for the openers table: a user's
// details, or the owner's own to be confirmed; and the request-account
// dialog's details step, which collects the new owner's details in it.
#include "UserInfoOpeners.h"

#include "BCUserInfoDialog.h"
#include "BCDialog.h"
#include "BCOwner.h"
#include "BCRequestAccountDialog.h"
#include "Openers.h"
#include "UserInfoDialogIds.h"

namespace {

CWnd* MakeUserInfoDialog(const BCOpenerRequest& request)
{
    if (request.value)
        return CreatedModeless(new BCUserInfoDialog(request.parent), IDD_USER_INFO);
    if (!request.user)
        return nullptr;
    return CreatedModeless(new BCUserInfoDialog(0, request.user, request.parent), IDD_USER_INFO);
}

INT_PTR RunNewOwnerDetails(BCOwner* owner, CWnd* parent)
{
    BCUserInfoDialog details(owner, parent);
    return details.DoModal();
}

} // namespace

void InstallUserInfoWindowMakers()
{
    SetWindowMaker(KIND_USER_INFO, MakeUserInfoDialog);
    BCRequestAccountDialog::SetDetailsRunner(RunNewOwnerDetails);
}
