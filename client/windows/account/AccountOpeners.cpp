// Makers of the account dialogs for the openers table.
#include "AccountOpeners.h"

#include "AccountDialogIds.h"
#include "BCOwner.h"
#include "BCSignInDialog.h"
#include "Openers.h"

namespace {

// The new owner record is the one the sign-in sets up.
CWnd* MakeSignInDialog(const BCOpenerRequest& request)
{
    auto* owner = static_cast<BCOwner*>(request.user);
    if (!owner)
        return nullptr;
    auto* dialog = new BCSignInDialog(owner, request.parent);
    if (dialog->CreateModeless(IDD_SIGN_IN))
        return dialog;
    delete dialog;
    return nullptr;
}

} // namespace

void InstallAccountWindowMakers() { SetWindowMaker(KIND_REGISTRATION_WIZARD, MakeSignInDialog); }
