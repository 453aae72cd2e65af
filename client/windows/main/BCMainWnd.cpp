// The main window: creation and layout, the core's list and status calls,
// the main timer, placement, and the messages and commands of the window.
#include "BCMainWnd.h"
#include "BCContact.h"
#include "BCFlatStatusButton.h"
#include "BCMainContactListBox.h"
#include "BCOwner.h"
#include "BCSeparatorItem.h"
#include "ClientMessages.h"
#include "ClientStartup.h"
#include "Contacts.h"
#include "CoreState.h"
#include "Environment.h"
#include "ListItems.h"
#include "MainWindowIds.h"
#include "MenuBuilding.h"
#include "MenuHelpContext.h"
#include "MenuTable.h"
#include "Menulink.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "Owners.h"
#include "PeriodicWork.h"
#include "ProgramMenus.h"
#include "RandomUser.h"
#include "Registry.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include <commctrl.h>
#include <windowsx.h>

// The destructor clears this when it points to the dying window, so test it for null before use,
// above all after running a dialog.
BCMainWnd* g_mainDialog = nullptr;

namespace {

// Ids for the WM_TIMER messages that OnMainTick posts to the status button. They tell it whether
// the tray tip changed in that tick.
constexpr UINT STATUS_TICK_CHANGED = 12345;
constexpr UINT STATUS_TICK_SAME = 12346;
constexpr int OWNER_ROW_HEIGHT = 23;
// The status code is added to this to get the id passed to the status button: Away, code 5, gives
// 61705.
constexpr UINT FIRST_STATUS_TEXT = 61700;

struct StatusRow {
    int code;
    int icon;
    const char* text;
    int mode;
};
// The code is not an index: there is no 4, so Away, code 5, sits at index 4. Look rows up with
// FindStatus.
const StatusRow kStatusRows[] = {
    {0, 25, "Disconnected", 1}, {1, 23, "Online", 1},    {2, 35, "Connecting", 8}, {3, 38, "Register", 1},
    {5, 24, "Away", 1},         {6, 61, "Invisible", 1}, {7, 59, "DND", 1},
};

// Gives null for a code without a row, such as 4; callers have to test for it.
const StatusRow* FindStatus(int code)
{
    for (const StatusRow& row : kStatusRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Contacts in these states have a row in the online list as well as in the all list. Adding,
// moving, updating and selecting all rely on this one test, so the two lists stay in step.
bool InOnlineList(int32_t state) { return state == LIST_STATE_ONLINE || state == LIST_STATE_TEMPORARY; }

void OpenSearchAndPlay();

} // namespace

BEGIN_MESSAGE_MAP(BCMainWnd, BCAppBarDialog)
    ON_WM_CLOSE()
    ON_WM_SYSCOMMAND()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_GETMINMAXINFO()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_HELPINFO()
    ON_WM_INITMENU()
    ON_WM_SETCURSOR()
    ON_WM_SHOWWINDOW()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_MESSAGE(WM_WININICHANGE, OnDisplayChange)
    ON_MESSAGE(BC_MSG_CHOOSE_FILES, OnClearOtherSelection)
    ON_MESSAGE(BC_MSG_OPEN_FLOATING, OnOpenFloating)
    ON_MESSAGE(BC_MSG_CHOOSE_OWNER, OnChooseOwner)
    ON_MESSAGE(BC_MSG_AUTO_SLEEP, OnAutoSleep)
    ON_MESSAGE(BC_MSG_REGISTRATION_COMPLETE, OnRegistrationComplete)
    ON_MESSAGE(BC_MSG_LOGIN_REPLY, OnConnectionReply)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnConnectionReply)
    ON_MESSAGE(B_MSG_SOCKETS, OnConnectionUp)
    ON_MESSAGE(B_MSG_SESSION, OnConnectionChoice)
    ON_MESSAGE(BC_MSG_MAIL_CHECK_RESULT, OnMailCheckReply)
END_MESSAGE_MAP()

BCMainWnd::BCMainWnd() : BCAppBarDialog(IDD_MAIN_WINDOW, nullptr) {}

// The owner list and the status button belong to this window and are freed here. The all and
// online lists belong to the group bar, a member whose own destructor frees them after this body,
// so they must not be deleted here.
BCMainWnd::~BCMainWnd()
{
    if (g_mainDialog == this)
        g_mainDialog = nullptr;
    if (m_ownerList) {
        if (m_ownerList->m_hWnd)
            m_ownerList->DestroyWindow();
        delete m_ownerList;
    }
    if (m_statusButton) {
        if (m_statusButton->m_hWnd)
            m_statusButton->DestroyWindow();
        delete m_statusButton;
    }
}

BOOL BCMainWnd::CreateMainWindow() { return Create(IDD_MAIN_WINDOW, nullptr); }

namespace {

void OpenSearchAndPlay()
{
    OpenSearchDialog();
    // Tested after the dialog call, as the window may have gone while the dialog ran.
    if (g_mainDialog && g_mainDialog->m_hWnd) {
        g_mainDialog->GetMenuButton().SetPlayOnce(TRUE);
        g_mainDialog->GetMenuButton().SetHot(1);
    }
}

} // namespace

// The order matters. The group bar comes first because the margins are measured from it, the
// margins place the owner list and the status button, and the status and its tooltip need that
// button's window.
BOOL BCMainWnd::OnInitDialog()
{
    BCAppBarDialog::OnInitDialog();
    if (!m_commandWnd.Create(this))
        return FALSE;
    m_menuButton.SubclassDlgItem(IDC_MAIN_MENU_BUTTON, this);
    m_menuButton.CreateImageStrip(294, 47);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // The 52 pixels left at the bottom hold the owner row and, below it, the menu and status
    // buttons.
    RECT barRect = {1, 1, client.right - 1, client.bottom - 52};
    if (!m_groupBar.CreateBar(this, barRect, IDC_MAIN_CONTACTS))
        return FALSE;
    // Has to come before the cells are added, since it resets the bar's count of shown cells.
    m_groupBar.SetImageList(GetSharedImageList());
    // The order of these two calls fixes the cell numbers, All being 0 and Online 1. The saved
    // selection is such a number, so swapping them would make stored values select the other list.
    m_allList = m_groupBar.AddCell("All", "Contact List", 20, LIST_KIND_ALL);
    m_onlineList = m_groupBar.AddCell("Online", "Online Only ", 21, LIST_KIND_ONLINE);
    if (!m_allList || !m_onlineList)
        return FALSE;
    for (int32_t state = 0; state < 5; ++state)
        m_allList->AddSeparator(new BCSeparatorItem(state));
    // OpenSearchAndPlay is the action handed to this button row.
    m_allList->AddExtraItem(new BCListButton("Add Users", "Add", OpenSearchAndPlay, LIST_STATE_BUTTON));
    m_onlineList->AddSeparator(new BCSeparatorItem(1));
    m_onlineList->AddSeparator(new BCSeparatorItem(0));

    RECT bar = {};
    ::GetWindowRect(m_groupBar.m_hWnd, &bar);
    POINT origin = {0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    int w = client.right, h = client.bottom;
    // Distances from the client edges to the bar, which LayOut keeps at any size. Both positions
    // are in screen coordinates, so the client origin is subtracted. A client area of 200 by 400
    // puts the bar at 1, 1, 199, 348 and gives margins of 1, 1, 1 and 52.
    m_margins = RECT{bar.left - origin.x, bar.top - origin.y, origin.x + w - bar.right, origin.y + h - bar.bottom};
    const RECT& m = m_margins;

    // Not a cell of the group bar: it stays visible under the bar whichever tab is chosen, and
    // this window must free it.
    m_ownerList = new BCMainContactListBox(LIST_KIND_OWNER);
    if (!m_ownerList->CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWVARIABLE | LBS_SORT
                                   | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                               RECT{m.left + 1, h - m.bottom + 1, w - m.right - 1, h - m.bottom + 1 + OWNER_ROW_HEIGHT},
                               this, 108))
        return FALSE;
    m_statusButton = new BCFlatStatusButton(GetSharedImageList());
    m_statusButton->CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "",
                             WS_CHILD | WS_VISIBLE, RECT{m.left + 53, h - 25, w - 3, h - 3}, this, IDC_MAIN_STATUS);
    if (HICON icon = GetIcon(26)) {
        ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, LPARAM(icon));
        ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, LPARAM(icon));
    }
    // Needs the button's window; before that exists only m_status would be set and nothing shown.
    SetStatusDisplay(0);
    m_tooltip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
    if (m_tooltip) {
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        // With TTF_IDISHWND the tool is the status button's window itself, so no rectangle has to
        // be kept up to date when the button moves. The text is asked for through OnNotify.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = UINT_PTR(m_statusButton->m_hWnd);
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        ::SendMessageA(m_tooltip, TTM_ADDTOOLA, 0, LPARAM(&tool));
        ::SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
    }
    // Puts the controls where later resizing will put them, replacing the rough places given at
    // creation.
    LayOut(w, h);
    return TRUE;
}

