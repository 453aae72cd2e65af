// The ignore-list page: the list read from the ignore database, users
// added from the search results, removed by button or menu, and the
// filters kept in the owner's preferences.
#include "BCIgnoreListPage.h"

#include "BCOwner.h"
#include "BCReasonDialog.h"
#include "BCSearchDialog.h"
#include "BCUserInfoDialog.h"
#include "BCUserListCtrl.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "ProgramMenus.h"
#include "SearchDialogIds.h"
#include "UserListRows.h"
#include "UserWindows.h"
#include <commctrl.h>

namespace {
// Both ids are routed by the message map: removing shares OnRemove with the button, the other runs
// OnInfo.
constexpr UINT COMMAND_REMOVE = 61473, COMMAND_INFO = 61210;
// OnIgnoreUser picks one of these and hands it to the reason dialog's SetKind.
constexpr int NOTICE_ADDED = 23, NOTICE_ALREADY = 24;

// False when there is no owner.
bool IsOwnerUin(uint32_t uin) { return g_owner && g_owner->GetUin() == uin; }
} // namespace

// The last three messages let other windows change the list. OnIgnoreUser takes a contact in
// wParam and makes its own copy; OnIgnoredElsewhere and OnRemovedElsewhere take theirs in lParam.
// The header notifications accept every control id from 0 to 0xFFFF, so the page needs no fixed id
// for the list's header.
BEGIN_MESSAGE_MAP(BCIgnoreListPage, BCPaneDialog)
    ON_BN_CLICKED(IDC_IGNORE_CONTACTS_ONLY, OnContactsOnlyClick)
    ON_BN_CLICKED(IDC_IGNORE_ADD, OnAdd)
    ON_BN_CLICKED(IDC_IGNORE_REMOVE, OnRemove)
    ON_COMMAND(COMMAND_REMOVE, OnRemove)
    ON_COMMAND(COMMAND_INFO, OnInfo)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_IGNORE_LIST, OnListChanged)
    ON_NOTIFY(NM_RCLICK, IDC_IGNORE_LIST, OnListRightClick)
    ON_NOTIFY_RANGE(HDN_ENDTRACKA, 0, 0xFFFF, OnHeaderTrack)
    ON_NOTIFY_RANGE(HDN_DIVIDERDBLCLICKA, 0, 0xFFFF, OnHeaderTrack)
    ON_NOTIFY_RANGE(HDN_TRACKA, 0, 0xFFFF, OnHeaderTrack)
    ON_MESSAGE(BC_MSG_IGNORE_USER, OnIgnoreUser)
    ON_MESSAGE(BC_MSG_CHOOSE_FILES, OnIgnoredElsewhere)
    ON_MESSAGE(BC_MSG_ADDRESS_USER_DELETED, OnRemovedElsewhere)
    ON_WM_DESTROY()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

BCIgnoreListPage::BCIgnoreListPage(CWnd* parent) : BCPaneDialog(g_owner, IDD_SECURITY_IGNORE, 237, parent) {}

// The list is subclassed before its columns are set up and its rows loaded, since both need its
// window. Without an owner the filters keep the template's state, but the ignore list is still
// read.
BOOL BCIgnoreListPage::OnInitDialog()
{
    BCPaneDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_IGNORE_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.SetupColumns();
    SendDlgItemMessage(IDC_IGNORE_MULTI_SCOPE, CB_ADDSTRING, 0, LPARAM("Users not on my Contact List"));
    SendDlgItemMessage(IDC_IGNORE_MULTI_SCOPE, CB_ADDSTRING, 0, LPARAM("All Users"));
    if (g_owner) {
        const BCPreferences& prefs = g_owner->m_preferences;
        CheckDlgButton(IDC_IGNORE_CONTACTS_ONLY, prefs.m_acceptOnlyFromList ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_IGNORE_MULTI, prefs.m_refuseMultiRecipient ? BST_CHECKED : BST_UNCHECKED);
        // The stored value doubles as the combo index: 1 selects index 1 and anything else index
        // 0. OnPageForward reads it back by the same rule.
        SendDlgItemMessage(IDC_IGNORE_MULTI_SCOPE, CB_SETCURSEL, prefs.m_refuseMultiFrom == 1 ? 1 : 0, 0);
    }
    LoadIgnoreList();
    return TRUE;
}

