// The broadcast page: subject and body, and the broadcast's button opening
// its address through the browser link.
#include "BCEvent.h"
#include "CoreLinks.h"
#include "EventDialogIds.h"
#include "EventPages.h"
#include "EventTextParts.h"
#include "MessageBoxes.h"

// Shows a broadcast's subject and body and opens its address from the button. ShowEvent parses the
// text and keeps the address in m_url, which OnButton reads later. A broadcast without an address
// leaves the button disabled.
BEGIN_MESSAGE_MAP(BCBroadcastPage, BCEventPage)
    ON_BN_CLICKED(IDC_BROADCAST_BUTTON, OnButton)
END_MESSAGE_MAP()

BCBroadcastPage::BCBroadcastPage(BCContact* shown, CWnd* viewer) : BCEventPage(shown, IDD_PAGE_BROADCAST, 60, viewer) {}

void BCBroadcastPage::ShowEvent(BCEvent* event)
{
    BCEventPage::ShowEvent(event);
    if (!event)
        return;
    BCBroadcastParts parts = ParseBroadcastText(event->GetText(), event->m_uin);
    std::string shown = "Subject: " + parts.subject + "\r\n" + parts.body;
    SetDlgItemText(IDC_BROADCAST_TEXT, shown.c_str());
    SetDlgItemText(IDC_BROADCAST_BUTTON, parts.button.c_str());
    m_url = parts.url;
    Enable(IDC_BROADCAST_BUTTON, !m_url.empty());
}

void BCBroadcastPage::OnButton()
{
    // Any result but 1 counts as a failure and brings up the message, as an empty address does.
    if (m_url.empty() || CoreLinks().OpenUrlInBrowser(m_url.c_str()) != 1)
        ShowResourceMessage(61263, 0, MB_ICONSTOP, this);
}