// Places the controls for a client area of w by h from the margins taken in OnInitDialog. At 300
// by 500 the bar is 298 by 447, the owner row runs from 449 to 472, and the buttons from 475 to
// 497 with the status button 244 wide.
void BCMainWnd::LayOut(int w, int h)
{
    // A size message can arrive before OnInitDialog has made the controls; there is nothing to
    // place then.
    if (!m_groupBar.m_hWnd)
        return;
    const RECT& m = m_margins;
    // The moves don't redraw; the single RedrawWindow at the end paints everything once, in its
    // final place.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    ::SetWindowPos(m_groupBar.m_hWnd, nullptr, m.left, m.top, w - m.left - m.right, h - m.top - m.bottom, flags);
    if (m_ownerList && m_ownerList->m_hWnd)
        ::SetWindowPos(m_ownerList->m_hWnd, nullptr, m.left + 1, h - m.bottom + 1, w - m.left - m.right - 2,
                       OWNER_ROW_HEIGHT, flags);
    if (m_menuButton.m_hWnd)
        ::SetWindowPos(m_menuButton.m_hWnd, nullptr, m.left, h - 25, 50, 22, flags);
    if (m_statusButton && m_statusButton->m_hWnd)
        ::SetWindowPos(m_statusButton->m_hWnd, nullptr, m.left + 53, h - 25, w - m.left - m.right - 54, 22, flags);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void BCMainWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    LayOut(cx, cy);
}

