// The User Registration page's handlers.
#include "BCRegistrationPage.h"
#include "BCAccountSheet.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCRegistrationWatcher.h"
#include "BCRequestViewDialog.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"

namespace {
constexpr int kNoticeLimit = 450;
}

// Three kinds of message meet here: the watcher's post that the request file has content, edits of
// the two settings, and actions on the selected request. Requests are changed at once in list and
// store, while the settings wait for Apply.
BEGIN_MESSAGE_MAP(BCRegistrationPage, BCAdminPage)
    ON_MESSAGE(WM_REGISTRATION_FILE_CHANGED, OnFileChanged)
    ON_BN_CLICKED(IDC_REG_REFUSE, OnSettingChanged)
    ON_EN_CHANGE(IDC_REG_NOTICE, OnSettingChanged)
    ON_BN_CLICKED(IDC_REG_ADD, OnAddUser)
    ON_BN_CLICKED(IDC_REG_READ, OnReadRequest)
    ON_BN_CLICKED(IDC_REG_DELETE, OnDeleteRequest)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_REG_LIST, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_REG_LIST, OnDoubleClick)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_REG_LIST, OnColumnClick)
END_MESSAGE_MAP()

BCRegistrationPage::BCRegistrationPage(CWnd* parent) : BCAdminPage(nullptr, IDD_REGISTRATION, 0, parent) {}

BOOL BCRegistrationPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    const BCServerSettings& s = Admin().serverSettings;
    // Setting the notice text makes the edit control send EN_CHANGE, which would reach
    // OnSettingChanged and mark the page as changed before the user has touched it.
    m_loading = true;
    CheckDlgButton(IDC_REG_REFUSE, s.refuseRegistrations ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REG_NOTICE, s.registerNotice ? s.registerNotice : "");
    m_loading = false;
    // The limit holds for typing only. A longer notice already set above stays whole.
    SendDlgItemMessage(IDC_REG_NOTICE, EM_LIMITTEXT, kNoticeLimit, 0);
    m_list.SubclassDlgItem(IDC_REG_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.CreateColumns();
    AddRowsFrom(0);
    UpdateCaption();
    return TRUE;
}

void BCRegistrationPage::AddRowsFrom(int first)
{
    BCRegistrationWatcher& w = Registrations();
    // The rows carry the watcher's record pointers, not copies, so a record must outlive its row.
    for (int i = first; i < w.GetCount(); ++i)
        m_list.AddRequest(w.GetAt(i));
}

void BCRegistrationPage::UpdateCaption()
{
    CString format, caption;
    format.LoadString(IDS_REQUESTS_WAITING);
    caption.Format(format, m_list.GetItemCount());
    SetDlgItemText(IDC_REG_GROUP, caption);
}

void BCRegistrationPage::OnSettingChanged()
{
    if (m_loading)
        return;
    // Only marks the page; the controls are read in Apply.
    m_changed = true;
    NotifyServerChanged();
}

int BCRegistrationPage::Apply()
{
    // An untouched page leaves the server settings as they are, so values changed elsewhere are
    // not overwritten by what the controls were loaded with.
    if (!m_changed)
        return 0;
    BCServerSettings& s = Admin().serverSettings;
    CString notice;
    GetDlgItemText(IDC_REG_NOTICE, notice);
    SetSettingText(&s.registerNotice, notice);
    s.refuseRegistrations = IsDlgButtonChecked(IDC_REG_REFUSE) == BST_CHECKED;
    m_changed = false;
    return 0;
}

LRESULT BCRegistrationPage::OnFileChanged(WPARAM, LPARAM)
{
    // Merged requests are appended, so the old count is the index of the first new one. With 3
    // requests held and 2 merged, rows are added for indexes 3 and 4. The count must be taken
    // before the reload.
    const int before = Registrations().GetCount();
    ReloadRegistrationRequests();
    AddRowsFrom(before);
    UpdateCaption();
    return 0;
}

void BCRegistrationPage::OnItemChanged(NMHDR*, LRESULT* result)
{
    // The notification also comes when a row loses its selection, so the state is asked of the
    // list afresh: with no row selected all four buttons go grey.
    const BOOL selected = m_list.GetSelectedObject() != nullptr;
    for (int id : {IDC_REG_ADD, IDC_REG_READ, IDC_REG_MAIL, IDC_REG_DELETE})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(selected);
    *result = 0;
}

void BCRegistrationPage::OnDoubleClick(NMHDR*, LRESULT* result)
{
    // A double click with no row selected opens nothing, because OnReadRequest tests the selection
    // itself.
    OnReadRequest();
    *result = 0;
}

void BCRegistrationPage::OnColumnClick(NMHDR* header, LRESULT* result)
{
    m_list.SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

BOOL BCRegistrationPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The list sees its header's notifications first; they then take the usual route through the
    // base class as well, whose return value is the one used.
    if (header->hwndFrom == m_list.GetHeaderCtrl())
        m_list.OnHeaderNotify(header, result);
    return BCAdminPage::OnNotify(wParam, lParam, result);
}

void BCRegistrationPage::OnReadRequest()
{
    if (BCUserRecord* request = static_cast<BCUserRecord*>(m_list.GetSelectedObject())) {
        BCRequestViewDialog view(request, this);
        view.DoModal();
    }
}

void BCRegistrationPage::OnDeleteRequest()
{
    BCUserRecord* request = static_cast<BCUserRecord*>(m_list.GetSelectedObject());
    if (!request)
        return;
    if (MessageBoxFromStrings(IDS_DELETE_REQUEST, IDS_DELETE_REQUEST_CAPTION, MB_YESNO | MB_ICONQUESTION, this)
        != IDYES)
        return;
    // The row and the store entry go before the record is deleted, since cells and sorting read
    // through the row's pointer. RemoveRequest leaves the record to its caller, which is why it is
    // deleted here.
    DeleteListRowByData(m_list, request);
    Registrations().RemoveRequest(request);
    UpdateCaption();
    delete request;
}

void BCRegistrationPage::OnAddUser()
{
    BCUserRecord* request = static_cast<BCUserRecord*>(m_list.GetSelectedObject());
    if (!request)
        return;
    request->authorize = 1;
    // The sheet gets a pointer variable of its own. The steps after it go on using request, the
    // pointer by which list and store know the record.
    BCUserRecord* record = request;
    bool inserted = false;
    const INT_PTR result = RunAccountSheet(SHEET_ADD_REQUEST, record, this, &inserted);
    // A stored user is no longer a request, even when the mail after it failed.
    if (result != IDOK && !inserted)
        return;
    // Cancelling gives neither IDOK nor inserted and keeps the request. When the user was stored
    // but a later step failed, inserted alone is enough to get here, so the same user is not
    // offered for adding twice.
    DeleteListRowByData(m_list, request);
    Registrations().RemoveRequest(request);
    delete request;
    UpdateCaption();
}
