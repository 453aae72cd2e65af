// The Connection page: modem or LAN, behind a firewall or not (with the
// firewall wizard), sleep mode, the usage survey, starting with Windows
// and the 16-bit dialer of the Windows 95 family.
#include "BCFirewallWizard.h"
#include "BCOwner.h"
#include "ClientGlobals.h"
#include "MessageBoxes.h"
#include "PeriodicWork.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"

// Shows the connection settings and stores them when the dialog sends its store message. The
// settings come from BCPreferences::Connection by reference, so an assignment changes them
// directly, while sleep mode and the survey flag belong to the owner's preferences. The click
// handlers only adjust which controls are enabled, except the firewall button, which runs the
// wizard and notes it in m_wizardRun. OnPageForward compares the controls with the old values to
// decide which message the user sees.
BEGIN_MESSAGE_MAP(BCConnectionPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_CN_MODEM, OnType)
    ON_BN_CLICKED(IDC_CN_LAN, OnType)
    ON_BN_CLICKED(IDC_CN_BEHIND, OnFirewallChoice)
    ON_BN_CLICKED(IDC_CN_NOT_BEHIND, OnFirewallChoice)
    ON_BN_CLICKED(IDC_CN_FIREWALL, OnFirewallSettings)
END_MESSAGE_MAP()

namespace {
constexpr UINT CONNECTION_HELP = 25;
constexpr int WINDOWS_95_FAMILY = 95;
} // namespace

BCConnectionPrefsPage::BCConnectionPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_CONNECTION, CONNECTION_HELP, parent)
{
}

BOOL BCConnectionPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    const BCConnectionSettings& connection = BCPreferences::Connection();
    const bool modem = connection.connectionType == CONNECTION_DIALUP;
    SetChecked(IDC_CN_MODEM, modem);
    SetChecked(IDC_CN_LAN, !modem);
    SetChecked(IDC_CN_BEHIND, connection.firewall != 0);
    SetChecked(IDC_CN_NOT_BEHIND, connection.firewall == 0);
    SetChecked(IDC_CN_SLEEP, Prefs().m_autoSleepMode != 0);
    SetChecked(IDC_CN_STATS, Prefs().m_giveStats != 0);
    SetChecked(IDC_CN_STARTUP, connection.startup != 0);
    SetChecked(IDC_CN_DIALER, Prefs().ReadOldSocketsFlag(0) != 0);
    if (g_osKind != WINDOWS_95_FAMILY)
        if (CWnd* dialer = GetDlgItem(IDC_CN_DIALER))
            dialer->ShowWindow(SW_HIDE);
    // Setting the checks from code sends no click messages, so the enabled states are worked out
    // here once.
    OnType();
    return TRUE;
}

void BCConnectionPrefsPage::OnType()
{
    EnableIds({IDC_CN_BEHIND, IDC_CN_NOT_BEHIND}, !IsChecked(IDC_CN_MODEM));
    // The firewall button depends on the connection type as well, so the second handler has to run
    // after each change of type.
    OnFirewallChoice();
}

void BCConnectionPrefsPage::OnFirewallChoice()
{
    EnableIds({IDC_CN_FIREWALL}, IsChecked(IDC_CN_BEHIND) && !IsChecked(IDC_CN_MODEM));
}

void BCConnectionPrefsPage::OnFirewallSettings()
{
    BCConnectionSettings& connection = BCPreferences::Connection();
    const int32_t remembered = connection.firewall;
    // Set before the wizard is built, so that it runs with the firewall on even if the stored
    // setting is still off. After a normal return the old value is put back, because the user's
    // choice is stored only by OnPageForward.
    connection.firewall = 1;
    BCFirewallWizard wizard(m_owner, this);
    const bool returned = RunEditor(wizard, nullptr);
    if (returned)
        connection.firewall = remembered;
    m_wizardRun = true;
}

LRESULT BCConnectionPrefsPage::OnPageForward()
{
    BCConnectionSettings& connection = BCPreferences::Connection();
    BCPreferences& prefs = Prefs();
    // Both sides are brought to 0 or 1 first, so a flag stored as another nonzero value does not
    // count as a change.
    const bool dialerChanged =
        g_osKind == WINDOWS_95_FAMILY && (IsChecked(IDC_CN_DIALER) ? 1 : 0) != (prefs.ReadOldSocketsFlag(0) ? 1 : 0);
    const bool modem = IsChecked(IDC_CN_MODEM);
    // The comparison has to come before the next assignment, which overwrites the old type.
    const bool typeChanged = modem != (connection.connectionType == CONNECTION_DIALUP);
    connection.connectionType = modem ? CONNECTION_DIALUP : CONNECTION_PERMANENT;
    bool settingsChanged;
    if (!modem) {
        const bool behind = IsChecked(IDC_CN_BEHIND);
        // Running the wizard counts as a change by itself if the firewall stays chosen: LAN kept
        // and behind kept gives false, false, true. Without the wizard the same choices give no
        // message.
        settingsChanged = typeChanged || behind != (connection.firewall != 0) || (behind && m_wizardRun);
        connection.firewall = behind;
    } else {
        // A change of type alone does not count here.
        settingsChanged = connection.firewall != 0;
        // A modem connection has no firewall setting, so going from LAN without a firewall to
        // modem leaves settingsChanged false.
        connection.firewall = 0;
    }
    prefs.m_autoSleepMode = IsChecked(IDC_CN_SLEEP);
    const bool startup = IsChecked(IDC_CN_STARTUP);
    const bool startupChanged = startup != (connection.startup != 0);
    if (startupChanged)
        connection.startup = startup;
    // The automatic start is also set again when only the connection type has changed.
    if (startupChanged || typeChanged)
        SetAutoStart(connection.startup != 0);
    prefs.m_giveStats = IsChecked(IDC_CN_STATS);
    // At most one message appears, and the dialer's comes first since it asks for a full restart.
    if (dialerChanged) {
        connection.oldSockets = IsChecked(IDC_CN_DIALER);
        ShowMessageText("Dialer settings have been changed.\nYou must restart Kiv inorder for the new settings to take "
                        "effect.",
                        "Dialer Settings Change", MB_OK | MB_ICONEXCLAMATION, this);
    } else if (settingsChanged) {
        ShowMessageText("Connection settings have been changed.\nDisconnect and reconnect for the new settings to "
                        "take effect.",
                        "Connection Settings Change", MB_OK | MB_ICONEXCLAMATION, this);
    }
    return 0;
}
