// The client's main window: the group bar with the "All" and "Online"
// lists, the owner's row, the main-menu and status buttons, the hidden
// command window of the worker threads' notices, and the 500 ms timer of
// the core's periodic work, the tray icon and the floating windows.
#pragma once
#include "BCAppBarDialog.h"
#include "BCCommandWnd.h"
#include "BCGroupBar.h"
#include "BCStatusButton.h"

class BCContact;
class BCFlatStatusButton;
class BCMainContactListBox;

constexpr int MAIN_MIN_WIDTH = 88;
constexpr int MAIN_MIN_HEIGHT = 200;

class BCMainWnd : public BCAppBarDialog {
public:
    BCMainWnd();
    ~BCMainWnd() override;

    // Creates the window from its template, without a parent.
    BOOL CreateMainWindow();
    HWND GetCommandWindowHandle() const { return m_commandWnd.m_hWnd; }
    void ShowMainWindow(int startHidden);
    void Shutdown();
    void SavePlacement();
    void SetStatusDisplay(int status);
    int GetStatusDisplay() const { return m_status; }
    const char* GetStatusText() const;

    void AddContact(BCContact* user);
    void RemoveContact(BCContact* user);
    void MoveContact(BCContact* user, int32_t state);
    void UpdateContact(BCContact* user);
    void SelectContact(BCContact* user);
    void RebuildLists();
    void ShowListExtras(int hide);
    void SetListDisplayFlag(int flag);
    void ApplyDockState();
    void SetCellCount(int cells);
    void InvalidateLists();
    void RedrawContactIfVisible(BCContact* user);

    void CountModal(int delta) { m_modalCount += delta; }
    int GetModalCount() const { return m_modalCount; }

    BCGroupBar& GetGroupBar() { return m_groupBar; }
    BCStatusButton& GetMenuButton() { return m_menuButton; }
    BCMainContactListBox* GetAllList() const { return m_allList; }
    BCMainContactListBox* GetOnlineList() const { return m_onlineList; }
    BCMainContactListBox* GetOwnerList() const { return m_ownerList; }
    BCFlatStatusButton* GetStatusButton() const { return m_statusButton; }
    RECT GetMargins() const { return m_margins; }
    bool IsTimerRunning() const { return m_timer != 0; }
    // Where the main menu opens for the button's screen rectangle; fromRight
    // tells that x is the menu's right edge.
    POINT MainMenuPoint(const RECT& button, bool* fromRight) const;
    // The contact of the selected row of the current cell's list, or null.
    BCContact* SelectedContact() const;
    // The main timer's tick (timer 12345).
    void OnMainTick();
    // The tray icon's image index as of the last tick.
    int GetTrayIconIndex() const { return m_trayIcon; }
    // A per-contact command for that user; false when it is none.
    bool RunContactCommand(UINT id, BCContact* user);

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnAppBarStateChange(int proposed, int state) override;
    uint32_t AutoHideWait() const override;
    bool OwnerLoaded() const override;
    int OwnerAutoHide() const override;
    bool CanShowTrayPopup() const override;
    void ShowTrayMenuAt(POINT point) override;

    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    BOOL OnHelpInfo(HELPINFO* info);
    void OnInitMenu(CMenu* menu);
    BOOL OnSetCursor(CWnd* window, UINT hit, UINT message);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    void OnSysColorChange();
    LRESULT OnDisplayChange(WPARAM, LPARAM);
    LRESULT OnClearOtherSelection(WPARAM kind, LPARAM);
    LRESULT OnOpenFloating(WPARAM uin, LPARAM point);
    LRESULT OnChooseOwner(WPARAM, LPARAM);
    LRESULT OnAutoSleep(WPARAM, LPARAM);
    LRESULT OnRegistrationComplete(WPARAM, LPARAM);
    LRESULT OnConnectionReply(WPARAM code, LPARAM argument);
    LRESULT OnConnectionUp(WPARAM, LPARAM);
    LRESULT OnConnectionChoice(WPARAM code, LPARAM);
    LRESULT OnMailCheckReply(WPARAM code, LPARAM value);

    void LayOut(int width, int height);
    void PopUpMainMenu();
    void OnTrayOpen();
    void OnOpenMainWindow();
    void EnterSleep();
    // Floating window of the user at his row (the main window without one).
    void FloatAtRow(BCContact* user, BCMainContactListBox* list);
    bool RunRangeCommand(UINT id);

    BCCommandWnd m_commandWnd;
    BCGroupBar m_groupBar;
    BCStatusButton m_menuButton;
    BCMainContactListBox* m_allList = nullptr;
    BCMainContactListBox* m_onlineList = nullptr;
    BCMainContactListBox* m_ownerList = nullptr;
    BCFlatStatusButton* m_statusButton = nullptr;
    HWND m_tooltip = nullptr;
    RECT m_margins = {};
    UINT_PTR m_timer = 0;
    int m_startMinimized = 0;
    int m_modalCount = 0;
    int m_status = -1;
    int m_trayIcon = 25;
    bool m_cursorOverButton = false;
};

// The application's main window; null before it is made and after it goes.
extern BCMainWnd* g_mainDialog;
