// The firewall wizard's frame: its pages, "Web Help" and where the check
// page was entered from.
#include "BCFirewallWizard.h"

#include "MessageBoxes.h"
#include "Openers.h"
#include "PrefsDialogIds.h"
#include "SharedGdiResources.h"

// Creates the wizard's five pages when it opens, each under its dialog id as key, and starts on
// the type page. When the check page is reached, the frame tells it which page came before,
// because several pages lead there and its way back depends on the one used.
BEGIN_MESSAGE_MAP(BCFirewallWizard, BCWizardDialog)
    ON_BN_CLICKED(IDC_FW_WEB_HELP, OnWebHelp)
END_MESSAGE_MAP()

namespace {
constexpr int FIREWALL_ICON = 69;
}

// The icon is fetched only when the shared image list exists; otherwise the wizard has none.
BCFirewallWizard::BCFirewallWizard(BCContact* owner, CWnd* parent)
    : BCWizardDialog(owner, IDD_FIREWALL_WIZARD, GetSharedImageList() ? GetIcon(FIREWALL_ICON) : nullptr, "FireWall", 0,
                     parent)
{
}

BOOL BCFirewallWizard::OnInitDialog()
{
    BCWizardDialog::OnInitDialog();
    AddPage(IDD_FIREWALL_TYPE, IDD_FIREWALL_TYPE, new BCFirewallTypePage(m_owner, this));
    AddPage(IDD_FIREWALL_SOCKS5, IDD_FIREWALL_SOCKS5, new BCSocks5Page(m_owner, this));
    AddPage(IDD_FIREWALL_SOCKS4, IDD_FIREWALL_SOCKS4, new BCSocks4Page(m_owner, this));
    AddPage(IDD_FIREWALL_PORTS, IDD_FIREWALL_PORTS, new BCFirewallPortsPage(m_owner, this));
    AddPage(IDD_FIREWALL_CHECK, IDD_FIREWALL_CHECK, new BCFirewallCheckPage(m_owner, this));
    // Comes after the AddPage calls, since the page is asked for by the key given there.
    ShowPage(IDD_FIREWALL_TYPE);
    return TRUE;
}

void BCFirewallWizard::OnPageChanged(int32_t leftKey, int32_t shownKey)
{
    // Coming from SOCKS4 stores IDD_FIREWALL_SOCKS4. Showing the check page again from itself is
    // left out, or its way back would lead to itself.
    if (shownKey == IDD_FIREWALL_CHECK && leftKey != IDD_FIREWALL_CHECK)
        if (auto* check = static_cast<BCFirewallCheckPage*>(GetPageByKey(IDD_FIREWALL_CHECK)))
            check->SetEnteredFrom(leftKey);
}

void BCFirewallWizard::OnWebHelp()
{
    if (!OpenUrlInBrowser("Firewall"))
        ShowMessageText("Can't launch web browser", nullptr, MB_ICONHAND, this);
}
