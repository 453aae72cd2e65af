// The edit combo's text access and dialog-friendly keys.
#include "BCEditCombo.h"

#include <cstring>
#include <vector>

void BCEditCombo::GetText(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    int sel = GetCurSel();
    if (sel != CB_ERR) {
        int len = GetLBTextLen(sel);
        if (len >= 0) {
            // The list's text length leaves out the NUL, hence the extra byte.
            std::vector<char> item(size_t(len) + 1, '\0');
            GetLBText(sel, item.data());
            strncpy(buffer, item.data(), size_t(size) - 1);
            // strncpy adds no NUL when the item fills the buffer: "Arial" with size 4 copies "Ari"
            // and this line ends it.
            buffer[size - 1] = '\0';
            return;
        }
    }
    ::GetWindowTextA(m_hWnd, buffer, size);
    buffer[size - 1] = '\0';
}

void BCEditCombo::SetText(const char* text, int exact)
{
    if (!text)
        text = "";
    int count = GetCount();
    size_t want = strlen(text);
    for (int i = 0; i < count; ++i) {
        int len = GetLBTextLen(i);
        if (len < 0)
            continue;
        std::vector<char> item(size_t(len) + 1, '\0');
        GetLBText(i, item.data());
        // Without exact, "ar" picks "Arial", and an empty text compares zero characters, so it
        // picks the first item.
        bool match = exact ? _stricmp(item.data(), text) == 0 : _strnicmp(item.data(), text, want) == 0;
        if (match) {
            SetCurSel(i);
            return;
        }
    }
    // Clearing the selection also empties the edit field, so the text has to be set afterwards.
    // GetText then finds no selection and reads it back from the window.
    SetCurSel(-1);
    ::SetWindowTextA(m_hWnd, text);
}

BOOL BCEditCombo::PreTranslateMessage(MSG* pMsg)
{
    // Keys typed in the edit field carry the child's handle, not the combo's, so both are
    // accepted.
    if (pMsg->message != WM_KEYDOWN || !m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return CComboBox::PreTranslateMessage(pMsg);
    HWND parent = ::GetParent(m_hWnd);
    switch (pMsg->wParam) {
    case VK_TAB: {
        bool back = ::GetKeyState(VK_SHIFT) < 0;
        HWND next = parent ? ::GetNextDlgTabItem(parent, m_hWnd, back) : nullptr;
        if (next)
            ::SetFocus(next);
        // TRUE marks the key as handled, so it is not dispatched any further.
        return TRUE;
    }
    case VK_RETURN:
        if (parent)
            ::SetFocus(parent);
        return TRUE;
    case VK_ESCAPE:
        if (parent)
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), CBN_SELENDCANCEL), (LPARAM)m_hWnd);
        return TRUE;
    case VK_UP:
    case VK_DOWN:
        // With Alt or Ctrl down, or the list already open, the arrow goes on to the base class.
        if (::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && !GetDroppedState()) {
            ShowDropDown(TRUE);
            return TRUE;
        }
        break;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}
