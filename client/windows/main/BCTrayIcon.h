// The program's one tray icon: one shell notification record, added at the
// first update, modified after, removed when the holder goes.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>

class BCTrayIcon {
public:
    static constexpr UINT kIconId = 12345;
    // The main window's "Open" command, posted on a double click.
    static constexpr UINT kOpenCommand = 106;

    BCTrayIcon();
    ~BCTrayIcon();
    BCTrayIcon(const BCTrayIcon&) = delete;
    BCTrayIcon& operator=(const BCTrayIcon&) = delete;

    void Attach(HWND hWnd, UINT nCallbackMessage);
    // An icon resource and a string of the program, either 0 for none.
    BOOL SetIconAndTip(UINT nIconId, UINT nStringId);
    // Adds, modifies or (without an icon) deletes; FALSE when the shell refused.
    BOOL Update(HICON hIcon, LPCSTR lpszTip);
    // The tray's mouse notice: a double click opens, a right click asks for the menu.
    void OnNotify(UINT nIconId, UINT nMouseMessage);

    // Called with the cursor position on a right click, after the window came to the front.
    std::function<void(POINT)> onMenu;

    const NOTIFYICONDATAA& GetData() const { return m_data; }
    HICON GetIcon() const { return m_data.hIcon; }
    // The last shell call made (NIM_ADD, NIM_MODIFY, NIM_DELETE), or -1.
    int GetLastCall() const { return m_nLastCall; }
    // Updates asked for so far (the shell is called only on a change).
    int GetUpdateCount() const { return m_nUpdates; }

private:
    NOTIFYICONDATAA m_data;
    int m_nLastCall = -1;
    int m_nUpdates = 0;
    HICON m_hLoadedIcon = nullptr;
};
