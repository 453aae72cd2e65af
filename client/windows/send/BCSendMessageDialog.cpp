// The message dialog's checks, send and history button.
#include "BCSendMessageDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "Requests.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include "Validation.h"

// Handles the two buttons of this dialog; other messages go on to BCMultiSendDialog's map.
BEGIN_MESSAGE_MAP(BCSendMessageDialog, BCMultiSendDialog)
    ON_BN_CLICKED(IDC_SEND_HISTORY, OnHistory)
    ON_BN_CLICKED(IDC_SEND_MULTIPLE, OnMultiple)
END_MESSAGE_MAP()

namespace {
constexpr int MESSAGE_LIMIT = 2000;
constexpr UINT MESSAGE_HELP = 33;
} // namespace

BCSendMessageDialog::BCSendMessageDialog(BCContact* contact, int32_t value, CWnd* parent)
    : BCMultiSendDialog(contact, EVENT_MESSAGE, IDD_SEND_MESSAGE, MESSAGE_HELP, value, parent)
{
}

// A null text becomes empty, and OnInitDialog then leaves the edit as it is.
BCSendMessageDialog::BCSendMessageDialog(const char* text, CWnd* parent)
    : BCMultiSendDialog(g_owner, EVENT_MESSAGE, IDD_SEND_MESSAGE, MESSAGE_HELP, 0, parent),
      m_initialText(text ? text : "")
{
}

BOOL BCSendMessageDialog::OnInitDialog()
{
    BCMultiSendDialog::OnInitDialog();
    // The limit stops typing only. A longer forwarded text set below still arrives whole, and
    // Validate checks it against the same limit.
    SendDlgItemMessage(IDC_SEND_TEXT, EM_LIMITTEXT, MESSAGE_LIMIT, 0);
    if (!m_initialText.IsEmpty())
        SetDlgItemText(IDC_SEND_TEXT, m_initialText);
    EnableHistoryButton();
    return TRUE;
}

void BCSendMessageDialog::EnableHistoryButton()
{
    // Needs a modeless, non-transient dialog in single mode with m_single set and no send running.
    // Call it again whenever one of these changes.
    if (CWnd* history = GetDlgItem(IDC_SEND_HISTORY))
        history->EnableWindow(!IsModal() && !IsTransient() && !m_multiMode && m_single && !m_sending);
}

void BCSendMessageDialog::EnableControls(BOOL on)
{
    BCMultiSendDialog::EnableControls(on);
    // Switching off is unconditional, but switching on goes through the full test, so the end of a
    // send does not enable history in multiple mode.
    if (!on)
        GetDlgItem(IDC_SEND_HISTORY)->EnableWindow(FALSE);
    else
        EnableHistoryButton();
}

void BCSendMessageDialog::OnHistory() { OpenHistory(m_contact, 1); }

void BCSendMessageDialog::OnMultiple()
{
    // The history button depends on the mode, so it is worked out again afterwards.
    OnMultipleButton();
    EnableHistoryButton();
}

BOOL BCSendMessageDialog::Validate()
{
    // Leading blanks go first, so a text of blanks alone counts as empty.
    m_text = TrimLeadingBlanks(GetText());
    if (m_text.IsEmpty()) {
        ShowMessageText("Can't send an empty message", nullptr, MB_ICONHAND, this);
        return FALSE;
    }
    return ValidateTextBuffer(m_text, "Message", MESSAGE_LIMIT, 0, this) != 0;
}

void BCSendMessageDialog::Send(BCContact* contact, int32_t mode, uint32_t flags)
{
    // Calls BCSendDialog directly, not the immediate base. The text sent is m_text, so Validate
    // must have run.
    BCSendDialog::Send(contact, mode, flags);
    int sequence = SendUserEvent(contact, EVENT_MESSAGE, m_text, mode, flags, this);
    TakeSequence(sequence);
}

BCEvent* BCSendMessageDialog::CreateEvent() { return new BCEvent(EVENT_MESSAGE, m_contact->GetUin(), m_text); }
