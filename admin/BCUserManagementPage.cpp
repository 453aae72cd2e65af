// The User Management page's handlers.
#include "BCUserManagementPage.h"
#include "BCAccountSheet.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "BCDatabaseClient.h"
#include "BCSearchCriteriaDialog.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"
#include <memory>
#include <string>

// Runs user searches and the actions on the selected row. OnStartSearch empties the list and sends
// a request; the answers return as window messages, batches of records to OnUsersFound and the end
// to OnSearchDone, so the list and m_found grow while the page stays usable. Deleting works the
// same way: OnDeleteUser only asks, and the row goes when OnUserDeleted runs. OnItemChanged ties
// the row buttons to the selection.
BEGIN_MESSAGE_MAP(BCUserManagementPage, BCAdminPage)
    ON_BN_CLICKED(IDC_USERS_ALL, OnAllUsers)
    ON_BN_CLICKED(IDC_USERS_BY_CRITERIA, OnByCriteria)
    ON_BN_CLICKED(IDC_USERS_EDIT_CRITERIA, OnEditCriteria)
    ON_BN_CLICKED(IDC_USERS_START, OnStartSearch)
    ON_BN_CLICKED(IDC_USERS_NEW, OnNewUser)
    ON_BN_CLICKED(IDC_USERS_COPY, OnCopyUser)
    ON_BN_CLICKED(IDC_USERS_PROPERTIES, OnProperties)
    ON_BN_CLICKED(IDC_USERS_DELETE, OnDeleteUser)
    ON_COMMAND(ID_USER_PROPERTIES, OnProperties)
    ON_COMMAND(ID_USER_COPY, OnCopyUser)
    ON_COMMAND(ID_USER_DELETE, OnDeleteUser)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_USERS_LIST, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_USERS_LIST, OnDoubleClick)
    ON_NOTIFY(NM_RCLICK, IDC_USERS_LIST, OnRightClick)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_USERS_LIST, OnColumnClick)
    ON_MESSAGE(WM_DB_USER_DELETED, OnUserDeleted)
    ON_MESSAGE(WM_DB_SEARCH_FULL, OnUsersFound)
    ON_MESSAGE(WM_DB_SEARCH_DONE, OnSearchDone)
    ON_MESSAGE(WM_SERVER_PARAMS_CHANGED, OnServerChanged)
END_MESSAGE_MAP()

BCUserManagementPage::BCUserManagementPage(CWnd* parent) : BCAdminPage(nullptr, IDD_USERS, 0, parent)
{
    // The criteria start with one default entry, not empty; the criteria dialog and
    // BuildUserSearch both work on this same vector.
    m_criteria.emplace_back();
}

BOOL BCUserManagementPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    // m_list must be attached to its control before the style and column calls, which need a
    // window handle.
    m_list.SubclassDlgItem(IDC_USERS_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.CreateColumns();
    CheckDlgButton(IDC_USERS_ALL, BST_CHECKED);
    // CheckDlgButton sends no BN_CLICKED, so the handler is called by hand to disable the criteria
    // button.
    OnAllUsers();
    m_busy.SubclassDlgItem(IDC_USERS_BUSY, this);
    m_busy.Open(IDR_AVI_BUSY);
    return TRUE;
}

void BCUserManagementPage::OnAllUsers() { GetDlgItem(IDC_USERS_EDIT_CRITERIA)->EnableWindow(FALSE); }
void BCUserManagementPage::OnByCriteria() { GetDlgItem(IDC_USERS_EDIT_CRITERIA)->EnableWindow(TRUE); }

void BCUserManagementPage::OnEditCriteria()
{
    BCSearchCriteriaDialog dialog(m_criteria, this);
    // Leaving the dialog by anything but OK switches the page back to All Users. Both radio
    // buttons are set explicitly because no click is there to do it.
    if (dialog.DoModal() == IDOK)
        return;
    CheckDlgButton(IDC_USERS_ALL, BST_CHECKED);
    CheckDlgButton(IDC_USERS_BY_CRITERIA, BST_UNCHECKED);
    OnAllUsers();
}

void BCUserManagementPage::ShowFound()
{
    CString caption;
    caption.Format("%d Users Found", m_found);
    SetDlgItemText(IDC_USERS_GROUP, caption);
}

void BCUserManagementPage::StopAnimation() { m_busy.Stop(); }

