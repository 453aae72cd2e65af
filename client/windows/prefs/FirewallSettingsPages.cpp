// The wizard's settings pages: the proxy kind and time-out, the SOCKS5
// and SOCKS4 servers and the TCP listen port range.
#include "BCFirewallWizard.h"
#include "BCPreferences.h"
#include "ClientMessages.h"
#include "HostText.h"
#include "MessageBoxes.h"
#include "PrefsDialogIds.h"
#include "Validation.h"
#include <commctrl.h>

// Leads the owner from the proxy kind to a SOCKS5, SOCKS4 or port range page and on to the check
// page. The pages share one BCConnectionSettings and write to it directly, so what one has stored
// is there for the next. Each OnPageForward checks its fields, stores them and returns the dialog
// id of the next page, or STAY if a field was refused. The kind picked on the first page travels
// only as that id; the socks flag is set by the page that follows.
BEGIN_MESSAGE_MAP(BCFirewallTypePage, BCPrefsPage)
    ON_BN_CLICKED(IDC_FW_USE_TIMEOUT, OnUseTimeout)
    ON_NOTIFY(UDN_DELTAPOS, IDC_FW_TIMEOUT_SPIN, OnSpin)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(BCSocks5Page, BCFirewallWizardPage)
    ON_BN_CLICKED(IDC_FW_AUTH, OnAuthentication)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(BCSocks4Page, BCFirewallWizardPage)
    ON_BN_CLICKED(IDC_FW_OPEN_UDP, OnRoute)
    ON_BN_CLICKED(IDC_FW_MAPPED, OnRoute)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(BCFirewallPortsPage, BCFirewallWizardPage)
    ON_BN_CLICKED(IDC_FW_DYNAMIC, OnChoice)
    ON_BN_CLICKED(IDC_FW_RANGE, OnChoice)
END_MESSAGE_MAP()

namespace {
// Returned by OnPageForward in place of a dialog id when a field was refused or the owner wants to
// correct it.
constexpr int32_t STAY = -1;
constexpr int TIMEOUT_MIN = 30;
constexpr int TIMEOUT_MAX = 9999;
constexpr int PORT_MAX = 32767;
constexpr int HOST_LIMIT = 100;
constexpr int PORT_LIMIT = 5;
// RFC 1929: one length byte each.
constexpr int SOCKS5_TEXT_LIMIT = 255;
// Compared with the difference of the two ports, not their count: 5000 to 5010 gives 10 and brings
// up the question, 5000 to 5011 doesn't.
constexpr int NARROW_RANGE = 10;

// A reference to the shared settings, not a copy: a write through it counts at once and going back
// doesn't undo it. That is why the pages check their fields before they store them.
BCConnectionSettings& Settings() { return BCPreferences::Connection(); }

// Limits what can be typed, not text set by the program.
void Limit(CWnd* page, int id, int characters) { page->SendDlgItemMessage(id, EM_LIMITTEXT, characters, 0); }
} // namespace

BCFirewallTypePage::BCFirewallTypePage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_FIREWALL_TYPE, 0, parent)
{
}

BOOL BCFirewallTypePage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    const BCConnectionSettings& c = Settings();
    SetChecked(IDC_FW_NO_SOCKS, !c.socks);
    SetChecked(IDC_FW_SOCKS4, c.socks && c.socksVersion == 4);
    // A stored version other than 4 counts as SOCKS5, so one of the three buttons is always
    // checked.
    SetChecked(IDC_FW_SOCKS5, c.socks && c.socksVersion != 4);
    Limit(this, IDC_FW_TIMEOUT, 4);
    SetSpinRange(this, IDC_FW_TIMEOUT_SPIN, TIMEOUT_MIN, TIMEOUT_MAX);
    SetNumber(IDC_FW_TIMEOUT, c.firewallTimeout);
    SetChecked(IDC_FW_USE_TIMEOUT, c.useFirewallTimeout != 0);
    OnUseTimeout();
    return TRUE;
}

void BCFirewallTypePage::OnUseTimeout()
{
    EnableIds({IDC_FW_TIMEOUT, IDC_FW_TIMEOUT_SPIN}, IsChecked(IDC_FW_USE_TIMEOUT));
}

void BCFirewallTypePage::OnSpin(NMHDR* header, LRESULT* result)
{
    // The class name is needed: this class's own two-argument OnSpin hides the base method that
    // takes the field and its limits.
    BCPrefsPage::OnSpin(IDC_FW_TIMEOUT, TIMEOUT_MIN, TIMEOUT_MAX, header, result);
}

