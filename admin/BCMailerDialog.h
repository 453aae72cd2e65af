// A dialog that mails through its own SMTP client: starts a mail, watches
// it for a reply that never comes, and shows the outcome.
#pragma once
#include "BCSmtpClient.h"
#include "BCSocketOwnerDialog.h"
#include <cstdint>

class BCMailerDialog : public BCSocketOwnerDialog {
public:
    BCMailerDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent);
    ~BCMailerDialog() override;

    // Called once a mail went out.
    virtual void OnMailSent() {}
    // Run on every failed mail: the client is made ready for the next one.
    virtual void ResetMailer();

    // 1 when the connection is under way (the outcome comes as WM_SMTP_DONE);
    // 0 after a box that says why not.
    int SendMail(const char* recipient, const char* body, const char* subject);

    BCSmtpClient* GetSmtpClient() const { return m_smtp; }
    // The mail server's port; tests point it at a local server of their own.
    void SetSmtpPort(uint16_t port) { m_smtpPort = port; }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnSmtpDone(WPARAM outcome, LPARAM state);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void DeleteSmtpClient();

    BCSmtpClient* m_smtp = nullptr;
    uint16_t m_smtpPort = 25;
};
