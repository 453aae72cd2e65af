// The message dialog: a text of up to 2000 characters to one or several
// recipients, and the button to the recipient's history.
#pragma once
#include "BCMultiSendDialog.h"

class BCSendMessageDialog : public BCMultiSendDialog {
public:
    // value: the leave-a-message flag.
    BCSendMessageDialog(BCContact* contact, int32_t value, CWnd* parent);
    // A forwarded text, addressed to the current owner.
    BCSendMessageDialog(const char* text, CWnd* parent);

    BOOL OnInitDialog() override;
    void EnableControls(BOOL on) override;
    BOOL Validate() override;
    void Send(BCContact* contact, int32_t mode, uint32_t flags) override;
    BCEvent* CreateEvent() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnHistory();
    void OnMultiple();
    void EnableHistoryButton();

    CString m_initialText;
};
