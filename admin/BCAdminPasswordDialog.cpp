// The password prompt: the typed password, without leading blanks, is
// checked against the stored digest.
#include "BCAdminPasswordDialog.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "KestrimIds.h"
#include "PasswordDigest.h"

// Shows the stored hint and checks each typed password against the stored digest, counting the
// failures in m_failures until the limit closes the prompt.
BCAdminPasswordDialog::BCAdminPasswordDialog(CWnd* parent) : CDialog(IDD_PASSWORD, parent)
{
    m_hint = Admin().adminSettings.passwordHint;
}

BOOL BCAdminPasswordDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PASSWORD_HINT, m_hint);
    return TRUE;
}

void BCAdminPasswordDialog::OnOK()
{
    GetDlgItemText(IDC_PASSWORD_EDIT, m_password);
    m_password.TrimLeft();
    if (VerifyPasswordDigest(m_password, Admin().adminSettings.password) == 1) {
        CDialog::OnOK();
        return;
    }
    MessageBoxFromStrings(IDS_INCORRECT_PASSWORD, IDS_PASSWORD_ERROR, MB_OK | MB_ICONSTOP, this);
    // The third failure posts WM_CLOSE, which ends the prompt as Cancel does, and the main dialog
    // then ends as well.
    if (++m_failures >= MAX_FAILURES)
        PostMessage(WM_CLOSE);
}
