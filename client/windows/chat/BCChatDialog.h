// The chat module's light dialogs (waiting, kick, last user, message box):
// closed by WM_CLOSE at once, asked to close by message 1060, and deleting
// themselves when modeless.
#pragma once
#include "BCDialog.h"

class BCChatDialog : public BCDialog {
public:
    BCChatDialog(UINT dialogId, HICON icon, CWnd* parent);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCancel() override;
    // A close was asked for while the dialog could not go yet.
    bool m_closeRequested = false;
};

// The chat's message box, IDD 261: the text, the caption and a style word;
// style 0 shows OK alone, centred. Run modally; 1 for OK.
class BCChatMessageBox : public BCChatDialog {
public:
    BCChatMessageBox(const char* text, const char* caption, int style, CWnd* parent);
    BOOL OnInitDialog() override;

private:
    CString m_text;
    CString m_caption;
    int m_style;
};
