// What the core relies on of the file-transfer dialog (template 101): it is
// made modeless, starts sending to a peer or listening for one, closes
// itself on the core's close message and then leaves the core's list of
// file sessions. The file-transfer module provides the implementation.
#pragma once
#include "Framework.h"

class BCFileList;
class BCNetSettings;
class BCPeerAddress;

constexpr UINT FILE_TRANSFER_TEMPLATE = 101;

class BCFileTransferDialog : public CDialog {
public:
    explicit BCFileTransferDialog(CWnd* parent);
    ~BCFileTransferDialog() override;

    BOOL CreateModeless(UINT templateId);
    // The start result, 0 on failure.
    int StartSending(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, BCFileList* files, const char* text);
    // The listening port, 0 on failure.
    int StartReceiving(CWnd* owner, BCNetSettings* session, const char* folder, const char* text, void* data);
};
