// The dialog shown while a chat starts ("Waiting for other party to
// respond..."); aborting it ends the chat. Also the last-user dialog.
#pragma once
#include "BCChatDialog.h"

class BCChatInfoDialog : public BCChatDialog {
public:
    explicit BCChatInfoDialog(HWND chatWindow);
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Closed by the chat window: it does not tell the window.
    void CloseQuietly();

protected:
    void OnOK() override { SendMessage(WM_CLOSE); }
    void PostNcDestroy() override;

private:
    HWND m_chatWindow;
    bool m_quiet = false;
};

// "Last user has left the chat" with OK and Save Buffer (1).
class BCChatLastUserDialog : public BCChatDialog {
public:
    explicit BCChatLastUserDialog(CWnd* parent) : BCChatDialog(134, nullptr, parent) {}

protected:
    void OnOK() override { EndDialog(IDOK); }
};
