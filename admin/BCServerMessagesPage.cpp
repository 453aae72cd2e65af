// The Server Messages page's handlers.
#include "BCServerMessagesPage.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCClock.h"
#include "BCDatabaseClient.h"
#include "BCServerMessage.h"
#include "KestrimIds.h"
#include "ServerMessagePipe.h"
#include "ServerMessageStore.h"

namespace {
// Composes server messages, sends them through the pipe and keeps their history. An online message
// is kept as soon as the pipe accepts it. One to be stored enters the history when the stored
// notification arrives, and its announcement then waits in a queue until the timer finds it due.
// The list owns the messages it shows, so code that still needs one must finish before its row is
// deleted.
constexpr UINT_PTR kAnnounceTimer = 1;
} // namespace

BEGIN_MESSAGE_MAP(BCServerMessagesPage, BCAdminPage)
    ON_BN_CLICKED(IDC_SM_ALL, OnAllUsers)
    ON_BN_CLICKED(IDC_SM_ONE, OnOneDepartment)
    ON_BN_CLICKED(IDC_SM_HAS_URL, OnToggleUrlButton)
    ON_BN_CLICKED(IDC_SM_BROADCAST, OnBroadcast)
    ON_BN_CLICKED(IDC_SM_COPY, OnCopyMessage)
    ON_BN_CLICKED(IDC_SM_DELETE, OnDeleteMessage)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_SM_HISTORY, OnItemChanged)
    ON_MESSAGE(WM_DB_SERVER_MESSAGE_STORED, OnMessageStored)
    ON_MESSAGE(WM_DB_SERVER_MESSAGE_FAILED, OnStoreFailed)
    ON_MESSAGE(WM_DEPARTMENTS_CHANGED, OnDepartmentsChanged)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BCServerMessagesPage::BCServerMessagesPage(CWnd* parent) : BCAdminPage(nullptr, IDD_SERVER_MESSAGES, 0, parent) {}

BOOL BCServerMessagesPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_SM_HISTORY, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.CreateColumns();
    // Each message goes in at the top, so the last one read ends up first. The list owns them from
    // here.
    for (BCServerMessage* message : ReadStoredServerMessages())
        m_list.AddMessage(message);
    FillDepartments();
    CheckRadioButton(IDC_SM_BOTH, IDC_SM_ONLINE, IDC_SM_BOTH);
    CheckRadioButton(IDC_SM_ALL, IDC_SM_ONE, IDC_SM_ALL);
    return TRUE;
}

void BCServerMessagesPage::FillDepartments()
{
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_SM_DEPARTMENTS));
    // Also runs when the departments change, so the old entries go first; the selection returns to
    // the first department.
    list->ResetContent();
    const auto& departments = Admin().serverSettings.departments;
    for (int i = 0; i < departments.GetCount(); ++i) {
        const int row = list->AddString(departments.Get(i)->GetName());
        list->SetItemData(row, DWORD_PTR(uint32_t(departments.Get(i)->GetCode())));
    }
    list->SetCurSel(0);
}

LRESULT BCServerMessagesPage::OnDepartmentsChanged(WPARAM, LPARAM)
{
    FillDepartments();
    return 0;
}

void BCServerMessagesPage::OnAllUsers() { GetDlgItem(IDC_SM_DEPARTMENTS)->EnableWindow(FALSE); }

void BCServerMessagesPage::OnOneDepartment()
{
    GetDlgItem(IDC_SM_DEPARTMENTS)->EnableWindow(IsDlgButtonChecked(IDC_SM_ONE) == BST_CHECKED);
}

void BCServerMessagesPage::OnToggleUrlButton()
{
    const BOOL on = IsDlgButtonChecked(IDC_SM_HAS_URL) == BST_CHECKED;
    GetDlgItem(IDC_SM_URL_TEXT)->EnableWindow(on);
    GetDlgItem(IDC_SM_URL_LINK)->EnableWindow(on);
}