const char* BCMainWnd::GetStatusText() const
{
    const StatusRow* row = FindStatus(m_status);
    return row ? row->text : "";
}

// A code without a row is ignored and the former status stays. The button may be missing: the code
// is still kept for GetStatusText.
void BCMainWnd::SetStatusDisplay(int status)
{
    const StatusRow* row = FindStatus(status);
    if (!row)
        return;
    m_status = status;
    if (m_statusButton && m_statusButton->m_hWnd) {
        m_statusButton->SetStatus(row->icon, FIRST_STATUS_TEXT + UINT(row->code), row->mode);
        // The window text tells other programs (and tests) the status.
        ::SetWindowTextA(m_statusButton->m_hWnd, row->text);
    }
}

// Lists.

void BCMainWnd::AddContact(BCContact* user)
{
    // The all list stands for all three lists here: before it is made, contact calls do nothing.
    if (!user || !m_allList)
        return;
    int32_t state = user->GetState();
    if (state == LIST_STATE_OWNER) {
        m_ownerList->AddItem(user);
        return;
    }
    // An online contact gets two rows, one in each list.
    if (InOnlineList(state))
        m_onlineList->AddItem(user);
    m_allList->AddItem(user);
}

// Asks both lists whatever the contact's state is. The owner list is not touched.
void BCMainWnd::RemoveContact(BCContact* user)
{
    if (!user || !m_allList)
        return;
    m_allList->RemoveItem(user);
    m_onlineList->RemoveItem(user);
}

// The old state has to be read before MoveItem is called, because it decides whether there is an
// online row to take out. A move to the same state does nothing.
void BCMainWnd::MoveContact(BCContact* user, int32_t state)
{
    if (!user || !m_allList)
        return;
    int32_t old = user->GetState();
    if (old == state)
        return;
    if (!InOnlineList(old)) {
        m_allList->MoveItem(user, state);
        if (InOnlineList(state))
            m_onlineList->AddItem(user);
        return;
    }
    // Out of 0 or 1, the online row goes before the new state is looked at,
    // so 0 to 1 (or back) leaves the online list.
    m_onlineList->RemoveItem(user);
    m_allList->MoveItem(user, state);
}

// The owner is left out, having no row in these two lists. For a contact that is not in the online
// list the bar switches to the all list, so that its row can be seen.
void BCMainWnd::UpdateContact(BCContact* user)
{
    if (!user || !m_allList)
        return;
    int32_t state = user->GetState();
    if (state == LIST_STATE_OWNER)
        return;
    if (InOnlineList(state))
        m_onlineList->InsertUnderSeparator(user);
    else
        m_groupBar.SelectCellByKind(LIST_KIND_ALL);
    m_allList->InsertUnderSeparator(user);
}

