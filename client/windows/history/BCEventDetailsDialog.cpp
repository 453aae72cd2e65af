// The event details: texts from the event and the other party, stepping
// through the history, and the answers of messages and URLs.
#include "BCEventDetailsDialog.h"
#include "AddressBook.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCHistoryDialog.h"
#include "BCNameDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "DateTime.h"
#include "EventTextParts.h"
#include "HistoryDialogIds.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "SharedGdiResources.h"
#include "TextHelpers.h"
#include <cstdio>
#include <vector>

namespace {

constexpr UINT kDetailsHelp = 90;
// Size in bytes of the buffer that FillTexts hands to GetHistoryText, which gets the same number
// as its limit.
constexpr int kHistoryTextSize = 8192;
const char kBrowserFailed[] = "Can't launch web browser";

// "Not Entered" for an empty text, nothing for none.
CString ContactText(const char* text) { return !text ? "" : *text ? text : "Not Entered"; }

// Any direction other than these three counts as incoming. The answer picks "To:" or "From:" and
// decides whether FillTexts may take the other party from the event's text.
bool IsOutgoing(const BCEvent* event)
{
    return event->m_direction == EVENT_SENT || event->m_direction == EVENT_TO_SEND
           || event->m_direction == EVENT_TO_SEND_WITH_FILES;
}

} // namespace

BEGIN_MESSAGE_MAP(BCEventDetailsDialog, BCDialog)
    ON_BN_CLICKED(IDC_DETAILS_NEXT, OnNext)
    ON_BN_CLICKED(IDC_DETAILS_PREVIOUS, OnPrevious)
    ON_BN_CLICKED(IDC_DETAILS_REPLY, OnReplyOrUrl)
    ON_BN_CLICKED(IDC_DETAILS_FORWARD, OnForwardOrBookmark)
    ON_MESSAGE(BC_MSG_ADDRESS_NODE_ADDED, OnNewEvent)
END_MESSAGE_MAP()

BCEventDetailsDialog::BCEventDetailsDialog(int mode, BCContact* user, BCEvent* event, CWnd* parent)
    : BCDialog(user, IDD_EVENT_DETAILS, nullptr, nullptr, kDetailsHelp, parent), m_mode(mode), m_event(event)
{
    // There is no window yet, so this pass fills only the members; OnInitDialog repeats it with
    // true to fill the controls.
    FillTexts(false);
}

// Works in two stages: the members are refilled from m_event, then copied to the controls if show
// is set and the window exists. Without an event nothing changes, so older texts stay.
void BCEventDetailsDialog::FillTexts(bool show)
{
    if (!m_event)
        return;
    std::vector<char> text(kHistoryTextSize, '\0');
    m_text = m_event->GetHistoryText(text.data(), int(text.size()));
    char buffer[64];
    // The same buffer serves the date, the time and later the number, so each result must be
    // stored before the next call overwrites it.
    m_date = m_event->m_time.FormatDate(buffer, sizeof buffer, LOCAL_TIME_ZONE);
    m_time = m_event->m_time.FormatTime(buffer, sizeof buffer, LOCAL_TIME_ZONE);
    m_kind = m_event->GetKindName();
    BCContact* party = nullptr;
    BCContact fromText;
    if (m_mode == HISTORY_MODE_CONTACT) {
        party = m_owner;
        m_uin = m_owner && m_owner->m_uinText ? m_owner->m_uinText : "";
    } else {
        m_uin.Empty();
        // An event with m_uin 10 leaves the number field blank; 1234 would show as "1234".
        if (m_event->m_uin != 10) {
            snprintf(buffer, sizeof buffer, "%d", int(m_event->m_uin));
            m_uin = buffer;
        }
        party = FindContactByUin(m_event->m_uin);
        if (!party)
            party = FindOtherUser(m_event->m_uin);
        // Last resort for an incoming event whose number neither lookup knows. fromText is
        // declared outside this block because party still points at it when the names are read
        // below. For an outgoing event party stays null and the names stay blank.
        if (!party && !IsOutgoing(m_event)) {
            fromText.SetFromAuthText(m_event->GetText());
            party = &fromText;
        }
    }
    m_nick = party ? ContactText(party->m_nick) : "";
    m_email = party ? ContactText(party->m_email) : "";
    m_first = party ? ContactText(party->m_firstName) : "";
    m_last = party ? ContactText(party->m_lastName) : "";
    if (!show || !m_hWnd)
        return;
    SetDlgItemText(IDC_DETAILS_TEXT, m_text);
    // A start of -1 removes the selection from the edit control.
    SendDlgItemMessage(IDC_DETAILS_TEXT, EM_SETSEL, WPARAM(-1), 0);
    SetDlgItemText(IDC_DETAILS_DATE, m_date);
    SetDlgItemText(IDC_DETAILS_TIME, m_time);
    SetDlgItemText(IDC_DETAILS_KIND, m_kind);
    SetDlgItemText(IDC_DETAILS_NICK, m_nick);
    SetDlgItemText(IDC_DETAILS_UIN, m_uin);
    SetDlgItemText(IDC_DETAILS_EMAIL, m_email);
    SetDlgItemText(IDC_DETAILS_FIRST, m_first);
    SetDlgItemText(IDC_DETAILS_LAST, m_last);
    ShowIcons();
}