void BCServerMessagesPage::OnItemChanged(NMHDR*, LRESULT* result)
{
    const BOOL selected = m_list.GetSelected() != nullptr;
    GetDlgItem(IDC_SM_COPY)->EnableWindow(selected);
    GetDlgItem(IDC_SM_DELETE)->EnableWindow(selected);
    // OnDeleteMessage calls this directly with no result to fill.
    if (result)
        *result = 0;
}

BOOL BCServerMessagesPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Header notifications do not carry the list's ID, so the message map misses them and they are
    // recognised by window handle.
    if (header->hwndFrom == m_list.GetHeaderCtrl())
        m_list.OnHeaderNotify(header, result);
    return BCAdminPage::OnNotify(wParam, lParam, result);
}

void BCServerMessagesPage::Keep(BCServerMessage* message)
{
    // Hands the message to the list, which frees it with its row.
    m_list.AddMessage(message);
    StoreServerMessage(message);
}

void BCServerMessagesPage::OnBroadcast()
{
    if (MessageBoxFromStrings(IDS_BROADCAST, IDS_BROADCAST_CAPTION, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    CString subject, body, link, buttonText;
    GetDlgItemText(IDC_SM_SUBJECT, subject);
    GetDlgItemText(IDC_SM_BODY, body);
    GetDlgItemText(IDC_SM_URL_LINK, link);
    GetDlgItemText(IDC_SM_URL_TEXT, buttonText);
    // Category 0 addresses everyone; the history shows it as "All".
    uint32_t category = 0;
    if (IsDlgButtonChecked(IDC_SM_ALL) != BST_CHECKED) {
        const CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_SM_DEPARTMENTS));
        const int row = list->GetCurSel();
        // Happens when the department list is empty or nothing in it is selected.
        if (row < 0) {
            MessageBoxFromStrings(IDS_NO_DEPARTMENT, IDS_NO_DEPARTMENT_CAPTION, MB_OK | MB_ICONSTOP, this);
            return;
        }
        category = uint32_t(list->GetItemData(row));
    }
    // The choice for both kinds of user also ends up as the offline type, since just the online
    // button is tested.
    const uint16_t type =
        IsDlgButtonChecked(IDC_SM_ONLINE) == BST_CHECKED ? BC_SERVER_MESSAGE_ONLINE : BC_SERVER_MESSAGE_OFFLINE;
    // The disabled link fields can still hold text, which must not go out with the message.
    if (IsDlgButtonChecked(IDC_SM_HAS_URL) != BST_CHECKED) {
        link.Empty();
        buttonText.Empty();
    }
    // The separator byte would split the fields the users receive.
    const struct {
        const CString& text;
        UINT name;
    } fields[] = {{subject, IDS_SM_SUBJECT_FIELD},
                  {body, IDS_SM_BODY_FIELD},
                  {link, IDS_SM_LINK_FIELD},
                  {buttonText, IDS_SM_BUTTON_FIELD}};
    // Done before the message is allocated, so a refused field has nothing to free.
    for (const auto& f : fields)
        if (!CheckFieldText(f.text, f.name, 0, FALSE, this))
            return;

    auto* message = new BCServerMessage(type, category, subject, body, link, buttonText);
    if (type == BC_SERVER_MESSAGE_OFFLINE) {
        // Keep is not called here: OnMessageStored does that when the stored message is reported.
        PipeBroadcastServerMessage(message, BC_BROADCAST_STORE, this);
        return;
    }
    // Zero leaves the message in this function's hands, so it is either offered again for storing
    // or deleted below.
    if (PipeBroadcastServerMessage(message, BC_BROADCAST_ONLINE, this)) {
        Keep(message);
        return;
    }
    if (MessageBoxFromStrings(IDS_SEND_AS_OFFLINE, IDS_SEND_AS_OFFLINE_CAPTION, MB_YESNO | MB_ICONQUESTION, this)
        == IDYES)
        PipeBroadcastServerMessage(message, BC_BROADCAST_STORE, this);
    else
        delete message;
}

