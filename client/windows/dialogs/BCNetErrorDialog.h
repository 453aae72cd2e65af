// The lost connection: reconnect (1), try again later (3) or abort (0),
// with the automatic reconnect box the core reads afterwards.
#pragma once
#include "BCDialog.h"

class BCNetErrorDialog : public BCDialog {
public:
    // autoReconnect -1 asks the core whether a reconnect is scheduled.
    BCNetErrorDialog(BCContact* owner, CWnd* parent, int autoReconnect = -1);

    int m_autoReconnect = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLater();
    void OnNetworkStatus();
    DECLARE_MESSAGE_MAP()
};
