// Ctrl+Enter as a press of the send button, only while that button could
// be pressed: a posted command bypasses a disabled button and would send
// twice.
#include "BCSendEdit.h"

BOOL BCSendEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd) {
        // The message-time state: the live one misses input that SendInput makes under Wine.
        bool control = ::GetKeyState(VK_CONTROL) < 0 || ::GetAsyncKeyState(VK_CONTROL) < 0;
        HWND dialog = ::GetParent(m_hWnd);
        HWND button = dialog ? ::GetDlgItem(dialog, (int)m_sendButtonId) : nullptr;
        if (control && button) {
            if (::IsWindowEnabled(button) && ::IsWindowVisible(button)) {
                ::SetFocus(button);
                ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(m_sendButtonId, BN_CLICKED), (LPARAM)button);
            }
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}
