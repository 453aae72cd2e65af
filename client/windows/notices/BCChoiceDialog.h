// A text with up to four buttons (1024, 1023, 1026, 1027); run modally it
// answers 1 to 4 for the button pressed. A box without the fourth button
// is narrower.
#pragma once
#include "BCDialog.h"

class BCChoiceDialog : public BCDialog {
public:
    // A null button text hides that button.
    BCChoiceDialog(BCContact* owner, const char* caption, const char* message, const char* button1, const char* button2,
                   const char* button3, const char* button4, CWnd* parent);

    // Replaces the text, also while the box is open.
    void SetMessage(const char* message);

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnButton(UINT id);
    void Narrow();

    CString m_caption;
    CString m_message;
    CString m_buttons[4];
    bool m_hasButton[4];
};
