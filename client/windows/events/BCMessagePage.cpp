// The message page: a message, an authorization answer or a system request,
// with reply, forward, chat and the sender's conversation; kinds without a
// page of their own show here read only.
#include "BCContact.h"
#include "BCEvent.h"
#include "Contacts.h"
#include "EventDialogIds.h"
#include "EventPages.h"
#include "Openers.h"
#include <string>

namespace {
// The help id the constructor hands to the base class together with the page's template.
constexpr UINT kMessageHelp = 60;
constexpr int kHistoryTextSize = 4096;
constexpr int kConversationTab = 2;
} // namespace

BEGIN_MESSAGE_MAP(BCMessagePage, BCEventPage)
    ON_BN_CLICKED(IDC_MESSAGE_CHAT, OnRequestChat)
    ON_BN_CLICKED(IDC_MESSAGE_REPLY, OnReply)
    ON_BN_CLICKED(IDC_MESSAGE_FORWARD, OnForward)
    ON_BN_CLICKED(IDC_MESSAGE_HISTORY, OnHistory)
END_MESSAGE_MAP()

BCMessagePage::BCMessagePage(BCContact* shown, CWnd* viewer)
    : BCEventPage(shown, IDD_PAGE_MESSAGE, kMessageHelp, viewer)
{
}

// An ordinary message can use all four buttons. The system request and the two authorization
// answers get only History. A kind outside those ends with every button off, which is its read
// only form.
void BCMessagePage::ShowEvent(BCEvent* event)
{
    BCEventPage::ShowEvent(event);
    // The base class has already taken the null event; the text and the buttons then stay as they
    // were.
    if (!event)
        return;
    bool message = event->m_kind == EVENT_MESSAGE;
    if (event->m_kind == EVENT_SYSTEM) {
        SetDlgItemText(IDC_MESSAGE_TEXT, SkipUserFields(event->GetText()));
    } else if (message) {
        SetDlgItemText(IDC_MESSAGE_TEXT, event->GetText() ? event->GetText() : "");
    } else {
        // The buffer lives only for this call, which is enough because SetDlgItemText copies the
        // text into the control.
        char text[kHistoryTextSize] = {};
        SetDlgItemText(IDC_MESSAGE_TEXT, event->GetHistoryText(text, sizeof text));
    }
    bool system =
        event->m_kind == EVENT_SYSTEM || event->m_kind == EVENT_AUTH_DENIED || event->m_kind == EVENT_AUTH_ACCEPTED;
    Enable(IDC_MESSAGE_CHAT, message && CanChat());
    Enable(IDC_MESSAGE_REPLY, message && CanReply());
    Enable(IDC_MESSAGE_FORWARD, message);
    Enable(IDC_MESSAGE_HISTORY, message || system);
}

void BCMessagePage::OnRequestChat()
{
    Enable(IDC_MESSAGE_CHAT, false);
    Enable(IDC_MESSAGE_REPLY, false);
    OpenSendChatDialog(m_owner);
    // The page ends only when Forward has been used up or was never enabled; OnForward makes the
    // matching test from its side.
    if (!IsEnabled(IDC_MESSAGE_FORWARD))
        Finished();
}

void BCMessagePage::OnReply()
{
    Enable(IDC_MESSAGE_CHAT, false);
    Enable(IDC_MESSAGE_REPLY, false);
    OpenSendMessageWindow(m_owner, nullptr);
    Finished();
}

void BCMessagePage::OnForward()
{
    Enable(IDC_MESSAGE_FORWARD, false);
    OpenQuotedReply(m_owner, m_event ? m_event->GetText() : "");
    // If the sender could not chat, Chat was off from the start, so the first Forward already
    // finishes the page.
    if (!(IsEnabled(IDC_MESSAGE_CHAT) && IsEnabled(IDC_MESSAGE_REPLY)))
        Finished();
}

void BCMessagePage::OnHistory()
{
    if (m_event)
        OpenHistory(m_owner, m_event->m_kind == EVENT_SYSTEM ? 0 : kConversationTab);
}

void BCMessagePage::OnLeave()
{
    // Leaving matters only for an accepted authorization with a contact behind it; other kinds are
    // left without any action here.
    if (!m_event || m_event->m_kind != EVENT_AUTH_ACCEPTED || !m_owner)
        return;
    AuthorizeWaitingUser(m_owner, this, nullptr);
    CloseIfPending();
}
