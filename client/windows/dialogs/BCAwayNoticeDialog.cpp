// The away notice's buttons, texts and answers.
#include "BCAwayNoticeDialog.h"

#include "BCContact.h"
#include "SmallDialogIds.h"

BEGIN_MESSAGE_MAP(BCAwayNoticeDialog, BCDialog)
    ON_WM_CLOSE()
    ON_CONTROL_RANGE(BN_CLICKED, 1, 3, OnButton)
END_MESSAGE_MAP()

namespace {
// Lets any text be left null; the control then shows nothing and Format still gets a valid string.
const char* Or(const char* text) { return text ? text : ""; }
} // namespace

BCAwayNoticeDialog::BCAwayNoticeDialog(BCContact* user, const char* awayText, HICON icon,
                                       const BCAwayNoticeTexts& texts, CWnd* parent)
    : BCDialog(user, IDD_AWAY_NOTICE, icon, nullptr, 0, parent), m_awayText(Or(awayText)), m_texts(texts)
{
}

BOOL BCAwayNoticeDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(1, Or(m_texts.firstButton));
    // The second button's text picks the layout. Button 3 and the box exclude each other, and
    // secondEnabled governs whichever of them is shown.
    if (m_texts.secondButton) {
        SetDlgItemText(3, m_texts.secondButton);
        GetDlgItem(IDC_NOTICE_DONT_SHOW)->ShowWindow(SW_HIDE);
        SetDlgItemText(2, "Cancel");
        GetDlgItem(3)->EnableWindow(m_texts.secondEnabled != 0);
    } else {
        GetDlgItem(3)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_NOTICE_DONT_SHOW)->EnableWindow(m_texts.secondEnabled != 0);
        CheckDlgButton(IDC_NOTICE_DONT_SHOW, m_dontShowAgain ? BST_CHECKED : BST_UNCHECKED);
    }
    GetDlgItem(1)->EnableWindow(m_texts.firstEnabled != 0);
    CString title;
    BCContact* user = GetOwnerRecord();
    // The format takes one %s; a missing user or name fills it with an empty string.
    title.Format(Or(m_texts.titleFormat), user && user->GetName() ? user->GetName() : "");
    SetWindowText(title);
    SetDlgItemText(IDC_NOTICE_TEXT, Or(m_texts.text));
    SetDlgItemText(IDC_NOTICE_LABEL, Or(m_texts.label));
    SetDlgItemText(IDC_NOTICE_AWAY_TEXT, m_awayText);
    return TRUE;
}

// With a second button the hidden box is never set from m_dontShowAgain, so the earlier value is
// not carried over.
void BCAwayNoticeDialog::ReadControls() { m_dontShowAgain = IsDlgButtonChecked(IDC_NOTICE_DONT_SHOW) ? 1 : 0; }

// The button's id, 1 to 3, becomes the dialog's result. The box is read first, while the controls
// surely exist.
void BCAwayNoticeDialog::OnButton(UINT id)
{
    ReadControls();
    EndDialog((int)id);
}

void BCAwayNoticeDialog::OnCancel()
{
    ReadControls();
    EndDialog(IDCANCEL);
}

// Closing the window gives the same answer as button 2, whose id equals IDCANCEL, and it keeps the
// box's state too.
void BCAwayNoticeDialog::OnClose()
{
    ReadControls();
    EndDialog(IDCANCEL);
}
