// The wizard's live test: connect with the new settings, start the peer
// listener, ask the server to connect back, and show how it went.
#include "BCFirewallWizard.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "MessageBoxes.h"
#include "PendingRequests.h"
#include "PrefsDialogIds.h"
#include "Requests.h"
#include "SignIn.h"
#include <commctrl.h>

// Runs the connection test as a chain of messages. OnCheck goes online, a successful sign-in
// starts the peer listener, the listener's message sends the test request, and OnTestAnswer shows
// the outcome. A failed sign-in, a bad answer or an aborted request ends in ShowFailure. Success
// and failure both go offline again, stop the animation and clear m_running.
BEGIN_MESSAGE_MAP(BCFirewallCheckPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_FW_CHECK, OnCheck)
    ON_BN_CLICKED(IDC_FW_RETRY, OnCheck)
    ON_MESSAGE(B_MSG_SESSION, OnConnectResult)
    ON_MESSAGE(B_MSG_SOCKETS, OnListenerReady)
    ON_MESSAGE(BC_MSG_SEARCH_REPLY, OnTestAnswer)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnAborted)
END_MESSAGE_MAP()

namespace {
constexpr WPARAM SUCCESS = 114;
} // namespace

const char* FirewallFailureText(int code)
{
    // A code that is not listed gives an empty text, which wipes "Checking" from the status line.
    switch (code) {
    case 0:
        return "SOCKS Password Failure";
    case 102:
        return "Can't establish connection. Check Connection.";
    case 106:
        return "An error has occurred (Error #101).";
    case 110:
        return "Can't establish connection to Kiv Server !";
    case 126:
        return "You are not connected to the Kiv network.";
    case 136:
        return "Can't connect to SOCKS server.";
    case 137:
        return "Can't connect to SOCKS5 server";
    default:
        return "";
    }
}

BCFirewallCheckPage::BCFirewallCheckPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_FIREWALL_CHECK, 0, parent)
{
}

BOOL BCFirewallCheckPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    OpenWaitAnimation(this, IDC_FW_ANIMATION);
    return TRUE;
}

void BCFirewallCheckPage::Animate(bool on) { PlayAnimation(this, IDC_FW_ANIMATION, on); }

void BCFirewallCheckPage::OnCheck()
{
    // The test makes a session of its own and ends it by going offline, which would cut one
    // already in use. A sign-in still under way counts as well.
    if (IsConnecting() || CoreLinks().IsLoggedIn()) {
        ShowMessageText("You must first disconnect from the Kiv Network (Offline), in order to initiate the Firewall "
                        "test.",
                        "Can\x92t initiate Firewall test", MB_ICONHAND, this);
        return;
    }
    Animate(true);
    SetDlgItemText(IDC_FW_STATUS, "Checking");
    EnableIds({IDC_FW_CHECK}, false);
    // Set before going online, so that leaving the page during the sign-in already counts as
    // leaving a running test.
    m_running = true;
    CoreLinks().GoOnline(this, 1, 0);
}

LRESULT BCFirewallCheckPage::OnConnectResult(WPARAM code, LPARAM)
{
    if (code == SUCCESS) {
        // Being signed in is only half of the test; the status stays at "Checking" until the
        // server has answered.
        StartPeerListener(this);
        return 0;
    }
    ShowRegisterState();
    ShowFailure(int(code));
    return 0;
}

LRESULT BCFirewallCheckPage::OnListenerReady(WPARAM, LPARAM)
{
    RequestConnectionTest(this);
    return 0;
}

LRESULT BCFirewallCheckPage::OnTestAnswer(WPARAM code, LPARAM)
{
    if (code != SUCCESS) {
        ShowRegisterState();
        ShowFailure(int(code));
        return 0;
    }
    SetDlgItemText(IDC_FW_STATUS, "Success");
    // The session existed only for the test.
    CoreLinks().GoOffline(1, 0);
    Animate(false);
    EnableIds({IDC_FW_CHECK}, true);
    m_running = false;
    return 0;
}

LRESULT BCFirewallCheckPage::OnAborted(WPARAM code, LPARAM)
{
    ShowFailure(int(code));
    return 0;
}

void BCFirewallCheckPage::ShowFailure(int code)
{
    m_running = false;
    Animate(false);
    CoreLinks().GoOffline(1, 0);
    SetDlgItemText(IDC_FW_STATUS, FirewallFailureText(code));
    // "Check" stays disabled since OnCheck, and "Retry", which runs the same handler, takes its
    // place.
    EnableIds({IDC_FW_RETRY}, true);
}

LRESULT BCFirewallCheckPage::OnPageBackward()
{
    g_pendingRequests.ForgetWindow(this);
    // Only a running test still has a session to end, as a finished one has already gone offline.
    if (m_running) {
        CoreLinks().GoOffline(1, 0);
        m_running = false;
    }
    Animate(false);
    if (CWnd* wizard = GetParent())
        wizard->SendMessage(BC_MSG_WIZARD_CLOSE);
    // Puts the status and both buttons back as they are before a first test, ready for the next
    // visit.
    SetDlgItemText(IDC_FW_STATUS, "Ready");
    EnableIds({IDC_FW_CHECK}, true);
    EnableIds({IDC_FW_RETRY}, false);
    // The key of the page to go back to, as noted by the wizard: after the SOCKS5 page it is
    // IDD_FIREWALL_SOCKS5.
    return m_enteredFrom;
}
