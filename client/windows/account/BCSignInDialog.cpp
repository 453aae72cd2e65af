// The sign-in dialog's checks, the road through the server for a new
// number (connection test, password check, login, details) and its status
// line.
#include "BCSignInDialog.h"

#include "AccountDialogIds.h"
#include "AccountHelpers.h"
#include "BusyAnimation.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCRequestAccountDialog.h"
#include "BCTextEntryDialog.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Owners.h"
#include "Requests.h"
#include "ServerList.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "TextHelpers.h"
#include "Validation.h"
#include <commctrl.h>
#include <memory>

namespace {
// Ten characters hold the largest number ChosenUin accepts, 2147483646, just as five hold the
// largest port, 32767.
constexpr int NUMBER_LIMIT = 10;
constexpr int PASSWORD_LIMIT = 8;
constexpr int SERVER_LIMIT = 100;
constexpr int PORT_LIMIT = 5;
// After this many local failures the server checks the password.
constexpr int32_t LOCAL_TRIES = 5;
// StatusText has no text for this code, so a short reply clears the status line.
constexpr int SHORT_REPLY = 112;

// Reads a string into the record's text through its setter.
template <typename Setter>
void ReadText(BCProtocolPacket& packet, Setter set)
{
    // The string is freed when this function returns, so a setter passed in here must not hold on
    // to the pointer.
    std::unique_ptr<char[]> text(packet.ReadNewString());
    set(text.get());
}

// Unlike in ReadText, the new string is handed on and not freed here: ReplaceString takes it for
// the field.
void ReadInto(BCProtocolPacket& packet, char** field) { ReplaceString(field, packet.ReadNewString()); }

// Street, city and state, then the country: how both address replies open.
int16_t ReadAddress(BCProtocolPacket& packet, char** street, char** city, char** state)
{
    // Separate statements fix the order of the reads, which has to match the order in the packet.
    // The country is returned because its field differs between home and work.
    ReadInto(packet, street);
    ReadInto(packet, city);
    ReadInto(packet, state);
    return packet.ReadShort();
}
} // namespace

// For a number unknown here the handlers run in this order: OnListenerReady tests the connection,
// OnConnectionTested sends the password, OnPasswordChecked logs in, OnLoginReply asks for the
// details, and the five details handlers store them. The work page completes the account. A
// failure on the way ends in ShowStatus, which resets the new owner and enables the inputs.
BEGIN_MESSAGE_MAP(BCSignInDialog, BCDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_SIGNIN_LOGIN, OnLogin)
    ON_BN_CLICKED(IDC_SIGNIN_REQUEST, OnRequestAccess)
    ON_MESSAGE(B_MSG_SESSION, OnConnectResult)
    ON_MESSAGE(B_MSG_SOCKETS, OnListenerReady)
    ON_MESSAGE(BC_MSG_SEARCH_REPLY, OnConnectionTested)
    ON_MESSAGE(BC_MSG_PASSWORD_CHECK_REPLY, OnPasswordChecked)
    ON_MESSAGE(BC_MSG_LOGIN_REPLY, OnLoginReply)
    ON_MESSAGE(BC_MSG_USER_DETAILS_REPLY, OnMainDetails)
    ON_MESSAGE(BC_MSG_HOME_INFO_REPLY, OnHomeDetails)
    ON_MESSAGE(BC_MSG_HOME_PAGE_REPLY, OnHomePage)
    ON_MESSAGE(BC_MSG_WORK_INFO_REPLY, OnWorkDetails)
    ON_MESSAGE(BC_MSG_WORK_PAGE_REPLY, OnWorkPage)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

BCSignInDialog::BCSignInDialog(BCOwner* owner, CWnd* parent)
    : BCDialog(owner, IDD_SIGN_IN, GetSharedImageList() ? GetIcon(38) : nullptr, nullptr, 0, parent), m_newOwner(owner)
{
}

// Never returns null; codes without a text give "", which callers put into the status line or test
// for.
const char* BCSignInDialog::StatusText(int code)
{
    switch (code) {
    case 0:
        return "SOCKS Password Failure";
    case 102:
        return "Can't establish connection. Check Connection.";
    case 104:
    case 126:
        return "You are not connected to the Kiv network.";
    case 106:
        return "An error has occurred (Error #101).";
    case 110:
        return "Can't establish connection to Kiv Server !";
    case 113:
        return "Account Disabled";
    case 125:
        return "Can't connect to Kiv Database !";
    case 136:
        return "Can't connect to SOCKS server.";
    case 137:
        return "Can't connect to SOCKS5 server";
    default:
        return "";
    }
}

