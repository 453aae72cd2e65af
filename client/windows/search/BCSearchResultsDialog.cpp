// The search results: the list of users found, the actions on the
// selected one, resizing, and the word to the search dialog when left.
#include "BCSearchResultsDialog.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "BCSendMessageDialog.h"
#include "BCUserInfoDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "ProgramMenus.h"
#include "SearchDialogIds.h"
#include "SharedGdiResources.h"
#include "UserListRows.h"
#include "UserWindows.h"
#include <commctrl.h>

namespace {
// Shows the users a search found and acts on the selected one, which the handlers look up again
// through Selected() when a button, menu command or list event arrives. m_ignoreTarget decides
// whether users go to the contact list or to another window's ignore list. Adding, messaging and
// showing details end in AfterSubDialog(), which carries out a close that CanClose() had to put
// off. OK, Cancel, close and destruction pass through Leave(), which tells the search window once
// and empties the list.
constexpr UINT MSG_RESULTS_LEFT = BC_MSG_PAGE_ENTER;
constexpr UINT COMMAND_ADD = 61215, COMMAND_ADDRESS_BOOK = 61250, COMMAND_INFO = 61210, COMMAND_MESSAGE = 61204,
               COMMAND_IGNORE = 61470;

// The order counts: OnInitDialog() stores each control's place under the same index in
// m_startPlaces, and OnSize() stretches index 0 in width and index 1 both ways, while the rest
// only move. The 8 is repeated in both loops and in the array, so they must change together.
const int LAID_OUT[8] = {IDC_RESULTS_COUNT,
                         IDC_RESULTS_LIST,
                         IDC_RESULTS_ADD,
                         IDC_RESULTS_MESSAGE,
                         IDC_RESULTS_EMAIL,
                         IDC_RESULTS_INFO,
                         IDOK,
                         IDCANCEL};

bool IsOwnerUin(uint32_t uin) { return g_owner && g_owner->GetUin() == uin; }
} // namespace

BEGIN_MESSAGE_MAP(BCSearchResultsDialog, BCDialog)
    ON_BN_CLICKED(IDC_RESULTS_ADD, OnAdd)
    ON_BN_CLICKED(IDC_RESULTS_MESSAGE, OnMessage)
    ON_BN_CLICKED(IDC_RESULTS_EMAIL, OnEmail)
    ON_BN_CLICKED(IDC_RESULTS_INFO, OnInfo)
    ON_COMMAND(COMMAND_ADD, OnAdd)
    ON_COMMAND(COMMAND_ADDRESS_BOOK, OnAddToAddressBook)
    ON_COMMAND(COMMAND_INFO, OnInfo)
    ON_COMMAND(COMMAND_MESSAGE, OnMessage)
    ON_COMMAND(COMMAND_IGNORE, OnMoveToIgnore)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_RESULTS_LIST, OnListChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_RESULTS_LIST, OnListDoubleClick)
    ON_NOTIFY(NM_RCLICK, IDC_RESULTS_LIST, OnListRightClick)
    ON_NOTIFY_RANGE(HDN_ENDTRACKA, 0, 0xFFFF, OnHeaderTrack)
    ON_NOTIFY_RANGE(HDN_DIVIDERDBLCLICKA, 0, 0xFFFF, OnHeaderTrack)
    ON_NOTIFY_RANGE(HDN_TRACKA, 0, 0xFFFF, OnHeaderTrack)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

BCSearchResultsDialog::BCSearchResultsDialog(BCContact* first, CWnd* search, HWND ignoreTarget, CWnd* parent)
    : BCDialog(g_owner, IDD_SEARCH_RESULTS, GetSharedImageList() ? GetIcon(13) : nullptr, nullptr, 91, parent),
      m_first(first), m_search(search ? search->GetSafeHwnd() : nullptr), m_ignoreTarget(ignoreTarget)
{
}

