// The file-transfer dialog as the core knows it (template 101): made
// modeless, it starts sending to a peer or listening for one, closes itself
// on the core's close message and then leaves the core's list of file
// sessions. Its progress display is the transfer windows' progress dialog.
#pragma once
#include "BCTransferProgressDialog.h"

class BCFileList;
class BCNetSettings;
class BCPeerAddress;

constexpr UINT FILE_TRANSFER_TEMPLATE = 101;

class BCFileTransferDialog : public BCTransferProgressDialog {
public:
    explicit BCFileTransferDialog(CWnd* parent);
    ~BCFileTransferDialog() override;

    BOOL CreateModeless(UINT templateId) override;
    // The peer address becomes the dialog's; text is the peer's nickname.
    // 1 when sending started, 0 on failure.
    int StartSending(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, BCFileList* files, const char* text);
    // text is the own nickname; data, when not null, the requester's
    // address record (its text the requester's nickname), the only peer
    // whose connection is taken. The listening port, 0 on failure.
    int StartReceiving(CWnd* owner, BCNetSettings* session, const char* folder, const char* text, void* data);
};
