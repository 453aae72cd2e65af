// The URL dialog's address list, checks and send.
#include "BCSendURLDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "ClientMessages.h"
#include "MessageBoxes.h"
#include "Requests.h"
#include "SendBrowser.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include "Validation.h"
#include "services/BCBrowserLink.h"

namespace {
constexpr int URL_LIMIT = 255;
constexpr int DESCRIPTION_LIMIT = 100;
constexpr UINT URL_HELP = 30;
} // namespace

BCSendURLDialog::BCSendURLDialog(BCContact* contact, const char* url, CWnd* parent)
    : BCMultiSendDialog(contact, EVENT_URL, IDD_SEND_URL, URL_HELP, 0, parent), m_url(url ? url : "")
{
}

// Fills the list with the browser's history, then puts the address to offer at the top. A URL
// given to the constructor wins over the browser's current page; without a browser link only the
// given URL appears.
BOOL BCSendURLDialog::OnInitDialog()
{
    BCMultiSendDialog::OnInitDialog();
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SEND_URL));
    BCBrowserLink* browser = GetSendBrowserLink();
    if (browser) {
        BCPtrArray typed;
        int count = 0;
        browser->ReadHistory(&typed, &count);
        for (int i = 0; i < typed.GetCount(); ++i) {
            auto* text = static_cast<char*>(typed.GetAt(i));
            combo->AddString(text);
            // The strings read from the history are this method's to free; the combo box has its
            // own copy by now.
            delete[] text;
        }
    }
    CString first = m_url;
    if (first.IsEmpty() && browser) {
        char page[URL_LIMIT + 1] = {};
        if (browser->GetCurrentUrl(page, sizeof page) > 0)
            first = page;
    }
    // Index 0 puts the address above the history, so the selection below picks it.
    if (!first.IsEmpty())
        combo->InsertString(0, first);
    combo->SetCurSel(0);
    // Selects the whole address, so typing replaces it.
    combo->SetEditSel(0, -1);
    combo->LimitText(URL_LIMIT);
    SendDlgItemMessage(IDC_SEND_TEXT, EM_LIMITTEXT, DESCRIPTION_LIMIT, 0);
    return TRUE;
}

void BCSendURLDialog::EnableControls(BOOL on)
{
    BCMultiSendDialog::EnableControls(on);
    GetDlgItem(IDC_SEND_URL)->EnableWindow(on);
}

// Joins the stored members, not the controls, so it reflects the last Validate and not later
// typing.
CString BCSendURLDialog::GetText() { return JoinUrlText(m_description, m_url); }

BOOL BCSendURLDialog::Validate()
{
    CString url, description;
    GetDlgItemText(IDC_SEND_URL, url);
    GetDlgItemText(IDC_SEND_TEXT, description);
    // Both fields are stored before the checks, and leading blanks are cut so that a URL of blanks
    // alone is refused as empty. The description has no such test here.
    m_url = TrimLeadingBlanks(url);
    m_description = TrimLeadingBlanks(description);
    if (!ValidateTextBuffer(m_description, "URL Description", DESCRIPTION_LIMIT, 0, this))
        return FALSE;
    if (!ValidateTextBuffer(m_url, "URL", URL_LIMIT, 1, this))
        return FALSE;
    if (m_url.IsEmpty()) {
        ShowMessageText("You must enter a URL", nullptr, MB_ICONHAND, this);
        return FALSE;
    }
    // Must come last: it joins the two checked members into the text that Send and CreateEvent
    // use.
    m_text = GetText();
    return TRUE;
}

void BCSendURLDialog::Send(BCContact* contact, int32_t mode, uint32_t flags)
{
    // Goes straight to BCSendDialog's bookkeeping, then sends the joined text in the given mode.
    BCSendDialog::Send(contact, mode, flags);
    int sequence = SendUserEvent(contact, EVENT_URL, m_text, mode, flags, this);
    TakeSequence(sequence);
}

BCEvent* BCSendURLDialog::CreateEvent() { return new BCEvent(EVENT_URL, m_contact->GetUin(), m_text); }
