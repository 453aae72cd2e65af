// A user's away or DND message with what the owner may do about it; run
// modally, it answers the id of the button pressed.
#pragma once
#include "BCDialog.h"

struct BCAwayNoticeTexts {
    const char* text;         // 1323
    const char* label;        // 1324
    const char* firstButton;  // id 1
    const char* secondButton; // id 3; null hides it and shows "Don't show again"
    const char* titleFormat;  // %s the user's name
    int firstEnabled;
    int secondEnabled; // button 3, or the "Don't show again" box without it
};

class BCAwayNoticeDialog : public BCDialog {
public:
    BCAwayNoticeDialog(BCContact* user, const char* awayText, HICON icon, const BCAwayNoticeTexts& texts, CWnd* parent);

    int m_dontShowAgain = 0;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnClose();
    void OnButton(UINT id);
    void ReadControls();
    DECLARE_MESSAGE_MAP()

    CString m_awayText;
    BCAwayNoticeTexts m_texts;
};
