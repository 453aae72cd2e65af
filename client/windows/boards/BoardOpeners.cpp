// Makers of the message board and broadcast dialogs for the openers table.
#include "BoardOpeners.h"

#include "BCBroadcastDialog.h"
#include "BCNotesDialog.h"
#include "BoardDialogIds.h"
#include "Openers.h"

namespace {

template <typename Dialog>
CWnd* Created(Dialog* dialog, UINT templateId)
{
    if (dialog->CreateModeless(templateId))
        return dialog;
    delete dialog;
    return nullptr;
}

CWnd* MakeNotesDialog(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    return Created(new BCNotesDialog(request.user, request.parent), IDD_NOTES);
}

CWnd* MakeBroadcastDialog(const BCOpenerRequest& request)
{
    return Created(new BCBroadcastDialog(request.parent), IDD_BROADCAST);
}

} // namespace

void InstallBoardWindowMakers()
{
    SetWindowMaker(KIND_NOTES, MakeNotesDialog);
    SetWindowMaker(KIND_BROADCAST, MakeBroadcastDialog);
}
