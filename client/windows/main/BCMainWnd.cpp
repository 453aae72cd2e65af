// The main window: command window, status display, the contact list and
// the core's messages to the main window.
#include "BCMainWnd.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "ClientStartup.h"
#include "CoreState.h"
#include "MainWindowIds.h"
#include "Openers.h"
#include "Owners.h"
#include "PeriodicWork.h"
#include "SignIn.h"

BCMainWnd* g_mainDialog = nullptr;

namespace {

// WM_COMMAND 113 from the DDE topic: bring the window up.
constexpr UINT CMD_BRING_UP = 113;

struct StatusRow {
    int code;
    const char* text;
};
const StatusRow kStatusTexts[] = {
    {0, "Disconnected"}, {1, "Online"}, {2, "Connecting"}, {3, "Register"}, {5, "Away"}, {6, "Invisible"}, {7, "DND"},
};

const char* StateText(int32_t state)
{
    switch (state) {
    case 0:
        return "Online";
    case 1:
        return "Not In List";
    case 2:
        return "Offline";
    case 3:
        return "Waiting Authorization From";
    case 4:
        return "Future Users Watch";
    default:
        return "";
    }
}

} // namespace

BEGIN_MESSAGE_MAP(BCMainWnd, CDialog)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_MESSAGE(BC_MSG_CHOOSE_OWNER, OnChooseOwner)
    ON_MESSAGE(BC_MSG_AUTO_SLEEP, OnAutoSleep)
    ON_MESSAGE(BC_MSG_LOGIN_REPLY, OnLoginReplyMessage)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnLoginReplyMessage)
    ON_MESSAGE(B_MSG_SESSION, OnConnectResult)
    ON_MESSAGE(B_MSG_SOCKETS, OnListenerReady)
    ON_MESSAGE(BC_MSG_MAIL_CHECK_RESULT, OnMailCheck)
    ON_MESSAGE(BC_MSG_REGISTRATION_COMPLETE, OnMustChangePassword)
    ON_MESSAGE(BC_MSG_OPEN_FLOATING, OnOpenFloating)
END_MESSAGE_MAP()

BCMainWnd::BCMainWnd() : CDialog(IDD_MAIN_WINDOW, nullptr) {}

BCMainWnd::~BCMainWnd()
{
    if (g_mainDialog == this)
        g_mainDialog = nullptr;
}

BOOL BCMainWnd::CreateMainWindow() { return Create(IDD_MAIN_WINDOW, nullptr); }

BOOL BCMainWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_commandWnd.Create(this);
    m_contacts.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                      CRect(0, 0, 10, 10), this, IDC_MAIN_CONTACTS);
    m_statusButton.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 10, 10), this, IDC_MAIN_STATUS);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    ::SendMessageA(m_contacts.m_hWnd, WM_SETFONT, WPARAM(font), 0);
    ::SendMessageA(m_statusButton.m_hWnd, WM_SETFONT, WPARAM(font), 0);
    LayOut();
    SetStatusDisplay(0);
    return TRUE;
}

