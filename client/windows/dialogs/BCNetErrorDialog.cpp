// The lost-connection dialog's answers.
#include "BCNetErrorDialog.h"

#include "DialogFacts.h"
#include "MessageBoxes.h"
#include "SmallDialogIds.h"

// Offers three ways on after a lost connection, each ending the dialog with its own code, while
// the status button opens a page and leaves it open. OnInitDialog settles the reconnect choice
// that the box starts with.
BEGIN_MESSAGE_MAP(BCNetErrorDialog, BCDialog)
    ON_BN_CLICKED(3, OnLater)
    ON_BN_CLICKED(IDC_NET_STATUS, OnNetworkStatus)
END_MESSAGE_MAP()

BCNetErrorDialog::BCNetErrorDialog(BCContact* owner, CWnd* parent, int autoReconnect)
    : BCDialog(owner, IDD_NET_ERROR, nullptr, nullptr, 230, parent), m_autoReconnect(autoReconnect)
{
}

BOOL BCNetErrorDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    // Any negative value is replaced by 0 or 1 here, before the box is set from it.
    if (m_autoReconnect < 0)
        m_autoReconnect = DialogFacts().IsReconnectScheduled() ? 1 : 0;
    CheckDlgButton(IDC_NET_RECONNECT_CHECK, m_autoReconnect ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void BCNetErrorDialog::OnOK() { EndDialog(1); }

void BCNetErrorDialog::OnLater()
{
    // Only this answer reads the box back; after the others m_autoReconnect keeps its starting
    // value.
    m_autoReconnect = IsDlgButtonChecked(IDC_NET_RECONNECT_CHECK) ? 1 : 0;
    EndDialog(3);
}

// Abort (id 2) and Esc.
void BCNetErrorDialog::OnCancel() { EndDialog(0); }

void BCNetErrorDialog::OnNetworkStatus()
{
    if (DialogFacts().OpenUrl("Connection") <= 0)
        ShowMessageText("Can't launch web browser", nullptr, MB_OK | MB_ICONHAND, this);
}
