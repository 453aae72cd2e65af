// The remove-user wizard's pages. The password only goes to the server's
// request or the local check; no text shows it.
#include "BCRemoveUserPages.h"

#include "AccountDialogIds.h"
#include "AccountHelpers.h"
#include "BusyAnimation.h"
#include "BCOwner.h"
#include "BCRemoveUserWizard.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "Owners.h"
#include "PendingRequests.h"
#include "Requests.h"
#include "TextHelpers.h"
#include "Validation.h"
#include <commctrl.h>
#include <cstdlib>

namespace {

constexpr UINT REMOVE_USER_HELP = 209;
constexpr int MAX_PASSWORD = 8;
// OnPageForward answers with the key of the next page, or with this when a typed number is refused
// and the login page has to remain.
constexpr LRESULT STAY = -1;

// Accepts a null owner, which a lookup by UIN may give, and an owner without a name. Both yield
// "", so the result can go straight into a control.
const char* OwnerName(const BCOwner* owner) { return owner && owner->GetDisplayName() ? owner->GetDisplayName() : ""; }

} // namespace

BCRemoveLoginPage::BCRemoveLoginPage(BCContact* owner, uint32_t uin, CWnd* parent)
    : BCPaneDialog(owner, IDD_REMOVE_LOGIN, REMOVE_USER_HELP, parent), m_givenUin(uin)
{
}

// A given UIN fixes the owner: his name replaces the list, which stays empty. Otherwise the list
// is filled and the current owner preselected.
BOOL BCRemoveLoginPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_REMOVE_PASSWORD, EM_LIMITTEXT, MAX_PASSWORD, 0);
    CComboBox* owners = static_cast<CComboBox*>(GetDlgItem(IDC_REMOVE_OWNERS));
    if (m_givenUin) {
        SetDlgItemText(IDC_REMOVE_NAME, OwnerName(FindOwnerByUin(m_givenUin)));
        SetDlgItemText(IDC_REMOVE_LABEL, "Enter Password:");
        owners->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_REMOVE_NAME)->ShowWindow(SW_SHOW);
        return TRUE;
    }
    for (int i = 0; i < g_owners.GetCount(); ++i) {
        auto* owner = static_cast<BCOwner*>(g_owners[i]);
        int item = owners->AddString(OwnerName(owner));
        // AddString returns where the row landed, which in a sorted list need not be i.
        // OnPageForward reads the UIN back from this item data.
        owners->SetItemData(item, owner->GetUin());
        if (owner == g_owner)
            owners->SetCurSel(item);
    }
    return TRUE;
}

// Leaves the UIN and password in members, which the wizard reads when the progress page appears.
// The password isn't checked here; a wrong one comes up as "Password Error" during the removal.
LRESULT BCRemoveLoginPage::OnPageForward()
{
    CString password;
    GetDlgItemText(IDC_REMOVE_PASSWORD, password);
    m_password = WithoutLeadingBlanks(password);
    if (m_givenUin) {
        m_chosenUin = m_givenUin;
        return IDD_REMOVE_CONFIRM;
    }
    auto* owners = static_cast<CComboBox*>(GetDlgItem(IDC_REMOVE_OWNERS));
    int item = owners->GetCurSel();
    if (item != CB_ERR) {
        m_chosenUin = uint32_t(owners->GetItemData(item));
        return IDD_REMOVE_CONFIRM;
    }
    CString typed;
    owners->GetWindowText(typed);
    typed = WithoutLeadingBlanks(typed);
    // Runs only when no row is selected, so the text is a typed number. The upper bound fits in 31
    // bits, so the conversion below loses nothing.
    if (!ValidateIntegerField(typed, "UIN", 1001, 2147483646, this))
        return STAY;
    m_chosenUin = uint32_t(strtoul(typed, nullptr, 10));
    return IDD_REMOVE_CONFIRM;
}

BCRemoveConfirmPage::BCRemoveConfirmPage(BCContact* owner, uint32_t uin, CWnd* parent)
    : BCPaneDialog(owner, IDD_REMOVE_CONFIRM, REMOVE_USER_HELP, parent), m_givenUin(uin)
{
}

BOOL BCRemoveConfirmPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // "No" is preselected, so going forward without making a choice leads back to the login page
    // and removes nothing.
    CheckRadioButton(IDC_REMOVE_YES, IDC_REMOVE_NO, IDC_REMOVE_NO);
    // A given UIN means removal from this computer only, hence the milder text; with UIN 0 the
    // account goes from the server too.
    SetDlgItemText(IDC_REMOVE_EXPLANATION,
                   m_givenUin ? "You've asked to delete an existing user.  The user may be  re-registered at any time."
                              : "You've asked to delete the user from the Kiv network.  The deletion is PERMANENT.  ");
    return TRUE;
}

LRESULT BCRemoveConfirmPage::OnPageForward()
{
    return IsDlgButtonChecked(IDC_REMOVE_YES) == BST_CHECKED ? IDD_REMOVE_PROGRESS : IDD_REMOVE_LOGIN;
}

LRESULT BCRemoveConfirmPage::OnPageBackward() { return IDD_REMOVE_LOGIN; }

// Start and OnRetry both lead to Run. The local path is settled inside Run, while the server path
// returns at once and is settled later in OnDeleteReply. Either one ends in Fail, Succeed or, for
// the current owner, RemoveCurrentOwner.
BEGIN_MESSAGE_MAP(BCRemoveProgressPage, BCPaneDialog)
    ON_BN_CLICKED(IDC_REMOVE_RETRY, OnRetry)
    ON_MESSAGE(BC_MSG_DELETE_USER_REPLY, OnDeleteReply)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

