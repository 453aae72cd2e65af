// The notices that someone added the owner, asks to be added, or
// registered from the owner's watch list of future users.
#include "BCContact.h"
#include "BCEvent.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "EventDialogIds.h"
#include "EventPages.h"

namespace {
// Shows a notice about a sender and offers to put that sender on the contact list or in the
// address book. ShowEvent takes the text and help id from the table by the event's kind and sets
// the buttons. A button that succeeds records its outcome, and OnLeave settles an event that is
// still unanswered.
struct AddedKind {
    int kind;
    UINT help;
    const char* text;
};
const AddedKind kAddedKinds[] = {
    {EVENT_ADDED, 71, "The user added you to his/her contact list"},
    {EVENT_AUTOADD, 70, "The user requested to be added to your contact list"},
    {EVENT_FUTURE_USER, 64, "This user,who was on your \"Future Users Watch List\" has registered to the Kiv"},
};
} // namespace

BEGIN_MESSAGE_MAP(BCAddedYouPage, BCEventPage)
    ON_BN_CLICKED(IDC_ADDED_ADD, OnAdd)
    ON_BN_CLICKED(IDC_ADDED_ADDRESS_BOOK, OnAddressBook)
    ON_BN_CLICKED(IDC_ADDED_INFO, OnUserInfo)
END_MESSAGE_MAP()

BCAddedYouPage::BCAddedYouPage(BCContact* shown, CWnd* viewer) : BCEventPage(shown, IDD_PAGE_ADDED, 64, viewer) {}

void BCAddedYouPage::ShowEvent(BCEvent* event)
{
    BCEventPage::ShowEvent(event);
    if (!event)
        return;
    // A kind without a row sets neither the text nor the help id here.
    for (const AddedKind& row : kAddedKinds)
        if (row.kind == event->m_kind) {
            SetDlgItemText(IDC_ADDED_TEXT, row.text);
            m_helpId = row.help;
        }
    // A future user can be added whatever SenderIsStranger says.
    Enable(IDC_ADDED_ADD, event->m_kind == EVENT_FUTURE_USER || SenderIsStranger());
    Enable(IDC_ADDED_ADDRESS_BOOK, m_owner && !FindAnyUserByUin(m_owner->GetUin()));
}

void BCAddedYouPage::OnAdd()
{
    bool added = AddSenderToList(m_event && m_event->m_kind == EVENT_AUTOADD ? 1 : 0);
    if (added) {
        SetOutcome(0);
        FinishedUnlessClosing();
    }
    // Both buttons go off even if the adding failed, so there is one attempt until the event is
    // shown again.
    Enable(IDC_ADDED_ADD, false);
    Enable(IDC_ADDED_ADDRESS_BOOK, false);
}

void BCAddedYouPage::OnAddressBook()
{
    if (AddSenderToAddressBook()) {
        SetOutcome(3);
        Finished();
    }
    Enable(IDC_ADDED_ADD, false);
    Enable(IDC_ADDED_ADDRESS_BOOK, false);
}

void BCAddedYouPage::OnUserInfo()
{
    // The viewer gets the command its own details button would send. It is posted, so this handler
    // returns before the viewer acts on it.
    if (CWnd* viewer = GetParent())
        viewer->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_VIEWER_DETAILS, BN_CLICKED), 0);
}

void BCAddedYouPage::OnLeave()
{
    if (!m_event || m_event->m_outcome != OUTCOME_UNANSWERED)
        return;
    // Leaving the page still adds a future user, and outcome 0 is set only if that worked. The
    // other kinds get outcome 1 and nobody is added.
    if (m_event->m_kind == EVENT_FUTURE_USER) {
        if (AddSenderToList(0))
            SetOutcome(0);
        return;
    }
    SetOutcome(1);
}
