// The Control page.
#include "BCControlPage.h"
#include "BCAccountSheet.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCDateTime.h"
#include "BCTextDialog.h"
#include "KestrimIds.h"
#include "AdminServiceControl.h"
#include <cstring>

using kivbase::BCDateTime;

namespace {

// Runs the page that starts, suspends and stops the server's service, polls its status and lists
// the users on line. A refresh reads a block of UINs over the pipe into m_online and adds a row
// for each. Their names are then asked from the database one user at a time: each answer clears
// its slot in the block and triggers the next request. The byte helpers here treat the block as
// little-endian 32-bit numbers, with the count at offset 4 and the UINs from offset 8.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
// Stores the lowest byte first, as ReadU32 expects: 0x01020304 becomes 04 03 02 01.
void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The service waits: a first budget, then further one-second steps.
constexpr uint32_t kStartBudgetMs = 5000 + 5 * 1000;
constexpr uint32_t kStopBudgetMs = 2000 + 8 * 1000;
// The states in which no transition is under way. OnSuspend takes RUNNING out of the mask, so the
// state being left does not end its wait at once, while a service that stops instead of pausing
// still does.
constexpr uint32_t kSettled = BC_SERVICE_STATE_BIT(SERVICE_RUNNING) | BC_SERVICE_STATE_BIT(SERVICE_PAUSED)
                              | BC_SERVICE_STATE_BIT(SERVICE_STOPPED);

} // namespace

CString BCOnlineUserList::GetCellText(void* object, int column)
{
    auto* record = static_cast<BCUserRecord*>(object);
    switch (column) {
    case 0:
        return record->uin_text;
    case 1:
        return record->nickname;
    case 2:
        return record->firstname;
    case 3:
        return record->lastname;
    default:
        return record->email;
    }
}

void BCOnlineUserList::CreateColumns()
{
    CRect area;
    GetClientRect(&area);
    int w = area.Width();
    AddColumn("UIN", LVCFMT_LEFT, w / 6);
    AddColumn("Nickname", LVCFMT_LEFT, w / 5);
    AddColumn("First Name", LVCFMT_LEFT, w / 5);
    AddColumn("Last Name", LVCFMT_LEFT, w / 5);
    // The last column absorbs the rounding: a width of 100 gives 16, 20, 20, 20 and 24.
    AddColumn("E-mail", LVCFMT_LEFT, w - w / 6 - 3 * (w / 5));
}

void BCOnlineUserList::AddUser(BCUserRecord* record)
{
    // Read once before the loop, because the count grows as soon as the row exists and the
    // remaining cells belong to that same row.
    int row = GetItemCount();
    for (int column = 0; column < 5; ++column)
        SetCell(row, column, record, -1);
}

void BCOnlineUserList::UpdateUser(const BCUserRecord& record)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* row = reinterpret_cast<BCUserRecord*>(GetItemData(i));
        if (row->uin == record.uin) {
            // The row gets a record of its own, so the caller keeps the one it passed. The new
            // pointer goes in before the old record is deleted, so the row never refers to freed
            // memory.
            SetItemData(i, DWORD_PTR(new BCUserRecord(record, true)));
            delete row;
            RedrawItems(i, i);
        }
    }
}

BEGIN_MESSAGE_MAP(BCOnlineUserList, BCAdminListCtrl)
    ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
END_MESSAGE_MAP()

void BCOnlineUserList::OnDeleteItem(NMHDR* header, LRESULT* result)
{
    // The list control sends this notification for each row being removed, with the row's item
    // data in lParam, so DeleteRows frees the records through here as well.
    delete reinterpret_cast<BCUserRecord*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
    *result = 0;
}

BEGIN_MESSAGE_MAP(BCControlPage, BCAdminPage)
    ON_BN_CLICKED(IDC_CONTROL_START, OnStart)
    ON_BN_CLICKED(IDC_CONTROL_SUSPEND, OnSuspend)
    ON_BN_CLICKED(IDC_CONTROL_STOP, OnStop)
    ON_BN_CLICKED(IDC_CONTROL_REFRESH, OnRefreshOnlineList)
    ON_BN_CLICKED(IDC_CONTROL_ADD_INFO, OnAddInformation)
    ON_BN_CLICKED(IDC_CONTROL_SEND, OnSendMessage)
    ON_BN_CLICKED(IDC_CONTROL_USER_INFO, OnGetUserInfo)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_CONTROL_USERS, OnItemChanged)
    ON_WM_SHOWWINDOW()
    ON_WM_TIMER()
    ON_MESSAGE(WM_DB_GET_USER_SHORT_FOUND, OnUserFound)
    ON_MESSAGE(WM_DB_GET_USER_SHORT_MISSING, OnUserMissing)
END_MESSAGE_MAP()

BCControlPage::BCControlPage(CWnd* parent) : BCAdminPage(nullptr, IDD_CONTROL, 0, parent) {}

