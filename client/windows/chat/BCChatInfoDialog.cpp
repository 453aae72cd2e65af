// The waiting dialog of a chat being started.
#include "BCChatInfoDialog.h"
#include "ChatCodes.h"
#include "ChatWindowIds.h"

// Shows a waiting animation while a chat starts and tells the chat window when the user gives up.
// Destruction ends in PostNcDestroy, which sends the abort event unless CloseQuietly has set its
// flag.
BCChatInfoDialog::BCChatInfoDialog(HWND chatWindow)
    : BCChatDialog(IDD_CHAT_INFO, nullptr, nullptr), m_chatWindow(chatWindow)
{
}

BOOL BCChatInfoDialog::OnInitDialog()
{
    BCChatDialog::OnInitDialog();
    // A repeat count of -1 loops the clip, and frames 0 to -1 mean all of it.
    if (HWND animation = ::GetDlgItem(m_hWnd, IDC_CHAT_INFO_ANIMATION)) {
        ::SendMessageA(animation, ACM_OPENA, 0, LPARAM(MAKEINTRESOURCEA(IDR_CHAT_WAITING_AVI)));
        ::SendMessageA(animation, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, -1));
    }
    return TRUE;
}

LRESULT BCChatInfoDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == B_WM_CHAT_EVENT) {
        SetDlgItemText(IDC_CHAT_INFO_TEXT, "Getting Chat Info.");
        return 0;
    }
    return BCChatDialog::WindowProc(message, wParam, lParam);
}

void BCChatInfoDialog::CloseQuietly()
{
    // Set first, because DestroyWindow reaches PostNcDestroy before it returns.
    m_quiet = true;
    DestroyWindow();
}

void BCChatInfoDialog::PostNcDestroy()
{
    // Sent before the base call, since a modeless dialog deletes itself there.
    if (!m_quiet && ::IsWindow(m_chatWindow))
        ::SendMessageA(m_chatWindow, B_WM_CHAT_EVENT, BC_CHAT_EV_ABORTED, 0);
    BCChatDialog::PostNcDestroy();
}
