// Makers of the message board and broadcast dialogs for the openers table.
#include "BoardOpeners.h"

#include "BCBroadcastDialog.h"
#include "BCNotesDialog.h"
#include "BoardDialogIds.h"
#include "BCDialog.h"
#include "Openers.h"

namespace {

// Opens the two board windows on request: one maker per window kind is installed once, and a maker
// later turns a request into a created modeless dialog.
CWnd* MakeNotesDialog(const BCOpenerRequest& request)
{
    // A board belongs to a contact, so a request without one opens nothing.
    if (!request.user)
        return nullptr;
    return CreatedModeless(new BCNotesDialog(request.user, request.parent), IDD_NOTES);
}

CWnd* MakeBroadcastDialog(const BCOpenerRequest& request)
{
    return CreatedModeless(new BCBroadcastDialog(request.parent), IDD_BROADCAST);
}

} // namespace

void InstallBoardWindowMakers()
{
    SetWindowMaker(KIND_NOTES, MakeNotesDialog);
    SetWindowMaker(KIND_BROADCAST, MakeBroadcastDialog);
}