LRESULT BCFirewallTypePage::OnPageForward()
{
    BCConnectionSettings& c = Settings();
    if (IsChecked(IDC_FW_USE_TIMEOUT)) {
        const CString text = Text(IDC_FW_TIMEOUT);
        if (!ValidateIntegerField(text, "Time Out", TIMEOUT_MIN, TIMEOUT_MAX, this))
            return STAY;
        c.useFirewallTimeout = 1;
        // atoi reports no errors, so it relies on the check above.
        c.firewallTimeout = atoi(text);
    } else {
        c.useFirewallTimeout = 0;
        c.firewallTimeout = 0;
    }
    // Only the way forward is decided here. The socks flag stays as it was until StoreSocksServer
    // sets it or the ports page clears it, so leaving the wizard now keeps the old proxy choice,
    // though the time-out is already stored.
    if (IsChecked(IDC_FW_SOCKS5))
        return IDD_FIREWALL_SOCKS5;
    if (IsChecked(IDC_FW_SOCKS4))
        return IDD_FIREWALL_SOCKS4;
    return IDD_FIREWALL_PORTS;
}

BCFirewallWizardPage::BCFirewallWizardPage(BCContact* owner, UINT dialogId, CWnd* parent)
    : BCPrefsPage(owner, dialogId, 0, parent)
{
}

// The settings pages branch off from the type page, so going back leads there from each of them.
LRESULT BCFirewallWizardPage::OnPageBackward() { return IDD_FIREWALL_TYPE; }

void BCFirewallWizardPage::ShowSocksServer()
{
    const BCConnectionSettings& c = Settings();
    Limit(this, IDC_FW_HOST, HOST_LIMIT);
    Limit(this, IDC_FW_PORT, PORT_LIMIT);
    SetDlgItemText(IDC_FW_HOST, c.socksServer ? c.socksServer : "");
    SetNumber(IDC_FW_PORT, c.socksPort);
}

// Fills host and port for the caller but stores nothing, so the caller can still refuse its own
// fields with the settings untouched. Use the two values only when it returns true: host may
// already be set when the check fails.
bool BCFirewallWizardPage::CheckSocksServer(CString& host, int& port)
{
    const CString portText = Trimmed(IDC_FW_PORT);
    if (!ValidateIntegerField(portText, "Socks Port", 0, PORT_MAX, this))
        return false;
    host = Trimmed(IDC_FW_HOST);
    if (!CheckHostText(host, this))
        return false;
    port = atoi(portText);
    return true;
}

// Expects values that CheckSocksServer has passed, as it makes no checks itself. Setting socks to
// 1 here is what turns the proxy on.
void BCFirewallWizardPage::StoreSocksServer(const CString& host, int port, uint8_t version)
{
    BCConnectionSettings& c = Settings();
    c.socks = 1;
    c.socksPort = port;
    BCPreferences::SetSocksServer(host);
    c.socksVersion = version;
}

// Call it last, after the page's settings are stored. SendMessage returns only when the wizard has
// handled BC_MSG_WIZARD_DONE, so that comes before the move to the check page.
LRESULT BCFirewallWizardPage::GoToCheck()
{
    UpdateData(TRUE);
    if (CWnd* wizard = GetParent())
        wizard->SendMessage(BC_MSG_WIZARD_DONE);
    return IDD_FIREWALL_CHECK;
}

BCSocks5Page::BCSocks5Page(BCContact* owner, CWnd* parent) : BCFirewallWizardPage(owner, IDD_FIREWALL_SOCKS5, parent) {}

BOOL BCSocks5Page::OnInitDialog()
{
    BCFirewallWizardPage::OnInitDialog();
    const BCConnectionSettings& c = Settings();
    ShowSocksServer();
    Limit(this, IDC_FW_USER, SOCKS5_TEXT_LIMIT);
    Limit(this, IDC_FW_PASSWORD, SOCKS5_TEXT_LIMIT);
    SetDlgItemText(IDC_FW_USER, c.socksUserName ? c.socksUserName : "");
    SetDlgItemText(IDC_FW_PASSWORD, c.socksPassword ? c.socksPassword : "");
    SetChecked(IDC_FW_AUTH, c.socksAuthentication == 1);
    OnAuthentication();
    return TRUE;
}

void BCSocks5Page::OnAuthentication() { EnableIds({IDC_FW_USER, IDC_FW_PASSWORD}, IsChecked(IDC_FW_AUTH)); }

LRESULT BCSocks5Page::OnPageForward()
{
    CString host;
    int port = 0;
    if (!CheckSocksServer(host, port))
        return STAY;
    const bool authenticate = IsChecked(IDC_FW_AUTH);
    const CString user = Text(IDC_FW_USER), password = Text(IDC_FW_PASSWORD);
    // Needed besides the edit limit, which doesn't hold for text put in by SetDlgItemText, such as
    // a longer stored name. 255 characters pass and 256 are refused, but only when authentication
    // is on.
    if (authenticate && (user.GetLength() > SOCKS5_TEXT_LIMIT || password.GetLength() > SOCKS5_TEXT_LIMIT)) {
        ShowMessageText("The SOCKS5 user name and password take at most 255 characters each.", nullptr, MB_ICONHAND,
                        this);
        return STAY;
    }
    BCConnectionSettings& c = Settings();
    StoreSocksServer(host, port, 5);
    if (authenticate) {
        c.socksAuthentication = 1;
        BCPreferences::SetSocksUserName(user);
        BCPreferences::SetSocksPassword(password);
    } else {
        // The stored user name and password are kept, so they are back in the fields if
        // authentication is turned on later.
        c.socksAuthentication = 0;
    }
    return GoToCheck();
}

