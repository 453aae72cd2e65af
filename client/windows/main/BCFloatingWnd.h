// The floating windows: a borderless one-line strip on the desktop for the
// owner ("Kiv" with the tray icon) or one contact (his icon and name); its
// right-click menu and double click act on him, and it drags anywhere.
#pragma once
#include "BCURLDropTarget.h"
#include "Framework.h"

class BCContact;
class BCOwner;

class BCFloatingWnd : public CWnd {
public:
    // alignment 0 centres on the point, -1 puts the top-left corner there,
    // anything else the right (or bottom) edge. 0 when creation failed.
    BOOL Create(int x, int y, int alignX, int alignY, CWnd* parent);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Dropped at the screen point: closes over a visible, always-on-top main window.
    bool ClosesWhenDroppedAt(POINT screen) const;

protected:
    virtual int ComputeWidth() = 0;
    virtual void Paint(HDC dc) = 0;
    // The text and background colours of the user's state.
    void PrepareColours(HDC dc, int32_t state, bool lastStatus);
    void PostNcDestroy() override;
    LRESULT OnNcHitTest(CPoint point);
    void OnClose();
    void OnExitSizeMove();
    void OnPaint();
    // The menus opened on the window are the program's, drawn by it.
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    LRESULT OnDestroyRequest(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    int m_width = 50;
    int m_height = 0;
};

class BCFloatingOwnerWnd : public BCFloatingWnd {
public:
    BCFloatingOwnerWnd(BCOwner* owner, int icon) : m_owner(owner), m_icon(icon) {}
    int GetIcon() const { return m_icon; }

protected:
    int ComputeWidth() override;
    void Paint(HDC dc) override;
    void OnNcRButtonDown(UINT hit, CPoint point);
    void OnNcLButtonDblClk(UINT hit, CPoint point);
    LRESULT OnIconChange(WPARAM icon, LPARAM);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    BCOwner* m_owner;
    int m_icon;
};

class BCFloatingContactWnd;

// Users dragged onto the window are accepted and left alone; addresses
// and files go to this window's contact.
class BCFloatingDropTarget : public BCURLDropTarget {
public:
    explicit BCFloatingDropTarget(BCFloatingContactWnd* window) : m_window(window) {}
    int OnDropUser(CWnd*, uint32_t, int32_t, const char*, int, int) override { return 1; }
    int OnDragOverUser(CWnd*, int32_t, int, int) override { return 1; }
    BCContact* TargetAt(CWnd* window, int x, int y, int mode) override;
    void OnLeave(CWnd*) override {}

private:
    BCFloatingContactWnd* m_window;
};

class BCFloatingContactWnd : public BCFloatingWnd {
public:
    explicit BCFloatingContactWnd(BCContact* contact) : m_contact(contact) {}
    BCContact* GetContact() const { return m_contact; }

protected:
    int ComputeWidth() override;
    void Paint(HDC dc) override;
    int OnCreate(LPCREATESTRUCT create);
    void OnTimer(UINT_PTR id);
    void OnNcRButtonDown(UINT hit, CPoint point);
    void OnNcLButtonDblClk(UINT hit, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    BCContact* m_contact;
    BCFloatingDropTarget m_dropTarget{this};
};

// The core's maker: the owner's window (subkey 2) or a contact's (1), centred on the point.
CWnd* CreateFloatingWindow(BCContact* user, int subkey, int x, int y);
