// The core's file-transfer dialog: its start operations and its place in
// the core's list of file sessions.
#include "BCFileTransferDialog.h"
#include "BCFileList.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"
#include "SessionWindows.h"

BCFileTransferDialog::BCFileTransferDialog(CWnd* parent) : BCTransferProgressDialog(parent) {}

BCFileTransferDialog::~BCFileTransferDialog() { ForgetFileSession(this); }

BOOL BCFileTransferDialog::CreateModeless(UINT templateId)
{
    return BCTransferProgressDialog::CreateModeless(templateId);
}

int BCFileTransferDialog::StartSending(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, BCFileList* files,
                                       const char* text)
{
    int started = 0;
    if (session && peer)
        started = BeginSending(owner ? owner->GetSafeHwnd() : nullptr, *session, *peer, files, text);
    else
        delete files;
    delete peer;
    return started;
}

int BCFileTransferDialog::StartReceiving(CWnd* owner, BCNetSettings* session, const char* folder, const char*,
                                         void* data)
{
    if (!session)
        return 0;
    const auto* requester = static_cast<const BCPeerAddress*>(data);
    return BeginReceiving(owner ? owner->GetSafeHwnd() : nullptr, *session, folder,
                          requester ? requester->GetText() : "", requester);
}