BOOL BCSearchResultsDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    // Subclassing comes first because the style, the columns and the first row all need m_list
    // attached to its window.
    m_list.SubclassDlgItem(IDC_RESULTS_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.SetupColumns();
    // The first user takes the same path as later ones, so m_found and the count text start right.
    if (m_first)
        AddFoundUser(m_first);
    if (m_ignoreTarget)
        SetDlgItemText(IDC_RESULTS_ADD, "Add To Ignore List");
    // The opening size becomes the smallest one allowed in OnGetMinMaxInfo(). The client area and
    // the control places are what OnSize() measures from, so they must be taken before anything
    // moves.
    CRect frame;
    GetWindowRect(&frame);
    m_startSize = frame.Size();
    GetClientRect(&m_startClient);
    for (int i = 0; i < 8; ++i) {
        GetDlgItem(LAID_OUT[i])->GetWindowRect(&m_startPlaces[i]);
        // MoveWindow() takes a child's place in the parent's client coordinates, so the screen
        // rectangles are converted here.
        ScreenToClient(&m_startPlaces[i]);
    }
    UpdateButtons();
    return TRUE;
}

void BCSearchResultsDialog::AddFoundUser(BCContact* user)
{
    // Counts calls rather than rows, and so does not depend on what the list does with the user.
    ++m_found;
    CString count;
    count.Format("Found %d User(s). Double click on a user in order to add him", m_found);
    SetDlgItemText(IDC_RESULTS_COUNT, count);
    m_list.AddUser(user);
}

// The search starts before row 0 and stops at the first selected row. The contact is the pointer
// kept as the row's item data, so it must not be used after Leave() has emptied the list.
BCContact* BCSearchResultsDialog::Selected() const
{
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<BCContact*>(m_list.GetItemData(row));
}

void BCSearchResultsDialog::UpdateButtons()
{
    BCContact* user = Selected();
    uint32_t uin = user ? user->GetUin() : 0;
    bool other = user && !IsOwnerUin(uin);
    // In ignore mode the owner himself and users already ignored can't be added. In contact mode
    // it only matters whether the UIN is among the contacts: a user already there has Add disabled
    // but Message still enabled.
    bool addable = m_ignoreTarget ? other && !g_owner->IsIgnored(uin) : user && !FindContactByUin(uin);
    GetDlgItem(IDC_RESULTS_ADD)->EnableWindow(addable);
    GetDlgItem(IDC_RESULTS_MESSAGE)->EnableWindow(other);
    GetDlgItem(IDC_RESULTS_EMAIL)->EnableWindow(other && user->m_email && *user->m_email);
    GetDlgItem(IDC_RESULTS_INFO)->EnableWindow(user != nullptr);
}

void BCSearchResultsDialog::OnListChanged(NMHDR*, LRESULT* result)
{
    UpdateButtons();
    *result = 0;
}

void BCSearchResultsDialog::AfterSubDialog()
{
    // The close is posted, not sent, so the handler that ran the sub-dialog can return before the
    // window goes. The m_hWnd test covers a window destroyed while the sub-dialog was open.
    if (m_subDialog.IsClosePending())
        PostMessage(B_MSG_CLOSE_WINDOW);
    else if (m_hWnd)
        UpdateButtons();
}

void BCSearchResultsDialog::OnAdd()
{
    BCContact* user = Selected();
    if (!user)
        return;
    if (m_ignoreTarget) {
        // OnMoveToIgnore() calls AfterSubDialog() itself, hence the return.
        OnMoveToIgnore();
        return;
    }
    AddShownUserToList(user, this, 0, false);
    AfterSubDialog();
}

void BCSearchResultsDialog::OnMoveToIgnore()
{
    BCContact* user = Selected();
    // The target belongs to another dialog and may have been closed since. The message is sent,
    // not posted, so the user and m_subDialog are only lent for the length of the call.
    if (user && m_ignoreTarget && ::IsWindow(m_ignoreTarget))
        ::SendMessageA(m_ignoreTarget, BC_MSG_IGNORE_USER, WPARAM(user), LPARAM(&m_subDialog));
    AfterSubDialog();
}

void BCSearchResultsDialog::OnAddToAddressBook()
{
    if (BCContact* user = Selected())
        AddUserToAddressBook(user, this, nullptr);
}

void BCSearchResultsDialog::OnListDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // In ignore mode a double click does nothing; users are moved by the button or the menu
    // command.
    if (!m_ignoreTarget)
        OnAdd();
}

void BCSearchResultsDialog::OnListRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    BCContact* user = Selected();
    if (!user)
        return;
    POINT at;
    ::GetCursorPos(&at);
    if (m_ignoreTarget)
        ShowIgnoreMenu(this, at.x, at.y, user->GetUin(), 1);
    else
        ShowSearchResultMenu(this, at.x, at.y, user->GetUin());
}