void BCMainWnd::SelectContact(BCContact* user)
{
    if (!user || !m_allList)
        return;
    int32_t state = user->GetState();
    if (state == LIST_STATE_OWNER) {
        m_ownerList->SelectItem(user);
        return;
    }
    // Such a contact has no row in the online list, so the all list is brought up first. Others
    // have a row in both lists, and the current one will do.
    if (!InOnlineList(state))
        m_groupBar.SelectCellByKind(LIST_KIND_ALL);
    if (BCMainContactListBox* list = m_groupBar.GetCurrentList())
        list->SelectItem(user);
}

void BCMainWnd::RebuildLists()
{
    // The pointers are null until OnInitDialog has made the lists, so this may be called early.
    for (BCMainContactListBox* list : {m_allList, m_onlineList, m_ownerList})
        if (list)
            list->Rebuild();
}

void BCMainWnd::ShowListExtras(int hide)
{
    // Only the all list was given an extra item, the Add Users button.
    if (m_allList)
        m_allList->ShowExtras(hide);
}

void BCMainWnd::SetListDisplayFlag(int flag)
{
    for (BCMainContactListBox* list : {m_allList, m_onlineList})
        if (list)
            list->SetDisplayFlag(flag);
}

void BCMainWnd::ApplyDockState()
{
    // Auto-hide comes from the owner's preferences, or is 0 without an owner; staying on top is
    // passed on unchanged from the present state.
    SetDockState(g_owner ? g_owner->m_preferences.m_autoHide : 0, m_state.alwaysOnTop, APPBAR_NONE);
}

void BCMainWnd::SetCellCount(int cells) { m_groupBar.SetLayout(cells); }

void BCMainWnd::InvalidateLists()
{
    // The other list is hidden, so only the current one needs painting.
    if (BCMainContactListBox* list = m_groupBar.GetCurrentList())
        ::InvalidateRect(list->m_hWnd, nullptr, TRUE);
}

void BCMainWnd::RedrawContactIfVisible(BCContact* user)
{
    if (!::IsWindowVisible(m_hWnd))
        return;
    if (BCMainContactListBox* list = m_groupBar.GetCurrentList())
        list->RedrawItem(user);
}

// Looks only in the current tab's list: a selection in the owner list is not reported, and null
// means nothing is selected.
BCContact* BCMainWnd::SelectedContact() const
{
    BCMainContactListBox* list = m_groupBar.GetCurrentList();
    return list ? list->GetSelectedContact() : nullptr;
}

// Placement and the timer.

