// The authorization request page: authorize, refuse with a reason, add the
// sender; leaving an unanswered request refuses it.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCTextEntryDialog.h"
#include "EventDialogIds.h"
#include "EventPages.h"
#include "Requests.h"

namespace {
// Answers an authorization request by sending the requester an accepted or a denied event.
// OnAuthorize and OnRefuse both go through Answer, which sends the event and turns both buttons
// off. Adding the sender is a separate step that doesn't answer the request. The outcome is set
// before the reply goes out, and OnLeave refuses only a request that has none.
constexpr UINT kAuthHelp = 65;
constexpr UINT kRefuseCaption = 61355;
constexpr UINT kRefusePrompt = 61356;
constexpr int kRefuseLimit = 180;
constexpr int kThroughServer = 1;
} // namespace

BEGIN_MESSAGE_MAP(BCAuthRequestPage, BCEventPage)
    ON_BN_CLICKED(IDC_AUTH_AUTHORIZE, OnAuthorize)
    ON_BN_CLICKED(IDC_AUTH_REFUSE, OnRefuse)
    ON_BN_CLICKED(IDC_AUTH_ADD, OnAdd)
END_MESSAGE_MAP()

BCAuthRequestPage::BCAuthRequestPage(BCContact* shown, CWnd* viewer)
    : BCEventPage(shown, IDD_PAGE_AUTH, kAuthHelp, viewer)
{
}

void BCAuthRequestPage::ShowEvent(BCEvent* event)
{
    BCEventPage::ShowEvent(event);
    SetDlgItemText(IDC_AUTH_REASON, SkipUserFields(event ? event->GetText() : nullptr));
    Enable(IDC_AUTH_AUTHORIZE, true);
    Enable(IDC_AUTH_REFUSE, true);
    Enable(IDC_AUTH_ADD, SenderIsStranger());
}

void BCAuthRequestPage::Answer(int16_t kind, const char* text)
{
    if (m_owner)
        SendUserEvent(m_owner, uint16_t(kind), text, kThroughServer, EVENT_FLAG_ORDINARY, nullptr);
    Enable(IDC_AUTH_AUTHORIZE, false);
    Enable(IDC_AUTH_REFUSE, false);
    // The page stays open while the sender can still be added. OnAdd makes the opposite check on
    // the authorize button, so whichever step comes last finishes the page.
    if (!IsEnabled(IDC_AUTH_ADD))
        Finished();
}

void BCAuthRequestPage::OnAuthorize()
{
    SetOutcome(0);
    Answer(EVENT_AUTH_ACCEPTED, "");
}

void BCAuthRequestPage::OnRefuse()
{
    SetOutcome(1);
    BCTextEntryDialog entry(m_owner, kRefuseLimit, kRefuseCaption, kRefusePrompt, "", -1, this);
    RunSubDialog(entry);
    if (CloseIfPending())
        return;
    // However the entry ended, the refusal goes out with what was typed.
    Answer(EVENT_AUTH_DENIED, entry.GetText());
}

void BCAuthRequestPage::OnAdd()
{
    AddSenderToList(0);
    // When a close is pending, the buttons and Finished are left alone.
    if (CloseIfPending())
        return;
    Enable(IDC_AUTH_ADD, false);
    if (!IsEnabled(IDC_AUTH_AUTHORIZE))
        Finished();
}

void BCAuthRequestPage::OnLeave()
{
    // An answered request gets no second reply. An unanswered one is marked refused even when
    // there is no contact to send to.
    if (!m_event || m_event->m_outcome != OUTCOME_UNANSWERED)
        return;
    SetOutcome(1);
    if (m_owner)
        SendUserEvent(m_owner, EVENT_AUTH_DENIED, "", kThroughServer, EVENT_FLAG_ORDINARY, nullptr);
}
