// The Status page: the default away and do-not-disturb texts, edited one
// at a time in one box, and the mode options.
#include "BCOwner.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"
#include "SharedGdiResources.h"

// Edits two texts through one edit box. Refresh loads both into members and shows the away text;
// OnAway and OnBusy save the box into the member being left before showing the other, with
// m_awayMode telling which one is shown. OnPageForward saves the box a last time and then writes
// both texts and the options.
BEGIN_MESSAGE_MAP(BCStatusPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_ST_AWAY, OnAway)
    ON_BN_CLICKED(IDC_ST_DND, OnBusy)
END_MESSAGE_MAP()

namespace {
constexpr UINT STATUS_HELP = 22;
constexpr int TEXT_LIMIT = 500;
constexpr int AWAY_ICON = 3, DND_ICON = 4;
} // namespace

BCStatusPrefsPage::BCStatusPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_STATUS, STATUS_HELP, parent)
{
}

BOOL BCStatusPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    // The limit holds for typing and pasting; a longer stored text set by SetDlgItemText is not
    // cut by it.
    SendDlgItemMessage(IDC_ST_TEXT, EM_LIMITTEXT, TEXT_LIMIT, 0);
    if (GetSharedImageList()) {
        SendDlgItemMessage(IDC_ST_AWAY_ICON, STM_SETICON, WPARAM(GetIcon(AWAY_ICON)), 0);
        SendDlgItemMessage(IDC_ST_DND_ICON, STM_SETICON, WPARAM(GetIcon(DND_ICON)), 0);
    }
    Refresh();
    return TRUE;
}

void BCStatusPrefsPage::Refresh()
{
    const BCPreferences& prefs = Prefs();
    SetChecked(IDC_ST_AUTO_AWAY, prefs.m_autoAway != 0);
    SetChecked(IDC_ST_URGENT, prefs.m_acceptUrgentInBusy != 0);
    SetChecked(IDC_ST_BLINK, prefs.m_blinkTrayInAwayBusy != 0);
    SetChecked(IDC_ST_NO_ALERT, prefs.m_disableOnlineAlert != 0);
    m_awayText = prefs.m_savedAwayText ? prefs.m_savedAwayText : "";
    m_busyText = prefs.m_savedBusyText ? prefs.m_savedBusyText : "";
    // The flag, the two radios and the box must agree, or the next switch would save the box to
    // the wrong text.
    m_awayMode = true;
    SetChecked(IDC_ST_AWAY, true);
    SetChecked(IDC_ST_DND, false);
    SetDlgItemText(IDC_ST_TEXT, m_awayText);
}

void BCStatusPrefsPage::OnAway()
{
    // A click on the radio already chosen must do nothing: going on would store the away text as
    // the busy one.
    if (m_awayMode)
        return;
    m_busyText = Text(IDC_ST_TEXT);
    SetDlgItemText(IDC_ST_TEXT, m_awayText);
    m_awayMode = true;
}

void BCStatusPrefsPage::OnBusy()
{
    // The same guard for the other direction, which keeps the busy text from overwriting the away
    // text.
    if (!m_awayMode)
        return;
    m_awayText = Text(IDC_ST_TEXT);
    SetDlgItemText(IDC_ST_TEXT, m_busyText);
    m_awayMode = false;
}

LRESULT BCStatusPrefsPage::OnPageCheck() { return 0; }

LRESULT BCStatusPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    (m_awayMode ? m_awayText : m_busyText) = Text(IDC_ST_TEXT);
    prefs.m_autoAway = IsChecked(IDC_ST_AUTO_AWAY);
    prefs.SetSavedAwayMessage(m_awayText);
    prefs.SetSavedBusyMessage(m_busyText);
    // The texts are set twice, as the saved defaults and as the messages in use, so a change here
    // also replaces the current ones.
    prefs.SetAwayMessage(m_awayText);
    prefs.SetBusyMessage(m_busyText);
    prefs.m_disableOnlineAlert = IsChecked(IDC_ST_NO_ALERT);
    prefs.m_acceptUrgentInBusy = IsChecked(IDC_ST_URGENT);
    prefs.m_blinkTrayInAwayBusy = IsChecked(IDC_ST_BLINK);
    return 0;
}
