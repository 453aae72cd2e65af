// The Check E-Mail page: the periodic POP3 check, its server and account,
// and a check on demand.
#include "BCOwner.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "PrefsDialogIds.h"
#include "PrefsMailCheck.h"
#include "PrefsPages.h"
#include "Validation.h"
#include <commctrl.h>

// Edits the settings of the periodic mail check and can start a check at once from the typed
// values. OnPageCheck judges the fields and may hold the owner on the page; OnPageForward then
// stores them without checking again, so it relies on that order. The check box is the main switch
// for the other controls, and m_checkChanged remembers that it was clicked.
BEGIN_MESSAGE_MAP(BCMailCheckPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_MC_CHECK, OnCheckBox)
    ON_BN_CLICKED(IDC_MC_SOUND, OnSound)
    ON_BN_CLICKED(IDC_MC_CONFIGURE, OnConfigure)
    ON_BN_CLICKED(IDC_MC_CHECK_NOW, OnCheckNow)
    ON_NOTIFY(UDN_DELTAPOS, IDC_MC_SPIN, OnSpin)
END_MESSAGE_MAP()

namespace {
constexpr UINT CHECK_EMAIL_HELP = 27;
constexpr int TEXT_LIMIT = 259;
constexpr int TIME_MIN = 5;
constexpr int TIME_MAX = 1000;
} // namespace

BCMailCheckPrefsPage::BCMailCheckPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_CHECK_EMAIL, CHECK_EMAIL_HELP, parent)
{
}

BOOL BCMailCheckPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    const BCPreferences& prefs = Prefs();
    for (int id : {IDC_MC_SERVER, IDC_MC_ACCOUNT, IDC_MC_PASSWORD})
        SendDlgItemMessage(id, EM_LIMITTEXT, TEXT_LIMIT, 0);
    SetSpinRange(this, IDC_MC_SPIN, TIME_MIN, TIME_MAX);
    SetNumber(IDC_MC_TIME, prefs.m_popTime);
    SetDlgItemText(IDC_MC_SERVER, prefs.m_popServer ? prefs.m_popServer : "");
    SetDlgItemText(IDC_MC_ACCOUNT, prefs.m_popAccount ? prefs.m_popAccount : "");
    SetDlgItemText(IDC_MC_PASSWORD, prefs.m_popPassword ? prefs.m_popPassword : "");
    SetChecked(IDC_MC_CHECK, prefs.m_popCheck != 0);
    SetChecked(IDC_MC_SOUND, prefs.m_popPlaySound != 0);
    SetChecked(IDC_MC_LAUNCH, prefs.m_popAutoLaunch != 0);
    EnableByCheck();
    return TRUE;
}

void BCMailCheckPrefsPage::EnableByCheck()
{
    const bool on = IsChecked(IDC_MC_CHECK);
    EnableIds({IDC_MC_SOUND, IDC_MC_LAUNCH, IDC_MC_SERVER, IDC_MC_ACCOUNT, IDC_MC_PASSWORD, IDC_MC_TIME, IDC_MC_SPIN,
               IDC_MC_CHECK_NOW},
              on);
    // Configure needs both boxes, so it is set apart from the controls that follow the main switch
    // alone.
    EnableIds({IDC_MC_CONFIGURE}, on && IsChecked(IDC_MC_SOUND));
}

void BCMailCheckPrefsPage::OnCheckBox()
{
    // Records the click, not a difference: ticking and unticking again still leaves it set.
    m_checkChanged = true;
    EnableByCheck();
}

// Needn't look at the main switch, since the sound box can be clicked only while that is on.
void BCMailCheckPrefsPage::OnSound() { EnableIds({IDC_MC_CONFIGURE}, IsChecked(IDC_MC_SOUND)); }

void BCMailCheckPrefsPage::OnConfigure() { OpenSoundControlPanel(this); }

void BCMailCheckPrefsPage::OnSpin(NMHDR* header, LRESULT* result)
{
    // The same limits as in OnPageCheck, so the arrows and the check agree on the range.
    BCPrefsPage::OnSpin(IDC_MC_TIME, TIME_MIN, TIME_MAX, header, result);
}

LRESULT BCMailCheckPrefsPage::OnPageCheck()
{
    // The time is checked even with the periodic check off, because OnPageForward stores it either
    // way. Returning 1 refuses the page and 0 lets it pass.
    if (!ValidateIntegerField(Trimmed(IDC_MC_TIME), "Check Time", TIME_MIN, TIME_MAX, this))
        return 1;
    // The warning is for an owner who clicked the box and left it on; a check that was on already
    // brings no question. Cancel refuses the page.
    if (IsChecked(IDC_MC_CHECK) && m_checkChanged
        && ShowMessageText("Kiv e-mail detection may not work properly while downloading mail.", "Check E-Mail",
                           MB_OKCANCEL | MB_ICONEXCLAMATION, this)
               == IDCANCEL)
        return 1;
    return 0;
}

LRESULT BCMailCheckPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    prefs.m_popTime = atoi(Trimmed(IDC_MC_TIME));
    prefs.SetPopPassword(Text(IDC_MC_PASSWORD));
    prefs.SetPopServer(Text(IDC_MC_SERVER));
    prefs.SetPopAccount(Text(IDC_MC_ACCOUNT));
    prefs.m_popPlaySound = IsChecked(IDC_MC_SOUND);
    prefs.m_popCheck = IsChecked(IDC_MC_CHECK);
    // Compares with the stored value, so it has to come before the assignment below. The notice
    // appears only when the launch goes from off to on, and it doesn't stop the storing.
    if (!prefs.m_popAutoLaunch && IsChecked(IDC_MC_LAUNCH))
        ShowMessageText("Automatic launch of the e-mail client works only when your e-mail client configuration is set "
                        "to use a specific e-mail client (see the E-Mail tab)",
                        "Launch Email", MB_OK | MB_ICONEXCLAMATION, this);
    prefs.m_popAutoLaunch = IsChecked(IDC_MC_LAUNCH);
    return 0;
}

void BCMailCheckPrefsPage::OnCheckNow()
{
    // Takes the account from the controls, so it can be tried before it is stored.
    OpenMailCheckWindow(Text(IDC_MC_ACCOUNT), Text(IDC_MC_PASSWORD), Text(IDC_MC_SERVER), this);
}
