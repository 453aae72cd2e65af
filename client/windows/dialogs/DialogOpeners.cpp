// Makers of the small dialogs for the openers table.
#include "DialogOpeners.h"

#include "BCAboutDialog.h"
#include "BCAwayMessageDialog.h"
#include "BCConfirmDeleteDialog.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "BCFetchDialog.h"
#include "BCNoExternalDialog.h"
#include "BCOnlineAlertDialog.h"
#include "BCReasonDialog.h"
#include "CoreState.h"
#include "Contacts.h"
#include "SmallDialogIds.h"

namespace {

// The owner's change-user question.
constexpr int32_t KIND_CHANGE_USER = 2015;

// Builds a modeless dialog for an open request and ties the makers to window kinds, so that the
// openers table can find the right one. A maker allocates its dialog and passes it with its
// template id to CreatedModeless, whose result goes back to the caller. Makers whose dialog needs
// a contact return null when the request has none. InstallDialogWindowMakers has to run before
// these kinds can be opened through the table.
CWnd* MakeAbout(const BCOpenerRequest& request)
{
    return CreatedModeless(new BCAboutDialog(request.parent), IDD_ABOUT);
}

CWnd* MakeAwayMessage(const BCOpenerRequest& request)
{
    return CreatedModeless(new BCAwayMessageDialog(g_owner, request.kind, request.parent), IDD_AWAY_MESSAGE);
}

// Template 181 is the older peer's notice, not a fetch.
CWnd* MakeFetch(const BCOpenerRequest& request)
{
    // Template id 0 passes as well as IDD_FETCH; another id gives null before a dialog is
    // allocated.
    if (!request.user || (request.templateId != 0 && request.templateId != IDD_FETCH))
        return nullptr;
    return CreatedModeless(new BCFetchDialog(request.user, request.kind, request.parent), IDD_FETCH);
}

CWnd* MakeReason(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    auto* dialog = new BCReasonDialog(request.user, request.parent);
    // SetKind has to accept the code in request.value before a window is made. On refusal the
    // dialog has no window yet, so it is deleted here.
    if (!dialog->SetKind(int(request.value), request.user->GetName())) {
        delete dialog;
        return nullptr;
    }
    return CreatedModeless(dialog, IDD_REASON);
}

CWnd* MakeOnlineAlert(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    return CreatedModeless(new BCOnlineAlertDialog(request.user, request.parent), IDD_ONLINE_ALERT);
}

CWnd* MakeChangeUser(const BCOpenerRequest& request)
{
    // The fields are filled by position, so their order must match the struct. request.data has to
    // point to narrow text for this kind.
    BCConfirmDeleteRequest confirm = {
        request.user, request.text, static_cast<const char*>(request.data), nullptr, request.kind, 0, request.parent};
    return CreatedModeless(new BCConfirmDeleteDialog(confirm), IDD_CONFIRM_DELETE);
}

} // namespace

CWnd* MakeNoExternalDialog(const BCOpenerRequest& request)
{
    // For this dialog request.data has to be a BCExternalApp; the cast relies on the caller for
    // that.
    return CreatedModeless(new BCNoExternalDialog(request.user, static_cast<const BCExternalApp*>(request.data),
                                                  request.kind, request.parent),
                           IDD_NO_EXTERNAL);
}

void InstallDialogWindowMakers()
{
    SetWindowMaker(KIND_ABOUT, MakeAbout);
    // This kind and the next share a maker, which passes request.kind on so that the dialog can
    // tell them apart. The three fetch kinds do the same.
    SetWindowMaker(KIND_AWAY_MESSAGE, MakeAwayMessage);
    SetWindowMaker(KIND_DND_MESSAGE, MakeAwayMessage);
    SetWindowMaker(KIND_AWAY_FETCH, MakeFetch);
    SetWindowMaker(KIND_BUSY_FETCH, MakeFetch);
    SetWindowMaker(WINDOW_KIND_FETCH, MakeFetch);
    SetWindowMaker(KIND_REASON, MakeReason);
    SetWindowMaker(KIND_ONLINE_ALERT, MakeOnlineAlert);
    SetWindowMaker(KIND_CHANGE_USER, MakeChangeUser);
}