BOOL BCSignInDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    // The combo box has to be attached before the calls on m_numbers below can reach it.
    m_numbers.SubclassDlgItem(IDC_SIGNIN_NUMBER, this);
    m_numbers.LimitText(NUMBER_LIMIT);
    for (int i = 0; i < g_owners.GetCount(); ++i) {
        auto* owner = static_cast<BCOwner*>(g_owners[i]);
        CString row;
        // A row reads like "Ann (1234)". The number is also stored as item data, so ChosenUin
        // never has to take the text apart.
        row.Format("%s (%d)", owner->GetDisplayName() ? owner->GetDisplayName() : "", int(owner->GetUin()));
        int item = m_numbers.AddString(row);
        m_numbers.SetItemData(item, owner->GetUin());
    }
    SendDlgItemMessage(IDC_SIGNIN_PASSWORD, EM_LIMITTEXT, PASSWORD_LIMIT, 0);
    SendDlgItemMessage(IDC_SIGNIN_SERVER, EM_LIMITTEXT, SERVER_LIMIT, 0);
    SendDlgItemMessage(IDC_SIGNIN_PORT, EM_LIMITTEXT, PORT_LIMIT, 0);
    if (BCServerEntry* server = m_newOwner ? m_newOwner->m_preferences.GetCurrentServer() : nullptr) {
        SetDlgItemText(IDC_SIGNIN_SERVER, server->m_host ? server->m_host : "");
        CString port;
        port.Format("%d", int(server->m_port));
        SetDlgItemText(IDC_SIGNIN_PORT, port);
    }
    CheckDlgButton(IDC_SIGNIN_REMEMBER, BST_CHECKED);
    OpenBusyAnimation(this, IDC_SIGNIN_ANIMATION);
    return TRUE;
}

void BCSignInDialog::EnableInputs(BOOL enable)
{
    // A control that the template lacks is skipped.
    for (int id : {IDC_SIGNIN_SERVER, IDC_SIGNIN_PORT, IDC_SIGNIN_NUMBER, IDC_SIGNIN_PASSWORD, IDC_SIGNIN_LOGIN,
                   IDC_SIGNIN_REQUEST, IDC_SIGNIN_REMEMBER})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
}

void BCSignInDialog::Animate(BOOL play) { PlayBusyAnimation(this, IDC_SIGNIN_ANIMATION, play); }

bool BCSignInDialog::ApplyServerFields()
{
    CString server, port;
    GetDlgItemText(IDC_SIGNIN_SERVER, server);
    GetDlgItemText(IDC_SIGNIN_PORT, port);
    port = WithoutLeadingBlanks(port);
    // Checked before anything is stored, so a refused port leaves both the host and the port of
    // the server entry as they were.
    if (!ValidateIntegerField(port, "Port", 0, 32767, this))
        return false;
    if (BCServerEntry* entry = m_newOwner ? m_newOwner->m_preferences.GetCurrentServer() : nullptr) {
        entry->m_port = atoi(port);
        entry->SetHost(server);
    }
    return true;
}

// Returns 0 when the number is refused, which can't be mistaken for a real one since accepted
// numbers start at 1001. A selected row is taken from its item data without validation.
uint32_t BCSignInDialog::ChosenUin()
{
    int item = m_numbers.GetCurSel();
    if (item != CB_ERR)
        return uint32_t(m_numbers.GetItemData(item));
    CString typed;
    m_numbers.GetWindowText(typed);
    typed = WithoutLeadingBlanks(typed);
    if (!ValidateIntegerField(typed, "UIN", 1001, 2147483646, this))
        return 0;
    return uint32_t(strtoul(typed, nullptr, 10));
}

void BCSignInDialog::Connect(BOOL animate)
{
    // Disabled before going online, so that a second login can't be started during the wait.
    EnableInputs(FALSE);
    if (animate)
        Animate(TRUE);
    // Handing the check to the server restarts the count, so a known owner has five local tries
    // again afterwards.
    m_attempts = 0;
    GoOnline(this, 1, 0);
}

