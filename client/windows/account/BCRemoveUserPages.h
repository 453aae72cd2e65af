// The remove-user wizard's pages: who is removed and the password, the
// confirmation, and the removal itself (on the server or on this computer
// only) with its outcome and "Retry".
#pragma once
#include "BCPaneDialog.h"
#include <cstdint>

class BCRemoveLoginPage : public BCPaneDialog {
public:
    // UIN 0: the user picks an owner (or types a number).
    BCRemoveLoginPage(BCContact* owner, uint32_t uin, CWnd* parent);

    uint32_t GetChosenUin() const { return m_chosenUin; }
    const CString& GetPassword() const { return m_password; }

protected:
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;
    LRESULT OnPageBackward() override { return -1; }
    LRESULT OnPageCheck() override { return 1; }
    LRESULT OnPageCheckBack() override { return 0; }

    uint32_t m_givenUin;
    uint32_t m_chosenUin = 0;
    CString m_password;
};

class BCRemoveConfirmPage : public BCPaneDialog {
public:
    BCRemoveConfirmPage(BCContact* owner, uint32_t uin, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;
    LRESULT OnPageBackward() override;
    LRESULT OnPageCheck() override { return 1; }
    LRESULT OnPageCheckBack() override { return 1; }

    uint32_t m_givenUin;
};

class BCRemoveProgressPage : public BCPaneDialog {
public:
    // The server path deletes the account on the server.
    BCRemoveProgressPage(BCContact* owner, bool serverPath, CWnd* parent);

    // Starts removing that owner with that password.
    void Start(uint32_t uin, const char* password);
    bool HasFailed() const { return m_failed; }
    bool IsBusy() const { return m_busy; }

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override { return -1; }
    LRESULT OnPageBackward() override;
    LRESULT OnPageCheck() override { return 0; }
    LRESULT OnPageCheckBack() override { return m_failed ? 1 : 0; }
    void OnRetry();
    LRESULT OnDeleteReply(WPARAM code, LPARAM);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM uin);
    void Run();
    void Animate(bool play);
    void Succeed();
    void Fail(const char* text);
    // The current owner's removal replaces him: the wizard leaves first.
    void RemoveCurrentOwner();

    bool m_serverPath;
    bool m_failed = false;
    bool m_busy = false;
    uint32_t m_uin = 0;
    CString m_password;
};
