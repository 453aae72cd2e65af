// The missing external application's dialog.
#include "BCNoExternalDialog.h"

#include "BCExternalApp.h"
#include "DialogFacts.h"
#include "MessageBoxes.h"
#include "PeriodicWork.h"
#include "SharedGdiResources.h"
#include "SmallDialogIds.h"

// Names an external application that could not be used and offers its home page. The constructor
// copies the name and address, OnInitDialog enables the button only if the page can be opened, and
// pressing it also closes the dialog.
BEGIN_MESSAGE_MAP(BCNoExternalDialog, BCDialog)
    ON_BN_CLICKED(IDC_HOME_PAGE, OnHomePage)
END_MESSAGE_MAP()

BCNoExternalDialog::BCNoExternalDialog(BCContact* user, const BCExternalApp* application, int32_t windowKind,
                                       CWnd* parent)
    : BCDialog(user, IDD_NO_EXTERNAL, GetIcon(46), "NoExt", 0, parent), m_windowKind(windowKind)
{
    // Copies: the owner's list of applications may change while it shows.
    if (application) {
        // Null fields become empty strings, as does a null application; an empty address later
        // disables the button.
        m_name = application->m_name ? application->m_name : "";
        m_homePage = application->m_url ? application->m_url : "";
    }
}

BOOL BCNoExternalDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_NO_EXTERNAL_NAME, m_name);
    GetDlgItem(IDC_HOME_PAGE)->EnableWindow(DialogFacts().HasBrowserLink() && !m_homePage.IsEmpty());
    return TRUE;
}

void BCNoExternalDialog::OnHomePage()
{
    if (DialogFacts().OpenUrl(m_homePage) <= 0)
        ShowMessageText("Can't launch web browser", nullptr, MB_OK | MB_ICONHAND, this);
    // Posted whether or not the browser started, after any error box has been answered.
    PostMessage(WM_CLOSE);
}

void BCNoExternalDialog::PostNcDestroy()
{
    // A modeless window gives up its entry for this user and kind. This comes before the base
    // call, while the members are still sure to be readable.
    if (!IsModal())
        CloseUserWindowKind(GetOwnerRecord(), m_windowKind);
    BCDialog::PostNcDestroy();
}