// Each record read becomes a contact of its own, held by its row until OnRemove,
// OnRemovedElsewhere or OnDestroy lets it go. When the database is not set up or refuses the read,
// the list stays empty and EndRead is not called.
void BCIgnoreListPage::LoadIgnoreList()
{
    if (!g_ignoreDatabase.IsSetUp() || !g_ignoreDatabase.BeginRead())
        return;
    for (BCIndexEntry* entry = g_ignoreDatabase.GetIndex().GetFirst(); entry; entry = entry->Next()) {
        // These two keys mark index entries that hold no user.
        if (entry->key == RECORD_KEY_END || entry->key == RECORD_KEY_FREE)
            continue;
        auto* user = new BCContact;
        // A failed read ends the loop but keeps the rows added so far. It leaves by break, not
        // return, so that EndRead still pairs with BeginRead.
        if (!g_ignoreDatabase.ReadObject(entry, user)) {
            delete user;
            break;
        }
        user->SetState(LIST_STATE_IGNORED);
        m_list.AddUser(user);
    }
    g_ignoreDatabase.EndRead();
}

// Answers 0 while the list control has no window, so it may be asked before the page is created.
int BCIgnoreListPage::GetUserCount() const { return m_list.m_hWnd ? m_list.GetItemCount() : 0; }

void BCIgnoreListPage::OnDestroy()
{
    // The index must not point at records the list is about to free.
    for (BCIndexEntry* entry = g_ignoreDatabase.GetIndex().GetFirst(); entry; entry = entry->Next())
        entry->object = nullptr;
    if (m_list.m_hWnd)
        m_list.DeleteAllItems();
    CDialog::OnDestroy();
}

// Takes the first selected row; its item data is the contact pointer. Null means no selection or
// no list window, and callers test for it.
BCContact* BCIgnoreListPage::Selected() const
{
    int row = m_list.m_hWnd ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
    return row < 0 ? nullptr : reinterpret_cast<BCContact*>(m_list.GetItemData(row));
}

void BCIgnoreListPage::OnListChanged(NMHDR*, LRESULT* result)
{
    GetDlgItem(IDC_IGNORE_REMOVE)->EnableWindow(Selected() != nullptr);
    *result = 0;
}

void BCIgnoreListPage::OnListRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    BCContact* user = Selected();
    if (!user)
        return;
    // The menu is placed in screen coordinates, which is what GetCursorPos gives.
    POINT at;
    ::GetCursorPos(&at);
    ShowIgnoreMenu(this, at.x, at.y, user->GetUin(), 0);
}

void BCIgnoreListPage::OnHeaderTrack(UINT, NMHDR* header, LRESULT* result)
{
    PassHeaderTrack(m_list, header, result);
    Default();
}

void BCIgnoreListPage::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure)
{
    if (!MeasureListViewRow(this, id, measure))
        Default();
}

// Called after a sub-dialog has returned. A close asked for meanwhile is posted to the parent, so
// the current handler finishes before the parent acts on it; otherwise the page is just repainted.
void BCIgnoreListPage::AfterSubDialog()
{
    if (IsClosePending())
        GetParent()->PostMessage(B_MSG_CLOSE_WINDOW);
    else
        Invalidate();
}

void BCIgnoreListPage::OnAdd()
{
    // The parent, not this page, is passed as the window that takes the users chosen in the
    // search.
    BCSearchDialog search(this, GetParent()->GetSafeHwnd());
    RunSubDialog(search);
    AfterSubDialog();
}

// The order matters: index entries drop their pointer to the contact, the record and the row go
// next, and the contact is freed last, because the row is found by that same pointer.
void BCIgnoreListPage::OnRemove()
{
    BCContact* user = Selected();
    if (!user)
        return;
    for (BCIndexEntry* entry = g_ignoreDatabase.GetIndex().GetFirst(); entry; entry = entry->Next())
        if (entry->object == user)
            entry->object = nullptr;
    // Keys are signed 32-bit numbers, so a uin above 2147483647 becomes a negative key.
    // StoreObject in OnIgnoreUser uses the same cast, and the two must stay alike for the record
    // to be found.
    g_ignoreDatabase.DeleteKey(int32_t(user->GetUin()));
    ListCtrlDeleteByData(&m_list, user);
    delete user;
    GetDlgItem(IDC_IGNORE_REMOVE)->EnableWindow(Selected() != nullptr);
}

void BCIgnoreListPage::OnInfo()
{
    BCContact* user = Selected();
    if (!user)
        return;
    BCUserInfoDialog info(0, user, this);
    RunSubDialog(info);
    AfterSubDialog();
}

