// The Admin Settings page: the administrator password and its hint, and
// the buttons to the company details, departments, registration notice
// and default account-disabled message.
#pragma once
#include "AdminDialogs.h"

class BCAdminSettingsPage : public BCAdminPage {
public:
    explicit BCAdminSettingsPage(CWnd* parent);
    BOOL OnInitDialog() override;
    int Validate() override;
    int Apply() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPasswordChange();
    void OnHintChange();
    void OnCompany();
    void OnDepartments();
    void OnDisableMessage();
    void OnNotice();

    // The fields open empty: the stored value is a digest and is never shown.
    CString m_password, m_confirmation, m_hint;
    bool m_passwordChanged = false; // any of the three edits
    bool m_passwordTyped = false;   // the password or its confirmation itself
    bool m_disableMessageChanged = false;
    bool m_initialising = false;
};