// Uses m_event unchecked, so call it only after a null test, as FillTexts does.
void BCEventDetailsDialog::ShowIcons()
{
    HICON icon = GetIcon(GetEventIconIndex(m_event->m_kind));
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    SetDlgItemText(IDC_DETAILS_PARTY, IsOutgoing(m_event) ? "To:" : "From:");
}

BOOL BCEventDetailsDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    FillTexts(true);
    GetDlgItem(IDC_DETAILS_SEARCH_EMAIL)->ShowWindow(SW_HIDE);
    CWnd* history = GetParent();
    // The history window knows the neighbours: a nonzero answer enables the button. Without a
    // parent both step buttons are disabled.
    GetDlgItem(IDC_DETAILS_PREVIOUS)->EnableWindow(history && history->SendMessage(BC_MSG_PAGE_CHECK_BACK) != 0);
    GetDlgItem(IDC_DETAILS_NEXT)->EnableWindow(history && history->SendMessage(BC_MSG_PAGE_CHECK) != 0);
    SetButtons();
    // The focus on "Close": the text is read, not selected.
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    // FALSE tells Windows that the focus is already set; TRUE would move it to the default
    // control.
    return FALSE;
}

void BCEventDetailsDialog::SetButtons()
{
    bool message = m_event && m_event->m_kind == EVENT_MESSAGE;
    bool url = m_event && m_event->m_kind == EVENT_URL;
    for (int id : {IDC_DETAILS_REPLY, IDC_DETAILS_FORWARD})
        GetDlgItem(id)->ShowWindow(message || url ? SW_SHOW : SW_HIDE);
    if (message || url) {
        SetDlgItemText(IDC_DETAILS_REPLY, message ? "Reply" : "URL");
        SetDlgItemText(IDC_DETAILS_FORWARD, message ? "Forward" : "Bookmark");
    }
}

bool BCEventDetailsDialog::IsUrl() const { return m_event && m_event->m_kind == EVENT_URL; }

// Serves both directions. takeMessage makes the history return the neighbouring event as a
// pointer, and hasMessage, sent afterwards, asks whether another follows. Reaching the last event
// with Next thus disables Next and enables Previous, since the event just left lies that way.
void BCEventDetailsDialog::Step(UINT takeMessage, UINT hasMessage, int stepButton, int otherButton)
{
    CWnd* history = GetParent();
    if (!history)
        return;
    auto* next = reinterpret_cast<BCEvent*>(history->SendMessage(takeMessage));
    // No neighbour: the event shown stays.
    if (!next)
        return;
    m_event = next;
    if (!history->SendMessage(hasMessage)) {
        // The focus leaves the button before it is disabled.
        if (GetFocus() == GetDlgItem(stepButton))
            GetDlgItem(otherButton)->SetFocus();
        GetDlgItem(stepButton)->EnableWindow(FALSE);
    }
    GetDlgItem(otherButton)->EnableWindow(TRUE);
    SetButtons();
    FillTexts(true);
}