BOOL BCControlPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    SetDlgItemText(IDC_CONTROL_VERSION, "Version 1.12 Beta");
    m_busy.SubclassDlgItem(IDC_CONTROL_BUSY, this);
    m_busy.Open(IDR_AVI_BUSY);
    m_users.SubclassDlgItem(IDC_CONTROL_USERS, this);
    m_users.CreateColumns();
    ShowServiceState();
    return TRUE;
}

int BCControlPage::ListedCount() const { return int(ReadU32(m_online + 4)); }

void BCControlPage::Busy(bool on)
{
    if (on)
        m_busy.Play(0, UINT(-1), UINT(-1));
    else
        m_busy.Stop();
}

void BCControlPage::ShowServiceState()
{
    // 1 is running, 0 suspended and -1 stopped. Any other value leaves the text empty and all
    // three buttons disabled.
    int state = GetServiceState();
    CString text;
    if (state == 1) {
        uint32_t started = ReadServiceStarted();
        if (started == 0) {
            // Running without a recorded start time is treated as stopped, so the state is changed
            // before the text and the buttons are chosen from it.
            state = -1;
        } else {
            char when[101];
            BCDateTime(started).FormatDateTime(when, sizeof when, -100);
            text = CString("Running Since ") + when;
        }
    }
    if (state == 0)
        text = "Suspended";
    else if (state == -1)
        text = "Stopped";
    SetDlgItemText(IDC_CONTROL_RUNNING, text);
    GetDlgItem(IDC_CONTROL_SUSPEND)->EnableWindow(state == 1);
    GetDlgItem(IDC_CONTROL_STOP)->EnableWindow(state == 0 || state == 1);
    GetDlgItem(IDC_CONTROL_START)->EnableWindow(state == 0 || state == -1);
}

void BCControlPage::OnStart()
{
    // The buttons stay disabled during the wait. ShowServiceState at the end enables those that
    // fit the state actually reached, even when the budget ran out.
    for (int id : {IDC_CONTROL_SUSPEND, IDC_CONTROL_STOP, IDC_CONTROL_START})
        GetDlgItem(id)->EnableWindow(FALSE);
    // A service whose start is still pending goes through the wait too, even if GetServiceState
    // already reports 1.
    if (GetServiceState() != 1 || GetRawServiceState() == SERVICE_START_PENDING) {
        ControlServerService(BC_SERVICE_START);
        Busy(true);
        // Paused ends the wait as well, so a service that comes up suspended does not use up the
        // whole budget.
        WaitForServiceState(BC_SERVICE_STATE_BIT(SERVICE_RUNNING) | BC_SERVICE_STATE_BIT(SERVICE_PAUSED),
                            kStartBudgetMs);
        Busy(false);
    }
    ShowServiceState();
}

void BCControlPage::OnStop()
{
    for (int id : {IDC_CONTROL_SUSPEND, IDC_CONTROL_STOP, IDC_CONTROL_START})
        GetDlgItem(id)->EnableWindow(FALSE);
    // The raw state is compared, so anything short of fully stopped, pending states included, gets
    // the stop request.
    if (GetRawServiceState() != SERVICE_STOPPED) {
        ControlServerService(BC_SERVICE_STOP);
        Busy(true);
        WaitForServiceState(BC_SERVICE_STATE_BIT(SERVICE_STOPPED), kStopBudgetMs);
        Busy(false);
    }
    SetDlgItemText(IDC_CONTROL_START, "Start");
    ShowServiceState();
}

void BCControlPage::OnSuspend()
{
    for (int id : {IDC_CONTROL_SUSPEND, IDC_CONTROL_STOP, IDC_CONTROL_START})
        GetDlgItem(id)->EnableWindow(FALSE);
    if (GetServiceState() == 1) {
        ControlServerService(BC_SERVICE_PAUSE);
        Busy(true);
        WaitForServiceState(kSettled & ~BC_SERVICE_STATE_BIT(SERVICE_RUNNING), kStopBudgetMs);
        Busy(false);
    }
    // One button serves for starting and resuming: it reads Continue after a suspend, and OnStop
    // puts Start back.
    SetDlgItemText(IDC_CONTROL_START, "Continue");
    ShowServiceState();
}

void BCControlPage::UpdateServerStatus()
{
    // A negative result is shown as inactive with no count; 0 is an active server with nobody on
    // line.
    int count = PipeGetStatus();
    SetDlgItemText(IDC_CONTROL_STATUS, count < 0 ? "inactive" : "active");
    CString text = "N\\A";
    if (count >= 0)
        text.Format("%d", count);
    SetDlgItemText(IDC_CONTROL_COUNT, text);
}

void BCControlPage::OnRefreshOnlineList()
{
    m_users.DeleteRows();
    // The count is cleared before the call and again on failure, so OnAddInformation finds no UINs
    // left over from an earlier refresh while the list is empty.
    WriteU32(m_online + 4, 0);
    Busy(true);
    if (!PipeGetOnlineList(m_online, sizeof m_online)) {
        WriteU32(m_online + 4, 0);
        Busy(false);
        MessageBoxFromStrings(IDS_NO_ONLINE_LIST, IDS_NO_SERVER, MB_OK | MB_ICONSTOP, this);
        return;
    }
    int count = ListedCount();
    CString text;
    text.Format("%d", count);
    SetDlgItemText(IDC_CONTROL_COUNT, text);
    // Redrawing is off while the rows go in, so a long list is not repainted cell by cell.
    m_users.SetRedraw(FALSE);
    for (int i = 0; i < count; ++i)
        m_users.AddUser(new BCUserRecord(ReadU32(m_online + 8 + 4 * i)));
    m_users.SetRedraw(TRUE);
    Busy(false);
    GetDlgItem(IDC_CONTROL_ADD_INFO)->EnableWindow(count != 0);
}