void BCSignInDialog::OnLogin()
{
    // The server fields are stored first because the connection that may follow uses the owner's
    // current server entry.
    if (!ApplyServerFields())
        return;
    SetDlgItemText(IDC_SIGNIN_STATUS, "Logging In");
    CString password;
    GetDlgItemText(IDC_SIGNIN_PASSWORD, password);
    m_password = WithoutLeadingBlanks(password);
    if (m_password.IsEmpty()) {
        ShowMessageText("You must supply a password", nullptr, MB_ICONEXCLAMATION, this);
        return;
    }
    if (!ValidateTextBuffer(m_password, "Password", PASSWORD_LIMIT, 1, this))
        return;
    // Tells a row picked from the list from a number typed by hand, which may or may not belong to
    // an owner on this computer.
    bool listed = m_numbers.GetCurSel() != CB_ERR;
    uint32_t uin = ChosenUin();
    if (!uin)
        return;
    if (!listed) {
        // Without a local record there is no password to compare with, so an unknown number goes
        // straight to the server.
        if (!FindOwnerByUin(uin)) {
            m_checkedUin = uin;
            Connect(TRUE);
            return;
        }
        // The typed number belongs to a known owner: selecting his row makes the next login find
        // him listed.
        for (int i = 0; i < m_numbers.GetCount(); ++i)
            if (uint32_t(m_numbers.GetItemData(i)) == uin)
                m_numbers.SetCurSel(i);
    }
    m_newAccount = FALSE;
    m_checkedUin = uin;
    // Five wrong passwords were counted by now, so the sixth login of a known owner goes online.
    if (m_attempts >= LOCAL_TRIES) {
        // The server verifies instead of the local copy.
        Connect(FALSE);
        return;
    }
    if (CheckOwnerPassword(uin, m_password, 0)) {
        // The owner record this dialog belongs to goes with the switch.
        DestroyWindow();
        // uin is a local variable, so nothing of the destroyed dialog is needed for the switch.
        SwitchToOwner(uin);
        return;
    }
    ++m_attempts;
    ShowMessageText("Incorrect password", nullptr, MB_ICONHAND, this);
}

void BCSignInDialog::OnRequestAccess()
{
    if (!ApplyServerFields())
        return;
    // The request fills in the same owner record that a login of a new number would use.
    BCRequestAccountDialog request(m_newOwner, this);
    RunSubDialog(request);
    // A close that came meanwhile was refused while the request ran; the
    // client may be ending, and the record with it: it is left alone.
    if (m_subDialog.IsClosePending()) {
        PostMessage(B_MSG_CLOSE_WINDOW);
        return;
    }
    // Whatever the request filled in is not an owner of this computer.
    if (m_newOwner) {
        // Emptied with UIN 0, so OnClose still sees an owner who has not been registered.
        m_newOwner->Reset(0);
        m_newOwner->SetUin(0);
    }
}

BOOL BCSignInDialog::CanClose() { return m_subDialog.RequestClose() ? TRUE : FALSE; }

LRESULT BCSignInDialog::OnConnectResult(WPARAM code, LPARAM)
{
    OnConnectReply(this, code);
    // With 114 the inputs stay disabled, because OnListenerReady carries on.
    if (code != 114)
        EnableInputs(TRUE);
    return 1;
}

LRESULT BCSignInDialog::OnListenerReady(WPARAM, LPARAM)
{
    RequestConnectionTest(this);
    return 1;
}

LRESULT BCSignInDialog::OnConnectionTested(WPARAM code, LPARAM)
{
    if (code != 114) {
        ShowStatusOf(int(code));
        return 1;
    }
    // m_checkedUin and m_password were set by OnLogin and must stay unchanged until the reply,
    // which uses them again.
    RequestCheckPassword(m_checkedUin, m_password, this);
    return 1;
}

void BCSignInDialog::CopyRemember()
{
    // Needs a new owner; the two handlers that call this use him without a test as well.
    int remember = IsDlgButtonChecked(IDC_SIGNIN_REMEMBER) == BST_CHECKED ? 1 : 0;
    m_newOwner->m_savePassword = remember;
    m_newOwner->m_savePasswordPrompt = remember;
}

