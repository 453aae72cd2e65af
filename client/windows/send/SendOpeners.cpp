// Makers of the send dialogs for the openers table, and the browser link
// the URL dialog reads.
#include "SendOpeners.h"

#include "BCEvent.h"
#include "BCSendChatDialog.h"
#include "BCSendContactsDialog.h"
#include "BCSendExternalDialog.h"
#include "BCSendFileDialog.h"
#include "BCSendMessageDialog.h"
#include "BCSendURLDialog.h"
#include "BCDialog.h"
#include "Openers.h"
#include "SendBrowser.h"
#include "SendDialogIds.h"
#include "SessionWindows.h"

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

// Value 1: a kept file request sent again; otherwise dropped files.
CWnd* MakeFileDialog(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    if (request.value == 1) {
        auto* kept = dynamic_cast<const BCFileRequestEvent*>(static_cast<const BCEvent*>(request.data));
        if (!kept)
            return nullptr;
        return CreatedModeless(new BCSendFileDialog(request.user, kept->GetText(), kept->m_files, request.parent),
                       IDD_SEND_FILE);
    }
    return CreatedModeless(new BCSendFileDialog(request.user, HDROP(const_cast<void*>(request.data)), request.parent),
                   IDD_SEND_FILE);
}

// A kept request (data) sends its reason at once; a value is the port of
// an open chat to invite into; otherwise a new request.
CWnd* MakeChatDialog(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    if (request.data) {
        auto* kept = static_cast<const BCEvent*>(request.data);
        return CreatedModeless(new BCSendChatDialog(request.user, kept->GetText() ? kept->GetText() : "", request.parent),
                       IDD_SEND_CHAT);
    }
    if (request.value) {
        uint32_t port = uint32_t(request.value);
        return CreatedModeless(new BCSendChatDialog(request.user, port, FindChatNameByPort(uint16_t(port)), request.parent),
                       IDD_SEND_CHAT);
    }
    return CreatedModeless(new BCSendChatDialog(request.user, nullptr, request.parent), IDD_SEND_CHAT);
}

CWnd* MakeContactsDialog(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    return CreatedModeless(new BCSendContactsDialog(request.user, int32_t(request.value), request.parent), IDD_SEND_CONTACTS);
}

// Under its own window kind: a kept request (data), else the owner's
// definition at the value's place in his list.
CWnd* MakeExternalDialog(const BCOpenerRequest& request)
{
    if (!request.user)
        return nullptr;
    if (request.data) {
        auto* kept = dynamic_cast<const BCExternalRequestEvent*>(static_cast<const BCEvent*>(request.data));
        if (!kept)
            return nullptr;
        return CreatedModeless(new BCSendExternalDialog(request.user, *kept, request.kind, request.parent), IDD_SEND_EXTERNAL);
    }
    const BCExternalApp* application = g_externalApps.At(int(request.value));
    if (!application)
        return nullptr;
    return CreatedModeless(new BCSendExternalDialog(request.user, *application, request.kind, request.parent),
                   IDD_SEND_EXTERNAL);
}

} // namespace

void InstallSendWindowMakers()
{
    SetWindowMaker(IDD_SEND_EXTERNAL, MakeExternalDialog);
    SetWindowMaker(KIND_SEND_CHAT, MakeChatDialog);
    SetWindowMaker(KIND_SEND_CONTACTS, MakeContactsDialog);
    SetWindowMaker(KIND_SEND_FILES, MakeFileDialog);
    SetWindowMaker(KIND_SEND_MESSAGE, MakeMessageDialog);
    SetWindowMaker(KIND_SEND_URL, MakeUrlDialog);
}

BCBrowserLink* GetSendBrowserLink() { return g_sendBrowserLink; }
void SetSendBrowserLink(BCBrowserLink* link) { g_sendBrowserLink = link; }