void BCMainWnd::ShowMainWindow(int startHidden)
{
    SetFlags(APPBAR_ALLOW_LEFTRIGHT | APPBAR_ALLOW_FLOAT | APPBAR_FOLLOW_AUTOHIDE | APPBAR_FOLLOW_ONTOP);
    bool loaded = false;
    // Stored settings are kept under the owner's key, so without an owner number none are read and
    // the first-time placement is used.
    if (g_owner && g_owner->GetUin()) {
        m_groupBar.LoadSelectedCell(g_ownerKey, "Main");
        loaded = LoadState(g_ownerKey, "Main") != 0;
        int minimized = 0;
        m_startMinimized = ReadRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Main", "Minimized", &minimized) && minimized;
    }
    bool hidden = startHidden || m_startMinimized;
    if (loaded) {
        if (!hidden) {
            SetState(m_state.state);
            ::ShowWindow(m_hWnd, SW_SHOW);
        } else if (m_state.state == APPBAR_FLOATING) {
            SetState(APPBAR_FLOATING);
        } else {
            // Registered with the shell only when it is next shown.
            m_restoreState = m_state.state;
            m_state.state = APPBAR_NONE;
        }
    } else {
        RECT r = {};
        ::GetWindowRect(m_hWnd, &r);
        int width = r.right - r.left, height = r.bottom - r.top;
        int screen = ::GetSystemMetrics(SM_CXSCREEN);
        // First placement: the top right corner, 10 pixels from both edges. On a screen 1024 wide
        // a window of 200 by 400 gets 814, 10, 1014, 410.
        m_state.floating = RECT{screen - 10 - width, 10, screen - 10, 10 + height};
        m_state.alwaysOnTop = 1;
        m_state.autoHide = 0;
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        ::AdjustWindowRectEx(&client, WS_CAPTION | WS_SYSMENU, FALSE, 0);
        // The docked sizes are the client size plus the frame of a captioned window: the width
        // serves the left and right edges, the height the top and bottom.
        int dockedWidth = client.right - client.left, dockedHeight = client.bottom - client.top;
        m_state.dockedSize[APPBAR_LEFT] = m_state.dockedSize[APPBAR_RIGHT] = dockedWidth;
        m_state.dockedSize[APPBAR_TOP] = m_state.dockedSize[APPBAR_BOTTOM] = dockedHeight;
        m_state.state = APPBAR_FLOATING;
        SetState(APPBAR_FLOATING);
        if (!hidden)
            ::ShowWindow(m_hWnd, SW_SHOW);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::PostMessageA(m_hWnd, WM_NCPAINT, 1, 0);
    // A second call must not start another timer; Shutdown clears the id.
    if (!m_timer)
        m_timer = ::SetTimer(m_hWnd, MAIN_TIMER_ID, MAIN_TIMER_PERIOD, nullptr);
}

// Does nothing without an owner number, as there is no key to store under, or without a window to
// measure.
void BCMainWnd::SavePlacement()
{
    if (!g_owner || !g_owner->GetUin() || !m_hWnd)
        return;
    m_groupBar.SaveSelectedCell(g_ownerKey, "Main");
    SaveState(g_ownerKey, "Main");
    // Minimized here means not visible. ShowMainWindow reads it back and then starts hidden.
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Main", "Minimized", !::IsWindowVisible(m_hWnd));
}

// Stopping the timer first means no new ticks are made while the session closes. The raised modal
// count holds back tray popups meanwhile. The window is destroyed last because SavePlacement still
// has to query it.
void BCMainWnd::Shutdown()
{
    if (m_timer) {
        ::KillTimer(m_hWnd, MAIN_TIMER_ID);
        m_timer = 0;
    }
    ++m_modalCount;
    CloseOwnerSession();
    SavePlacement();
    --m_modalCount;
    DestroyWindow();
}

// One beat of the main timer. Child and floating windows set no timer for this: they get posted
// WM_TIMER messages, so they run after this method returns.
void BCMainWnd::OnMainTick()
{
    if (!g_owner)
        return;
    RunPeriodicWork(MAIN_TIMER_PERIOD);
    ToggleGlobalFlag();
    AdvanceConnectingAnimation();
    char tip[128] = "";
    int icon = 0;
    // The result tells whether the tip or icon needs passing on. The tray is updated only then,
    // not on each tick.
    bool changed = FormatTrayTip(tip, sizeof tip, &icon) != 0;
    m_trayIcon = icon;
    // A hidden main window skips the ticks of its controls, while the tray and the floating
    // windows below still get theirs.
    if (::IsWindowVisible(m_hWnd)) {
        if (m_statusButton && m_statusButton->m_hWnd)
            ::PostMessageA(m_statusButton->m_hWnd, WM_TIMER, changed ? STATUS_TICK_CHANGED : STATUS_TICK_SAME, 0);
        if (BCMainContactListBox* list = m_groupBar.GetCurrentList())
            ::PostMessageA(list->m_hWnd, WM_TIMER, MAIN_TIMER_ID, 0);
        if (m_ownerList && m_ownerList->m_hWnd)
            ::PostMessageA(m_ownerList->m_hWnd, WM_TIMER, MAIN_TIMER_ID, 0);
    }
    if (changed) {
        UpdateTray(GetIcon(icon), tip);
        PostToFloatingWindows(BC_MSG_REGISTER_REPLY, WPARAM(icon), 0, FLOATING_SUBKEY_OWNER);
    }
    PostToFloatingWindows(WM_TIMER, MAIN_TIMER_ID, 0, -1);
}

void BCMainWnd::OnTimer(UINT_PTR id)
{
    if (id == MAIN_TIMER_ID)
        OnMainTick();
    BCAppBarDialog::OnTimer(id);
}

// The stored time is multiplied by 1000, so 3 gives 3000. Without an owner it is 0.
uint32_t BCMainWnd::AutoHideWait() const
{
    return g_owner ? uint32_t(g_owner->m_preferences.m_autoHideTime) * 1000u : 0;
}

bool BCMainWnd::OwnerLoaded() const { return g_owner != nullptr; }

int BCMainWnd::OwnerAutoHide() const { return g_owner ? g_owner->m_preferences.m_autoHide : 0; }

// The modal count is above zero during Shutdown and while the end-session question is open, so no
// popup comes up then.
bool BCMainWnd::CanShowTrayPopup() const { return m_modalCount == 0 && CanShowPopup(); }

void BCMainWnd::ShowTrayMenuAt(POINT point) { ShowTrayMenu(this, point.x, point.y, 1); }

// Acts only when the proposed state is 0: the caption and system menu are put back. Windows caches
// the frame, so the new style shows only after the SWP_FRAMECHANGED call.
void BCMainWnd::OnAppBarStateChange(int proposed, int)
{
    if (proposed)
        return;
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    ::SetWindowLongA(m_hWnd, GWL_STYLE, style | WS_CAPTION | WS_SYSMENU);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Messages.

void BCMainWnd::OnClose() { Shutdown(); }

void BCMainWnd::OnSysCommand(UINT id, LPARAM)
{
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060. Returning without Default keeps a WM_CLOSE from following and
    // running Shutdown again.
    if ((id & 0xFFF0) == SC_CLOSE) {
        Shutdown();
        return;
    }
    Default();
}

// The minimum is set before the base class sees it and checked again afterwards, so the base class
// can raise it but not lower it.
void BCMainWnd::OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize.x = MAIN_MIN_WIDTH;
    info->ptMinTrackSize.y = MAIN_MIN_HEIGHT;
    BCAppBarDialog::OnGetMinMaxInfo(info);
    if (info->ptMinTrackSize.x < MAIN_MIN_WIDTH)
        info->ptMinTrackSize.x = MAIN_MIN_WIDTH;
    if (info->ptMinTrackSize.y < MAIN_MIN_HEIGHT)
        info->ptMinTrackSize.y = MAIN_MIN_HEIGHT;
}

void BCMainWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT measure)
{
    // Only menu items are offered to the program's menus; what they don't take, and other
    // controls' items, go to default handling.
    if (measure->CtlType == ODT_MENU && MeasureProgramMenuItem(measure))
        return;
    Default();
}

