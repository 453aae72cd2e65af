// The E-Mail page: the system's mail program or one of the owner's, with
// its command line.
#include "BCOwner.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"

// Fills the mailer controls from the preferences and writes them back in OnPageForward. The two
// radio buttons decide which other controls are usable, and the program icon follows the path
// field. Edits live only in the controls until OnPageForward; the page itself keeps just the
// handle of the icon on show. OnInitDialog has to fill the fields first, as OnChoice and
// ShowProgramIcon work from what the controls hold.
BEGIN_MESSAGE_MAP(BCEmailClientPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_EM_DEFAULT, OnChoice)
    ON_BN_CLICKED(IDC_EM_SPECIFIED, OnChoice)
    ON_BN_CLICKED(IDC_EM_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_EM_ADD, OnAddEmail)
END_MESSAGE_MAP()

namespace {
constexpr UINT EMAIL_HELP = 26;
constexpr int PATH_LIMIT = 260;
constexpr int COMMAND_LIMIT = 100;
} // namespace

BCEmailClientPrefsPage::BCEmailClientPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_EMAIL, EMAIL_HELP, parent)
{
}

BOOL BCEmailClientPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    const BCPreferences& prefs = Prefs();
    SendDlgItemMessage(IDC_EM_PATH, EM_LIMITTEXT, PATH_LIMIT, 0);
    SendDlgItemMessage(IDC_EM_COMMAND, EM_LIMITTEXT, COMMAND_LIMIT, 0);
    SetDlgItemText(IDC_EM_PATH, prefs.m_mailerPath ? prefs.m_mailerPath : "");
    // The "mailto:%e" default stands in only for a null command line; a stored empty one is shown
    // empty.
    SetDlgItemText(IDC_EM_COMMAND, prefs.m_mailerCommandLine ? prefs.m_mailerCommandLine : "mailto:%e");
    SetChecked(IDC_EM_DEFAULT, prefs.m_defaultMailer != 0);
    SetChecked(IDC_EM_SPECIFIED, prefs.m_defaultMailer == 0);
    OnChoice();
    ShowProgramIcon();
    return TRUE;
}

void BCEmailClientPrefsPage::OnChoice()
{
    EnableIds({IDC_EM_PATH, IDC_EM_COMMAND, IDC_EM_BROWSE, IDC_EM_ADD}, IsChecked(IDC_EM_SPECIFIED));
}

// The page owns the icon it shows. The old handle is destroyed only after the control has been
// given the new one, so the control never holds a destroyed icon. Without an icon the picture is
// hidden.
void BCEmailClientPrefsPage::ShowProgramIcon()
{
    HICON icon = GetFileIcon(Text(IDC_EM_PATH));
    SendDlgItemMessage(IDC_EM_ICON, STM_SETICON, WPARAM(icon), 0);
    if (CWnd* picture = GetDlgItem(IDC_EM_ICON))
        picture->ShowWindow(icon ? SW_SHOW : SW_HIDE);
    if (m_icon)
        ::DestroyIcon(m_icon);
    m_icon = icon;
}

void BCEmailClientPrefsPage::OnBrowse()
{
    CString current = Text(IDC_EM_PATH);
    CFileDialog picker(TRUE, nullptr, current, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       "Executable Files (*.exe)|*.exe||", this);
    if (picker.DoModal() != IDOK)
        return;
    SetDlgItemText(IDC_EM_PATH, picker.GetPathName());
    ShowProgramIcon();
}

void BCEmailClientPrefsPage::OnAddEmail()
{
    CString command = Text(IDC_EM_COMMAND).Left(COMMAND_LIMIT - 1);
    SetDlgItemText(IDC_EM_COMMAND, command + "%e");
}

// The base handler isn't called, so Enter doesn't end the dialog from here.
void BCEmailClientPrefsPage::OnOK()
{
    // Enter only refreshes the icon from a typed path.
    if (GetFocus() == GetDlgItem(IDC_EM_PATH))
        ShowProgramIcon();
}

LRESULT BCEmailClientPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    // With the system's mailer chosen, the stored path and command line are left alone and show up
    // again the next time the page opens.
    if (IsChecked(IDC_EM_DEFAULT)) {
        prefs.m_defaultMailer = 1;
        return 0;
    }
    prefs.m_defaultMailer = 0;
    prefs.SetMailerPath(Text(IDC_EM_PATH));
    prefs.SetMailerCommandLine(Text(IDC_EM_COMMAND));
    return 0;
}
