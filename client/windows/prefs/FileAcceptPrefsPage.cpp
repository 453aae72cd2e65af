// The Accept page: where received files go, and the history and update
// options.
#include "BCOwner.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"
#include "SharedGdiResources.h"

// Shows the receive folder and three switches from the preferences and stores them again in
// OnPageForward. Picking a folder changes only the text field, so nothing is kept until then.
// Refresh does the filling apart from the one-time set-up in OnInitDialog.
BEGIN_MESSAGE_MAP(BCFileAcceptPrefsPage, BCPrefsPage)
    ON_BN_CLICKED(IDC_AC_PICK, OnPickFolder)
END_MESSAGE_MAP()

namespace {
constexpr UINT ACCEPT_HELP = 28;
constexpr int FOLDER_IMAGE = 48;
} // namespace

BCFileAcceptPrefsPage::BCFileAcceptPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_ACCEPT, ACCEPT_HELP, parent)
{
}

BOOL BCFileAcceptPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    m_pick.SubclassDlgItem(IDC_AC_PICK, this);
    m_rootPick.SubclassDlgItem(IDC_AC_ROOT_PICK, this);
    // Without a shared image list the buttons simply stay without a picture.
    if (CImageList* images = GetSharedImageList()) {
        m_pick.SetImage(0, images, FOLDER_IMAGE);
        m_rootPick.SetImage(0, images, FOLDER_IMAGE);
    }
    SetDlgItemText(IDC_AC_ROOT_TEXT, "File Server is disabled in the beta version");
    Refresh();
    return TRUE;
}

void BCFileAcceptPrefsPage::Refresh()
{
    const BCPreferences& prefs = Prefs();
    SetDlgItemText(IDC_AC_FOLDER, prefs.m_defaultFileDir ? prefs.m_defaultFileDir : "");
    SetChecked(IDC_AC_ADD_NAME, prefs.m_saveUserFile != 0);
    SetChecked(IDC_AC_AUTO_UPDATE, prefs.m_autoUpdate != 0);
    // The box says the opposite of the stored flag: ticked means m_logHistoryEvents is 0.
    // OnPageForward turns it round again.
    SetChecked(IDC_AC_NO_HISTORY, prefs.m_logHistoryEvents == 0);
}

void BCFileAcceptPrefsPage::OnPickFolder()
{
    CString folder;
    // Starts from the folder in the field, typed or stored; the field changes only if PickFolder
    // reports success.
    if (PickFolder(this, Text(IDC_AC_FOLDER), folder))
        SetDlgItemText(IDC_AC_FOLDER, folder);
}

LRESULT BCFileAcceptPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    prefs.SetDefaultFileDir(Trimmed(IDC_AC_FOLDER));
    prefs.m_saveUserFile = IsChecked(IDC_AC_ADD_NAME);
    prefs.m_autoUpdate = IsChecked(IDC_AC_AUTO_UPDATE);
    prefs.m_logHistoryEvents = !IsChecked(IDC_AC_NO_HISTORY);
    return 0;
}