LRESULT BCServerMessagesPage::OnMessageStored(WPARAM, LPARAM object)
{
    auto* message = reinterpret_cast<BCServerMessage*>(object);
    if (!message)
        return 0;
    // Built now: the history may drop the message before the wait is over.
    std::vector<uint8_t> request = StoredMessageAnnouncement(*message, message->senderEmail.c_str());
    Keep(message);
    // With no announcement to send, the message still stays in the history.
    if (request.empty())
        return 0;
    m_announcements.push_back({BCClock::Milliseconds() + kAnnounceDelayMs, std::move(request)});
    // Setting a timer that is already running restarts it. Were the delay 1000 ms, messages stored
    // at 0 and 600 would both go out at the tick near 1600. The timer repeats until
    // SendDueAnnouncements stops it.
    SetTimer(kAnnounceTimer, UINT(kAnnounceDelayMs), nullptr);
    return 0;
}

LRESULT BCServerMessagesPage::OnStoreFailed(WPARAM, LPARAM) { return 0; }

void BCServerMessagesPage::SendDueAnnouncements()
{
    const uint64_t now = BCClock::Milliseconds();
    // The index moves on just for entries that stay, because erasing one brings the next into its
    // place.
    for (size_t i = 0; i < m_announcements.size();) {
        if (m_announcements[i].due > now) {
            ++i;
            continue;
        }
        SendStoredMessageAnnouncement(m_announcements[i].request);
        m_announcements.erase(m_announcements.begin() + long(i));
    }
    // While entries remain the timer keeps running, and a later tick picks them up.
    if (m_announcements.empty())
        KillTimer(kAnnounceTimer);
}

void BCServerMessagesPage::OnTimer(UINT_PTR id)
{
    if (id == kAnnounceTimer)
        SendDueAnnouncements();
}

void BCServerMessagesPage::OnCopyMessage()
{
    const BCServerMessage* m = m_list.GetSelected();
    if (!m)
        return;
    SetDlgItemText(IDC_SM_SUBJECT, m->subject ? m->subject : "");
    SetDlgItemText(IDC_SM_BODY, m->body ? m->body : "");
    SetDlgItemText(IDC_SM_URL_LINK, m->link ? m->link : "");
    SetDlgItemText(IDC_SM_URL_TEXT, m->buttonText ? m->buttonText : "");
    // A null text and an empty one both count as absent; either the link or the button text is
    // enough to tick the box.
    const bool hasUrl = (m->link && *m->link) || (m->buttonText && *m->buttonText);
    CheckDlgButton(IDC_SM_HAS_URL, hasUrl ? BST_CHECKED : BST_UNCHECKED);
    // Setting the check from code sends no click, so the fields are enabled or disabled by hand.
    OnToggleUrlButton();
}

void BCServerMessagesPage::OnDeleteMessage()
{
    BCServerMessage* m = m_list.GetSelected();
    if (!m)
        return;
    // An online message skips the question and the delete request and leaves just the local
    // history. For other types the request identifies the message by its time.
    if (m->type != BC_SERVER_MESSAGE_ONLINE) {
        if (MessageBoxFromStrings(IDS_DELETE_SERVER_MESSAGE, IDS_DELETE_SERVER_MESSAGE_CAPTION,
                                  MB_YESNO | MB_ICONQUESTION, this)
            != IDYES)
            return;
        RequestDeleteServerMessage(m->date.GetTime(), this);
    }
    // Must come before DeleteRow, which frees the message.
    ForgetServerMessage(m);
    m_list.DeleteRow(m_list.GetNextItem(-1, LVNI_SELECTED));
    // Brings the Copy and Delete buttons in line with the selection left after the deletion.
    OnItemChanged(nullptr, nullptr);
}
