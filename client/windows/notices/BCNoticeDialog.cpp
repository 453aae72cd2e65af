// Notices: caption, text and the web button.
#include "BCNoticeDialog.h"
#include "CoreHandlers.h"
#include "MessageBoxes.h"
#include "NoticeDialogIds.h"
#include "NoticeIcons.h"

namespace {
// Shows a notice whose texts are copied when the dialog is built and put into its controls once
// the window exists. A notice given by string ids is first turned into text and then takes the
// same path as one given as text. Pressing the web button leaves the notice open, whether or not
// the browser started.
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

BEGIN_MESSAGE_MAP(BCNoticeDialog, BCDialog)
    ON_BN_CLICKED(IDC_NOTICE_LINK, OnOpenLink)
END_MESSAGE_MAP()

BCNoticeDialog::BCNoticeDialog(BCContact* owner, const char* caption, const char* message, const char* buttonText,
                               const char* link, int iconNumber, UINT helpId, CWnd* parent)
    : BCDialog(owner, IDD_NOTICE, NoticeIcon(iconNumber), nullptr, helpId, parent), m_caption(caption ? caption : ""),
      m_message(message ? message : ""), m_buttonText(buttonText ? buttonText : ""), m_link(link ? link : ""),
      m_hasLink(link != nullptr)
{
}

// The strings from LoadText are temporaries that live until the other constructor returns, which
// is long enough because it copies them into members.
BCNoticeDialog::BCNoticeDialog(const BCNoticeTexts& texts)
    : BCNoticeDialog(texts.owner, LoadText(texts.captionId), LoadText(texts.messageId), texts.buttonText, texts.link,
                     texts.iconNumber, texts.helpId, texts.parent)
{
}

BOOL BCNoticeDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_NOTICE_LINK, m_buttonText);
    // Decided by a null link, not an empty one: a link of "" keeps the button.
    if (!m_hasLink)
        GetDlgItem(IDC_NOTICE_LINK)->ShowWindow(SW_HIDE);
    SetWindowText(m_caption);
    SetDlgItemText(IDC_NOTICE_TEXT, m_message);
    return TRUE;
}

void BCNoticeDialog::OnOpenLink()
{
    if (CoreHandlers().OpenUrl(m_link) > 0)
        return;
    ShowMessageText("Can't launch web browser", nullptr, MB_ICONHAND, this);
}
