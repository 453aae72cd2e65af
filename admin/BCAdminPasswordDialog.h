// The administrator-password prompt at start: three wrong entries or
// Cancel end the program.
#pragma once
#include "Framework.h"

class BCAdminPasswordDialog : public CDialog {
public:
    explicit BCAdminPasswordDialog(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    int GetFailures() const { return m_failures; }
    static constexpr int MAX_FAILURES = 3;

private:
    CString m_password, m_hint;
    int m_failures = 0;
};
