// The lost connection: reconnect (1), try again later (3) or abort (0),
// with the automatic reconnect box the core reads afterwards.
#pragma once
#include "BCDialog.h"

class BCNetErrorDialog : public BCDialog {
public:
    BCNetErrorDialog(BCContact* owner, CWnd* parent);

    int m_autoReconnect = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLater();
    void OnNetworkStatus();
    DECLARE_MESSAGE_MAP()
};
