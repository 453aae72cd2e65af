// Kestrim's main dialog: the ten tab pages, Apply and OK over every page,
// the password prompt and the messages the pages send.
#pragma once
#include "AdminDialogs.h"

class BCAdminDialog : public BCAdminTabDialog {
public:
    explicit BCAdminDialog(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Validates every page, applies them, writes what changed; nonzero on success.
    int ApplyChanges(BOOL closing);
    void OnOK() override {}

    bool AdminChanged() const { return m_adminChanged; }
    bool ServerChanged() const { return m_serverChanged; }
    // The page of a tab position (0 Control ... 9 Firewall).
    enum {
        PAGE_CONTROL,
        PAGE_REGISTRATION,
        PAGE_USERS,
        PAGE_COMMUNICATION,
        PAGE_LOGGING,
        PAGE_SERVER_MESSAGES,
        PAGE_ADMIN_SETTINGS,
        PAGE_SECURITY,
        PAGE_ODBC,
        PAGE_FIREWALL,
        PAGE_COUNT
    };

protected:
    DECLARE_MESSAGE_MAP()
    void OnApply();
    void OnOkButton();
    void OnHelpButton();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnClose();
    LRESULT OnAdminParamsChanged(WPARAM, LPARAM);
    LRESULT OnServerParamsChanged(WPARAM, LPARAM);
    LRESULT OnEnableTabs(WPARAM enable, LPARAM);
    LRESULT OnSocketsError(WPARAM, LPARAM);
    LRESULT OnRegistrationFileChanged(WPARAM, LPARAM);
    LRESULT OnAskAdminPassword(WPARAM, LPARAM);
    LRESULT OnUserFound(WPARAM sequence, LPARAM record);
    LRESULT OnUserMissing(WPARAM sequence, LPARAM uin);
    void EnableApply();
    // The database worker's replies.
    template <UINT Code>
    LRESULT OnDatabaseReply(WPARAM sequence, LPARAM object);

    bool m_adminChanged = false;
    bool m_serverChanged = false;
    bool m_socketsBound = false;
};
