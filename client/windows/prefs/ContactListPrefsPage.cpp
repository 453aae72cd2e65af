// The Contact List page: list colours, list and tray options, the main
// window's always-on-top and auto-hide state.
#include "BCOwner.h"
#include "CoreWindows.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"
#include "Validation.h"
#include <commctrl.h>

// Connects the list's colours and options with the owner's preferences. Refresh loads the
// controls, both when the page opens and when the dialog asks for a reload, and picked colours
// stay in the buttons until OnPageForward stores them. Two tables, read at the same index, tie
// each colour button to its stored colour. The always-on-top check is different: it reads and
// changes the main window itself. OnPageCheck guards the hide time, and OnPageForward relies on
// that having run first.
BEGIN_MESSAGE_MAP(BCContactListPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_CL_ONLINE, OnOnline)
    ON_BN_CLICKED(IDC_CL_OFFLINE, OnOffline)
    ON_BN_CLICKED(IDC_CL_AUTHORIZE, OnAuthorize)
    ON_BN_CLICKED(IDC_CL_NOT_IN_LIST, OnNotInList)
    ON_BN_CLICKED(IDC_CL_LAST_STATUS, OnLastStatus)
    ON_BN_CLICKED(IDC_CL_BACKGROUND, OnBackground)
    ON_BN_CLICKED(IDC_CL_USE_BACKGROUND, OnUseBackground)
    ON_BN_CLICKED(IDC_CL_AUTO_HIDE, OnAutoHide)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CL_HIDE_SPIN, OnSpin)
END_MESSAGE_MAP()

namespace {
constexpr UINT CONTACT_LIST_HELP = 20;
constexpr int HIDE_MIN = 2;
constexpr int HIDE_MAX = 1000;
// A single bit within m_allOptions; the other bits there must be kept when it changes.
constexpr int MOVE_TO_TOP = 8; // "All Options"
// Must keep the same order and length as kButtonColours, since Refresh uses one index for both:
// IDC_CL_AUTHORIZE at index 2 shows stored colour 3.
const int kButtonIds[7] = {IDC_CL_ONLINE,      IDC_CL_OFFLINE,     IDC_CL_AUTHORIZE, IDC_CL_FUTURE,
                           IDC_CL_NOT_IN_LIST, IDC_CL_LAST_STATUS, IDC_CL_BACKGROUND};
// The stored colour each button shows (-1: none).
const int kButtonColours[7] = {0, 2, 3, -1, 1, 8, 7};

bool IsMainOnTop()
{
    CWnd* main = CoreWindows().MainWindow();
    return main && main->m_hWnd && (main->GetExStyle() & WS_EX_TOPMOST);
}

void SetMainOnTop(bool on)
{
    CWnd* main = CoreWindows().MainWindow();
    // The window is touched only if its state differs, and the flags keep its position, size and
    // activation. The topmost state has to be changed by SetWindowPos, not by writing the style
    // bit.
    if (main && main->m_hWnd && IsMainOnTop() != on)
        main->SetWindowPos(on ? &CWnd::wndTopMost : &CWnd::wndNoTopMost, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
} // namespace

BCContactListPrefsPage::BCContactListPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_CONTACT_LIST, CONTACT_LIST_HELP, parent)
{
}

BCColorButton* BCContactListPrefsPage::Button(int id)
{
    for (int i = 0; i < 7; ++i)
        if (kButtonIds[i] == id)
            return &m_buttons[i];
    return nullptr;
}

COLORREF BCContactListPrefsPage::GetButtonColor(int id)
{
    BCColorButton* button = Button(id);
    // An id that is not in the table gives 0, which is black.
    return button ? button->GetColor() : 0;
}

BOOL BCContactListPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    // The buttons must be attached before Refresh puts colours into them.
    for (int i = 0; i < 7; ++i)
        m_buttons[i].SubclassDlgItem(kButtonIds[i], this);
    // Four characters are enough for the largest value, 1000.
    SendDlgItemMessage(IDC_CL_HIDE_TIME, EM_LIMITTEXT, 4, 0);
    SetSpinRange(this, IDC_CL_HIDE_SPIN, HIDE_MIN, HIDE_MAX);
    Refresh();
    return TRUE;
}

