// The maker of the user details dialog for the openers table: a user's
// details, or the owner's own to be confirmed.
#include "UserInfoOpeners.h"

#include "BCUserInfoDialog.h"
#include "BCDialog.h"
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

} // namespace

void InstallUserInfoWindowMakers() { SetWindowMaker(KIND_USER_INFO, MakeUserInfoDialog); }
