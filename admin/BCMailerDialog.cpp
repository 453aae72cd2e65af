// Starting a mail on the dialog's SMTP client and the boxes of its outcome.
#include "BCMailerDialog.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCWinsock.h"
#include "KestrimIds.h"

namespace {
// Drives the reply time-out of a mail under way.
constexpr UINT_PTR kSmtpTimer = 1089;
// A tick just asks the client whether its reply is overdue; how long the client waits is its own
// matter.
constexpr UINT kSmtpTimerMs = 1000;
} // namespace

BEGIN_MESSAGE_MAP(BCMailerDialog, BCSocketOwnerDialog)
    ON_MESSAGE(WM_SMTP_DONE, OnSmtpDone)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BCMailerDialog::BCMailerDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent)
    : BCSocketOwnerDialog(callerData, templateId, icon, helpId, parent)
{
}

BCMailerDialog::~BCMailerDialog() { DeleteSmtpClient(); }

// Leaves a null pointer behind, so the destructor's call after OnDestroy has nothing left to
// delete.
void BCMailerDialog::DeleteSmtpClient()
{
    delete m_smtp;
    m_smtp = nullptr;
}

void BCMailerDialog::OnDestroy()
{
    // While the window still routes the socket's unregistration to this object.
    KillTimer(kSmtpTimer);
    DeleteSmtpClient();
    BCSocketOwnerDialog::OnDestroy();
}

void BCMailerDialog::ResetMailer()
{
    if (m_smtp)
        m_smtp->Reset();
}

// Checks both addresses, finds the server's IP address, then prepares the client and starts
// connecting. A return of 1 means just that the connection was started; OnSmtpDone learns how the
// mail ended.
int BCMailerDialog::SendMail(const char* recipient, const char* body, const char* subject)
{
    const char* sender = Admin().adminSettings.adminEmail;
    // An address that could add to or break the command line is never sent.
    if (!IsMailAddress(recipient)) {
        MessageBoxFromStrings(IDS_SMTP_BAD_RECIPIENT, IDS_SMTP_BAD_RECIPIENT_CAPTION, MB_ICONSTOP, this);
        return 0;
    }
    if (!IsMailAddress(sender)) {
        MessageBoxFromStrings(IDS_SMTP_ERROR, IDS_SMTP_ERROR_CAPTION, MB_ICONSTOP, this);
        return 0;
    }

    const char* server = Admin().adminSettings.smtpServer;
    // inet_addr gives INADDR_NONE for a host name, which then goes on to the lookup below. With no
    // server set, the null name makes Winsock answer for this machine itself.
    uint32_t address = server && *server ? g_winsock.inet_addr(server) : INADDR_NONE;
    if (address == INADDR_NONE) {
        const hostent* host = g_winsock.gethostbyname(server && *server ? server : nullptr);
        if (host && host->h_addrtype == AF_INET && host->h_addr_list && host->h_addr_list[0])
            memcpy(&address, host->h_addr_list[0], sizeof address);
    }
    if (address == INADDR_NONE) {
        MessageBoxFromStrings(IDS_SMTP_NO_ADDRESS, IDS_SMTP_NO_ADDRESS_CAPTION, MB_ICONSTOP, this);
        return 0;
    }

    // The client is made for the first mail and kept for later ones, so it may have carried an
    // earlier mail; hence the Reset before a new socket is made.
    if (!m_smtp)
        m_smtp = new BCSmtpClient(m_hWnd, WM_SMTP_DONE);
    m_smtp->Reset();
    const long all = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    if (!m_smtp->CreateAndBind(0, SOCK_STREAM, all, nullptr)) {
        MessageBoxFromStrings(IDS_SMTP_NO_SOCKET, IDS_SMTP_NO_SOCKET_CAPTION, MB_ICONSTOP, this);
        return 0;
    }
    // The mail is handed over before Connect, so it is in place when the first socket event
    // arrives.
    m_smtp->SetMail(recipient, body, subject);
    m_smtp->SetSender(sender);
    m_smtp->BeginConversation();
    if (!m_smtp->Connect(address, m_smtpPort)) {
        m_smtp->Reset();
        MessageBoxFromStrings(IDS_SMTP_NO_CONNECTION, IDS_SMTP_NO_CONNECTION_CAPTION, MB_ICONSTOP, this);
        return 0;
    }
    SetTimer(kSmtpTimer, kSmtpTimerMs);
    return 1;
}

LRESULT BCMailerDialog::OnSmtpDone(WPARAM outcome, LPARAM state)
{
    switch (outcome) {
    case SMTP_OUTCOME_FAILED:
        // Stopped before the box opens: a message box runs its own message loop, in which ticks
        // would go on arriving.
        KillTimer(kSmtpTimer);
        // A failure in the state after the recipient was sent is put down to that address; in
        // another state the general error is shown.
        if (state == SMTP_RCPT_SENT)
            MessageBoxFromStrings(IDS_SMTP_BAD_RECIPIENT, IDS_SMTP_BAD_RECIPIENT_CAPTION, MB_ICONSTOP, this);
        else
            MessageBoxFromStrings(IDS_SMTP_ERROR, IDS_SMTP_ERROR_CAPTION, MB_ICONSTOP, this);
        ResetMailer();
        break;
    case SMTP_OUTCOME_SENT:
        KillTimer(kSmtpTimer);
        OnMailSent();
        break;
    case SMTP_OUTCOME_NO_CONNECTION:
        KillTimer(kSmtpTimer);
        ResetMailer();
        MessageBoxFromStrings(IDS_SMTP_NO_CONNECTION, IDS_SMTP_NO_CONNECTION_CAPTION, MB_ICONSTOP, this);
        break;
    default: // 1 and 2: the socket object was made or is going
        break;
    }
    return 0;
}

void BCMailerDialog::OnTimer(UINT_PTR id)
{
    if (id != kSmtpTimer) {
        BCSocketOwnerDialog::OnTimer(id);
        return;
    }
    // A tick that finds no mail under way ends the timer, so it cannot outlive the mail by more
    // than one tick.
    if (!m_smtp || !m_smtp->IsBusy())
        KillTimer(kSmtpTimer);
    else
        m_smtp->CheckTimeout();
}
