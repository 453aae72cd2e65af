// The find dialog's request to its parent and its answers.
#include "BCFindDialog.h"

#include "MessageBoxes.h"
#include "SmallDialogIds.h"

// Turns the entered text and options into a BCFindRequest and sends it to the parent window, which
// does the searching. The answer is kept in m_lastMatch and becomes the start of the next request,
// so repeated presses move on.
BEGIN_MESSAGE_MAP(BCFindDialog, BCDialog)
    ON_BN_CLICKED(IDC_FIND_BUTTON, OnFind)
END_MESSAGE_MAP()

BCFindDialog::BCFindDialog(BCContact* owner, UINT message, CWnd* parent)
    : BCDialog(owner, IDD_FIND, nullptr, nullptr, 0, parent), m_message(message), m_parentWindow(parent)
{
}

BOOL BCFindDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    CheckRadioButton(IDC_FIND_DOWN, IDC_FIND_UP, IDC_FIND_DOWN);
    return TRUE;
}

// Enter searches as the button does and leaves the dialog open.
void BCFindDialog::OnOK() { OnFind(); }

void BCFindDialog::OnFind()
{
    CString text;
    GetDlgItemText(IDC_FIND_TEXT, text);
    text.Trim();
    if (text.IsEmpty()) {
        ShowMessageText("Please provide a search string.", "Search Results", MB_OK | MB_ICONHAND, this);
        return;
    }
    BCFindRequest request = {text, m_lastMatch, IsDlgButtonChecked(IDC_FIND_MATCH_CASE) ? 1 : 0,
                             IsDlgButtonChecked(IDC_FIND_DOWN) ? 1 : 0};
    HWND parent = m_parentWindow ? m_parentWindow->m_hWnd : ::GetParent(m_hWnd);
    // SendMessage waits for the answer, so the request and its text may live on this stack; the
    // receiver must not keep the pointers. After a -1 the next search starts afresh.
    m_lastMatch = parent ? (int)::SendMessageA(parent, m_message, 0, (LPARAM)&request) : -1;
    if (m_lastMatch == -1)
        ShowMessageText("The requested string was not found.", "Search Results", MB_OK | MB_ICONHAND, this);
}