void BCMainWnd::OnDrawItem(int, LPDRAWITEMSTRUCT draw)
{
    if (draw->CtlType == ODT_MENU && DrawProgramMenuItem(draw))
        return;
    Default();
}

BOOL BCMainWnd::OnHelpInfo(HELPINFO* info)
{
    // For a menu item iCtrlId is the command id, from which the help context is looked up. Other
    // items bring their context with them.
    DWORD_PTR context =
        info->iContextType == HELPINFO_MENUITEM ? GetMenuHelpContext(UINT(info->iCtrlId)) : info->dwContextId;
    AfxGetApp()->WinHelp(context, HELP_CONTEXT);
    return TRUE;
}

void BCMainWnd::OnInitMenu(CMenu* menu)
{
    Default();
    // This runs for any menu of the window. The item is found by command, so a menu without
    // SC_MINIMIZE is not changed.
    if (menu && menu->GetSafeHmenu())
        ::EnableMenuItem(menu->GetSafeHmenu(), SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
}

// Windows sends this on each mouse move in the window. The button is set hot each time the mouse
// is over it, but cooled only once, on the first message after the mouse has left.
BOOL BCMainWnd::OnSetCursor(CWnd* window, UINT, UINT)
{
    bool over = window && window->m_hWnd == m_menuButton.m_hWnd;
    if (over)
        m_menuButton.SetHot(1);
    else if (m_cursorOverButton)
        m_menuButton.SetHot(0);
    m_cursorOverButton = over;
    return BOOL(Default());
}

void BCMainWnd::OnShowWindow(BOOL show, UINT status)
{
    BCAppBarDialog::OnShowWindow(show, status);
    if (!g_owner)
        return;
    // Open floating windows count as activity even when the main window is hidden, giving 1; with
    // neither the value is 255.
    uint8_t activity = show || g_floatingWindows.GetCount() > 0 ? 1 : 255;
    // The flag is updated even when logged out; the server is told only if the update reports a
    // change and the owner is logged in.
    if (g_owner->m_preferences.UpdateActivityFlag(activity, 0) && IsLoggedIn())
        SendVisibilityIfOnline();
}

// With no pending events the session may end at once. Otherwise the user is asked, and any answer
// but OK holds the end of the session back. The modal count keeps tray popups away while the
// question is open.
BOOL BCMainWnd::OnQueryEndSession()
{
    if (g_pendingEvents.GetCount() == 0)
        return TRUE;
    ++m_modalCount;
    int answer = ShowResourceMessage(61511, 61254, MB_OKCANCEL | MB_ICONQUESTION, this);
    --m_modalCount;
    return answer == IDOK;
}

void BCMainWnd::OnEndSession(BOOL ending)
{
    // Windows may end the process once this message has been handled, so the session is closed and
    // the placement saved here instead of waiting for Shutdown. When the end was called off,
    // ending is false and nothing is saved.
    if (ending) {
        CloseOwnerSession();
        SavePlacement();
    }
    Default();
}

void BCMainWnd::OnSysColorChange()
{
    if (g_owner)
        SetBackgroundBrushColor(g_owner->m_preferences.GetContactListColor());
    Default();
}

LRESULT BCMainWnd::OnDisplayChange(WPARAM, LPARAM)
{
    // The saved rectangles are fitted to the new screen before the state is applied, so the window
    // is not placed by the old size.
    FitToScreen();
    ApplyState();
    OnSysColorChange();
    return 0;
}

BOOL BCMainWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_tooltip && header->hwndFrom == m_tooltip && header->code == TTN_NEEDTEXTA) {
        auto* need = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // The text is written into the buffer that comes with the request, so no string has to
        // outlive this call. It is emptied first, which gives an empty tip without a button.
        need->lpszText = need->szText;
        need->szText[0] = '\0';
        if (m_statusButton)
            m_statusButton->GetTipText(need->szText, sizeof need->szText);
        *result = 0;
        return TRUE;
    }
    return BCAppBarDialog::OnNotify(wParam, lParam, result);
}

