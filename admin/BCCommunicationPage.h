// The Communication page: the server's UDP port, client redirection, the
// mail server and address, and (shown only) the web gateway switch.
#pragma once
#include "AdminDialogs.h"

class BCCommunicationPage : public BCAdminPage {
public:
    explicit BCCommunicationPage(CWnd* parent);
    BOOL OnInitDialog() override;
    int Validate() override;
    int Apply() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnRedirectClicked();
    void OnPortChange();
    void OnRedirectChange();
    void OnMailChange();
    void OnHttpdClicked();
    void ReadControls();

    CString m_port, m_redirectHost, m_redirectPort = "4000", m_smtp, m_email;
    bool m_portChanged = false, m_mailChanged = false, m_redirectChanged = false;
    bool m_initialising = false;
};