BCSocks4Page::BCSocks4Page(BCContact* owner, CWnd* parent) : BCFirewallWizardPage(owner, IDD_FIREWALL_SOCKS4, parent) {}

BOOL BCSocks4Page::OnInitDialog()
{
    BCFirewallWizardPage::OnInitDialog();
    const BCConnectionSettings& c = Settings();
    ShowSocksServer();
    Limit(this, IDC_FW_PROXY_HOST, HOST_LIMIT);
    Limit(this, IDC_FW_PROXY_PORT, PORT_LIMIT);
    SetDlgItemText(IDC_FW_PROXY_HOST, c.proxySocks4Host ? c.proxySocks4Host : "");
    SetNumber(IDC_FW_PROXY_PORT, c.proxySocks4Port);
    SetChecked(IDC_FW_MAPPED, c.useProxySocks4 != 0);
    // Both buttons come from the one flag, so exactly one of them is checked.
    SetChecked(IDC_FW_OPEN_UDP, c.useProxySocks4 == 0);
    OnRoute();
    return TRUE;
}

void BCSocks4Page::OnRoute() { EnableIds({IDC_FW_PROXY_HOST, IDC_FW_PROXY_PORT}, IsChecked(IDC_FW_MAPPED)); }

LRESULT BCSocks4Page::OnPageForward()
{
    CString host;
    int port = 0;
    if (!CheckSocksServer(host, port))
        return STAY;
    BCConnectionSettings& c = Settings();
    // The proxy fields count only for the mapped route. Both are checked before the first write,
    // so a refusal leaves the settings as they were.
    if (IsChecked(IDC_FW_MAPPED)) {
        const CString proxyPort = Trimmed(IDC_FW_PROXY_PORT);
        if (!ValidateIntegerField(proxyPort, "Proxy Port", 0, PORT_MAX, this))
            return STAY;
        const CString proxyHost = Text(IDC_FW_PROXY_HOST);
        if (!CheckHostText(proxyHost, this))
            return STAY;
        c.useProxySocks4 = 1;
        c.proxySocks4Port = atoi(proxyPort);
        BCPreferences::SetProxySocks4Host(proxyHost);
    } else {
        c.useProxySocks4 = 0;
    }
    // Waits until the proxy fields have passed; storing earlier would turn SOCKS4 on even if the
    // owner then had to stay.
    StoreSocksServer(host, port, 4);
    return GoToCheck();
}

BCFirewallPortsPage::BCFirewallPortsPage(BCContact* owner, CWnd* parent)
    : BCFirewallWizardPage(owner, IDD_FIREWALL_PORTS, parent)
{
}

BOOL BCFirewallPortsPage::OnInitDialog()
{
    BCFirewallWizardPage::OnInitDialog();
    const BCConnectionSettings& c = Settings();
    Limit(this, IDC_FW_FROM, PORT_LIMIT);
    Limit(this, IDC_FW_TO, PORT_LIMIT);
    SetNumber(IDC_FW_FROM, c.firewallFromPort);
    SetNumber(IDC_FW_TO, c.firewallToPort);
    SetChecked(IDC_FW_RANGE, c.useFirewallRangePorts != 0);
    SetChecked(IDC_FW_DYNAMIC, c.useFirewallRangePorts == 0);
    OnChoice();
    return TRUE;
}

void BCFirewallPortsPage::OnChoice() { EnableIds({IDC_FW_FROM, IDC_FW_TO}, IsChecked(IDC_FW_RANGE)); }

LRESULT BCFirewallPortsPage::OnPageForward()
{
    BCConnectionSettings& c = Settings();
    if (IsChecked(IDC_FW_RANGE)) {
        const CString fromText = Trimmed(IDC_FW_FROM), toText = Trimmed(IDC_FW_TO);
        // The second check runs only if the first passes, so the owner sees one complaint at a
        // time.
        if (!ValidateIntegerField(fromText, "From Port", 0, PORT_MAX, this)
            || !ValidateIntegerField(toText, "To Port", 0, PORT_MAX, this))
            return STAY;
        const int from = atoi(fromText), to = atoi(toText);
        // Equal ports are allowed and make a range of one, which then meets the question below.
        if (to < from) {
            ShowMessageText("'To Port' must be greater or equeal to 'From Port'", nullptr, MB_ICONHAND, this);
            return STAY;
        }
        // The question appears only for a narrow range. Yes stays on the page to change it, while
        // No accepts the range as typed.
        if (to - from <= NARROW_RANGE
            && ShowMessageText("Your specified port range is too narrow.  It is preferable to use a wider range.  "
                               "Reconfigure?",
                               "Port Range", MB_YESNO | MB_ICONQUESTION, this)
                   == IDYES)
            return STAY;
        c.useFirewallRangePorts = 1;
        c.firewallFromPort = from;
        c.firewallToPort = to;
    } else {
        c.useFirewallRangePorts = 0;
    }
    // This page is the way without a proxy, so SOCKS is turned off here; the stored server and
    // port remain for another time.
    c.socks = 0;
    return GoToCheck();
}
