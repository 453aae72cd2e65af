// The incoming-event viewer: the page of each event's kind inside the
// frame, the caption with the events left, and consuming each event the
// user leaves.
#include "BCEventViewerDialog.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCEventPage.h"
#include "BCOwner.h"
#include "BCWarningDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "EventDialogIds.h"
#include "EventOpeners.h"
#include "Openers.h"
#include "SharedGdiResources.h"
#include <cstdio>

namespace {

// Walks through a contact's new events inside one window. ShowEvent picks the contact to show,
// reuses or builds the page for the event's kind and redraws the caption and the sender's fields.
// Read Next and Close first go through LeaveEvent, which lets the page answer, and then have
// TakeNextUserEvent consume the event. Pages and opener talk back by messages: more events raise
// m_eventCount, a finished page may close the viewer. m_shown is either the owner contact or a
// temporary one that the viewer must delete itself.
constexpr int kViewerIcon = 18;
constexpr UINT kViewerHelp = 60;
constexpr UINT kMoreEventsTitle = 61566;
constexpr UINT kMoreEventsText = 61567;
constexpr int kDetailsImage = 48;
constexpr int kPageDropPixels = 5;

// The shown contact's text: "Not Entered" for an empty one, nothing for none.
const char* ContactText(const char* text) { return !text ? "" : *text ? text : "Not Entered"; }

} // namespace

BEGIN_MESSAGE_MAP(BCEventViewerDialog, BCDialog)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_BN_CLICKED(IDC_VIEWER_READ_NEXT, OnReadNext)
    ON_BN_CLICKED(IDC_VIEWER_DETAILS, OnDetails)
    ON_MESSAGE(BC_MSG_ADDRESS_NODE_ADDED, OnNewEvents)
    ON_MESSAGE(BC_MSG_SEARCH_REPLY, OnPageFinished)
    ON_MESSAGE(BC_MSG_REGISTER_REPLY, OnMoreEventsWarning)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnRequestState)
END_MESSAGE_MAP()

BCEventViewerDialog::BCEventViewerDialog(BCContact* contact, CWnd* parent)
    : BCDialog(contact, IDD_EVENT_VIEWER, GetIcon(kViewerIcon), "Response", kViewerHelp, parent), m_shown(contact)
{
}

BCEventViewerDialog::~BCEventViewerDialog() { DeleteTemporaryContact(); }

BOOL BCEventViewerDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    m_detailsButton.SubclassDlgItem(IDC_VIEWER_DETAILS, this);
    m_detailsButton.SetImage(0, GetSharedImageList(), kDetailsImage);
    return TRUE;
}

void BCEventViewerDialog::DeleteTemporaryContact()
{
    if (!m_temporary)
        return;
    // Cleared first, so that a second call returns at the test above and the contact is deleted
    // once. Its windows are destroyed while it still exists, and m_shown falls back to m_owner so
    // that no pointer to the deleted contact stays in the viewer.
    m_temporary = 0;
    m_shown->m_windows.DestroyAll();
    delete m_shown;
    m_shown = m_owner;
}

