// The online alert's text.
#include "BCOnlineAlertDialog.h"

#include "BCContact.h"
#include "SharedGdiResources.h"
#include "SmallDialogIds.h"

// Puts the user's name into a one-line alert when the dialog opens; a missing user or name leaves
// the gap in the text empty.
BCOnlineAlertDialog::BCOnlineAlertDialog(BCContact* user, CWnd* parent)
    : BCDialog(user, IDD_ONLINE_ALERT, GetIcon(22), "Alert", 85, parent)
{
}

BOOL BCOnlineAlertDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    CString text;
    BCContact* user = GetOwnerRecord();
    text.Format("User %s is Online", user && user->GetName() ? user->GetName() : "");
    SetDlgItemText(IDC_ALERT_TEXT, text);
    return TRUE;
}
