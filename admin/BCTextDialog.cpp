// The text dialogs.
#include "BCTextDialog.h"
#include "KestrimIds.h"

// Both dialogs edit copies of the caller's strings: the constructor stores them, OnInitDialog puts
// them into the controls, and OnOK reads the controls back before closing. After Cancel the
// getters therefore still return the text that was passed in.
BCTextDialog::BCTextDialog(UINT promptId, const char* text, int limit, CWnd* parent)
    : CDialog(IDD_TEXT, parent), m_promptId(promptId), m_text(text), m_limit(limit)
{
}

BOOL BCTextDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString prompt;
    prompt.LoadString(m_promptId);
    SetDlgItemText(IDC_TEXT_PROMPT, prompt);
    // EM_LIMITTEXT bounds what the user enters, not what SetDlgItemText puts in, so an initial
    // text longer than m_limit still appears whole.
    SendDlgItemMessage(IDC_TEXT_EDIT, EM_LIMITTEXT, WPARAM(m_limit));
    SetDlgItemText(IDC_TEXT_EDIT, m_text);
    return TRUE;
}

void BCTextDialog::OnOK()
{
    GetDlgItemText(IDC_TEXT_EDIT, m_text);
    CDialog::OnOK();
}

BCNoticeTextDialog::BCNoticeTextDialog(UINT promptId, const char* body, UINT labelId, const char* subject, int limit,
                                       CWnd* parent)
    : CDialog(IDD_NOTICE_TEXT, parent), m_promptId(promptId), m_labelId(labelId), m_body(body), m_subject(subject),
      m_limit(limit)
{
}

BOOL BCNoticeTextDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString prompt, label;
    prompt.LoadString(m_promptId);
    label.LoadString(m_labelId);
    SetDlgItemText(IDC_TEXT_PROMPT, prompt);
    SetDlgItemText(IDC_TEXT_LABEL, label);
    SendDlgItemMessage(IDC_TEXT_EDIT, EM_LIMITTEXT, WPARAM(m_limit));
    SendDlgItemMessage(IDC_TEXT_SUBJECT, EM_LIMITTEXT, 100);
    SetDlgItemText(IDC_TEXT_EDIT, m_body);
    SetDlgItemText(IDC_TEXT_SUBJECT, m_subject);
    return TRUE;
}

void BCNoticeTextDialog::OnOK()
{
    // The controls must be read before CDialog::OnOK ends the dialog, since the caller's getters
    // see only the members.
    GetDlgItemText(IDC_TEXT_EDIT, m_body);
    GetDlgItemText(IDC_TEXT_SUBJECT, m_subject);
    CDialog::OnOK();
}
