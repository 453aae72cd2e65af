// Creation, placement, the close protocol and help of the client's dialogs.
#include "BCDialog.h"

#include "ClientMessages.h"
#include "MenuHelpContext.h"
#include "PendingRequests.h"
#include "SharedGdiResources.h"
#include "TextHelpers.h"
#include "UserWindows.h"
#include "WindowPlacement.h"

// Runs a dialog from creation to destruction, modal or modeless. Closing a modeless dialog takes
// two stages: WM_CLOSE saves the position and leaves the owner's window list, then a posted close
// request consults CanClose and destroys the window. A modal dialog ends directly in WM_CLOSE,
// without that question. The modal flag steers nearly every handler, down to whether the object
// deletes itself after its window.
BEGIN_MESSAGE_MAP(BCDialog, CDialog)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_HELPINFO()
    ON_WM_INITMENU()
    ON_MESSAGE(B_MSG_CLOSE_WINDOW, OnCloseWindowMessage)
    ON_MESSAGE(BC_MSG_CHAT_CLOSE, OnChatCloseMessage)
END_MESSAGE_MAP()

BCDialog::BCDialog(BCContact* owner, UINT dialogId, HICON icon, const char* placementName, UINT helpId, CWnd* parent)
    : CDialog(dialogId, parent), m_icon(icon ? icon : GetIcon(26)), m_helpId(helpId),
      m_placementName(DupString(placementName)), m_owner(owner), m_closeRequestMessage(B_MSG_CLOSE_WINDOW)
{
}

BCDialog::~BCDialog() { ReplaceString(&m_placementName, nullptr); }

INT_PTR BCDialog::DoModal()
{
    // Must be set before the window exists, because OnCreate and OnInitDialog already read it.
    m_modal = TRUE;
    return CDialog::DoModal();
}

BOOL BCDialog::CreateModeless(UINT dialogId) { return CreateOwnedModeless(dialogId, nullptr); }

BOOL BCDialog::CreateOwnedModeless(UINT dialogId, CWnd* owner)
{
    LPCSTR name = MAKEINTRESOURCEA(dialogId);
    HINSTANCE instance = AfxFindResourceHandle(name, (LPCSTR)RT_DIALOG);
    HRSRC found = ::FindResourceA(instance, name, (LPCSTR)RT_DIALOG);
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    auto* tmpl = loaded ? (LPCDLGTEMPLATEA)::LockResource(loaded) : nullptr;
    // A missing template yields FALSE here, before any window is attempted.
    return tmpl && CreateIndirect(tmpl, owner) && m_hWnd != nullptr;
}

BOOL BCDialog::CreateFromResource(UINT dialogId, UINT dataWord)
{
    m_helpId = dataWord;
    return CreateModeless(dialogId);
}

int BCDialog::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDialog::OnCreate(lpcs) == -1)
        return -1;
    if (m_modal)
        ModifyStyle(WS_MINIMIZEBOX, 0);
    return 0;
}

BOOL BCDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_icon) {
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_icon);
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_icon);
    }
    if (!m_modal && m_placementName)
        RestorePlacement();
    return TRUE;
}

BOOL BCDialog::CanClose() { return TRUE; }

void BCDialog::SavePlacement()
{
    if (m_placementName)
        SaveWindowPosition(this, m_placementName);
}

BOOL BCDialog::RestorePlacement() { return m_placementName && RestoreWindowPosition(this, m_placementName); }

void BCDialog::SetOwner(BCContact* owner) { m_owner = owner; }

LRESULT BCDialog::OnCloseRequest(WPARAM, LPARAM)
{
    // The flag is tested first, so CanClose is not asked again after a refusal. If it returns
    // FALSE on request one, the dialog stays open; request two goes straight to DestroyWindow.
    if (!m_closeRefused && !CanClose()) {
        m_closeRefused = TRUE;
        return 0;
    }
    if (m_modal)
        EndDialog(0);
    else
        DestroyWindow();
    return 0;
}

LRESULT BCDialog::OnCloseWindowMessage(WPARAM wParam, LPARAM lParam)
{
    // Both close messages are in the map, but just the one chosen in m_closeRequestMessage acts;
    // the other gets default processing.
    return m_closeRequestMessage == B_MSG_CLOSE_WINDOW ? OnCloseRequest(wParam, lParam) : Default();
}

LRESULT BCDialog::OnChatCloseMessage(WPARAM wParam, LPARAM lParam)
{
    return m_closeRequestMessage == BC_MSG_CHAT_CLOSE ? OnCloseRequest(wParam, lParam) : Default();
}

void BCDialog::OnClose()
{
    if (m_modal) {
        EndDialog(0);
        return;
    }
    // The position is saved at this stage because OnCloseRequest does not save it.
    if (m_placementName)
        SavePlacement();
    // The owner's list posts the close request; without an entry the
    // dialog asks itself, so that it still closes through CanClose.
    if (!UnregisterUserWindow(m_owner, this))
        PostMessage(m_closeRequestMessage);
}

void BCDialog::OnCancel()
{
    if (m_modal)
        SendMessage(WM_CLOSE);
    else
        PostMessage(WM_CLOSE);
}

void BCDialog::OnOK()
{
    if (m_modal) {
        CDialog::OnOK();
        return;
    }
    // Failed validation leaves the dialog open with its input.
    if (UpdateData(TRUE))
        SendMessage(WM_CLOSE);
}

BOOL BCDialog::OnHelpInfo(HELPINFO* info)
{
    UINT id = 0;
    if (info && info->iContextType == HELPINFO_MENUITEM)
        id = GetMenuHelpContext((UINT)info->iCtrlId);
    // Covers help asked outside a menu as well as menu items without a context of their own.
    if (id == 0)
        id = m_helpId;
    WinHelp(id, HELP_CONTEXT);
    return TRUE;
}

void BCDialog::OnInitMenu(CMenu* menu)
{
    CDialog::OnInitMenu(menu);
    // The style is read each time a menu opens, so the graying follows the current frame.
    if (GetExStyle() & WS_EX_DLGMODALFRAME) {
        HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
        ::EnableMenuItem(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
        ::EnableMenuItem(system, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
    }
}

void BCDialog::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Pending requests must drop the pointer while the object still exists. The delete comes last,
    // since no member may be touched after it.
    g_pendingRequests.ForgetWindow(this);
    if (!m_modal)
        delete this;
}
