// CFrameWnd: a top-level window with a menu whose client area is one child,
// the pane (id kFirstPaneId: a view or a splitter holding views). It keeps
// the active view, hands it the focus and offers it every command first.
// Like every MFC frame it deletes itself when its window is destroyed.
#pragma once
#include "Wnd.h"

class CView;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    // ---- Operations
    static constexpr UINT kFirstPaneId = 0xE900;
    static const CRect rectDefault;

    CFrameWnd() = default;
    // A null class name means the framework's default class; lpszMenuName
    // names a menu resource (MAKEINTRESOURCE) or is null.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0);
    CView* GetActiveView() const { return m_pActiveView; }
    // The pane child, or null.
    CWnd* GetPaneWindow() const { return GetDlgItem((int)kFirstPaneId); }

    // ---- Overridables
    // The active view gets the focus and the first look at commands.
    virtual void SetActiveView(CView* pViewNew);
    // Sizes the pane child to the client area.
    virtual void RecalcLayout();
    // The active view, then the frame, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, KivMsg* pMsg) override;
    void PostNcDestroy() override;

protected:
    // ---- Called by derived classes
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnDestroy();

private:
    friend class CView;
    CView* m_pActiveView = nullptr;
};
