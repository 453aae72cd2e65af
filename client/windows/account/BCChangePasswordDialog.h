// The change-password dialog: the old password checked here (after five
// wrong tries by the server), the new one twice, then the change request.
#pragma once
#include "BCDialog.h"

class BCChangePasswordDialog : public BCDialog {
public:
    explicit BCChangePasswordDialog(CWnd* parent);

    BOOL OnInitDialog() override;
    int GetAttempts() const { return m_attempts; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override;
    void OnHelpButton() {}
    LRESULT OnPasswordChecked(WPARAM code, LPARAM wrong);
    LRESULT OnPasswordChanged(WPARAM code, LPARAM);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);
    void ReadInputs();
    // Checks the new password and its confirmation and sends the change;
    // false when refused.
    bool SetNewPassword();
    void EnableInputs(BOOL on);
    void Animate(BOOL on);

    CString m_old;
    CString m_new;
    CString m_confirm;
    int m_attempts = 0;
};
