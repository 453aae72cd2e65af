// The URL dialog: an address with a description, to one or several
// recipients; the address list offers what the browser knows.
#pragma once
#include "BCMultiSendDialog.h"

class BCSendURLDialog : public BCMultiSendDialog {
public:
    BCSendURLDialog(BCContact* contact, const char* url, CWnd* parent);

    BOOL OnInitDialog() override;
    void EnableControls(BOOL on) override;
    CString GetText() override;
    BOOL Validate() override;
    void Send(BCContact* contact, int32_t mode, uint32_t flags) override;
    BCEvent* CreateEvent() override;

protected:
    CString m_url;
    CString m_description;
};
