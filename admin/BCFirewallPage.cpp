// The Firewall page's texts and buttons.
#include "BCFirewallPage.h"
#include "AdminHelpers.h"
#include "KestrimIds.h"

namespace {

// Shows two fixed texts, the firewall advice and a description of the proxy server, and opens a
// web page for each of three buttons. OnInitDialog puts the texts into their controls, and the
// button handlers differ only in the path they give to OpenMakerPage. The page reads and stores no
// settings.
constexpr const char* kFirewallAdvice =
    "Your users reach the public Kiv network through your firewall in three steps:\r\n\r\n"
    "1. Download the latest Kiv Internet client and install it on every desktop.\r\n\r\n"
    "2. Let the client's UDP packets reach port 4000 of the public Kiv server: through a SOCKS5 "
    "firewall, through the Kiv proxy server, or with a UDP mapping of that port.\r\n\r\n"
    "3. Allow TCP connections above port 1023 for the direct connections between clients: one "
    "listening port for each client, and one more for each chat and each file transfer.\r\n\r\n"
    "The client's firewall settings are in its Preferences, under Connection. If your firewall ends "
    "sessions that are quiet for less than 5 minutes, let the client send keep-alive packets more often.";

constexpr const char* kProxyText =
    "The Kiv proxy server is one server through which all of your organisation's users reach the public "
    "Kiv servers. It alerts you to intruders and keeps figures of your users' traffic. Direct chat and "
    "file transfer between clients do not pass through it.";

// The path is appended to BC_MAKER_SITE with nothing between them. The callers pass paths without
// a leading slash, such as "download/", so the separating slash has to come from the constant.
void OpenMakerPage(const char* path)
{
    CString address = CString(BC_MAKER_SITE) + path;
    OpenWebPageViaRedirect(address);
}

} // namespace

BEGIN_MESSAGE_MAP(BCFirewallPage, BCAdminPage)
    ON_BN_CLICKED(IDC_FW_HELP, OnFirewallHelp)
    ON_BN_CLICKED(IDC_FW_CLIENT, OnClientDownload)
    ON_BN_CLICKED(IDC_FW_PROXY_PAGE, OnProxyPage)
END_MESSAGE_MAP()

BCFirewallPage::BCFirewallPage(CWnd* parent) : BCAdminPage(nullptr, IDD_FIREWALL, 0, parent) {}

BOOL BCFirewallPage::OnInitDialog()
{
    // The base class sets up the dialog first; the two controls are filled after that.
    BCAdminPage::OnInitDialog();
    SetDlgItemText(IDC_FW_ADVICE, kFirewallAdvice);
    SetDlgItemText(IDC_FW_PROXY, kProxyText);
    return TRUE;
}

void BCFirewallPage::OnFirewallHelp() { OpenMakerPage("firewall/firewallhelp.html"); }
void BCFirewallPage::OnClientDownload() { OpenMakerPage("download/"); }
void BCFirewallPage::OnProxyPage() { OpenMakerPage("kivproxy/"); }
