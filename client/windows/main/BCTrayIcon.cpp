// The tray icon's shell calls and its mouse notices.
#include "BCTrayIcon.h"

#include <cstring>

#include "WinApp.h"

// Keeps one shell notification record and turns icon and text requests into tray calls.
// SetIconAndTip loads the resources and hands them to Update, which picks add, modify or delete
// from whether the record already holds an icon. Mouse notices come back through OnNotify, which
// posts the open command or calls onMenu. Attach has to come first, since the notices need its
// window and message number.
BCTrayIcon::BCTrayIcon()
{
    std::memset(&m_data, 0, sizeof m_data);
    // The first version of the record: every shell takes it.
    m_data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    m_data.uID = kIconId;
}

BCTrayIcon::~BCTrayIcon()
{
    SetIconAndTip(0, 0);
    if (m_hLoadedIcon)
        ::DestroyIcon(m_hLoadedIcon);
}

void BCTrayIcon::Attach(HWND hWnd, UINT nCallbackMessage)
{
    m_data.hWnd = hWnd;
    m_data.uCallbackMessage = nCallbackMessage;
}

BOOL BCTrayIcon::SetIconAndTip(UINT nIconId, UINT nStringId)
{
    HICON hIcon = nullptr;
    if (nIconId) {
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIconId), (LPCSTR)RT_GROUP_ICON);
        hIcon = (HICON)::LoadImageA(hInst, MAKEINTRESOURCEA(nIconId), IMAGE_ICON, 16, 16, 0);
    }
    char tip[64] = "";
    if (nStringId)
        ::LoadStringA(AfxGetResourceHandle(), nStringId, tip, sizeof tip);
    BOOL ok = Update(hIcon, nStringId ? tip : nullptr);
    // The shell keeps its own copy: the one loaded before can go now.
    if (m_hLoadedIcon && m_hLoadedIcon != hIcon)
        ::DestroyIcon(m_hLoadedIcon);
    m_hLoadedIcon = hIcon;
    return ok;
}

BOOL BCTrayIcon::Update(HICON hIcon, LPCSTR lpszTip)
{
    ++m_nUpdates;
    DWORD call;
    m_data.uFlags = 0;
    if (hIcon) {
        // A handle left in the record means the shell already shows the icon, so the same field
        // decides between adding and modifying.
        call = m_data.hIcon ? NIM_MODIFY : NIM_ADD;
        m_data.hIcon = hIcon;
        m_data.uFlags |= NIF_ICON;
    } else {
        if (!m_data.hIcon)
            return TRUE;
        call = NIM_DELETE;
    }
    if (lpszTip) {
        // The first record version holds 64 characters with the terminator.
        ::lstrcpynA(m_data.szTip, lpszTip, 64);
        if (m_data.szTip[0])
            m_data.uFlags |= NIF_TIP;
    }
    if (m_data.uCallbackMessage && m_data.hWnd)
        m_data.uFlags |= NIF_MESSAGE;
    m_nLastCall = (int)call;
    BOOL ok = ::Shell_NotifyIconA(call, &m_data);
    // A refused call clears the handle too, so the next update with an icon adds it afresh, and
    // one without an icon returns TRUE without a shell call.
    if (call == NIM_DELETE || !ok)
        m_data.hIcon = nullptr;
    return ok;
}

void BCTrayIcon::OnNotify(UINT nIconId, UINT nMouseMessage)
{
    if (nIconId != kIconId || !m_data.hWnd)
        return;
    if (nMouseMessage == WM_LBUTTONDBLCLK) {
        ::SetForegroundWindow(m_data.hWnd);
        ::PostMessageA(m_data.hWnd, WM_COMMAND, kOpenCommand, 0);
    } else if (nMouseMessage == WM_RBUTTONUP) {
        ::SetForegroundWindow(m_data.hWnd);
        POINT pt;
        ::GetCursorPos(&pt);
        if (onMenu)
            onMenu(pt);
    }
}
