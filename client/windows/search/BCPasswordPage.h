// The security page: the owner's authorization mode, a new password and
// the security level. Its store sends the password and authorization
// changes to the server, one after the other, and tells the dialog when
// the last answer came.
#pragma once
#include "BCPaneDialog.h"

class BCPasswordPage : public BCPaneDialog {
public:
    explicit BCPasswordPage(CWnd* parent);

    LRESULT OnPageCheck() override;
    LRESULT OnPageForward() override;

    bool IsAuthorizationChanged() const { return m_authorizationChanged != 0; }
    bool IsPasswordChanged() const { return m_passwordChanged != 0; }
    bool IsLevelChanged() const { return m_levelChanged != 0; }

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnPasswordEdit();
    void OnAuthorizationClick();
    void OnLevelClick();
    void OnHelpButton();
    LRESULT OnPasswordReply(WPARAM code, LPARAM);
    LRESULT OnAuthorizationReply(WPARAM code, LPARAM);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);
    // Sends the authorization change; false when there is no session.
    bool SendAuthorization();
    void TellDialog(bool success);
    int m_showing = 0;

    int32_t m_authorizationChanged = 0;
    int32_t m_passwordChanged = 0;
    int32_t m_levelChanged = 0;
    CString m_newPassword;
    CString m_retyped;
    // The reply awaited: the password's, the authorization's, or none.
    UINT m_awaited = 0;
};