LRESULT BCSignInDialog::OnPasswordChecked(WPARAM code, LPARAM wrong)
{
    // wrong has a meaning only with code 114, where 1 refuses the password and any other value
    // accepts it.
    if (code != 114) {
        ShowStatusOf(int(code));
    } else if (wrong == 1) {
        ShowStatus("Incorrect password");
    } else if (m_newAccount) {
        CopyRemember();
        // Number and password go into the record before the login is requested, and OnLoginReply
        // reads the number back from there. Should the login fail, ShowStatus sets it to 0 again.
        m_newOwner->SetUin(m_checkedUin);
        m_newOwner->SetPassword(m_password);
        RequestLogin(this);
    } else {
        // A known owner needed only the check, so the connection is dropped before the switch.
        GoOffline(1, 0);
        // Copied because m_checkedUin can't be read once the window is destroyed.
        uint32_t uin = m_checkedUin;
        DestroyWindow();
        SwitchToOwner(uin);
    }
    return 1;
}

LRESULT BCSignInDialog::OnLoginReply(WPARAM code, LPARAM value)
{
    // These codes end the login with a status alone; value is not looked at.
    if (code == 110 || code == 125 || code == 126) {
        ShowStatusOf(int(code));
        return 1;
    }
    if (code == 113) {
        // Only with code 113 is value a string. It is owned here and has to live until the text
        // dialog has closed.
        std::unique_ptr<char[]> reason(reinterpret_cast<char*>(value));
        ShowStatusOf(113);
        BCTextEntryDialog text(nullptr, 0, 61615, 61616, reason.get(), -1, this);
        RunSubDialog(text);
        return 1;
    }
    // Here value is a plain result: 1 and 2 are refusals, and anything else goes on to the
    // details.
    if (value == 1)
        ShowStatus("Password Error");
    else if (value == 2)
        ShowStatus("Already Exists");
    else
        RequestGetUserInfo(m_newOwner->GetUin(), this);
    return 1;
}

void BCSignInDialog::StoreDetails(UINT message, BCProtocolPacket& reply)
{
    BCOwner& owner = *m_newOwner;
    BCUserDetails& details = owner.m_details;
    // Reading starts at the front, and from here the order of the statements is the order of the
    // fields in the reply: moving one shifts all that follow. A reply that is too short throws
    // with some fields already stored; OnDetailsReply then has the whole record reset.
    reply.Seek(0);
    switch (message) {
    case BC_MSG_USER_DETAILS_REPLY:
        ReadText(reply, [&](const char* t) { owner.SetNick(t); });
        ReadText(reply, [&](const char* t) { owner.SetFirstName(t); });
        ReadText(reply, [&](const char* t) { owner.SetLastName(t); });
        ReadText(reply, [&](const char* t) { owner.SetEmail(t); });
        owner.m_authorization = reply.ReadByte();
        // Called after the names have been stored, so the display name can be built from the new
        // ones.
        owner.UpdateDisplayName();
        break;
    case BC_MSG_HOME_INFO_REPLY:
        // ReadAddress stores three strings and returns the country, leaving the packet at the
        // phone number.
        owner.m_homeCountry = ReadAddress(reply, &details.m_homeStreet, &owner.m_homeCity, &owner.m_homeState);
        ReadInto(reply, &owner.m_homePhone);
        ReadInto(reply, &details.m_homeFax);
        ReadInto(reply, &details.m_cellular);
        details.m_homeZip = reply.ReadInt();
        owner.m_gender = reply.ReadByte();
        owner.m_age = reply.ReadShort();
        details.m_birthDay = reply.ReadByte();
        details.m_birthMonth = reply.ReadByte();
        details.m_birthYear = reply.ReadShort();
        break;
    case BC_MSG_HOME_PAGE_REPLY:
        ReadInto(reply, &owner.m_homePage);
        break;
    case BC_MSG_WORK_INFO_REPLY:
        // The country goes to the details here, but to the owner itself for the home address.
        details.m_businessCountry =
            ReadAddress(reply, &details.m_businessStreet, &details.m_businessCity, &details.m_businessState);
        ReadInto(reply, &details.m_company);
        ReadInto(reply, &details.m_jobTitle);
        details.m_departmentCode = reply.ReadInt();
        ReadInto(reply, &details.m_businessPhone);
        ReadInto(reply, &details.m_businessFax);
        ReadInto(reply, &details.m_pager);
        details.m_businessZip = reply.ReadInt();
        break;
    case BC_MSG_WORK_PAGE_REPLY:
        ReadInto(reply, &details.m_businessWebPage);
        break;
    default:
        break;
    }
}

