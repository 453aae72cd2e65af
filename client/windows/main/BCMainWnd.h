// The client's main window: a modeless dialog with the command window that
// receives the worker threads' notifications, the status display, one list
// of the owner's contacts and the 500 ms timer of the core's periodic work.
#pragma once
#include "BCCommandWnd.h"
#include "Framework.h"

class BCContact;

class BCMainWnd : public CDialog {
public:
    BCMainWnd();
    ~BCMainWnd() override;

    // Creates the window from its template, without a parent.
    BOOL CreateMainWindow();
    HWND GetCommandWindowHandle() const { return m_commandWnd.m_hWnd; }
    void ShowMainWindow(int minimise);
    void Shutdown();
    void SetStatusDisplay(int status);
    int GetStatusDisplay() const { return m_status; }
    const char* GetStatusText() const;

    // The contact list.
    void AddContact(BCContact* user);
    void RemoveContact(BCContact* user);
    void UpdateContact(BCContact* user);
    void RebuildLists();
    int GetListCount() const;
    CString GetListText(int index) const;

    void CountModal(int delta) { m_modalCount += delta; }
    int GetModalCount() const { return m_modalCount; }

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnChooseOwner(WPARAM, LPARAM);
    LRESULT OnAutoSleep(WPARAM, LPARAM);
    LRESULT OnLoginReplyMessage(WPARAM code, LPARAM argument);
    LRESULT OnConnectResult(WPARAM code, LPARAM);
    LRESULT OnListenerReady(WPARAM, LPARAM);
    LRESULT OnMailCheck(WPARAM code, LPARAM value);
    LRESULT OnMustChangePassword(WPARAM, LPARAM);
    LRESULT OnOpenFloating(WPARAM uin, LPARAM point);
    void LayOut();
    CString RowText(BCContact* user) const;

    BCCommandWnd m_commandWnd;
    CListBox m_contacts;
    CButton m_statusButton;
    int m_status = 0;
    int m_modalCount = 0;
    bool m_timerRunning = false;
};

// The application's main window; null before it is made and after it goes.
extern BCMainWnd* g_mainDialog;
