// Entering one line: limited or read-only, trimmed and checked on OK.
#include "BCTextEntryDialog.h"
#include "NoticeDialogIds.h"
#include "NoticeIcons.h"
#include "Validation.h"

// Shows one line of text for entry or for reading, as the sign of the limit decides. In entry mode
// OK trims and checks the text before storing it, so GetText gives the starting text until an
// entry is accepted.
BCTextEntryDialog::BCTextEntryDialog(BCContact* owner, int limit, UINT captionId, UINT promptId, const char* text,
                                     int iconNumber, CWnd* parent)
    : BCDialog(owner, IDD_TEXT_ENTRY, NoticeIcon(iconNumber), nullptr, 0, parent), m_text(text ? text : ""),
      m_limit(limit), m_captionId(captionId), m_promptId(promptId)
{
}

BOOL BCTextEntryDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_TEXT_ENTRY_EDIT, m_text);
    // A limit of 40 stops typing at 40 characters, but a longer starting text stays whole, as
    // EM_LIMITTEXT only restrains the user.
    if (m_limit > 0)
        SendDlgItemMessage(IDC_TEXT_ENTRY_EDIT, EM_LIMITTEXT, (WPARAM)m_limit);
    else
        SendDlgItemMessage(IDC_TEXT_ENTRY_EDIT, EM_SETREADONLY, TRUE);
    CString caption, prompt;
    caption.LoadString(m_captionId);
    prompt.LoadString(m_promptId);
    SetWindowText(caption);
    SetDlgItemText(IDC_TEXT_ENTRY_PROMPT, prompt);
    return TRUE;
}

void BCTextEntryDialog::OnOK()
{
    // A text for reading skips the trim and the check, so m_text stays as given.
    if (m_limit <= 0) {
        if (m_modal)
            EndDialog(IDOK);
        else
            SendMessage(WM_CLOSE);
        return;
    }
    CString text;
    GetDlgItemText(IDC_TEXT_ENTRY_EDIT, text);
    text.Trim();
    // A refusal keeps the box open and m_text unchanged.
    if (!ValidateTextBuffer(text, "About", m_limit, 0, this))
        return;
    m_text = text;
    if (m_modal)
        EndDialog(IDOK);
    else
        SendMessage(WM_CLOSE);
}
