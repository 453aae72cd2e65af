// The confirm-delete dialog's texts, box and answers.
#include "BCConfirmDeleteDialog.h"

#include "BCContact.h"
#include "DialogFacts.h"
#include "SmallDialogIds.h"
#include "UserWindows.h"

#include <cstdio>

// Asks before something is deleted and reports the answer in one of two ways. The constructor
// formats the message and copies the title and box label, and OnInitDialog puts them on screen. A
// modal run ends with 1 or 0, while a modeless OK hands the answer to ReleaseUserAfterDialog and
// then closes.
BEGIN_MESSAGE_MAP(BCConfirmDeleteDialog, BCDialog)
    ON_WM_CREATE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BCConfirmDeleteDialog::BCConfirmDeleteDialog(const BCConfirmDeleteRequest& request)
    : BCDialog(request.user, IDD_CONFIRM_DELETE, nullptr, "Confirm", 0, request.parent), m_request(request),
      m_title(request.title ? request.title : ""), m_checkBox(request.checkBox ? request.checkBox : "")
{
    const char* name = request.user && request.user->GetName() ? request.user->GetName() : "";
    char text[512];
    // A message with one %s ignores the second name: "Delete %s ?" for Ann gives "Delete Ann ?".
    // Text past 511 characters is cut.
    snprintf(text, sizeof text, request.message ? request.message : "", name, name);
    m_message = text;
}

int BCConfirmDeleteDialog::OnCreate(LPCREATESTRUCT create)
{
    if (BCDialog::OnCreate(create) == -1)
        return -1;
    SetWindowText(m_title);
    return 0;
}

BOOL BCConfirmDeleteDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetWindowText(m_title);
    SetDlgItemText(IDC_CONFIRM_TEXT, m_message);
    if (m_request.checkBoxMode == 0) {
        GetDlgItem(IDC_CONFIRM_CHECK)->ShowWindow(SW_HIDE);
    } else {
        SetDlgItemText(IDC_CONFIRM_CHECK, m_checkBox);
        CheckDlgButton(IDC_CONFIRM_CHECK, m_request.checkBoxMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

void BCConfirmDeleteDialog::OnOK()
{
    // The || binds tighter than the ?:, so mode 0 yields 1 and otherwise the tick decides. A modal
    // OK ends with 1 even when the box is unticked; GetConfirmation tells the two apart.
    m_confirmed = m_request.checkBoxMode == 0 || IsDlgButtonChecked(IDC_CONFIRM_CHECK) ? 1 : 0;
    if (IsModal()) {
        EndDialog(1);
        return;
    }
    DialogFacts().ReleaseUserAfterDialog(m_request.user, m_request.windowKind, m_confirmed);
    BCDialog::OnClose();
}

void BCConfirmDeleteDialog::OnClose()
{
    if (IsModal()) {
        EndDialog(0);
        return;
    }
    BCDialog::OnClose();
}
