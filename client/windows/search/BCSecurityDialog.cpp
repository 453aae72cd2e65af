// The security options dialog: its two pages under tabs and Save, which
// runs their checks and stores and waits for the server's answers.
#include "BCSecurityDialog.h"

#include "BCIgnoreListPage.h"
#include "BCOwner.h"
#include "BCPasswordPage.h"
#include "BusyAnimation.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "SearchDialogIds.h"
#include "SharedGdiResources.h"
#include <commctrl.h>

namespace {
// The security page's word that the server's answers are all in.
constexpr UINT MSG_SERVER_DONE = BC_MSG_SEARCH_REPLY;
} // namespace

// A save begins in OnSave(); if the security page then has to wait, the inputs stay disabled until
// MSG_SERVER_DONE reaches OnServerDone(). The other three messages are addressed to this dialog
// but handled by the ignore list page, through PassToIgnorePage().
BEGIN_MESSAGE_MAP(BCSecurityDialog, BCTabDialog)
    ON_BN_CLICKED(IDOK, OnSave)
    ON_MESSAGE(MSG_SERVER_DONE, OnServerDone)
    ON_MESSAGE(BC_MSG_CHOOSE_FILES, OnIgnoredElsewhere)
    ON_MESSAGE(BC_MSG_ADDRESS_USER_DELETED, OnRemovedElsewhere)
    ON_MESSAGE(BC_MSG_IGNORE_USER, OnIgnoreUser)
END_MESSAGE_MAP()

BCSecurityDialog::BCSecurityDialog(CWnd* parent)
    : BCTabDialog(g_owner, IDD_SECURITY, GetSharedImageList() ? GetIcon(74) : nullptr, "Security", 0, parent)
{
}

BOOL BCSecurityDialog::OnInitDialog()
{
    BCTabDialog::OnInitDialog();
    // The order is fixed: GetPasswordPage() casts page 0 and GetIgnorePage() page 1 without
    // checking the type.
    AddPage(new BCPasswordPage(this), IDD_SECURITY_PASSWORD);
    AddPage(new BCIgnoreListPage(this), IDD_SECURITY_IGNORE);
    LayoutPages();
    CString title;
    title.Format("Security Prefs For: %s", g_owner && g_owner->GetDisplayName() ? g_owner->GetDisplayName() : "");
    SetWindowText(title);
    OpenBusyAnimation(this, IDC_SECURITY_ANIMATION);
    return TRUE;
}

BCPasswordPage* BCSecurityDialog::GetPasswordPage() const
{
    // Null until OnInitDialog() has added the page, which OnSave() checks for.
    return GetPageCount() > 0 ? static_cast<BCPasswordPage*>(GetPage(0)) : nullptr;
}

BCIgnoreListPage* BCSecurityDialog::GetIgnorePage() const
{
    return GetPageCount() > 1 ? static_cast<BCIgnoreListPage*>(GetPage(1)) : nullptr;
}

void BCSecurityDialog::OnSave()
{
    BCPaneDialog* security = GetPasswordPage();
    BCPaneDialog* ignore = GetIgnorePage();
    if (!security || !ignore)
        return;
    // Both pages are checked before either stores, so a refusal by one leaves both unsaved. If the
    // security page refuses, the ignore page isn't asked.
    if (!security->SendMessage(BC_MSG_PAGE_CHECK) || !ignore->SendMessage(BC_MSG_PAGE_CHECK))
        return;
    ignore->SendMessage(BC_MSG_PAGE_FORWARD);
    // Nonzero means there is no answer to wait for, and the save is complete at once. Zero leaves
    // the dialog animated and disabled until OnServerDone().
    if (security->SendMessage(BC_MSG_PAGE_FORWARD) != 0) {
        SetDlgItemText(IDCANCEL, "Done");
        return;
    }
    EnableInputs(FALSE);
    Animate(TRUE);
}

LRESULT BCSecurityDialog::OnServerDone(WPARAM, LPARAM)
{
    Animate(FALSE);
    SetDlgItemText(IDCANCEL, "Done");
    EnableInputs(TRUE);
    return 0;
}

LRESULT BCSecurityDialog::PassToIgnorePage(UINT message, WPARAM wParam, LPARAM lParam)
{
    BCIgnoreListPage* ignore = GetIgnorePage();
    return ignore ? ignore->SendMessage(message, wParam, lParam) : 0;
}

void BCSecurityDialog::Animate(BOOL on) { PlayBusyAnimation(this, IDC_SECURITY_ANIMATION, on); }

void BCSecurityDialog::EnableInputs(BOOL on)
{
    // Only Save and the pages are switched; Cancel stays usable during the wait.
    GetDlgItem(IDOK)->EnableWindow(on);
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->EnableWindow(on);
}
