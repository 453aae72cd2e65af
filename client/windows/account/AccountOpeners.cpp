// Makers of the account dialogs for the openers table.
#include "AccountOpeners.h"

#include "AccountDialogIds.h"
#include "BCOwner.h"
#include "BCRemoveUserWizard.h"
#include "BCSignInDialog.h"
#include "CoreState.h"
#include "Openers.h"

namespace {

// The new owner record is the one the sign-in sets up.
CWnd* MakeSignInDialog(const BCOpenerRequest& request)
{
    auto* owner = static_cast<BCOwner*>(request.user);
    if (!owner)
        return nullptr;
    return CreatedModeless(new BCSignInDialog(owner, request.parent), IDD_SIGN_IN);
}

// Kind 2026 names the owner to remove from this computer; 2027 lets the
// user choose the account to delete on the server.
CWnd* MakeRemoveUserWizard(const BCOpenerRequest& request)
{
    const uint32_t uin = request.kind == KIND_DELETE_OWNER ? uint32_t(request.value) : 0;
    return CreatedModeless(new BCRemoveUserWizard(g_owner, uin, request.parent), IDD_REMOVE_USER);
}

} // namespace

void InstallAccountWindowMakers()
{
    SetWindowMaker(KIND_REGISTRATION_WIZARD, MakeSignInDialog);
    SetWindowMaker(KIND_DELETE_OWNER, MakeRemoveUserWizard);
    SetWindowMaker(KIND_REMOVE_USER, MakeRemoveUserWizard);
}
