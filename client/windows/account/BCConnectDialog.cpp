// The password dialog and its check by the server.
#include "BCConnectDialog.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MainWindowIds.h"
#include "MessageBoxes.h"
#include "Owners.h"
#include "Requests.h"
#include "SignIn.h"
#include "Validation.h"

namespace {
constexpr int MAX_PASSWORD = 8;
// OnOK counts a wrong try only when the owner list is in use. Three wrong tries there send the
// fourth OK to the server; without the list the count stays 0 and the check stays local.
constexpr int SERVER_CHECK_AFTER = 3;
const char* const INCORRECT_PASSWORD = "Incorrect password";
} // namespace

// A check by the server runs through these handlers: OnOK calls GoOnline, OnConnectResult hears
// how the connect went, OnListenerReady sends the password, and OnPasswordChecked closes the
// dialog or gives the inputs back. OnRequestsAborted ends the wait when the requests are dropped.
BEGIN_MESSAGE_MAP(BCConnectDialog, BCDialog)
    ON_MESSAGE(B_MSG_SESSION, OnConnectResult)
    ON_MESSAGE(B_MSG_SOCKETS, OnListenerReady)
    ON_MESSAGE(BC_MSG_PASSWORD_CHECK_REPLY, OnPasswordChecked)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

BCConnectDialog::BCConnectDialog(const char* userName, const char* savedPassword, int saveFlag, UINT titleId,
                                 UINT promptId, int showSaveBox, int ownerPicker, CWnd* parent)
    : BCDialog(nullptr, IDD_CONNECT, nullptr, nullptr, 81, parent), m_userName(userName ? userName : ""),
      m_savedPassword(savedPassword ? savedPassword : ""), m_save(saveFlag), m_titleId(titleId), m_promptId(promptId),
      m_showSaveBox(showSaveBox), m_ownerPicker(ownerPicker)
{
}

BOOL BCConnectDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_CONNECT_PASSWORD, EM_LIMITTEXT, MAX_PASSWORD, 0);
    ::SetDlgItemTextA(m_hWnd, IDC_CONNECT_USER, m_userName);
    ::CheckDlgButton(m_hWnd, IDC_CONNECT_SAVE, m_save ? BST_CHECKED : BST_UNCHECKED);
    // A saved password is filled in only where the save box shows. Where the dialog verifies a
    // password the field starts empty, so it has to be typed.
    if (m_save && m_showSaveBox && !m_savedPassword.IsEmpty())
        ::SetDlgItemTextA(m_hWnd, IDC_CONNECT_PASSWORD, m_savedPassword);
    if (!m_showSaveBox)
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_CONNECT_SAVE), SW_HIDE);
    char text[256];
    // LoadStringA returns 0 for a missing string, which leaves the template's text in place just
    // as an id of 0 does.
    if (m_promptId && ::LoadStringA(AfxGetResourceHandle(), m_promptId, text, sizeof text) > 0)
        ::SetDlgItemTextA(m_hWnd, IDC_CONNECT_PROMPT, text);
    if (m_titleId && ::LoadStringA(AfxGetResourceHandle(), m_titleId, text, sizeof text) > 0)
        ::SetWindowTextA(m_hWnd, text);
    HWND owners = ::GetDlgItem(m_hWnd, IDC_CONNECT_OWNERS);
    if (m_ownerPicker) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_CONNECT_USER), SW_HIDE);
        for (int i = 0; i < g_owners.GetCount(); ++i) {
            auto* owner = static_cast<BCOwner*>(g_owners[i]);
            // The returned index is used rather than i, because a sorted list may place the name
            // elsewhere. The UIN goes in as item data, so TakeChosenOwner needs no lookup by name.
            LRESULT item = ::SendMessageA(owners, CB_ADDSTRING, 0, LPARAM(owner->GetDisplayName()));
            ::SendMessageA(owners, CB_SETITEMDATA, WPARAM(item), LPARAM(owner->GetUin()));
        }
        if (g_owner)
            ::SendMessageA(owners, CB_SELECTSTRING, WPARAM(-1), LPARAM(g_owner->GetDisplayName()));
    } else
        ::ShowWindow(owners, SW_HIDE);
    return TRUE;
}