// Answers 0 on every path, so the sender cannot tell from the result whether the user was added. A
// null user, a missing owner and the owner's own number are passed over without a notice.
LRESULT BCIgnoreListPage::OnIgnoreUser(WPARAM wParam, LPARAM lParam)
{
    auto* user = reinterpret_cast<BCContact*>(wParam);
    // The sender may lend its own sub-dialog slot, so that the notice runs under the sender's
    // window; without one the page's slot is used.
    auto* slot = lParam ? reinterpret_cast<BCSubDialogSlot*>(lParam) : &m_subDialog;
    if (!user || !g_owner || IsOwnerUin(user->GetUin()))
        return 0;
    uint32_t uin = user->GetUin();
    int notice = NOTICE_ADDED;
    if (g_owner->IsIgnored(uin) || m_list.FindByUin(uin)) {
        notice = NOTICE_ALREADY;
    } else {
        BCContact* contact = FindContactByUin(uin);
        // Only a user on the contact list needs confirming, as that contact is about to be
        // deleted. Any answer but OK leaves before anything is changed.
        if (contact
            && ShowMessageText("User has been moved from your Contact List to your Ignore List.  No events will be "
                               "received from this user!  Are you sure?",
                               "Add To Ignore List", MB_OKCANCEL | MB_ICONQUESTION, this)
                   != IDOK)
            return 0;
        // The list and the database get a separate copy, marked as ignored, taken before the
        // contact list is touched.
        auto* ignored = new BCContact(*user);
        ignored->SetState(LIST_STATE_IGNORED);
        if (contact) {
            // Events are purged while the contact still exists, since the purge is given the
            // contact itself.
            PurgeUserEvents(contact);
            DeleteContact(contact, 1, 0);
        }
        g_ignoreDatabase.StoreObject(1, int32_t(uin), ignored);
        m_list.AddUser(ignored);
    }
    BCReasonDialog dialog(user, this);
    // A missing display name is replaced by empty text, and nothing is shown when SetKind refuses.
    if (dialog.SetKind(notice, user->GetDisplayName() ? user->GetDisplayName() : ""))
        slot->Run(dialog);
    return 0;
}

LRESULT BCIgnoreListPage::OnIgnoredElsewhere(WPARAM, LPARAM lParam)
{
    auto* user = reinterpret_cast<BCContact*>(lParam);
    if (!user || !m_list.m_hWnd)
        return 0;
    // The page owns what it is given; a user shown already is not shown twice.
    if (m_list.FindByUin(user->GetUin()))
        delete user;
    else
        m_list.AddUser(user);
    return 0;
}

// The contact passed in serves only to supply the number; the row's contact is looked up by it and
// may be another object. A number that is not listed changes nothing.
LRESULT BCIgnoreListPage::OnRemovedElsewhere(WPARAM, LPARAM lParam)
{
    auto* user = reinterpret_cast<BCContact*>(lParam);
    if (!user || !m_list.m_hWnd)
        return 0;
    uint32_t uin = user->GetUin();
    if (BCContact* row = m_list.FindByUin(uin)) {
        if (BCWindowList* windows = GetUserWindowList(row))
            windows->CloseByKey(KIND_USER_INFO);
        if (BCDialog* shown = GetSubDialog(); shown && shown->GetOwnerRecord() == row)
            shown->PostMessage(B_MSG_CLOSE_WINDOW);
        for (BCIndexEntry* entry = g_ignoreDatabase.GetIndex().GetFirst(); entry; entry = entry->Next())
            if (entry->object == row)
                entry->object = nullptr;
        g_ignoreDatabase.DeleteKey(int32_t(uin));
        ListCtrlDeleteByData(&m_list, row);
        delete row;
    }
    return 0;
}

// Answers 0 to refuse and 1 to go on. The question comes only if the box was clicked since the
// last store and is checked now: clicking it on and off again asks nothing. A refusal leaves
// m_changed set, so the next check asks again.
LRESULT BCIgnoreListPage::OnPageCheck()
{
    if (m_changed && IsDlgButtonChecked(IDC_IGNORE_CONTACTS_ONLY)
        && ShowMessageText("Checking this option will ignore all users who are not on your Contact List.  Are you "
                           "sure?",
                           "Ignore Users", MB_OKCANCEL | MB_ICONQUESTION, this)
               == IDCANCEL)
        return 0;
    return 1;
}

// Copies the controls into the owner's preferences and saves them. It answers 1 on both paths, as
// nothing here waits for a server.
LRESULT BCIgnoreListPage::OnPageForward()
{
    m_changed = 0;
    if (!g_owner)
        return 1;
    BCPreferences& prefs = g_owner->m_preferences;
    prefs.m_acceptOnlyFromList = IsDlgButtonChecked(IDC_IGNORE_CONTACTS_ONLY) ? 1 : 0;
    prefs.m_refuseMultiRecipient = IsDlgButtonChecked(IDC_IGNORE_MULTI) ? 1 : 0;
    // With no selection the combo answers -1, which is stored as 0.
    prefs.m_refuseMultiFrom = SendDlgItemMessage(IDC_IGNORE_MULTI_SCOPE, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    CoreLinks().SaveOwnerPrefsGroup(14);
    return 1;
}
