// The security page: its checks, the level stored at once, and the
// password and authorization changes sent to the server in turn.
#include "BCPasswordPage.h"

#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "PasswordVerification.h"
#include "Requests.h"
#include "SearchDialogIds.h"
#include "SignIn.h"
#include "Validation.h"

// Lets the owner change the password, the authorization mode and the security level. Edits and
// clicks only set change flags; OnPageCheck validates the input and keeps the trimmed password, so
// it has to run before OnPageForward, which stores the level locally and sends the first server
// change. The password goes first, and its reply handler sends the authorization change if one is
// waiting. m_awaited names the reply expected, so an aborted request can be fed to the same
// handler. The parent dialog is told the outcome once, when the chain ends.
BEGIN_MESSAGE_MAP(BCPasswordPage, BCPaneDialog)
    ON_EN_CHANGE(IDC_NEW_PASSWORD, OnPasswordEdit)
    ON_EN_CHANGE(IDC_RETYPE_PASSWORD, OnPasswordEdit)
    ON_BN_CLICKED(IDC_AUTH_ALL, OnAuthorizationClick)
    ON_BN_CLICKED(IDC_AUTH_REQUIRED, OnAuthorizationClick)
    ON_BN_CLICKED(IDC_SAVE_PASSWORD, OnLevelClick)
    ON_BN_CLICKED(IDC_LEVEL_HIGH, OnLevelClick)
    ON_BN_CLICKED(IDC_LEVEL_MEDIUM, OnLevelClick)
    ON_BN_CLICKED(IDC_LEVEL_LOW, OnLevelClick)
    ON_BN_CLICKED(IDC_PASSWORD_HELP_BUTTON, OnHelpButton)
    ON_MESSAGE(BC_MSG_PASSWORD_REPLY, OnPasswordReply)
    ON_MESSAGE(BC_MSG_AUTHORIZATION_REPLY, OnAuthorizationReply)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

namespace {
// Applied twice: as the typing limit of both edits and again in ValidateTextBuffer.
constexpr int PASSWORD_LIMIT = 8;
// When shown, these act as lower bounds: a stored 25 selects medium and a stored 5 selects low.
// OnPageForward writes back exactly 30, 20 or 10.
constexpr uint8_t LEVEL_HIGH = 30, LEVEL_MEDIUM = 20, LEVEL_LOW = 10;
// The parent receives the final outcome under the search reply's message number, with wParam 1 for
// success and 0 for failure.
constexpr UINT MSG_SERVER_DONE = BC_MSG_SEARCH_REPLY;

// Strips leading blanks, tabs and line ends but keeps trailing ones: " ab " becomes "ab ". Text
// made only of these characters becomes empty.
CString TrimmedLeft(const CString& text)
{
    const char* start = text;
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;
    return CString(start);
}
} // namespace

BCPasswordPage::BCPasswordPage(CWnd* parent) : BCPaneDialog(g_owner, IDD_SECURITY_PASSWORD, 240, parent) {}

BOOL BCPasswordPage::OnInitDialog()
{
    BCPaneDialog::OnInitDialog();
    // While this is above zero, OnPasswordEdit ignores change notifications, so setting up the
    // edits does not count as typing.
    ++m_showing;
    SendDlgItemMessage(IDC_NEW_PASSWORD, EM_LIMITTEXT, PASSWORD_LIMIT, 0);
    SendDlgItemMessage(IDC_RETYPE_PASSWORD, EM_LIMITTEXT, PASSWORD_LIMIT, 0);
    if (g_owner) {
        CheckRadioButton(IDC_AUTH_ALL, IDC_AUTH_REQUIRED,
                         g_owner->m_authorization == AUTH_ALWAYS ? IDC_AUTH_ALL : IDC_AUTH_REQUIRED);
        CheckDlgButton(IDC_SAVE_PASSWORD, g_owner->m_savePassword ? BST_CHECKED : BST_UNCHECKED);
        uint8_t level = g_owner->m_preferences.m_securityLevel;
        CheckRadioButton(IDC_LEVEL_HIGH, IDC_LEVEL_LOW,
                         level >= LEVEL_HIGH     ? IDC_LEVEL_HIGH
                         : level >= LEVEL_MEDIUM ? IDC_LEVEL_MEDIUM
                                                 : IDC_LEVEL_LOW);
    }
    --m_showing;
    return TRUE;
}

void BCPasswordPage::OnPasswordEdit()
{
    if (!m_showing)
        m_passwordChanged = 1;
}

// Any click counts as a change, even one on the button already selected.
void BCPasswordPage::OnAuthorizationClick() { m_authorizationChanged = 1; }

// The save-password box shares this flag with the three level buttons, so both settings are stored
// together.
void BCPasswordPage::OnLevelClick() { m_levelChanged = 1; }

