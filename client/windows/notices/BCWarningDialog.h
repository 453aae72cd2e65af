// A warning with OK, an optional Cancel and the check box "Don't show this
// message again", whose state the caller reads after OK.
#pragma once
#include "BCDialog.h"

class BCWarningDialog : public BCDialog {
public:
    // Icon -1 is image 26. okOnly hides Cancel and centres OK; noCheckBox
    // hides the check box.
    BCWarningDialog(BCContact* owner, UINT titleId, UINT messageId, int iconNumber, UINT helpId, BOOL noCheckBox,
                    BOOL okOnly, CWnd* parent);

    // A title of its own instead of the title id's string.
    void SetTitleText(const char* title) { m_titleText = title ? title : ""; }
    // A message of its own instead of the message id's string.
    void SetMessageText(const char* text) { m_message = text ? text : ""; }
    // After OK: 1 when the box was ticked.
    int GetCheckState() const { return m_checkState; }

protected:
    BOOL OnInitDialog() override;
    // Reads the check box; modal: ends with IDOK.
    void OnOK() override;
    // Modal: ends with IDCANCEL.
    void OnCancel() override;

    CString m_titleText;
    UINT m_titleId;
    CString m_message;
    BOOL m_okOnly;
    BOOL m_noCheckBox;
    int m_checkState = 0;
};
