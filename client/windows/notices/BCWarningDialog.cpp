// Warnings: title, text, the centred lone OK and the check box.
#include "BCWarningDialog.h"
#include "NoticeDialogIds.h"
#include "NoticeIcons.h"

// Loads the message at construction but settles the title only when the window opens, so a caller
// can replace either one in between. OK and Cancel end a modal box with their result and leave a
// modeless one to the base class.
BCWarningDialog::BCWarningDialog(BCContact* owner, UINT titleId, UINT messageId, int iconNumber, UINT helpId,
                                 BOOL noCheckBox, BOOL okOnly, CWnd* parent)
    : BCDialog(owner, IDD_WARNING, NoticeIcon(iconNumber), nullptr, helpId, parent), m_titleId(titleId),
      m_okOnly(okOnly), m_noCheckBox(noCheckBox)
{
    m_message.LoadString(messageId);
}

BOOL BCWarningDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    CString title = m_titleText;
    // An own title that is empty counts as none and gives way to the string table.
    if (title.IsEmpty())
        title.LoadString(m_titleId);
    SetWindowText(title);
    SetDlgItemText(IDC_WARNING_TEXT, m_message);
    if (m_okOnly) {
        GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
        if (CWnd* ok = GetDlgItem(IDOK)) {
            CRect client, rc;
            GetClientRect(&client);
            ok->GetWindowRect(&rc);
            // The button's rectangle is in screen coordinates, while SetWindowPos places a child
            // in client coordinates.
            ScreenToClient(&rc);
            // With a client width of 300 and a button of 80, the left edge is (300 - 80) / 2 =
            // 110. The zero sizes are ignored because of SWP_NOSIZE.
            ok->SetWindowPos(nullptr, (client.Width() - rc.Width()) / 2, rc.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (m_noCheckBox)
        GetDlgItem(IDC_WARNING_CHECK)->ShowWindow(SW_HIDE);
    return TRUE;
}

void BCWarningDialog::OnOK()
{
    m_checkState = IsDlgButtonChecked(IDC_WARNING_CHECK) == BST_CHECKED ? 1 : 0;
    if (m_modal)
        EndDialog(IDOK);
    else
        BCDialog::OnOK();
}

void BCWarningDialog::OnCancel()
{
    if (m_modal)
        EndDialog(IDCANCEL);
    else
        BCDialog::OnCancel();
}
