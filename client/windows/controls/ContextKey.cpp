// The context-menu key chord of the lists.
#include "ContextKey.h"

BOOL BCContextKey::OnSysKeyDown(HWND window, UINT key, UINT clickMessage)
{
    // Shift as it was when F10 went down: the live state misses a quick chord.
    if (key != VK_F10 || ::GetKeyState(VK_SHIFT) >= 0)
        return FALSE;
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(window, &pt);
    ::PostMessageA(window, clickMessage, MK_SHIFT, (LPARAM)((DWORD(pt.y) << 16) | (DWORD(pt.x) & 0xFFFF)));
    m_taken = true;
    return TRUE;
}

BOOL BCContextKey::OnSysKeyUp(UINT key)
{
    if (key != VK_F10 || !m_taken)
        return FALSE;
    m_taken = false;
    return TRUE;
}
