// The main window's commands: per-contact entries for the selected row,
// the owner's, the status and window entries, and the ranges of owners,
// external applications and web links (each index checked when it runs).
#include "BCConfirmDeleteDialog.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "CoreLinks.h"
#include "CoreWindows.h"
#include "MainWindowIds.h"
#include "SmallDialogIds.h"
#include "BCMainContactListBox.h"
#include "BCMainWnd.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreState.h"
#include "Environment.h"
#include "ListItems.h"
#include "MenuBuilding.h"
#include "MenuFacts.h"
#include "MenuTable.h"
#include "Menulink.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "Owners.h"
#include "RandomUser.h"
#include "PeriodicWork.h"
#include "ProgramMenus.h"
#include "Registry.h"
#include "SignIn.h"
#include "services/BCBrowserLink.h"
#include <shellapi.h>
#include <string>

namespace {

// Sent by the DDE service on "RUN".
constexpr UINT kDdeRunCommand = 113;
// Routes the main window's menu and button commands and carries out those that need the window
// itself. OnCommand passes child notices to the base class, then tries the fixed ids,
// RunRangeCommand, and RunContactCommand for the selected contact, and gives what is left to the
// base. A true result means the id was recognised, even when a guard found nothing to do, so a
// claimed id goes no further. The later functions place the main menu and floating windows, answer
// the tray and lead into sleep. g_owner may be null, so entries that use its data test it first.
constexpr UINT FIRST_EXTERNAL = 33078, LAST_EXTERNAL = 33278;
// Both ends belong to the range, which leaves room for 101 owners: 33279 is index 0 and 33379 is
// index 100.
constexpr UINT FIRST_OWNER = 33279, LAST_OWNER = 33379;
constexpr UINT FIRST_OWNER_REMOVE = 33380, LAST_OWNER_REMOVE = 33480;

bool IsDirectory(const char* path)
{
    DWORD attributes = path && *path ? ::GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    // The failure value has all its bits set and would pass the directory test by itself, so it is
    // ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The index page of the received bookmarks, when the browser link and the
// page are there.
void OpenIncomingBookmarks()
{
    char dest[MAX_PATH] = "";
    if (!MenuFacts().IsBrowserLinkAvailable() || !GetBookmarkPath(dest, sizeof dest, "Dest") || !dest[0])
        return;
    CoreLinks().OpenOwnPage((std::string("file://") + dest).c_str());
}

} // namespace

// Expects a non-null contact; OnCommand checks the selection before it calls. A false result means
// the id is no contact command and may still belong to the base class.
bool BCMainWnd::RunContactCommand(UINT id, BCContact* user)
{
    // Ids that stand for a per-contact switch are looked up first: the pointer leads into the
    // record itself, so the flip is in place before the record is saved.
    if (int32_t* flag = FindContactModeFlag(user, id)) {
        *flag = !*flag;
        SaveUserRecord(user, 0);
        if (id == 32874)
            RedrawContactIfVisible(user);
        return true;
    }
    switch (id) {
    case 61204:
        OpenSendMessageWindow(user, nullptr);
        return true;
    case 61205:
        OpenSendUrlDialog(user, nullptr);
        return true;
    case 61208:
        OpenSendFilesDialog(user, nullptr);
        return true;
    case 61214:
        OpenSendChatDialog(user);
        return true;
    case 61597:
        OpenSendContactsDialog(user, nullptr);
        return true;
    case 61206:
        if (user->m_email && *user->m_email)
            CoreLinks().OpenMailer(user->m_email);
        return true;
    case 61207:
        // Only through the browser link's address check.
        if (user->m_homePage && *user->m_homePage)
            OpenUrlInBrowser(user->m_homePage);
        return true;
    case 61210:
        OpenUserInfo(user, 0);
        return true;
    case 61623:
        OpenNotesDialog(user);
        return true;
    case 61221:
        OpenHistory(user, 0);
        return true;
    case 61220:
        OpenUserEventWindow(user, 0, 0);
        return true;
    case 61399:
    case 61436:
        OpenAwayMessageFetch(user);
        return true;
    case 61222:
        OpenResendAuthorizationDialog(user);
        return true;
    case 61470:
        AddUserToIgnoreList(user);
        return true;
    case 61215:
        AddUserToListInteractive(user, this, nullptr, 0);
        return true;
    case 61216:
        AddUserToAddressBook(user, this, nullptr);
        return true;
    default:
        break;
    }
    // The whole command id is passed on here, not an index into the range as with the owners.
    if (id >= FIRST_EXTERNAL && id <= LAST_EXTERNAL) {
        OpenSendDialogByCommand(user, id);
        return true;
    }
    return false;
}

// These commands need no selected contact. An index beyond the current list, as from a menu built
// when there were more owners, is claimed but changes nothing: with two owners, 33281 gives index
// 2 and is dropped.
bool BCMainWnd::RunRangeCommand(UINT id)
{
    if (id >= FIRST_OWNER && id <= LAST_OWNER) {
        int index = int(id - FIRST_OWNER);
        if (index < g_owners.GetCount())
            SwitchToOwner(static_cast<BCOwner*>(g_owners[index])->GetUin());
        return true;
    }
    if (id >= FIRST_OWNER_REMOVE && id <= LAST_OWNER_REMOVE) {
        int index = int(id - FIRST_OWNER_REMOVE);
        if (index < g_owners.GetCount())
            DeleteOwnerByMenu(static_cast<BCOwner*>(g_owners[index])->GetUin());
        return true;
    }
    // The bounds of the web links are asked for at run time. They are tested after the two owner
    // ranges, so an id lying in both would go to the owners.
    UINT start = GetMenuSystemStart(), end = GetMenuSystemEnd();
    if (id >= start && id <= end) {
        int index = id > start ? int(id - start) : 0;
        if (const char* address = BCMenuConectedToURL::GetDirWWW(index))
            OpenUrlInBrowser(address);
        return true;
    }
    return false;
}

// A non-zero lParam marks a notice from a control. The menu button is let through because its
// click is handled here as a command; other children's notices must not be mistaken for menu ids.
BOOL BCMainWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // Notices of the children (list selections, button clicks) go the usual way.
    if (lParam && HWND(lParam) != m_menuButton.m_hWnd)
        return BCAppBarDialog::OnCommand(wParam, lParam);
    BCContact* selected = SelectedContact();
    switch (id) {
    case IDC_MAIN_MENU_BUTTON:
        PopUpMainMenu();
        return TRUE;
    case 61213:
        if (BCMainContactListBox* list = m_groupBar.GetCurrentList(); list && selected)
            list->BeginRename();
        return TRUE;
    case 61212:
        if (selected) {
            // The address book check box is offered for contacts in the ordinary states. For
            // temporary and future ones the null text and the 0 go in its place.
            bool box = selected->GetState() != LIST_STATE_TEMPORARY && selected->GetState() != LIST_STATE_FUTURE;
            BCConfirmDeleteRequest request = {
                selected,      "Confirm Delete User",
                "Delete %s ?", box ? "Delete user from the Address Book as well." : nullptr,
                2014,          box ? 2 : 0,
                this};
            auto* dialog = new BCConfirmDeleteDialog(request);
            // The object is deleted here just when no window came of it; after a successful
            // creation this code must not touch it again.
            if (!dialog->CreateModeless(IDD_CONFIRM_DELETE))
                delete dialog;
        }
        return TRUE;
    case 61388:
        if (selected)
            FloatAtRow(selected, m_groupBar.GetCurrentList());
        return TRUE;
    case 61383:
        if (selected)
            CloseFloatingWindowOfUser(selected->GetUin());
        return TRUE;
    case 61482:
        if (g_owner)
            FloatAtRow(g_owner, m_ownerList);
        return TRUE;
    case 61549:
        if (g_owner)
            CloseFloatingWindowOfUser(g_owner->GetUin());
        return TRUE;
    case 61463:
        if (g_owner)
            PostToFloatingWindows(WM_CLOSE, 0, 0, FLOATING_SUBKEY_OWNER);
        return TRUE;
    case 61224:
        GoOnline(this, 1, 0);
        return TRUE;
    case 61422:
        GoOnline(this, 1, 1);
        return TRUE;
    case 61342:
    case 61423:
        GoOffline(1, 1);
        return TRUE;
    case 61424:
        SetAwayStatus();
        return TRUE;
    case 61425:
        SetDndStatus();
        return TRUE;
    case 61426:
        SetInvisibleStatus();
        return TRUE;
    case 61217:
        OpenSearchDialog();
        return TRUE;
    case 61299:
        OpenAddressBook();
        return TRUE;
    case 61218:
        OpenOwnerPrefs(0);
        return TRUE;
    case 61572:
        OpenSecurityDialog();
        return TRUE;
    case 61249:
        EnterSleep();
        return TRUE;
    case 61223:
        Shutdown();
        return TRUE;
    case 32828:
        RegisterNewOwner(10, 1);
        return TRUE;
    case 32880:
        RegisterNewOwner(20, 1);
        return TRUE;
    case 32891:
        OpenRemoveUserWizard();
        return TRUE;
    case 32830:
        if (g_owner)
            OpenUserInfo(g_owner, 1);
        return TRUE;
    case 32899:
        if (g_owner)
            OpenNotesDialog(g_owner);
        return TRUE;
    case 61630:
        OpenBroadcastDialog();
        return TRUE;
    case 61225:
        if (g_owner)
            OpenUserEventWindow(g_owner, 0, 0);
        return TRUE;
    case 61226:
        if (g_owner)
            OpenHistory(g_owner, 0);
        return TRUE;
    case 61394:
        // Only an existing directory is opened, never a file.
        if (g_owner && IsDirectory(g_owner->m_preferences.m_defaultFileDir))
            ::ShellExecuteA(m_hWnd, "open", g_owner->m_preferences.m_defaultFileDir, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    case 61238:
        OpenIncomingBookmarks();
        return TRUE;
    case 61598:
        ActivateWindowOfKind2035();
        return TRUE;
    case 61594:
        if (g_owner) {
            const BCPreferences& prefs = g_owner->m_preferences;
            OpenMailCheckWindow(prefs.m_popAccount, prefs.m_popPassword, prefs.m_popServer, this);
        }
        return TRUE;
    case 61434:
        OnOpenMainWindow();
        return TRUE;
    case 61431:
        ::ShowWindow(m_hWnd, SW_HIDE);
        return TRUE;
    case 61435:
        OpenFirstPendingEvent();
        return TRUE;
    case BCTrayIcon::kOpenCommand:
        OnTrayOpen();
        return TRUE;
    case kDdeRunCommand:
        if (g_owner && g_owner->m_preferences.GetWarning(WARN_RUN_TWICE))
            ShowAlreadyRunningNote();
        OnOpenMainWindow();
        return TRUE;
    case 61429:
        if (g_owner) {
            // The preference is flipped first, and SetDockState then reads the new value from it,
            // so the stored choice and the window agree.
            g_owner->m_preferences.SetAutoHide(!g_owner->m_preferences.m_autoHide);
            SetDockState(g_owner->m_preferences.m_autoHide, m_state.alwaysOnTop, APPBAR_NONE);
        }
        return TRUE;
    case 61430:
        SetDockState(m_state.autoHide, !m_state.alwaysOnTop, APPBAR_NONE);
        return TRUE;
    case 61555:
        if (g_owner) {
            // Flips the one bit of value 4 and leaves the others: 5 becomes 1, and a second use
            // brings back 5.
            g_owner->m_preferences.m_allOptions ^= 4;
            SaveOwnerPrefsGroup(21);
        }
        return TRUE;
    case 32873:
        OpenTipsDialog();
        return TRUE;
    case 32871:
        OpenAboutDialog();
        return TRUE;
    case 32890:
        if (g_owner)
            g_owner->m_preferences.SetAllWarnings(1);
        return TRUE;
    // Claimed with no action, so that the id reaches neither the ranges nor the base class.
    case 61595:
        return TRUE;
    default:
        break;
    }
    if (RunRangeCommand(id))
        return TRUE;
    // With no row selected a contact command falls through to the base class.
    if (selected && RunContactCommand(id, selected))
        return TRUE;
    return BCAppBarDialog::OnCommand(wParam, lParam);
}

void BCMainWnd::FloatAtRow(BCContact* user, BCMainContactListBox* list)
{
    RECT r = {};
    if (!list || !list->GetSelectionScreenRect(&r))
        ::GetWindowRect(m_hWnd, &r);
    // The window goes 50 pixels left of the row, or 10 right of it where that would cross the
    // screen's left edge: a row at 400 gives 350, a row at 30 gives 40. Without a selected row the
    // main window's own rectangle is used.
    int x = r.left - 50;
    if (r.left < 50)
        x += 60;
    OpenFloatingWindow(user->GetUin(), x, r.top + 5);
}

// Works out the menu's height to put it above the button. With a button top of 700, a frame of 3,
// titles of 20 and eight entries of 18, y is 700 + 2 - 6 - 40 - 144 = 512; the ninth entry of a
// dial-up connection makes it 494. A negative y moves the menu just below the button.
POINT BCMainWnd::MainMenuPoint(const RECT& button, bool* fromRight) const
{
    int title = GetMenuItemHeight(61586);
    int entry = std::max(16, ::GetSystemMetrics(SM_CYMENUSIZE));
    bool dialup = g_owner && BCPreferences::Connection().connectionType == CONNECTION_DIALUP;
    int entries = dialup ? 9 : 8;
    POINT at = {button.left, button.top + 2 - 2 * ::GetSystemMetrics(SM_CYDLGFRAME) - 2 * title - entries * entry};
    if (at.y < 0)
        at.y = button.bottom + 1;
    bool right = button.left + GetMenuItemWidth(61219) + 2 * ::GetSystemMetrics(SM_CXEDGE) + 13
                 >= ::GetSystemMetrics(SM_CXSCREEN);
    if (right)
        at.x = button.right;
    if (fromRight)
        *fromRight = right;
    return at;
}

void BCMainWnd::PopUpMainMenu()
{
    RECT button = {};
    ::GetWindowRect(m_menuButton.m_hWnd, &button);
    bool fromRight = false;
    POINT at = MainMenuPoint(button, &fromRight);
    // MainMenuPoint gave the button's right edge. Taking off the same width it used for its test
    // lines the menu's right side up with the button; the two sums have to stay alike.
    if (fromRight)
        at.x -= GetMenuItemWidth(61219) + 2 * ::GetSystemMetrics(SM_CXEDGE) + 13;
    ShowMainMenu(this, at.x, at.y);
    m_menuButton.SetPressed(0);
}

// The order sets the priority: a waiting event comes first, then signing on if the window is
// already in view and the client is neither online nor connecting, and last just showing the
// window.
void BCMainWnd::OnTrayOpen()
{
    if (HasEventToAnnounce()) {
        OpenFirstPendingEvent();
        return;
    }
    if (::IsWindowVisible(m_hWnd) && !IsLoggedIn() && !IsConnecting()) {
        GoOnline(this, 1, 0);
        return;
    }
    OnOpenMainWindow();
}

void BCMainWnd::OnOpenMainWindow()
{
    if (!g_owner || CoreLinks().IsRegistrationWizardOpen())
        return;
    // The newest event sits at the end of the array. Its sender is selected only when the window
    // was hidden, so a selection the user can see is left alone.
    if (!::IsWindowVisible(m_hWnd) && g_pendingEvents.GetCount() > 0) {
        auto* newest = static_cast<BCEvent*>(g_pendingEvents[g_pendingEvents.GetCount() - 1]);
        if (BCContact* user = FindUserOrOwner(newest->m_uin, -1))
            SelectContact(user);
    }
    ShowOnTop();
}

// The modal count is raised for the question and the launch, and each way out has to lower it
// again; it is back down before Shutdown runs.
void BCMainWnd::EnterSleep()
{
    ++m_modalCount;
    bool pending = g_pendingEvents.GetCount() > 0;
    // Pending events bring up the question, with a text of their own, even when the owner has
    // turned the sleep warning off.
    if (g_owner && (g_owner->m_preferences.GetWarning(WARN_SLEEP) || pending)) {
        int dontShow = 0;
        if (CoreWindows().RunWarning(61252, pending ? 61514 : 61253, &dontShow) != 1) {
            --m_modalCount;
            return;
        }
        g_owner->m_preferences.SetSleepWarning(!dontShow);
    }
    char agent[260] = "";
    // ShellExecute reports success with a value above 32. The client shuts down only if the agent
    // really started; otherwise it stays and shows the error.
    bool started = ReadAgentPath(agent, sizeof agent)
                   && INT_PTR(::ShellExecuteA(nullptr, "open", agent, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    --m_modalCount;
    if (started)
        Shutdown();
    else
        ::MessageBoxA(m_hWnd, "Can't launch Kiv Linkprobe agent", nullptr, MB_OK | MB_ICONSTOP);
}