void BCUserManagementPage::OnStartSearch()
{
    // Plays from frame 0 to the last frame (-1) and repeats (-1) until StopAnimation, so each path
    // that ends a search has to call that.
    m_busy.Play(0, UINT(-1), UINT(-1));
    m_found = 0;
    ShowFound();
    m_list.DeleteAll();
    // The list is now empty, so the row buttons must go grey. The null pointers mark a direct call
    // rather than a notification.
    OnItemChanged(nullptr, nullptr);
    BCUserSearch* search = nullptr;
    // With All Users checked, search stays null and the request carries no criteria.
    if (IsDlgButtonChecked(IDC_USERS_ALL) != BST_CHECKED) {
        // A criterion never given a value is refused here rather than sent.
        std::string reason;
        search = BuildUserSearch(m_criteria, &reason);
        if (!search) {
            StopAnimation();
            MessageBoxFromStrings(IDS_SEARCH_EMPTY, IDS_INVALID_SEARCH, MB_OK | MB_ICONSTOP, this);
            return;
        }
    }
    if (!RequestSearchUsers(search, 1, this))
        StopAnimation(); // no worker: nothing will answer
}

LRESULT BCUserManagementPage::OnUsersFound(WPARAM, LPARAM object)
{
    // The message hands over the batch through its LPARAM; the unique_ptr frees it on return,
    // while the records taken out by Release go to the list.
    std::unique_ptr<BCUserBatch> batch(reinterpret_cast<BCUserBatch*>(object));
    if (!batch)
        return 0;
    // One redraw per batch, not one per row.
    m_list.SetRedraw(FALSE);
    for (BCUserRecord* record : batch->Release()) {
        ++m_found;
        m_list.AddRecord(record);
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    ShowFound();
    return 0;
}

LRESULT BCUserManagementPage::OnSearchDone(WPARAM, LPARAM)
{
    StopAnimation();
    return 0;
}

LRESULT BCUserManagementPage::OnUserDeleted(WPARAM, LPARAM uin)
{
    // Taking the UIN off the used list lets FindNextFreeUin offer it again.
    UsedUins().Remove(uint32_t(uin));
    m_list.RemoveByUin(uint32_t(uin));
    // The removed row may have been the selected one, so the buttons are refreshed.
    OnItemChanged(nullptr, nullptr);
    return 0;
}

LRESULT BCUserManagementPage::OnServerChanged(WPARAM, LPARAM)
{
    m_changed = true;
    NotifyServerChanged();
    return 0;
}

void BCUserManagementPage::OnItemChanged(NMHDR* header, LRESULT* result)
{
    // The list also reports changes of text or image; only a state change can alter the selection.
    // A null header skips this test and always refreshes.
    if (header && !(reinterpret_cast<NMLISTVIEW*>(header)->uChanged & LVIF_STATE)) {
        *result = 0;
        return;
    }
    const BOOL selected = m_list.GetSelected() != nullptr;
    for (int id : {IDC_USERS_PROPERTIES, IDC_USERS_COPY, IDC_USERS_DELETE})
        GetDlgItem(id)->EnableWindow(selected);
    if (result)
        *result = 0;
}

void BCUserManagementPage::OnDoubleClick(NMHDR*, LRESULT* result)
{
    OnProperties();
    *result = 0;
}

void BCUserManagementPage::OnRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    CMenu menu;
    if (!menu.LoadMenu(IDR_USER_MENU))
        return;
    // Screen coordinates, as TrackPopupMenu expects them.
    POINT at;
    GetCursorPos(&at);
    // The chosen item arrives as a WM_COMMAND at this page, where the ID_USER_ entries of the
    // message map lead to the same handlers as the buttons. The popup belongs to menu and is
    // destroyed with it.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void BCUserManagementPage::OnColumnClick(NMHDR* header, LRESULT* result)
{
    m_list.SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

BOOL BCUserManagementPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Notifications from the column header carry the header's own window, so they are picked out
    // here for the list; the base class still gets every notification for the message map.
    if (header->hwndFrom == m_list.GetHeaderCtrl())
        m_list.OnHeaderNotify(header, result);
    return BCAdminPage::OnNotify(wParam, lParam, result);
}

void BCUserManagementPage::OnNewUser() { OpenNewUserSheet(this); }

void BCUserManagementPage::OnCopyUser()
{
    if (const BCUserRecord* selected = m_list.GetSelected())
        OpenCopyUserSheet(*selected, this);
}

void BCUserManagementPage::OnProperties()
{
    const BCUserRecord* selected = m_list.GetSelected();
    if (!selected)
        return;
    // The sheet's record takes the row's place when it ended with OK.
    if (BCUserRecord* saved = OpenUserPropertiesSheet(*selected, this))
        m_list.ReplaceRecord(saved);
}

void BCUserManagementPage::OnDeleteUser()
{
    const BCUserRecord* selected = m_list.GetSelected();
    if (!selected)
        return;
    if (MessageBoxFromStrings(IDS_DELETE_USER, IDS_DELETE_USER_CAPTION, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    // The row stays in the list until WM_DB_USER_DELETED confirms the deletion.
    PostDeleteUserRequest(selected->uin, this);
}