void BCControlPage::OnAddInformation()
{
    if (ListedCount() != 0) {
        Busy(true);
        // Only the first slot is asked for here. The answer arrives as a message, and
        // NextUserInformation carries on from there.
        uint32_t first = ReadU32(m_online + 8);
        BCAdminState& a = Admin();
        a.replyWindow = m_hWnd;
        a.replySequence = RequestGetUser(first, 1, this);
        if (a.replySequence == 0)
            Busy(false); // no database to ask
    }
    GetDlgItem(IDC_CONTROL_ADD_INFO)->EnableWindow(FALSE);
}

void BCControlPage::NextUserInformation(uint32_t answered)
{
    bool requested = false;
    // The scan does not stop at the first request, so the answered slot is cleared wherever it
    // stands. With slots 5, 7 and 9 and an answer for 5, the first becomes 0, 7 is requested, and
    // 9 waits for the next answer.
    for (int i = 0; i < ListedCount(); ++i) {
        uint8_t* slot = m_online + 8 + 4 * i;
        uint32_t uin = ReadU32(slot);
        if (uin == answered) {
            WriteU32(slot, 0);
        } else if (uin != 0 && !requested) {
            BCAdminState& a = Admin();
            a.replyWindow = m_hWnd;
            a.replySequence = RequestGetUser(uin, 1, this);
            requested = a.replySequence != 0;
        }
    }
    // No request went out, either because no UIN is left or because none could be posted; no
    // answer will follow, so the animation stops here.
    if (!requested)
        Busy(false);
}

LRESULT BCControlPage::OnUserFound(WPARAM, LPARAM record)
{
    auto* user = reinterpret_cast<BCUserRecord*>(record);
    m_users.UpdateUser(*user);
    // The UIN is saved before the record is deleted. The handler owns the record it receives, and
    // UpdateUser has made its own copy.
    uint32_t uin = user->uin;
    delete user;
    NextUserInformation(uin);
    return 1;
}

LRESULT BCControlPage::OnUserMissing(WPARAM, LPARAM uin)
{
    // A user without a record still gets the slot cleared, so one missing user does not end the
    // chain; the row keeps the texts it had.
    NextUserInformation(uint32_t(uin));
    return 1;
}

void BCControlPage::OnGetUserInfo()
{
    if (auto* user = static_cast<BCUserRecord*>(m_users.GetSelectedObject())) {
        // A returned record belongs to this handler, which deletes it once the row has its copy;
        // null leaves the row as it is.
        if (BCUserRecord* changed = OpenUserPropertiesSheet(*user, this, SHEET_ONLINE_USER)) {
            m_users.UpdateUser(*changed);
            delete changed;
        }
    }
    GetDlgItem(IDC_CONTROL_ADD_INFO)->EnableWindow(TRUE);
}

void BCControlPage::OnSendMessage()
{
    auto* user = static_cast<BCUserRecord*>(m_users.GetSelectedObject());
    if (!user)
        return;
    BCTextDialog dialog(IDS_EDIT_MESSAGE, nullptr, 450, this);
    if (dialog.DoModal() != IDOK)
        return;
    if (!CheckFieldText(dialog.GetText(), 0, 450, FALSE, this))
        return;
    if (!PipeSendAdminMessage(user->uin, dialog.GetText(), Admin().adminSettings.adminEmail))
        MessageBoxFromStrings(IDS_CANT_SEND, IDS_NO_SERVER_SEND, MB_OK | MB_ICONSTOP, this);
}

void BCControlPage::OnItemChanged(NMHDR*, LRESULT* result)
{
    BOOL selected = m_users.GetNextItem(-1, LVNI_SELECTED) >= 0;
    GetDlgItem(IDC_CONTROL_SEND)->EnableWindow(selected);
    GetDlgItem(IDC_CONTROL_USER_INFO)->EnableWindow(selected);
    *result = 1;
}

BOOL BCControlPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->hwndFrom == m_users.GetHeaderCtrl())
        m_users.OnHeaderNotify(header, result);
    return BCAdminPage::OnNotify(wParam, lParam, result);
}

void BCControlPage::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show) {
        // The first update is made at once, since the timer first fires after 5 seconds. Hiding
        // the page stops the polling.
        UpdateServerStatus();
        SetTimer(STATUS_TIMER, 5000);
    } else {
        KillTimer(STATUS_TIMER);
    }
}

void BCControlPage::OnTimer(UINT_PTR id)
{
    if (id == STATUS_TIMER) {
        UpdateServerStatus();
        ShowServiceState(); // the service may have changed meanwhile
    }
    Default();
}