BOOL BCMainWnd::PreTranslateMessage(MSG* msg)
{
    if (m_tooltip)
        ::SendMessageA(m_tooltip, TTM_RELAYEVENT, 0, LPARAM(msg));
    return BCAppBarDialog::PreTranslateMessage(msg);
}

// Keeps one selection across the owner list and the current tab. The kind names the list that has
// it: the owner kind clears the tab's list, any other kind clears the owner list. An index of -1
// removes the selection.
LRESULT BCMainWnd::OnClearOtherSelection(WPARAM kind, LPARAM)
{
    BCMainContactListBox* other = int(kind) == LIST_KIND_OWNER ? m_groupBar.GetCurrentList() : m_ownerList;
    if (other && other->m_hWnd)
        other->SetCurSel(-1);
    return 0;
}

LRESULT BCMainWnd::OnOpenFloating(WPARAM uin, LPARAM point)
{
    // Both coordinates are packed into one value as signed 16-bit halves. These macros keep the
    // sign, so a position left of or above the origin stays negative.
    OpenFloatingWindow(uint32_t(uin), GET_X_LPARAM(point), GET_Y_LPARAM(point));
    return 0;
}

LRESULT BCMainWnd::OnChooseOwner(WPARAM, LPARAM)
{
    ChooseOwnerDialog();
    return 0;
}

LRESULT BCMainWnd::OnAutoSleep(WPARAM, LPARAM)
{
    EnterSleepMode();
    return 0;
}

LRESULT BCMainWnd::OnRegistrationComplete(WPARAM, LPARAM)
{
    RunMustChangePasswordDialog();
    return 0;
}

// Serves both the login reply and an aborted request, so OnLoginReply has to tell them apart by
// the code and argument. The waiting random group is sent after it, whatever the reply was.
LRESULT BCMainWnd::OnConnectionReply(WPARAM code, LPARAM argument)
{
    OnLoginReply(code, argument);
    SendWaitingRandomGroup(this);
    return 0;
}

LRESULT BCMainWnd::OnConnectionUp(WPARAM, LPARAM)
{
    LoginOrCheckPassword();
    return 0;
}

LRESULT BCMainWnd::OnConnectionChoice(WPARAM code, LPARAM)
{
    OnConnectReply(this, code);
    return 0;
}

LRESULT BCMainWnd::OnMailCheckReply(WPARAM code, LPARAM value)
{
    OnMailCheckResult(code, value);
    return 0;
}