void BCSearchResultsDialog::OnInfo()
{
    BCContact* user = Selected();
    if (!user)
        return;
    BCUserInfoDialog info(0, user, this);
    RunSubDialog(info);
    AfterSubDialog();
}

void BCSearchResultsDialog::OnMessage()
{
    BCContact* user = Selected();
    // The menu command reaches this handler without regard to the button's state, so the owner is
    // ruled out here again.
    if (!user || IsOwnerUin(user->GetUin()))
        return;
    BCSendMessageDialog message(user, 0, this);
    RunSubDialog(message);
    AfterSubDialog();
}

void BCSearchResultsDialog::OnEmail()
{
    BCContact* user = Selected();
    if (user && user->m_email && *user->m_email)
        CoreLinks().OpenMailer(user->m_email);
}

void BCSearchResultsDialog::OnHeaderTrack(UINT, NMHDR* header, LRESULT* result)
{
    PassHeaderTrack(m_list, header, result);
    Default();
}

void BCSearchResultsDialog::Leave(WPARAM how)
{
    if (m_left)
        return;
    // Set before the message goes out, so that a search window that closes this dialog in reply
    // does not cause a second report. It also makes the Leave(2) in OnDestroy() do nothing after
    // Search Again has reported 1.
    m_left = true;
    if (m_search && ::IsWindow(m_search))
        ::SendMessageA(m_search, MSG_RESULTS_LEFT, how, 0);
    if (m_list.m_hWnd)
        m_list.DeleteAllItems();
    m_found = 0;
}

void BCSearchResultsDialog::OnOK()
{
    Leave(1);
    // EndDialog() suits only a modal dialog; a modeless one closes through the base class.
    if (m_modal)
        EndDialog(IDOK);
    else
        BCDialog::OnClose();
}

void BCSearchResultsDialog::OnCancel()
{
    Leave(2);
    if (m_modal)
        EndDialog(IDCANCEL);
    else
        BCDialog::OnClose();
}

void BCSearchResultsDialog::OnClose() { OnCancel(); }

BOOL BCSearchResultsDialog::CanClose()
{
    // An open sub-dialog is asked to close first and this close is refused; AfterSubDialog()
    // repeats it once the sub-dialog has returned.
    if (m_subDialog.GetDialog()) {
        m_subDialog.RequestClose();
        return FALSE;
    }
    return TRUE;
}

void BCSearchResultsDialog::OnDestroy()
{
    // Covers a direct DestroyWindow() that skipped OnOK() and OnCancel(). The child windows still
    // exist at this point, so the list can still be emptied.
    Leave(2);
    CDialog::OnDestroy();
}

void BCSearchResultsDialog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // An empty m_startClient means OnInitDialog() has not yet recorded the places, as with sizes
    // sent during creation.
    if (type == SIZE_MINIMIZED || m_startClient.IsRectEmpty())
        return;
    // Differences are taken from the opening size, so repeated resizing adds up no error. Grown
    // from 400x300 to 500x350, dx is 100 and dy 50: a button centred at x 60 moves down 50 only,
    // one centred at x 350 also moves right 100.
    int dx = cx - m_startClient.Width(), dy = cy - m_startClient.Height();
    for (int i = 0; i < 8; ++i) {
        CWnd* control = GetDlgItem(LAID_OUT[i]);
        if (!control)
            continue;
        CRect place = m_startPlaces[i];
        if (i == 0) {
            place.right += dx;
        } else if (i == 1) {
            place.right += dx;
            place.bottom += dy;
        } else {
            // Buttons on the left keep their left distance, the others
            // their right one; all keep theirs to the bottom.
            bool left = place.CenterPoint().x < m_startClient.Width() / 2;
            place.OffsetRect(left ? 0 : dx, dy);
        }
        control->MoveWindow(&place);
    }
    Invalidate();
}

void BCSearchResultsDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (m_startSize.cx > 0) {
        info->ptMinTrackSize.x = m_startSize.cx;
        info->ptMinTrackSize.y = m_startSize.cy;
    }
}

void BCSearchResultsDialog::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure)
{
    if (!MeasureListViewRow(this, id, measure))
        Default();
}
