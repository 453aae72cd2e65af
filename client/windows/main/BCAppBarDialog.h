// The main window's dialog base: docked to a screen edge as an application
// desktop toolbar, floating, or hidden to its tray icon; it draws its own
// hide button, slides between places, and saves and restores all of this.
#pragma once
#include "BCTrayIcon.h"
#include "Framework.h"
#include <cstdint>
#include <shellapi.h>

constexpr int APPBAR_LEFT = 0;
constexpr int APPBAR_TOP = 1;
constexpr int APPBAR_RIGHT = 2;
constexpr int APPBAR_BOTTOM = 3;
constexpr int APPBAR_FLOATING = -2;
constexpr int APPBAR_NONE = -1;

constexpr uint32_t APPBAR_ALLOW_LEFTRIGHT = 1;
constexpr uint32_t APPBAR_ALLOW_TOPBOTTOM = 2;
constexpr uint32_t APPBAR_ALLOW_FLOAT = 4;
constexpr uint32_t APPBAR_FOLLOW_AUTOHIDE = 0x10;
constexpr uint32_t APPBAR_FOLLOW_ONTOP = 0x20;

// The tray's callback message.
constexpr UINT APPBAR_TRAY_MESSAGE = WM_USER + 31;
constexpr UINT_PTR APPBAR_TIMER_ID = 12345;
constexpr UINT APPBAR_TICK = 500;

// Copied as a whole; 48 bytes.
struct BCAppBarState {
    int32_t size = sizeof(BCAppBarState);
    int32_t state = APPBAR_NONE;
    int32_t autoHide = 0;
    int32_t alwaysOnTop = 0;
    int32_t dockedSize[4] = {};
    RECT floating = {};
};
static_assert(sizeof(BCAppBarState) == 48, "the state record is 48 bytes");

// The registered "AppBarNotify" message (registered once, at first use).
UINT AppBarNotifyMessage();

class BCAppBarDialog : public CDialog {
public:
    BCAppBarDialog(UINT templateId, CWnd* parent);
    ~BCAppBarDialog() override;

    virtual void SaveState(const char* keyPath, const char* subkey);
    virtual int LoadState(const char* keyPath, const char* subkey);
    virtual void OnAppBarStateChange(int proposed, int state);
    virtual void OnAppBarForcedToDocked();
    virtual void OnFullScreenApp(int open);
    virtual void OnTaskbarPosChanged();
    virtual void OnTaskbarStateChange(uint32_t changed, uint32_t bits);
    virtual void OnWindowArrange(int beginning);

    void ApplyState();
    void SetState(int state);
    void SetDockState(int autoHide, int alwaysOnTop, int state);
    void SetAppBarState(const BCAppBarState& state);
    void ShowOnTop();
    void UpdateTray(HICON icon, const char* tip);
    // The docked (or floating) place of the state, in screen pixels.
    RECT EdgeRect(int state) const;
    // The state under the screen point while moving; Ctrl held floats.
    int ProposeState(POINT cursor, bool ctrlDown) const;
    // Moves the floating rectangle onto the screen and halves docked widths
    // beyond half the screen; true when something changed.
    bool FitToScreen();
    // Computes the shown or the hidden place of an auto-hiding bar and slides there.
    void ShowHidden(int show);
    void SlideWindow(const RECT& target);
    // The hide button's rectangle in window coordinates.
    RECT HideButtonRect() const;

    const BCAppBarState& GetAppBarState() const { return m_state; }
    int GetState() const { return m_state.state; }
    int GetStateToRestore() const { return m_restoreState; }
    int GetProposedState() const { return m_proposedState; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetInactiveTime() const { return m_inactiveTime; }
    BCTrayIcon* GetTrayIcon() const { return m_tray; }
    // The shell's answers; tests and platforms that ignore the bar may differ.
    virtual UINT_PTR AppBarMessage(DWORD message, APPBARDATA* data);

protected:
    BOOL OnInitDialog() override;
    // The owner's auto-hide wait in milliseconds, 0 without an owner.
    virtual uint32_t AutoHideWait() const;
    virtual bool OwnerLoaded() const;
    // The owner's "Auto Hide" preference, 0 without an owner.
    virtual int OwnerAutoHide() const;
    virtual bool CanShowTrayPopup() const;
    // The tray's right click: the tray menu at the point.
    virtual void ShowTrayMenuAt(POINT point);
    void Register();
    void Unregister();
    void MoveTo(const RECT& r, UINT extraFlags = 0);
    void SetZOrder();
    void DrawHideButton(bool pushed);

    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnShowWindow(BOOL show, UINT status);
    void OnTimer(UINT_PTR id);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnWindowPosChanged(WINDOWPOS* pos);
    void OnEnterSizeMove();
    void OnMoving(UINT side, LPRECT rect);
    void OnExitSizeMove();
    LRESULT OnNcHitTest(CPoint point);
    void OnNcMouseMove(UINT hit, CPoint point);
    void OnNcLButtonDown(UINT hit, CPoint point);
    void OnNcLButtonUp(UINT hit, CPoint point);
    void OnNcPaint();
    BOOL OnNcActivate(BOOL active);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnDisplayChange(WPARAM, LPARAM);
    void OnSettingChange(UINT flags, LPCSTR section);
    LRESULT OnAppBarNotify(WPARAM notice, LPARAM lParam);
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouse);
    DECLARE_MESSAGE_MAP()

    BCAppBarState m_state;
    int m_restoreState = APPBAR_NONE;
    uint32_t m_flags = 0;
    int m_proposedState = APPBAR_NONE;
    int m_fullScreenOpen = 0;
    uint32_t m_taskbarState = 0;
    uint32_t m_inactiveTime = 0;
    int m_largeFonts = 0;
    int m_hideButtonPressed = 0;
    bool m_hideButtonHeld = false;
    bool m_registered = false;
    BCTrayIcon* m_tray = nullptr;
};