void BCContactListPrefsPage::Refresh()
{
    BCPreferences& prefs = Prefs();
    for (int i = 0; i < 7; ++i)
        if (kButtonColours[i] >= 0)
            m_buttons[i].SetColor(prefs.GetColor(kButtonColours[i]));
    SetChecked(IDC_CL_USE_BACKGROUND, prefs.m_useContactListColor != 0);
    SetChecked(IDC_CL_SORT, prefs.m_sortLists != 0);
    SetChecked(IDC_CL_ON_TOP, IsMainOnTop());
    SetChecked(IDC_CL_FLOAT_TOP, prefs.m_floatTop != 0);
    SetChecked(IDC_CL_BLINK_TRAY, prefs.m_blinkInTray != 0);
    SetChecked(IDC_CL_ONLINE_TAB, prefs.m_showOnlineList != 0);
    SetChecked(IDC_CL_POPUP, Owner()->m_options.messagePopup != 0);
    SetChecked(IDC_CL_MOVE_TOP, (prefs.m_allOptions & MOVE_TO_TOP) != 0);
    SetChecked(IDC_CL_AUTO_HIDE, prefs.m_autoHide != 0);
    SetNumber(IDC_CL_HIDE_TIME, prefs.m_autoHideTime);
    SetChecked(IDC_CL_REMOVE_ADD, prefs.m_removeAddFriend != 0);
    // Checks set from code send no click messages, so both handlers are called to bring the
    // dependent controls in line.
    OnUseBackground();
    OnAutoHide();
    Invalidate();
}

void BCContactListPrefsPage::PickColor(int id)
{
    BCColorButton* button = Button(id);
    if (!button)
        return;
    // The picker opens on the button's current colour, and cancelling it leaves that colour as it
    // was.
    CColorDialog picker(button->GetColor(), CC_RGBINIT, this);
    if (picker.DoModal() == IDOK)
        button->SetColor(picker.GetColor());
}

void BCContactListPrefsPage::OnUseBackground() { EnableIds({IDC_CL_BACKGROUND}, IsChecked(IDC_CL_USE_BACKGROUND)); }

void BCContactListPrefsPage::OnAutoHide()
{
    EnableIds({IDC_CL_HIDE_TIME, IDC_CL_HIDE_SPIN}, IsChecked(IDC_CL_AUTO_HIDE));
}

void BCContactListPrefsPage::OnSpin(NMHDR* header, LRESULT* result)
{
    // The base name is needed: this class's own OnSpin hides the longer one, which does the
    // stepping.
    BCPrefsPage::OnSpin(IDC_CL_HIDE_TIME, HIDE_MIN, HIDE_MAX, header, result);
}

LRESULT BCContactListPrefsPage::OnPageCheck()
{
    // With auto-hide off the time is not stored either, so a bad number there need not hold up OK.
    if (!IsChecked(IDC_CL_AUTO_HIDE))
        return 0;
    // 1 refuses; SendToPages ORs it into the dialog's answer, and nothing is stored.
    return ValidateIntegerField(Trimmed(IDC_CL_HIDE_TIME), "Hide Time", HIDE_MIN, HIDE_MAX, this) ? 0 : 1;
}

LRESULT BCContactListPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    prefs.SetColor(8, GetButtonColor(IDC_CL_LAST_STATUS));
    prefs.SetColor(0, GetButtonColor(IDC_CL_ONLINE));
    prefs.SetColor(2, GetButtonColor(IDC_CL_OFFLINE));
    prefs.SetColor(3, GetButtonColor(IDC_CL_AUTHORIZE));
    prefs.SetColor(1, GetButtonColor(IDC_CL_NOT_IN_LIST));
    prefs.m_useContactListColor = IsChecked(IDC_CL_USE_BACKGROUND);
    // The background colour is stored only while it is in use, so switching it off keeps the
    // earlier colour.
    if (prefs.m_useContactListColor)
        prefs.SetColor(7, GetButtonColor(IDC_CL_BACKGROUND));
    Owner()->m_options.messagePopup = IsChecked(IDC_CL_POPUP);
    prefs.SetAutoHide(IsChecked(IDC_CL_AUTO_HIDE));
    // Tests the value that SetAutoHide has just been given the chance to change, so the order
    // matters. atoi reports no errors and depends on the range check in OnPageCheck.
    if (prefs.m_autoHide)
        prefs.m_autoHideTime = atoi(Trimmed(IDC_CL_HIDE_TIME));
    // Only this bit changes: 5 becomes 13 when it is set, and 13 becomes 5 when it is cleared.
    if (IsChecked(IDC_CL_MOVE_TOP))
        prefs.m_allOptions |= MOVE_TO_TOP;
    else
        prefs.m_allOptions &= ~MOVE_TO_TOP;
    prefs.m_blinkInTray = IsChecked(IDC_CL_BLINK_TRAY);
    prefs.m_sortLists = IsChecked(IDC_CL_SORT);
    prefs.m_showOnlineList = IsChecked(IDC_CL_ONLINE_TAB);
    prefs.m_removeAddFriend = IsChecked(IDC_CL_REMOVE_ADD);
    SetMainOnTop(IsChecked(IDC_CL_ON_TOP));
    prefs.m_floatTop = IsChecked(IDC_CL_FLOAT_TOP);
    return 0;
}
