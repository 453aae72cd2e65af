// The light chat dialogs and the chat message box.
#include "BCChatDialog.h"
#include "ChatCodes.h"
#include "ChatWindowIds.h"

// Gives the light chat dialogs one way out: Cancel turns into WM_CLOSE, and WM_CLOSE ends a modal
// dialog or destroys a modeless one. The message box built on it sets its texts when it opens and
// arranges its buttons by style.
BCChatDialog::BCChatDialog(UINT dialogId, HICON icon, CWnd* parent)
    : BCDialog(nullptr, dialogId, icon, nullptr, 0, parent)
{
    AnswerCloseRequestsOn(BC_CHAT_MSG_CLOSE);
}

LRESULT BCChatDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A modal dialog must end through EndDialog so that its caller gets a result; 0 differs from
    // the 1 of OK.
    if (message == WM_CLOSE) {
        if (m_modal)
            EndDialog(0);
        else
            DestroyWindow();
        return 0;
    }
    return BCDialog::WindowProc(message, wParam, lParam);
}

void BCChatDialog::OnCancel()
{
    // A modeless dialog is destroyed by its close, so the message is posted and handled only after
    // the current handler has returned.
    if (m_modal)
        SendMessage(WM_CLOSE);
    else
        PostMessage(WM_CLOSE);
}

BCChatMessageBox::BCChatMessageBox(const char* text, const char* caption, int style, CWnd* parent)
    : BCChatDialog(IDD_CHAT_MESSAGE_BOX, nullptr, parent), m_text(text), m_caption(caption), m_style(style)
{
}

BOOL BCChatMessageBox::OnInitDialog()
{
    BCChatDialog::OnInitDialog();
    SetWindowText(m_caption);
    SetDlgItemText(IDC_CHAT_BOX_TEXT, m_text);
    if (m_style == 0) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        CWnd* ok = GetDlgItem(IDOK);
        if (cancel)
            cancel->ShowWindow(SW_HIDE);
        if (ok) {
            CRect client, button;
            GetClientRect(&client);
            ok->GetWindowRect(&button);
            // GetWindowRect gives screen coordinates, while SetWindowPos wants the dialog's own.
            // With a client width of 300 and a button of 80, OK moves to (300 - 80) / 2 = 110 and
            // keeps its height.
            ScreenToClient(&button);
            ok->SetWindowPos(nullptr, (client.Width() - button.Width()) / 2, button.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return TRUE;
}