void BCConnectDialog::TakeChosenOwner()
{
    if (!m_ownerPicker)
        return;
    HWND owners = ::GetDlgItem(m_hWnd, IDC_CONNECT_OWNERS);
    LRESULT item = ::SendMessageA(owners, CB_GETCURSEL, 0, 0);
    // With nothing selected m_chosenUin keeps its earlier value, which is 0 or what SetChosenUin
    // gave it.
    if (item != CB_ERR)
        m_chosenUin = uint32_t(::SendMessageA(owners, CB_GETITEMDATA, WPARAM(item), 0));
}

bool BCConnectDialog::ReadInputs()
{
    char text[64] = "";
    ::GetDlgItemTextA(m_hWnd, IDC_CONNECT_PASSWORD, text, sizeof text);
    const char* start = text;
    // Leading blanks and tabs are dropped and trailing ones kept: "  abc " becomes "abc ".
    while (*start == ' ' || *start == '\t')
        ++start;
    m_password = start;
    m_save = ::IsDlgButtonChecked(m_hWnd, IDC_CONNECT_SAVE) == BST_CHECKED;
    // The choice is taken before the password is validated, so m_chosenUin is current even when
    // this returns false.
    TakeChosenOwner();
    return ValidateTextBuffer(m_password, "Password", MAX_PASSWORD, 1, this) != 0;
}

void BCConnectDialog::EnableInputs(BOOL enable)
{
    // IDCANCEL is not in the list, so the wait for the server doesn't disable it.
    for (int id : {IDC_CONNECT_OWNERS, IDOK, IDC_CONNECT_PASSWORD})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void BCConnectDialog::OnOK()
{
    if (!ReadInputs())
        return;
    // With the save box showing, the password is for a connect still to come: it is not verified
    // here, and the caller fetches it with GetPassword after IDOK.
    if (m_showSaveBox) {
        EndDialog(IDOK);
        return;
    }
    if (m_attempts >= SERVER_CHECK_AFTER) {
        // Disabling OK before going online keeps a second press from starting another connection.
        // The count restarts at 0, so a refusal by the server is followed by three more local
        // tries.
        EnableInputs(FALSE);
        m_attempts = 0;
        GoOnline(this, 1, 0);
        return;
    }
    uint32_t uin = m_ownerPicker ? m_chosenUin : (g_owner ? g_owner->GetUin() : 0);
    if (CheckOwnerPassword(uin, m_password, 0)) {
        EndDialog(IDOK);
        return;
    }
    if (m_ownerPicker)
        ++m_attempts;
    ShowMessageText(INCORRECT_PASSWORD, nullptr, MB_ICONHAND, this);
}

LRESULT BCConnectDialog::OnConnectResult(WPARAM code, LPARAM)
{
    OnConnectReply(this, code);
    // 114 means the wait goes on until OnListenerReady; any other code ends it, and the user may
    // try again.
    if (code != 114)
        EnableInputs(TRUE);
    return 1;
}

LRESULT BCConnectDialog::OnListenerReady(WPARAM, LPARAM)
{
    TakeChosenOwner();
    // A chosen UIN of 0 falls back to the current owner, and to 0 when there is none.
    RequestCheckPassword(m_chosenUin ? m_chosenUin : (g_owner ? g_owner->GetUin() : 0), m_password, this);
    return 1;
}

LRESULT BCConnectDialog::OnPasswordChecked(WPARAM code, LPARAM wrong)
{
    // The answer in wrong counts only with code 114, where 1 is a refusal and any other value an
    // acceptance.
    if (code != 114)
        ShowConnectionError(int(code), this);
    else if (wrong == 1)
        ShowMessageText(INCORRECT_PASSWORD, nullptr, MB_ICONHAND, this);
    else {
        // The connection served the check alone, so it is dropped before the dialog ends. The
        // early return keeps the inputs from being enabled in a dialog that is closing.
        GoOffline(1, 0);
        EndDialog(IDOK);
        return 1;
    }
    EnableInputs(TRUE);
    return 1;
}

LRESULT BCConnectDialog::OnRequestsAborted(WPARAM code, LPARAM)
{
    ShowConnectionError(int(code), this);
    EnableInputs(TRUE);
    return 1;
}
