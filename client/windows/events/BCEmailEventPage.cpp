// The mail notice page: the headers the last mailbox check found, the mail
// program, and stopping the checks for this session.
#include "BCEvent.h"
#include "BCOwner.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "EventDialogIds.h"
#include "EventPages.h"
#include "PeriodicWork.h"

// Shows the mail headers of the last check, starts the mail program and switches the checks off or
// on. The rows come from a copy taken in OnInitDialog, not from the event. They are added by
// pointers into m_headers, so that vector should stay unchanged while the list has rows. The stop
// box acts through the shared g_mailCheckState.
BEGIN_MESSAGE_MAP(BCEmailEventPage, BCEventPage)
    ON_BN_CLICKED(IDC_EMAIL_LAUNCH, OnLaunch)
    ON_BN_CLICKED(IDC_EMAIL_STOP, OnStopChecks)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_EMAIL_LIST, OnSelectionChanged)
    ON_NOTIFY_RANGE(HDN_ENDTRACKA, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_DIVIDERDBLCLICKA, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_TRACKA, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_ENDTRACKW, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_DIVIDERDBLCLICKW, 0, 0xFFFF, OnHeaderChange)
    ON_NOTIFY_RANGE(HDN_TRACKW, 0, 0xFFFF, OnHeaderChange)
    ON_WM_MEASUREITEM()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BCEmailEventPage::BCEmailEventPage(BCContact* shown, CWnd* viewer) : BCEventPage(shown, IDD_PAGE_EMAIL, 72, viewer) {}

BOOL BCEmailEventPage::OnInitDialog()
{
    BCEventPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_EMAIL_LIST, this);
    m_list.SetupColumns();
    Enable(IDC_EMAIL_LAUNCH, g_owner && !g_owner->m_preferences.m_defaultMailer);
    m_headers = GetSeenMailCopy();
    // The last header is added first. The test compares before it decrements, so three headers
    // give 2, 1, 0 and an empty vector skips the loop without wrapping below zero.
    for (size_t i = m_headers.size(); i-- > 0;)
        m_list.AddHeader(&m_headers[i]);
    return TRUE;
}

// The list is filled when the dialog starts, so an event changes nothing here, and the base
// version doesn't run either.
void BCEmailEventPage::ShowEvent(BCEvent*) {}

void BCEmailEventPage::OnLaunch()
{
    const char* path = g_owner ? g_owner->m_preferences.m_mailerPath : nullptr;
    if (!path || !*path)
        return;
    CoreLinks().OpenMailer(path);
    Enable(IDC_EMAIL_LAUNCH, false);
}

// A checked box stores -1 and a cleared one 1, so clearing it takes the stop back.
void BCEmailEventPage::OnStopChecks() { g_mailCheckState = IsDlgButtonChecked(IDC_EMAIL_STOP) == BST_CHECKED ? -1 : 1; }

void BCEmailEventPage::OnSelectionChanged(NMHDR*, LRESULT* result)
{
    Enable(IDC_EMAIL_SEND_PROGRAM, m_list.GetSelectedCount() > 0);
    *result = 0;
}

void BCEmailEventPage::OnHeaderChange(UINT, NMHDR* header, LRESULT* result)
{
    FollowHeaderChange(&m_list, header, result);
}

void BCEmailEventPage::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure)
{
    if (measure->CtlType == ODT_LISTVIEW && id == IDC_EMAIL_LIST) {
        MeasureReportRow(&m_list, measure);
        return;
    }
    Default();
}

void BCEmailEventPage::OnDestroy()
{
    // The handle is tested because the list may not have been attached. The rows go while the
    // window and m_headers still exist.
    if (m_list.m_hWnd)
        m_list.DeleteAllItems();
    BCEventPage::OnDestroy();
}
