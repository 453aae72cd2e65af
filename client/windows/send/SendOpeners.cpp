// Makers of the send dialogs for the openers table, and the browser link
// the URL dialog reads.
#include "SendOpeners.h"

#include "BCSendMessageDialog.h"
#include "BCSendURLDialog.h"
#include "BCDialog.h"
#include "Openers.h"
#include "SendBrowser.h"
#include "SendDialogIds.h"

namespace {

BCBrowserLink* g_sendBrowserLink = nullptr;

// A text is the forwarded message of a quoted reply, addressed to the
// owner; otherwise the value is the leave-a-message flag.
CWnd* MakeMessageDialog(const BCOpenerRequest& request)
{
    if (request.text)
        return CreatedModeless(new BCSendMessageDialog(request.text, request.parent), IDD_SEND_MESSAGE);
    if (!request.user)
        return nullptr;
    return CreatedModeless(new BCSendMessageDialog(request.user, int32_t(request.value), request.parent),
                           IDD_SEND_MESSAGE);
}

CWnd* MakeUrlDialog(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    return CreatedModeless(new BCSendURLDialog(request.user, request.text, request.parent), IDD_SEND_URL);
}

} // namespace

void InstallSendWindowMakers()
{
    SetWindowMaker(KIND_SEND_MESSAGE, MakeMessageDialog);
    SetWindowMaker(KIND_SEND_URL, MakeUrlDialog);
}

BCBrowserLink* GetSendBrowserLink() { return g_sendBrowserLink; }
void SetSendBrowserLink(BCBrowserLink* link) { g_sendBrowserLink = link; }
