// The remove-user wizard: its pages, its title and what entering the
// progress page starts.
#include "BCRemoveUserWizard.h"

#include "AccountDialogIds.h"
#include "BCRemoveUserPages.h"
#include "SharedGdiResources.h"
#include "UserWindows.h"

// Runs three pages, login, confirmation and progress, with one UIN deciding the mode of them all:
// 0 deletes on the server, any other value removes that owner locally. The login page collects the
// number and password, and showing the progress page hands them over and starts the removal.
// Detach must come before the current owner is removed.
BCRemoveUserWizard::BCRemoveUserWizard(BCContact* owner, uint32_t uin, CWnd* parent)
    : BCWizardDialog(owner, IDD_REMOVE_USER, GetSharedImageList() ? GetIcon(10) : nullptr, "RemoveUIN", 0, parent),
      m_uin(uin)
{
}

BOOL BCRemoveUserWizard::OnInitDialog()
{
    BCWizardDialog::OnInitDialog();
    if (!m_uin)
        SetWindowText("Unregister Existing User");
    // UIN 0 becomes the progress page's server path.
    AddPage(IDD_REMOVE_PROGRESS, IDD_REMOVE_PROGRESS, new BCRemoveProgressPage(m_owner, m_uin == 0, this));
    AddPage(IDD_REMOVE_CONFIRM, IDD_REMOVE_CONFIRM, new BCRemoveConfirmPage(m_owner, m_uin, this));
    AddPage(IDD_REMOVE_LOGIN, IDD_REMOVE_LOGIN, new BCRemoveLoginPage(m_owner, m_uin, this));
    ShowPage(IDD_REMOVE_LOGIN);
    return TRUE;
}

void BCRemoveUserWizard::OnPageChanged(int32_t, int32_t shownKey)
{
    if (shownKey != IDD_REMOVE_PROGRESS)
        return;
    auto* login = static_cast<BCRemoveLoginPage*>(GetPageByKey(IDD_REMOVE_LOGIN));
    auto* progress = static_cast<BCRemoveProgressPage*>(GetPageByKey(IDD_REMOVE_PROGRESS));
    // Runs at each entry to the progress page, so going back and correcting the password starts a
    // new removal with the new values.
    if (login && progress)
        progress->Start(login->GetChosenUin(), login->GetPassword());
}

void BCRemoveUserWizard::Detach()
{
    // Leaving the list posts this wizard its close request.
    if (!UnregisterUserWindow(m_owner, this))
        PostMessage(WM_CLOSE);
    SetOwner(nullptr);
}