void BCEventViewerDialog::ShowEvent(BCEvent* event)
{
    if (!event || !m_hWnd)
        return;
    // Must come before m_shown is overwritten, or the previous temporary contact would be lost and
    // not deleted.
    DeleteTemporaryContact();
    m_shown = m_owner;
    if (m_owner && m_owner->GetState() == LIST_STATE_OWNER) {
        // Senders who are no contacts: their details head the event's text.
        m_shown = new BCContact(LIST_STATE_REPLY, event->m_uin);
        m_shown->SetFromAuthText(event->GetText());
        m_temporary = 1;
    }
    m_event = event;
    const char* kindName = GetEventKindName(event->m_kind);
    UINT templateId = 0;
    // A page can be kept when the next event is of the same kind. It gets the new contact first
    // and then the event, since a page's ShowEvent may already use its owner.
    BCEventPage* reusable = m_page && m_pageKind == event->m_kind ? m_page : nullptr;
    if (reusable) {
        m_page->SetOwner(m_shown);
        m_page->SendMessage(BC_MSG_CHOOSE_FILES, 0, (LPARAM)event);
    } else {
        BCEventPage* page = MakeEventPage(event->m_kind, m_shown, this, &templateId);
        CString frameCaption = kindName;
        if (event->m_kind == EVENT_EMAIL) {
            char waiting[48];
            snprintf(waiting, sizeof waiting, " - %u message(s) waiting", unsigned(WaitingMailCount()));
            frameCaption += waiting;
        }
        SetDlgItemText(IDC_VIEWER_FRAME, frameCaption);
        if (!page->Create(templateId, this)) {
            delete page;
            return;
        }
        page->SendMessage(BC_MSG_CHOOSE_FILES, 0, (LPARAM)event);
        RECT frame{}, pageRect{};
        GetDlgItem(IDC_VIEWER_FRAME)->GetWindowRect(&frame);
        ScreenToClient(&frame);
        page->GetWindowRect(&pageRect);
        int width = pageRect.right - pageRect.left, height = pageRect.bottom - pageRect.top;
        // Centres the page in the frame, in the dialog's client coordinates. A frame from 10 to
        // 410 and a page 300 wide give x = 10 + (400 - 300) / 2 = 60; downwards, a frame from 100
        // to 300 and a page 180 high give 100 + 10 + 5 = 115.
        int x = frame.left + (frame.right - frame.left - width) / 2;
        int y = frame.top + (frame.bottom - frame.top - height) / 2 + kPageDropPixels;
        page->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        page->ShowWindow(SW_SHOW);
        if (m_page) {
            m_page->DestroyWindow();
            delete m_page;
        }
        // Both change together, because the reuse test above and OnRequestState rely on m_pageKind
        // to describe m_page.
        m_page = page;
        m_pageKind = event->m_kind;
        HICON icon = GetIcon(GetEventIconIndex(event->m_kind));
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    UpdateCaption();
    ShowSender();
}

void BCEventViewerDialog::UpdateCaption()
{
    const char* kindName = GetEventKindName(m_event ? m_event->m_kind : 0);
    char caption[160];
    if (m_eventCount < 2)
        snprintf(caption, sizeof caption, "Incoming %s [No More Events]", kindName);
    else
        snprintf(caption, sizeof caption, "Incoming %s [%d Event(s) Left]", kindName, m_eventCount - 1);
    SetWindowText(caption);
}

void BCEventViewerDialog::ShowSender()
{
    if (m_event) {
        char text[64];
        SetDlgItemText(IDC_VIEWER_DATE, m_event->m_time.FormatDate(text, sizeof text, LOCAL_TIME_ZONE));
        SetDlgItemText(IDC_VIEWER_TIME, m_event->m_time.FormatTime(text, sizeof text, LOCAL_TIME_ZONE));
    }
    if (!m_shown)
        return;
    SetDlgItemText(IDC_VIEWER_EMAIL, ContactText(m_shown->m_email));
    SetDlgItemText(IDC_VIEWER_NICK, ContactText(m_shown->m_nick));
    const char* uin = m_shown->GetUin() == 10 || !m_shown->m_uinText ? "" : m_shown->m_uinText;
    SetDlgItemText(IDC_VIEWER_UIN, uin);
}

bool BCEventViewerDialog::LeaveEvent()
{
    if (m_page) {
        // Sent, not posted: the page's OnLeave must have answered before the caller consumes the
        // event. A close held back by a page's dialog makes the result false, and the event then
        // stays where it is.
        m_page->SendMessage(BC_MSG_PAGE_FORWARD);
        if (m_page->IsClosePending())
            return false;
    }
    return true;
}

void BCEventViewerDialog::OnReadNext()
{
    if (!m_owner || !LeaveEvent())
        return;
    --m_eventCount;
    TakeNextUserEvent(m_owner, this, 0);
    m_event = nullptr;
    if (BCEvent* next = m_owner->FirstNewEvent())
        ShowEvent(next);
    if (!HasSeveralEvents(m_owner))
        GetDlgItem(IDC_VIEWER_READ_NEXT)->EnableWindow(FALSE);
}

void BCEventViewerDialog::OnClose()
{
    if (m_modal) {
        BCDialog::OnClose();
        return;
    }
    if (m_owner && LeaveEvent()) {
        TakeNextUserEvent(m_owner, nullptr, 1);
        m_event = nullptr;
        // Undoes the mark MakeViewer set when it opened the viewer.
        m_owner->m_headShown = 0;
    }
    BCDialog::OnClose();
}

void BCEventViewerDialog::OnDestroy()
{
    // The page goes before the window that holds it.
    if (m_page) {
        m_page->DestroyWindow();
        delete m_page;
        m_page = nullptr;
    }
    BCDialog::OnDestroy();
}

BOOL BCEventViewerDialog::CanClose()
{
    // An open dialog on top must go first: it is asked to close and this close is refused.
    for (CWnd* sub : {m_details, m_warning})
        if (sub && sub->m_hWnd) {
            sub->PostMessage(B_MSG_CLOSE_WINDOW);
            return FALSE;
        }
    return m_page ? m_page->CanClose() : TRUE;
}

void BCEventViewerDialog::SetOwner(BCContact* owner)
{
    // A temporary contact stays on show when the owner changes; the page gets m_shown in both
    // cases.
    if (!m_temporary) {
        if (auto* details = dynamic_cast<BCDialog*>(m_details))
            details->SetOwner(owner);
        m_shown = owner;
    }
    if (m_page)
        m_page->SetOwner(m_shown);
    BCDialog::SetOwner(owner);
}

BOOL BCEventViewerDialog::OnHelpInfo(HELPINFO*)
{
    // Before the first page m_pageKind is -1 and counts as 0, which gives topic 60; a shown page
    // adds its kind to that.
    WinHelp(kViewerHelp + UINT(m_pageKind > 0 ? m_pageKind : 0), HELP_CONTEXT);
    return TRUE;
}

LRESULT BCEventViewerDialog::OnNewEvents(WPARAM count, LPARAM)
{
    GetDlgItem(IDC_VIEWER_READ_NEXT)->EnableWindow(TRUE);
    m_eventCount += int(count);
    UpdateCaption();
    // Posted, so that the modal warning opens after this handler has returned. MakeViewer sends
    // the new-events message and can thus finish its work first.
    PostMessage(BC_MSG_REGISTER_REPLY);
    return 0;
}

LRESULT BCEventViewerDialog::OnMoreEventsWarning(WPARAM, LPARAM)
{
    if (!m_warningPending)
        return 0;
    // Cleared before the preference is looked at, so the warning is tried once per viewer, however
    // many events arrive.
    m_warningPending = 0;
    if (!g_owner || !g_owner->m_preferences.GetWarning(WARN_MORE_EVENTS))
        return 0;
    BCWarningDialog warning(g_owner, kMoreEventsTitle, kMoreEventsText, -1, kViewerHelp, FALSE, TRUE, this);
    // Points to a local object, for CanClose to find while the dialog runs; it must be null again
    // before this method returns.
    m_warning = &warning;
    INT_PTR answer = warning.DoModal();
    m_warning = nullptr;
    if (answer == IDOK && warning.GetCheckState() && g_owner)
        g_owner->m_preferences.SetMoreEventsWarning(0);
    // A close refused in the meantime is asked for again now that the warning is gone.
    if (m_closeRefused)
        PostMessage(B_MSG_CLOSE_WINDOW);
    return 0;
}

LRESULT BCEventViewerDialog::OnPageFinished(WPARAM, LPARAM)
{
    if (!m_owner || !HasSeveralEvents(m_owner))
        PostMessage(WM_CLOSE);
    return 0;
}

LRESULT BCEventViewerDialog::OnRequestState(WPARAM code, LPARAM value)
{
    if (m_page && (m_pageKind == EVENT_CHAT || m_pageKind == EVENT_FILE || m_pageKind == EVENT_EXTERNAL))
        m_page->PostMessage(B_WM_TRANSFER_COMMAND, code, value);
    return 0;
}

void BCEventViewerDialog::OnDetails()
{
    if (!m_shown)
        return;
    OpenUserInfo(m_shown, 0);
    ShowSender();
}

namespace {

CWnd* MakeViewer(const BCOpenerRequest& request)
{
    BCContact* contact = request.user;
    auto* first = static_cast<BCEvent*>(const_cast<void*>(request.data));
    if (!contact || !first)
        return nullptr;
    auto* viewer = new BCEventViewerDialog(contact, nullptr);
    if (!viewer->CreateModeless(IDD_EVENT_VIEWER)) {
        delete viewer;
        return nullptr;
    }
    viewer->ShowEvent(first);
    // The viewer starts with a count of 1 for the first event, so 3 new events send 2 and the
    // caption reads "2 Event(s) Left".
    if (contact->m_newEvents && contact->m_newEvents->GetCount() > 1)
        viewer->SendMessage(BC_MSG_ADDRESS_NODE_ADDED, WPARAM(contact->m_newEvents->GetCount() - 1));
    contact->m_headShown = 1;
    return viewer;
}

} // namespace

void InstallEventViewerMaker() { SetWindowMaker(KIND_EVENT_VIEWER, MakeViewer); }
