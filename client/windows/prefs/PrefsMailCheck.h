// The mail-check dialog: opened by the Check E-Mail page and the core with
// the server, account and password to check; it shows the progress and,
// when new mail is found, the owner's mail notice in a viewer.
#pragma once
#include "BCDialog.h"
#include <cstdint>

class BCMailCheckDialog : public BCDialog {
public:
    BCMailCheckDialog(const char* server, const char* account, const char* password, CWnd* parent);

    BOOL OnInitDialog() override;
    bool IsRunning() const { return m_running; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override { OnButton(); }
    void OnCancel() override { OnButton(); }
    void OnButton();
    LRESULT OnResult(WPARAM code, LPARAM value);
    void Animate(bool on);
    void ShowMailNotice(uint32_t count);

    CString m_server;
    CString m_account;
    CString m_password;
    bool m_running = true;
};

// The maker of kind 2003: the request's text holds server, account and
// password, each ended by a NUL.
CWnd* MakeMailCheckDialog(const char* texts, CWnd* parent);
// Where the dialog reads the number of new messages; tests put their own
// in place (null puts the mailbox check's back).
typedef uint32_t (*BCMailCountSource)();
void SetMailCountSource(BCMailCountSource source);
uint32_t CountNewMail();