void BCEventDetailsDialog::OnNext()
{
    // Whatever its name suggests, the first message is the one whose result Step reads as a
    // BCEvent pointer.
    Step(B_WM_CHAT_KICK_REQUEST, BC_MSG_PAGE_CHECK, IDC_DETAILS_NEXT, IDC_DETAILS_PREVIOUS);
}

void BCEventDetailsDialog::OnPrevious()
{
    Step(BC_MSG_CHAT_CLOSE, BC_MSG_PAGE_CHECK_BACK, IDC_DETAILS_PREVIOUS, IDC_DETAILS_NEXT);
}

LRESULT BCEventDetailsDialog::OnNewEvent(WPARAM, LPARAM)
{
    // Enabled without asking the history: if there is no next event after all, Step keeps the
    // current one.
    GetDlgItem(IDC_DETAILS_NEXT)->EnableWindow(TRUE);
    return 0;
}

void BCEventDetailsDialog::OnReplyOrUrl()
{
    if (!m_event)
        return;
    if (m_event->m_kind == EVENT_MESSAGE) {
        OpenSendMessageWindow(m_owner, nullptr);
        return;
    }
    std::string description, address;
    if (!IsUrl() || !SplitUrlText(m_event->GetText(), description, address))
        return;
    // Only a result of 1 counts as success.
    if (CoreLinks().OpenUrlInBrowser(address.c_str()) != 1)
        ShowMessageText(kBrowserFailed, nullptr, MB_ICONSTOP, this);
}

void BCEventDetailsDialog::OnForwardOrBookmark()
{
    if (!m_event)
        return;
    if (m_event->m_kind == EVENT_MESSAGE) {
        OpenQuotedReply(m_owner, m_event->GetText());
        return;
    }
    std::string description, address;
    if (!IsUrl() || !SplitUrlText(m_event->GetText(), description, address))
        return;
    // The first name without leading blanks is proposed, so "  Ann" gives "Ann"; a missing or
    // all-blank name falls back to the address.
    CString proposed = m_owner && m_owner->m_firstName ? m_owner->m_firstName : "";
    proposed.TrimLeft();
    if (proposed.IsEmpty())
        proposed = address.c_str();
    std::vector<char> name(size_t(proposed.GetLength()) + 1);
    StripInvalidFileChars(proposed, name.data());
    BCNameDialog dialog(name.data(), "Add to Favorites", "Enter a valid name for this URL:", this);
    // Lets CanClose reach the name dialog while it runs. The object lives on the stack, so the
    // pointer must be cleared before this method returns.
    m_nameDialog = &dialog;
    INT_PTR answer = RunSubDialog(dialog);
    m_nameDialog = nullptr;
    if (answer != IDOK)
        return;
    // A close requested meanwhile wins even over OK: no bookmark is added, and the close is posted
    // so that this handler returns first.
    if (GetSubDialogSlot()->IsClosePending()) {
        if (CWnd* history = GetParent())
            history->PostMessage(B_MSG_CLOSE_WINDOW);
        return;
    }
    if (!CoreLinks().AddBookmark(GetOwnerRecord(), address.c_str(), dialog.GetName(), false))
        ShowMessageText(kBrowserFailed, nullptr, MB_ICONSTOP, this);
}

// While the name dialog is open, closing is refused and that dialog is told to close instead;
// OnForwardOrBookmark then resumes and passes the pending close to the history.
BOOL BCEventDetailsDialog::CanClose()
{
    if (m_nameDialog && m_nameDialog->m_hWnd) {
        m_nameDialog->PostMessage(B_MSG_CLOSE_WINDOW);
        return FALSE;
    }
    return TRUE;
}