BCRemoveProgressPage::BCRemoveProgressPage(BCContact* owner, bool serverPath, CWnd* parent)
    : BCPaneDialog(owner, IDD_REMOVE_PROGRESS, REMOVE_USER_HELP, parent), m_serverPath(serverPath)
{
}

BOOL BCRemoveProgressPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenBusyAnimation(this, IDC_REMOVE_ANIMATION);
    return TRUE;
}

void BCRemoveProgressPage::Animate(bool play) { PlayBusyAnimation(this, IDC_REMOVE_ANIMATION, play); }

void BCRemoveProgressPage::Start(uint32_t uin, const char* password)
{
    // Number and password are kept in members because OnRetry runs again with the same values. A
    // null password becomes an empty one.
    m_uin = uin;
    m_password = password ? password : "";
    Run();
}

void BCRemoveProgressPage::Run()
{
    // "Retry" stays disabled until Fail enables it, so two removals can't overlap.
    GetDlgItem(IDC_REMOVE_RETRY)->EnableWindow(FALSE);
    // Cleared before the message is sent, because OnPageCheckBack answers from this flag.
    m_failed = false;
    // "< Back" follows: an earlier failure enabled it.
    GetParent()->SendMessage(BC_MSG_PAGE_CHECK_BACK);
    if (m_serverPath) {
        SetDlgItemText(IDC_REMOVE_STATUS, "Negotiating Kiv Server");
        // Set before the request goes out: OnDeleteReply discards any reply that finds the page
        // not busy.
        m_busy = true;
        Animate(true);
        // Sequence 0: nothing went out, and nothing would ever answer.
        if (!RequestDeleteUser(m_uin, m_password, this)) {
            m_busy = false;
            Animate(false);
            Fail("You are not connected to the Kiv network.");
        }
        return;
    }
    if (!CheckOwnerPassword(m_uin, m_password, 0)) {
        Fail("Password Error");
        return;
    }
    // The current owner takes another way out, since the wizard has to leave him before he is
    // removed.
    if (g_owner && g_owner->GetUin() == m_uin)
        RemoveCurrentOwner();
    else
        Succeed();
}

LRESULT BCRemoveProgressPage::OnPageBackward()
{
    // Both steps are needed to abandon the request: ForgetWindow drops it from the pending list,
    // and clearing m_busy makes OnDeleteReply ignore a reply already in the message queue. Coming
    // forward again calls Start afresh.
    Animate(false);
    g_pendingRequests.ForgetWindow(this);
    m_busy = false;
    return IDD_REMOVE_CONFIRM;
}

void BCRemoveProgressPage::OnRetry() { Run(); }

LRESULT BCRemoveProgressPage::OnDeleteReply(WPARAM code, LPARAM)
{
    // A reply after "< Back" dropped the request is no longer ours.
    if (!m_busy)
        return 0;
    m_busy = false;
    Animate(false);
    switch (code) {
    case 114:
        // The server has deleted the account by now; what follows removes the owner from this
        // computer.
        if (g_owner && g_owner->GetUin() == m_uin)
            RemoveCurrentOwner();
        else
            Succeed();
        break;
    case 104:
    case 126:
        Fail("You are not connected to the Kiv network.");
        break;
    case 106:
        Fail("An error has occurred (Error #101).  Please try again later.");
        break;
    case 110:
        Fail("Connection to Kiv Server lost !  Try to Reconnect");
        break;
    case 125:
        Fail("Can't connect to Kiv Database ! Try again in a short while");
        break;
    // Codes not listed above, whatever they are, show as a password error.
    default:
        Fail("Password Error");
        break;
    }
    return 0;
}

LRESULT BCRemoveProgressPage::OnRequestsAborted(WPARAM code, LPARAM value)
{
    // Posted rather than called, so the code that aborts the requests finishes first. The abort
    // then takes the same road as a reply: 110, for example, shows the lost connection, and after
    // "< Back" it is ignored.
    PostMessage(BC_MSG_DELETE_USER_REPLY, code, value);
    return 0;
}

// Reached only when the removed owner is not the current one, so the page still exists after
// RemoveOwner and can tell the wizard it is done.
void BCRemoveProgressPage::Succeed()
{
    SetDlgItemText(IDC_REMOVE_STATUS, "Success");
    RemoveOwner(m_uin);
    GetParent()->SendMessage(BC_MSG_WIZARD_DONE);
}

void BCRemoveProgressPage::Fail(const char* text)
{
    // Set before the message, as OnPageCheckBack reads it to allow "< Back".
    m_failed = true;
    SetDlgItemText(IDC_REMOVE_STATUS, text);
    GetParent()->SendMessage(BC_MSG_PAGE_CHECK_BACK);
    GetDlgItem(IDC_REMOVE_RETRY)->EnableWindow(TRUE);
}

void BCRemoveProgressPage::RemoveCurrentOwner()
{
    // Copied to the stack because the page, and m_uin with it, may be gone while RemoveOwner runs.
    const uint32_t uin = m_uin;
    SetDlgItemText(IDC_REMOVE_STATUS, "Success");
    // The cast relies on the wizard being the parent, as it is when it creates its pages.
    // Detaching comes first so that the wizard no longer refers to the owner being removed.
    static_cast<BCRemoveUserWizard*>(GetParent())->Detach();
    // The removal may run the core's own dialogs, in which the wizard's
    // posted close destroys this page: nothing of it is used afterwards.
    RemoveOwner(uin);
}
