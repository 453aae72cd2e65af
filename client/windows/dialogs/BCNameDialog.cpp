// The name dialog's texts and its file-name check.
#include "BCNameDialog.h"

#include "SmallDialogIds.h"
#include "Validation.h"

// Shows a prompt with an editable name and ends with IDOK only once the name passes
// ValidateFileName; until then GetName returns the name given here.
BCNameDialog::BCNameDialog(const char* name, const char* title, const char* prompt, CWnd* parent)
    : BCDialog(nullptr, IDD_NAME, nullptr, nullptr, 0, parent), m_name(name ? name : ""), m_title(title ? title : ""),
      m_prompt(prompt ? prompt : "")
{
}

BOOL BCNameDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetWindowText(m_title);
    SetDlgItemText(IDC_NAME_PROMPT, m_prompt);
    SetDlgItemText(IDC_NAME_EDIT, m_name);
    return TRUE;
}

void BCNameDialog::OnOK()
{
    CString name;
    GetDlgItemText(IDC_NAME_EDIT, name);
    name.TrimLeft();
    // A refused name leaves the dialog open and m_name unchanged. Only leading blanks were trimmed
    // before the check.
    if (!ValidateFileName(name, this))
        return;
    m_name = name;
    EndDialog(IDOK);
}