LRESULT BCPasswordPage::OnPageCheck()
{
    GetDlgItemText(IDC_NEW_PASSWORD, m_newPassword);
    GetDlgItemText(IDC_RETYPE_PASSWORD, m_retyped);
    if (m_passwordChanged) {
        // The trimmed text replaces the members, so what is compared and validated here is also
        // what is sent and stored later.
        m_newPassword = TrimmedLeft(m_newPassword);
        m_retyped = TrimmedLeft(m_retyped);
        if (m_newPassword.IsEmpty() && !m_retyped.IsEmpty()) {
            ShowMessageText("You must supply a password", nullptr, MB_OK | MB_ICONEXCLAMATION, this);
            return 0;
        }
        // Typing that ends in two empty fields withdraws the change, so a password erased again
        // sends no request.
        if (m_newPassword.IsEmpty() && m_retyped.IsEmpty()) {
            m_passwordChanged = 0;
        } else if (m_newPassword != m_retyped) {
            ShowMessageText("Confirm password does not match", nullptr, MB_OK | MB_ICONEXCLAMATION, this);
            return 0;
        } else if (!ValidateTextBuffer(m_newPassword, "Password", PASSWORD_LIMIT, 1, this)) {
            return 0;
        }
    }
    // The warning is for a move to high; it is skipped when 30 is already stored, for instance if
    // only the save-password box was clicked.
    if (m_levelChanged && IsDlgButtonChecked(IDC_LEVEL_HIGH) && g_owner
        && g_owner->m_preferences.m_securityLevel != LEVEL_HIGH
        && ShowMessageText("Please make sure to remember your password!  Kiv is inoperable once your password is "
                           "forgotten.  Password retrieval is time-consuming and complicated.",
                           "High Security", MB_OKCANCEL | MB_ICONEXCLAMATION, this)
               == IDCANCEL)
        return 0;
    return 1;
}

// Answers 1 when no reply is to be waited for, 0 when a request is under way and its reply will
// report to the dialog, and -1 when the current password was not confirmed.
LRESULT BCPasswordPage::OnPageForward()
{
    if (!m_authorizationChanged && !m_passwordChanged && !m_levelChanged)
        return 1;
    if (!g_owner)
        return 1;
    // The level tested is the stored one, not the new choice, so lowering it from high still asks
    // for the password. This must stay ahead of the level store below.
    if (g_owner->m_preferences.m_securityLevel != LEVEL_LOW) {
        if (VerifyOwnerPassword(m_subDialog, this) != IDOK) {
            if (IsClosePending())
                GetParent()->PostMessage(B_MSG_CLOSE_WINDOW);
            return -1;
        }
    }
    if (m_levelChanged) {
        g_owner->m_preferences.m_securityLevel = IsDlgButtonChecked(IDC_LEVEL_HIGH)     ? LEVEL_HIGH
                                                 : IsDlgButtonChecked(IDC_LEVEL_MEDIUM) ? LEVEL_MEDIUM
                                                                                        : LEVEL_LOW;
        int save = IsDlgButtonChecked(IDC_SAVE_PASSWORD) ? 1 : 0;
        g_owner->m_savePassword = save;
        g_owner->m_savePasswordPrompt = save;
        CoreLinks().SaveOwnerPrefsGroup(14);
        // The level needs no server, so it is finished here even if a request below cannot be
        // sent.
        m_levelChanged = 0;
    }
    if (m_passwordChanged) {
        // An authorization change waits for the password's reply; OnPasswordReply sends it.
        if (!RequestChangePassword(m_newPassword, this)) {
            ShowConnectionError(126, this);
            return 1;
        }
        m_awaited = BC_MSG_PASSWORD_REPLY;
        return 0;
    }
    if (m_authorizationChanged) {
        if (!SendAuthorization()) {
            ShowConnectionError(126, this);
            return 1;
        }
        return 0;
    }
    return 1;
}

bool BCPasswordPage::SendAuthorization()
{
    uint8_t mode = IsDlgButtonChecked(IDC_AUTH_ALL) ? 1 : 0;
    if (!RequestSetAuthorization(mode, this))
        return false;
    // Set only after the request was accepted, so an abort is not answered for a request that
    // never went out.
    m_awaited = BC_MSG_AUTHORIZATION_REPLY;
    return true;
}

void BCPasswordPage::TellDialog(bool success)
{
    if (CWnd* dialog = GetParent())
        dialog->PostMessage(MSG_SERVER_DONE, success ? 1 : 0);
}

// Code 114 is taken as success. With an authorization change waiting, the dialog hears nothing yet
// and the next request goes out; otherwise it is told at once. Any other code reports failure and
// leaves the flag set, so a later store tries the password again.
LRESULT BCPasswordPage::OnPasswordReply(WPARAM code, LPARAM)
{
    m_awaited = 0;
    bool next = code == 114 && m_authorizationChanged;
    if (!next)
        TellDialog(code == 114);
    if (code != 114) {
        ShowConnectionError(int(code), this);
        return 0;
    }
    if (g_owner) {
        // The local password is replaced only now, once the server has accepted the new one.
        g_owner->SetPassword(m_newPassword);
        CoreLinks().SaveOwnerPrefsGroup(14);
    }
    m_passwordChanged = 0;
    if (next && !SendAuthorization()) {
        // The password has changed by this point, yet the dialog is told of failure because the
        // authorization change could not be sent.
        TellDialog(false);
        ShowConnectionError(126, this);
    }
    return 0;
}

LRESULT BCPasswordPage::OnAuthorizationReply(WPARAM code, LPARAM)
{
    m_awaited = 0;
    TellDialog(code == 114);
    if (code != 114) {
        ShowConnectionError(int(code), this);
        return 0;
    }
    if (g_owner) {
        g_owner->m_authorization = IsDlgButtonChecked(IDC_AUTH_ALL) ? AUTH_ALWAYS : AUTH_AUTHORIZE;
        CoreLinks().SaveOwnerPrefsGroup(14);
    }
    m_authorizationChanged = 0;
    return 0;
}

// Reposts the abort code as the reply awaited, so the usual handler clears m_awaited and reports
// the error. With nothing awaited it is ignored.
LRESULT BCPasswordPage::OnRequestsAborted(WPARAM code, LPARAM)
{
    if (m_awaited)
        PostMessage(m_awaited, code);
    return 0;
}

void BCPasswordPage::OnHelpButton()
{
    if (!OpenUrlInBrowser("Password"))
        ShowResourceMessage(61263, 0, MB_OK | MB_ICONHAND, this);
}
