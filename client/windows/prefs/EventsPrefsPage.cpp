// The Events page: what happens on file, URL and chat requests and on
// every event.
#include "BCOwner.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"

// Maps bit masks in the preferences to radio buttons and check boxes and back. Refresh spreads the
// stored masks over the controls, and OnPageForward gathers them again through OptionValue and
// SetBit. Clicks in between change only which dependent controls are enabled. The URL buttons have
// no entry in the map because no other control depends on them.
BEGIN_MESSAGE_MAP(BCEventsPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_EV_FILE_SHOW, OnChoice)
    ON_BN_CLICKED(IDC_EV_FILE_AUTO, OnChoice)
    ON_BN_CLICKED(IDC_EV_FILE_REFUSE, OnChoice)
    ON_BN_CLICKED(IDC_EV_CHAT_SHOW, OnChoice)
    ON_BN_CLICKED(IDC_EV_CHAT_AUTO, OnChoice)
    ON_BN_CLICKED(IDC_EV_CHAT_REFUSE, OnChoice)
    ON_BN_CLICKED(IDC_EV_PLAY_SOUNDS, OnChoice)
    ON_BN_CLICKED(IDC_EV_CONFIGURE, OnConfigure)
END_MESSAGE_MAP()

namespace {
constexpr UINT EVENTS_HELP = 21;
// Separate bits, so MINIMIZE can be joined to a choice: automatic and minimized is 2 + 8 = 10.
constexpr int32_t SHOW_DIALOG = 4, AUTOMATIC = 2, REFUSE = 1, MINIMIZE = 8;
constexpr int32_t POPUP = 1, JUMP = 2, SOUNDS = 4; // "All Options"

// Changes just the given bit and leaves the others in the value as they were.
void SetBit(int32_t& value, int32_t bit, bool on) { value = on ? (value | bit) : (value & ~bit); }
} // namespace

BCEventsPrefsPage::BCEventsPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_EVENTS, EVENTS_HELP, parent)
{
}

BOOL BCEventsPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    Refresh();
    return TRUE;
}

// A minimize id of 0 means that the group has no such box, as for URLs.
void BCEventsPrefsPage::ShowOption(int32_t value, int first, int second, int third, int minimize)
{
    SetChecked(first, (value & SHOW_DIALOG) != 0);
    SetChecked(second, (value & AUTOMATIC) != 0);
    SetChecked(third, (value & REFUSE) != 0);
    if (minimize)
        SetChecked(minimize, (value & MINIMIZE) != 0);
}

void BCEventsPrefsPage::Refresh()
{
    const BCPreferences& prefs = Prefs();
    ShowOption(prefs.m_fileOptions, IDC_EV_FILE_SHOW, IDC_EV_FILE_AUTO, IDC_EV_FILE_REFUSE, IDC_EV_FILE_MINIMIZE);
    ShowOption(prefs.m_urlOptions, IDC_EV_URL_SHOW, IDC_EV_URL_AUTO, IDC_EV_URL_REFUSE, 0);
    ShowOption(prefs.m_chatOptions, IDC_EV_CHAT_SHOW, IDC_EV_CHAT_AUTO, IDC_EV_CHAT_REFUSE, IDC_EV_CHAT_MINIMIZE);
    SetChecked(IDC_EV_POPUP, (prefs.m_allOptions & POPUP) != 0);
    SetChecked(IDC_EV_JUMP, (prefs.m_allOptions & JUMP) != 0);
    SetChecked(IDC_EV_PLAY_SOUNDS, (prefs.m_allOptions & SOUNDS) != 0);
    // Has to follow the checks above, since it reads them back from the controls.
    UpdateEnabling();
}

void BCEventsPrefsPage::UpdateEnabling()
{
    EnableIds({IDC_EV_FILE_MINIMIZE}, IsChecked(IDC_EV_FILE_AUTO));
    EnableIds({IDC_EV_CHAT_MINIMIZE}, IsChecked(IDC_EV_CHAT_AUTO));
    EnableIds({IDC_EV_CONFIGURE}, IsChecked(IDC_EV_PLAY_SOUNDS));
}

void BCEventsPrefsPage::OnConfigure() { OpenSoundControlPanel(this); }

// The first button wins, then the second; with neither checked the result is REFUSE, so the third
// needs no parameter. Minimize is added to whichever choice was taken: a dialog with the box
// ticked gives 4 + 8 = 12, which ShowOption splits up again.
int32_t BCEventsPrefsPage::OptionValue(int first, int second, int minimize) const
{
    int32_t value = IsChecked(first) ? SHOW_DIALOG : IsChecked(second) ? AUTOMATIC : REFUSE;
    if (minimize && IsChecked(minimize))
        value += MINIMIZE;
    return value;
}

LRESULT BCEventsPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    prefs.m_fileOptions = OptionValue(IDC_EV_FILE_SHOW, IDC_EV_FILE_AUTO, IDC_EV_FILE_MINIMIZE);
    prefs.m_urlOptions = OptionValue(IDC_EV_URL_SHOW, IDC_EV_URL_AUTO, 0);
    prefs.m_chatOptions = OptionValue(IDC_EV_CHAT_SHOW, IDC_EV_CHAT_AUTO, IDC_EV_CHAT_MINIMIZE);
    // Changed bit by bit, so other bits of m_allOptions survive, while the three masks above are
    // built anew.
    SetBit(prefs.m_allOptions, POPUP, IsChecked(IDC_EV_POPUP));
    SetBit(prefs.m_allOptions, JUMP, IsChecked(IDC_EV_JUMP));
    SetBit(prefs.m_allOptions, SOUNDS, IsChecked(IDC_EV_PLAY_SOUNDS));
    return 0;
}