LRESULT BCSignInDialog::OnMainDetails(WPARAM code, LPARAM packet)
{
    // The handlers differ only in the message they pass on. A packet doesn't tell its own kind, so
    // StoreDetails needs it to know the layout.
    return OnDetailsReply(BC_MSG_USER_DETAILS_REPLY, code, packet);
}
LRESULT BCSignInDialog::OnHomeDetails(WPARAM code, LPARAM packet)
{
    return OnDetailsReply(BC_MSG_HOME_INFO_REPLY, code, packet);
}
LRESULT BCSignInDialog::OnHomePage(WPARAM code, LPARAM packet)
{
    return OnDetailsReply(BC_MSG_HOME_PAGE_REPLY, code, packet);
}
LRESULT BCSignInDialog::OnWorkDetails(WPARAM code, LPARAM packet)
{
    return OnDetailsReply(BC_MSG_WORK_INFO_REPLY, code, packet);
}
LRESULT BCSignInDialog::OnWorkPage(WPARAM code, LPARAM packet)
{
    return OnDetailsReply(BC_MSG_WORK_PAGE_REPLY, code, packet);
}

LRESULT BCSignInDialog::OnDetailsReply(UINT message, WPARAM code, LPARAM packet)
{
    // Takes ownership first, so the packet is freed whether it is stored, refused or too short.
    std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(packet));
    if (code != 114 || !reply) {
        Animate(FALSE);
        ShowStatusOf(int(code));
        return 1;
    }
    try {
        StoreDetails(message, *reply);
    } catch (...) {
        // A reply too short for its fields.
        Animate(FALSE);
        ShowStatusOf(SHORT_REPLY);
        return 1;
    }
    // The first four replies are only stored. The work page counts as the last one and finishes
    // the registration.
    if (message != BC_MSG_WORK_PAGE_REPLY)
        return 1;
    Animate(FALSE);
    m_newOwner->m_registrationState = 3;
    CopyRemember();
    // Number and password are set once more after the details have been stored, so the finished
    // record holds the values that the server accepted.
    m_newOwner->SetUin(m_checkedUin);
    m_newOwner->SetPassword(m_password);
    SetDlgItemText(IDC_SIGNIN_STATUS, "Login Done");
    ShowMessageText("First time login succeeded", "Success Login", MB_ICONASTERISK, this);
    // Posted, so this handler returns before OnClose hands the new owner over.
    PostMessage(WM_CLOSE);
    return 1;
}

LRESULT BCSignInDialog::OnRequestsAborted(WPARAM code, LPARAM)
{
    ShowStatusOf(int(code));
    return 1;
}

// A code without a text still ends the attempt: the status is emptied,
// not left at "Logging In" with the animation running.
void BCSignInDialog::ShowStatusOf(int code) { ShowStatus(StatusText(code)); }

void BCSignInDialog::ShowStatus(const char* text)
{
    Animate(FALSE);
    // The display of the connection state is brought up to date before the inputs come back, so it
    // no longer shows the attempt.
    ShowRegisterState();
    SetDlgItemText(IDC_SIGNIN_STATUS, text);
    EnableWindow(TRUE);
    // The half-filled record is emptied and its UIN set to 0, so the next attempt starts clean and
    // OnClose recognises an owner without a number.
    if (m_newOwner) {
        m_newOwner->Reset(0);
        m_newOwner->SetUin(0);
    }
    EnableInputs(TRUE);
}

void BCSignInDialog::OnClose()
{
    // Worked out before the base class closes the window, since the members may be gone
    // afterwards. An owner with UIN 0 is handed back even when m_newAccount was cleared by a try
    // at a known owner.
    bool handBack = m_newAccount || (m_newOwner && !m_newOwner->GetUin());
    BCDialog::OnClose();
    if (handBack)
        CompleteOwnerRegistration();
}
