// Makers of the owner preferences and the mail-check dialog.
#include "PrefsOpeners.h"

#include "BCPrefsDialog.h"
#include "BCOwner.h"
#include "CoreState.h"
#include "Openers.h"
#include "PrefsDialogIds.h"
#include "PrefsMailCheck.h"

namespace {

// Turns opener requests into windows through makers registered by kind. The preferences maker
// falls back to g_owner when the request names no user, deletes the dialog if its window can't be
// created, and selects a page only for a value above 0, once the window exists.
CWnd* MakePrefsDialog(const BCOpenerRequest& request)
{
    BCContact* owner = request.user ? request.user : static_cast<BCContact*>(g_owner);
    if (!owner)
        return nullptr;
    auto* dialog = new BCPrefsDialog(owner, request.parent);
    if (!dialog->CreateModeless(IDD_PREFS)) {
        delete dialog;
        return nullptr;
    }
    if (request.value > 0)
        dialog->SelectPage(int(request.value));
    return dialog;
}

CWnd* MakeMailCheck(const BCOpenerRequest& request) { return MakeMailCheckDialog(request.text, request.parent); }

} // namespace

void InstallPrefsWindowMakers()
{
    SetWindowMaker(KIND_OWNER_PREFS, MakePrefsDialog);
    SetWindowMaker(KIND_MAIL_CHECK, MakeMailCheck);
}
