// "User %s is Online": the alert of a watched user coming on line.
#pragma once
#include "BCDialog.h"

class BCOnlineAlertDialog : public BCDialog {
public:
    BCOnlineAlertDialog(BCContact* user, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
};
