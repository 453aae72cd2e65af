// "Registration Application": one request's nickname, e-mail and reason.
#pragma once
#include "AdminDialogs.h"

class BCUserRecord;

class BCRequestViewDialog : public BCBaseDialog {
public:
    BCRequestViewDialog(BCUserRecord* request, CWnd* parent);
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnViewUser();

    BCUserRecord* m_request;
};
