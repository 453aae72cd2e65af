// The broadcast message: one message, optionally with a web link button,
// to all users or one department, on line only or also off line.
#pragma once
#include "BCDialog.h"
#include <cstdint>

class BCBroadcastDialog : public BCDialog {
public:
    explicit BCBroadcastDialog(CWnd* parent);

    BOOL OnInitDialog() override;
    // Collects the fields and sends the request; 0 when nothing was sent.
    int SendBroadcast();
    BOOL IsSending() const { return m_sending; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnAllUsers();
    void OnDepartment();
    void OnWithLink();
    void OnSend();
    LRESULT OnReply(WPARAM code, LPARAM);
    LRESULT OnRequestsAborted(WPARAM, LPARAM);
    void EnableInputs(BOOL on);

    CString m_message;
    CString m_subject;
    CString m_link;
    CString m_buttonText;
    int32_t m_sending = 0;
    uint16_t m_sequence = 0;
};