void BCMainWnd::LayOut()
{
    if (!m_contacts.m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int w = client.right, h = client.bottom;
    ::MoveWindow(m_contacts.m_hWnd, 1, 1, w - 2, h - 52, TRUE);
    ::MoveWindow(m_statusButton.m_hWnd, 53, h - 25, w - 56, 22, TRUE);
    if (HWND menu = ::GetDlgItem(m_hWnd, IDC_MAIN_MENU_BUTTON))
        ::MoveWindow(menu, 1, h - 25, 50, 22, TRUE);
}

void BCMainWnd::OnSize(UINT, int, int) { LayOut(); }

const char* BCMainWnd::GetStatusText() const
{
    for (const StatusRow& row : kStatusTexts)
        if (row.code == m_status)
            return row.text;
    return "";
}

void BCMainWnd::SetStatusDisplay(int status)
{
    for (const StatusRow& row : kStatusTexts)
        if (row.code == status) {
            m_status = status;
            if (m_statusButton.m_hWnd)
                ::SetWindowTextA(m_statusButton.m_hWnd, row.text);
            return;
        }
}

void BCMainWnd::ShowMainWindow(int minimise)
{
    ::ShowWindow(m_hWnd, minimise ? SW_SHOWMINNOACTIVE : SW_SHOW);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (!m_timerRunning) {
        ::SetTimer(m_hWnd, MAIN_TIMER_ID, MAIN_TIMER_PERIOD, nullptr);
        m_timerRunning = true;
    }
}

void BCMainWnd::Shutdown()
{
    if (m_timerRunning) {
        ::KillTimer(m_hWnd, MAIN_TIMER_ID);
        m_timerRunning = false;
    }
    CloseOwnerSession();
    DestroyWindow();
}

void BCMainWnd::OnCancel() {}

void BCMainWnd::OnClose() { Shutdown(); }

void BCMainWnd::OnTimer(UINT_PTR id)
{
    if (id == MAIN_TIMER_ID && g_owner)
        RunPeriodicWork(MAIN_TIMER_PERIOD);
}

BOOL BCMainWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == CMD_BRING_UP && lParam == 0) {
        if (::IsIconic(m_hWnd))
            ::ShowWindow(m_hWnd, SW_RESTORE);
        ::ShowWindow(m_hWnd, SW_SHOW);
        ::SetForegroundWindow(m_hWnd);
        if (g_owner && g_owner->m_preferences.GetWarning(WARN_RUN_TWICE))
            ShowAlreadyRunningNote();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT BCMainWnd::OnChooseOwner(WPARAM, LPARAM)
{
    ChooseOwnerDialog();
    return 1;
}

LRESULT BCMainWnd::OnAutoSleep(WPARAM, LPARAM)
{
    EnterSleepMode();
    return 1;
}

LRESULT BCMainWnd::OnLoginReplyMessage(WPARAM code, LPARAM argument)
{
    OnLoginReply(code, argument);
    return 1;
}

LRESULT BCMainWnd::OnConnectResult(WPARAM code, LPARAM)
{
    OnConnectReply(this, code);
    return 1;
}

LRESULT BCMainWnd::OnListenerReady(WPARAM, LPARAM)
{
    LoginOrCheckPassword();
    return 1;
}

LRESULT BCMainWnd::OnMailCheck(WPARAM code, LPARAM value)
{
    OnMailCheckResult(code, value);
    return 1;
}

LRESULT BCMainWnd::OnMustChangePassword(WPARAM, LPARAM)
{
    RunMustChangePasswordDialog();
    return 1;
}

LRESULT BCMainWnd::OnOpenFloating(WPARAM uin, LPARAM point)
{
    OpenFloatingWindow(uint32_t(uin), short(LOWORD(point)), short(HIWORD(point)));
    return 1;
}

CString BCMainWnd::RowText(BCContact* user) const
{
    CString text = user->GetDisplayName() ? user->GetDisplayName() : "";
    if (user != g_owner) {
        text += " - ";
        text += StateText(user->GetState());
    }
    return text;
}

void BCMainWnd::AddContact(BCContact* user)
{
    if (!user || !m_contacts.m_hWnd)
        return;
    LRESULT row = ::SendMessageA(m_contacts.m_hWnd, LB_ADDSTRING, 0, LPARAM(RowText(user).GetString()));
    ::SendMessageA(m_contacts.m_hWnd, LB_SETITEMDATA, WPARAM(row), LPARAM(user));
}

void BCMainWnd::RemoveContact(BCContact* user)
{
    if (!m_contacts.m_hWnd)
        return;
    int count = int(::SendMessageA(m_contacts.m_hWnd, LB_GETCOUNT, 0, 0));
    for (int i = count - 1; i >= 0; --i)
        if (::SendMessageA(m_contacts.m_hWnd, LB_GETITEMDATA, WPARAM(i), 0) == LPARAM(user))
            ::SendMessageA(m_contacts.m_hWnd, LB_DELETESTRING, WPARAM(i), 0);
}

void BCMainWnd::UpdateContact(BCContact* user)
{
    RemoveContact(user);
    AddContact(user);
}

void BCMainWnd::RebuildLists()
{
    if (!m_contacts.m_hWnd)
        return;
    ::SendMessageA(m_contacts.m_hWnd, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < g_contacts.GetCount(); ++i)
        AddContact(static_cast<BCContact*>(g_contacts[i]));
}

int BCMainWnd::GetListCount() const
{
    return m_contacts.m_hWnd ? int(::SendMessageA(m_contacts.m_hWnd, LB_GETCOUNT, 0, 0)) : 0;
}

CString BCMainWnd::GetListText(int index) const
{
    char text[300] = "";
    if (m_contacts.m_hWnd)
        ::SendMessageA(m_contacts.m_hWnd, LB_GETTEXT, WPARAM(index), LPARAM(text));
    return CString(text);
}
