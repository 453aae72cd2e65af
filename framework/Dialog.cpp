// Dialog creation from templates, the modal loop and the default buttons.
#include "Dialog.h"

#include "ThreadState.h"
#include "WinApp.h"

// Turns a dialog template into a window and runs it modeless or modal. CreateIndirect hooks the
// window creation for this object; WM_INITDIALOG then leads to OnInitDialog, which loads the
// controls through UpdateData and DoDataExchange. DoModal disables the owner and pumps messages
// until EndDialog clears m_bContinueModal, then hides the window, restores the owner and destroys
// the window. OnOK ends the dialog only after its values have been saved and checked.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {
// Every message is handled through the window procedure; the dialog
// manager's own default handling follows when this answers FALSE.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

// Only the pointer is kept, so a name that is a real string must stay valid until the template is
// loaded.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
}

LPCDLGTEMPLATEA CDialog::LoadTemplate(LPCSTR lpszTemplateName) const
{
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, (LPCSTR)RT_DIALOG);
    HRSRC hRes = ::FindResourceA(hInst, lpszTemplateName, (LPCSTR)RT_DIALOG);
    HGLOBAL hTemplate = hRes ? ::LoadResource(hInst, hRes) : nullptr;
    return hTemplate ? (LPCDLGTEMPLATEA)::LockResource(hTemplate) : nullptr;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
    LPCDLGTEMPLATEA tmpl = LoadTemplate(lpszTemplateName);
    return tmpl ? CreateIndirect(tmpl, pParentWnd) : FALSE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    if (m_hWnd || !lpDialogTemplate)
        return FALSE;
    AfxInitCommonControls();
    AfxInitRichEdit();
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    // The hook must be in place first, because WM_INITDIALOG and earlier messages arrive inside
    // the create call.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), lpDialogTemplate,
                                             pParentWnd ? pParentWnd->m_hWnd : nullptr, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_lpszTemplateName = nullptr;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

HWND CDialog::PreModal()
{
    HWND h = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!h) {
        CWnd* pMain = AfxGetMainWnd();
        if (pMain && pMain != this)
            h = pMain->m_hWnd;
    }
    while (h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return h;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATEA tmpl = m_lpDialogTemplate ? m_lpDialogTemplate : LoadTemplate(m_lpszTemplateName);
    if (!tmpl || m_hWnd)
        return -1;
    HWND hOwner = PreModal();
    // An owner that is already disabled, for example by another modal dialog, is not enabled at
    // the end by this one.
    const bool enableOwner = hOwner && ::IsWindowEnabled(hOwner);
    if (enableOwner)
        ::EnableWindow(hOwner, FALSE);

    // The result and the flag are set before the creation because OnInitDialog runs inside it and
    // may call EndDialog; set later, they would overwrite its result and start the loop.
    m_nModalResult = -1;
    m_bContinueModal = TRUE;
    // CreateIndirect replaces m_pParentWnd with the owner's object; the saved pointer lets a
    // second DoModal start from the original parent.
    CWnd* pSavedParent = m_pParentWnd;
    if (CreateIndirect(tmpl, CWnd::FromHandle(hOwner))) {
        if (m_bContinueModal) {
            if (!(GetStyle() & WS_VISIBLE))
                ShowWindow(SW_SHOWNORMAL);
            while (m_bContinueModal) {
                if (!AfxPumpMessage()) {
                    // Leave WM_QUIT for the loop outside.
                    ::PostQuitMessage((int)AfxGetThreadState()->msgCur.wParam);
                    m_nModalResult = -1;
                    break;
                }
            }
        }
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_bContinueModal = FALSE;
    // The owner comes back before the dialog goes, so that it gets the activation.
    if (enableOwner)
        ::EnableWindow(hOwner, TRUE);
    if (hOwner && ::IsWindow(hOwner))
        ::SetActiveWindow(hOwner);
    DestroyWindow();
    m_pParentWnd = pSavedParent;
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // A modal window is not destroyed here: DoModal sees the cleared flag, leaves its loop and
    // does the cleanup once the calling handler has returned.
    if (m_bContinueModal) {
        m_bContinueModal = FALSE;
        PostMessage(WM_NULL); // wakes the modal loop if this came from outside it
    } else if (m_hWnd) {
        ::EndDialog(m_hWnd, nResult);
    }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog()
{
    // Members that DDX_Control binds get their windows in this call, so an override can use them
    // only afterwards.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // A multi-line edit keeps Esc for itself; the dialog should still cancel.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL)
        && (::GetWindowLongPtrA(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE) && ::IsChild(m_hWnd, pMsg->hwnd)) {
        // ES_MULTILINE is only a style bit and means something else for other window classes, so
        // the class name has to confirm an edit control.
        char cls[16] = {};
        ::GetClassNameA(pMsg->hwnd, cls, sizeof cls);
        HWND hCancel = ::GetDlgItem(m_hWnd, IDCANCEL);
        // Without a cancel button Esc still cancels; a disabled one blocks this path, and the key
        // goes on to the code below.
        if (lstrcmpiA(cls, "Edit") == 0 && (!hCancel || ::IsWindowEnabled(hCancel))) {
            // As the dialog manager does: Esc is a click of the id-2 button.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)hCancel);
            return TRUE;
        }
    }
    const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    const bool mouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
    // TRUE means the dialog manager has already dealt with the message, so it must not be
    // dispatched again.
    return (key || mouse) && ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, KivMsg* pMsg)
{
    if (CWnd::OnCmdMsg(nID, nCode, pMsg))
        return TRUE;
    // Only code 0, used by menu choices and button clicks, goes on to the application; a control
    // notification such as EN_CHANGE ends here.
    if (nCode != 0)
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pMsg);
}
