// CDialog: a window made from a dialog template. DoModal runs the
// dialog's own message loop with its owner disabled, so PreTranslateMessage
// keeps working and modal dialogs nest; Create makes it modeless.
#pragma once
#include "DataExchange.h"
#include "Wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // ---- Operations
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    // Modeless.
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);

    // Modal.
    BOOL InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    // Ends the modal loop with nResult (a modeless dialog is only hidden).
    void EndDialog(int nResult);
    // TRUE while DoModal's loop runs for this dialog.
    BOOL IsModalLoopRunning() const { return m_bContinueModal; }
    // TRUE: controls to members, checked; FALSE: members to controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1); }
    void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
    DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }

    LPCSTR m_lpszTemplateName = nullptr;
    LPCDLGTEMPLATEA m_lpDialogTemplate = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    // ---- Overridables: a dialog class overrides these
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    // A dialog's own ends with IsDialogMessage.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Commands the dialog does not handle go on to the application.
    BOOL OnCmdMsg(UINT nID, int nCode, KivMsg* pMsg) override;

protected:
    // ---- Called by derived classes (the system's common dialogs)
    DECLARE_MESSAGE_MAP()
    // The window that a modal run disables: the parent's top-level window,
    // else the main window.
    HWND PreModal();

private:
    // ---- The framework's own
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    LPCDLGTEMPLATEA LoadTemplate(LPCSTR lpszTemplateName) const;
    int m_nModalResult = -1;
    BOOL m_bContinueModal = FALSE;
};
