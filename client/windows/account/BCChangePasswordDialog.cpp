// The change-password dialog's checks, requests and replies. No password
// is ever shown or written anywhere but to the server's request.
#include "BCChangePasswordDialog.h"

#include "AccountDialogIds.h"
#include "AccountHelpers.h"
#include "BusyAnimation.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Owners.h"
#include "Requests.h"
#include "SignIn.h"
#include "Validation.h"
#include <commctrl.h>

// Changes the owner's password in two stages: the old one is checked, then the new one is sent to
// the server. OnOK checks against the local owner, or asks the server after repeated misses, and
// both ways lead to SetNewPassword. Replies come back as the messages mapped here, while the
// inputs stay disabled and the animation plays. m_new holds the sent password until the reply,
// when it goes into the owner record.
BEGIN_MESSAGE_MAP(BCChangePasswordDialog, BCDialog)
    ON_BN_CLICKED(IDC_PASSWORD_HELP, OnHelpButton)
    ON_MESSAGE(BC_MSG_PASSWORD_CHECK_REPLY, OnPasswordChecked)
    ON_MESSAGE(BC_MSG_PASSWORD_REPLY, OnPasswordChanged)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

namespace {

constexpr int MAX_PASSWORD = 8;
constexpr int SERVER_CHECK_AFTER = 5;
constexpr UINT CHANGE_PASSWORD_HELP = 81;

} // namespace

BCChangePasswordDialog::BCChangePasswordDialog(CWnd* parent)
    : BCDialog(nullptr, IDD_CHANGE_PASSWORD, nullptr, nullptr, CHANGE_PASSWORD_HELP, parent)
{
}

BOOL BCChangePasswordDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    if (g_owner) {
        CString uin;
        uin.Format("%u", g_owner->GetUin());
        SetDlgItemText(IDC_PASSWORD_UIN, uin);
        SetDlgItemText(IDC_PASSWORD_USER, g_owner->GetDisplayName() ? g_owner->GetDisplayName() : "");
    }
    // Leading blanks count towards the limit although ReadInputs cuts them later: two blanks leave
    // room for six characters.
    for (int id : {IDC_PASSWORD_OLD, IDC_PASSWORD_NEW, IDC_PASSWORD_CONFIRM})
        SendDlgItemMessage(id, EM_LIMITTEXT, MAX_PASSWORD, 0);
    OpenBusyAnimation(this, IDC_PASSWORD_ANIMATION);
    return TRUE;
}

void BCChangePasswordDialog::Animate(BOOL play) { PlayBusyAnimation(this, IDC_PASSWORD_ANIMATION, play); }

// IDOK is among them, so the button cannot start a second request while one is out.
void BCChangePasswordDialog::EnableInputs(BOOL on)
{
    for (int id : {IDC_PASSWORD_OLD, IDC_PASSWORD_NEW, IDC_PASSWORD_CONFIRM, IDOK})
        GetDlgItem(id)->EnableWindow(on);
}

// All three are cut alike, so " abc" and "abc" match as new and confirmed password. Blanks at the
// end are kept.
void BCChangePasswordDialog::ReadInputs()
{
    CString text;
    GetDlgItemText(IDC_PASSWORD_OLD, text);
    m_old = WithoutLeadingBlanks(text);
    GetDlgItemText(IDC_PASSWORD_NEW, text);
    m_new = WithoutLeadingBlanks(text);
    GetDlgItemText(IDC_PASSWORD_CONFIRM, text);
    m_confirm = WithoutLeadingBlanks(text);
}

void BCChangePasswordDialog::OnOK()
{
    if (!g_owner)
        return;
    ReadInputs();
    // Five local misses bring the count to 5, and the sixth OK asks the server instead. The count
    // restarts at sending, whatever the answer, so five more local tries follow.
    if (m_attempts >= SERVER_CHECK_AFTER) {
        EnableInputs(FALSE);
        Animate(TRUE);
        RequestCheckPassword(g_owner->GetUin(), m_old, this);
        m_attempts = 0;
        return;
    }
    if (!CheckOwnerPassword(g_owner->GetUin(), m_old, 0)) {
        ShowMessageText("Incorrect password", nullptr, MB_ICONHAND, this);
        ++m_attempts;
        return;
    }
    SetNewPassword();
}

// True means a request is out and the inputs must stay disabled; false means the user has been
// told why and nothing was sent.
bool BCChangePasswordDialog::SetNewPassword()
{
    if (m_new.IsEmpty()) {
        ShowMessageText("You must supply a password", nullptr, MB_ICONEXCLAMATION, this);
        return false;
    }
    if (!ValidateTextBuffer(m_new, "Password", MAX_PASSWORD, 1, this))
        return false;
    if (m_new != m_confirm) {
        ShowMessageText("Confirm password does not match", nullptr, MB_ICONEXCLAMATION, this);
        return false;
    }
    EnableInputs(FALSE);
    Animate(TRUE);
    RequestChangePassword(m_new, this);
    return true;
}

LRESULT BCChangePasswordDialog::OnPasswordChecked(WPARAM code, LPARAM wrong)
{
    // Stopped before SetNewPassword, which starts the animation again for its own request; the
    // other order would stop that one.
    Animate(FALSE);
    bool sent = false;
    if (code != 114)
        ShowConnectionError(int(code), this);
    else if (wrong == 1)
        ShowMessageText("Incorrect password", nullptr, MB_ICONHAND, this);
    else
        sent = SetNewPassword();
    if (!sent)
        EnableInputs(TRUE);
    return 0;
}

LRESULT BCChangePasswordDialog::OnPasswordChanged(WPARAM code, LPARAM)
{
    Animate(FALSE);
    if (code != 114) {
        ShowConnectionError(int(code), this);
        EnableInputs(TRUE);
        return 0;
    }
    // The local password changes only after the server's acceptance, so a refused change leaves
    // the old one valid for the next local check. It is set before the save that follows.
    if (g_owner)
        g_owner->SetPassword(m_new);
    CoreLinks().SaveOwnerPrefsGroup(14);
    EndDialog(IDOK);
    return 0;
}

LRESULT BCChangePasswordDialog::OnRequestsAborted(WPARAM code, LPARAM)
{
    Animate(FALSE);
    ShowConnectionError(int(code), this);
    // Posted, so this handler returns before the dialog closes. The inputs stay disabled because
    // no further try is made here.
    PostMessage(WM_CLOSE);
    return 0;
}
