// The away and DND message dialog: the text, the urgent choice and the
// status warning shown once after its start.
#include "BCAwayMessageDialog.h"

#include "BCOwner.h"
#include "BCWarningDialog.h"
#include "CoreState.h"
#include "ClientMessages.h"
#include "IncomingEvents.h"
#include "Openers.h"
#include "SharedGdiResources.h"
#include "SmallDialogIds.h"
#include "StringUtil.h"

namespace {

// Limits typing only; a longer stored text set by OnInitDialog is not cut.
constexpr int AWAY_TEXT_LIMIT = 500;

// Null while there is no owner, so callers test the result each time.
BCPreferences* Preferences() { return g_owner ? &g_owner->m_preferences : nullptr; }

} // namespace

BEGIN_MESSAGE_MAP(BCAwayMessageDialog, BCDialog)
    ON_MESSAGE(BC_MSG_REGISTER_REPLY, OnShowWarning)
END_MESSAGE_MAP()

BCAwayMessageDialog::BCAwayMessageDialog(BCContact* owner, int32_t kind, CWnd* parent)
    : BCDialog(owner, IDD_AWAY_MESSAGE, GetIcon(kind == KIND_DND_MESSAGE ? 59 : 24), "Away",
               kind == KIND_DND_MESSAGE ? 262 : 261, parent),
      m_kind(kind)
{
}

bool BCAwayMessageDialog::IsBusyKind() const { return m_kind == KIND_DND_MESSAGE; }

BOOL BCAwayMessageDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SendDlgItemMessage(IDC_AWAY_EDIT, EM_LIMITTEXT, AWAY_TEXT_LIMIT, 0);
    const char* text = nullptr;
    // While the owner already has the status, the text in use is shown, otherwise the saved one.
    // Having no preferences or no text leaves the edit empty.
    if (BCPreferences* prefs = Preferences()) {
        if (IsBusyKind())
            text = IsOwnerBusy() ? prefs->m_busyText : prefs->m_savedBusyText;
        else
            text = IsOwnerAway() ? prefs->m_awayText : prefs->m_savedAwayText;
    }
    SetDlgItemText(IDC_AWAY_EDIT, text ? text : "");
    int show = IsBusyKind() ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_AWAY_URGENT)->ShowWindow(show);
    GetDlgItem(IDC_AWAY_URGENT_LABEL)->ShowWindow(show);
    if (IsBusyKind()) {
        BCPreferences* prefs = Preferences();
        // Starts from the stored choice, whereas OnOK writes m_acceptUrgentInUse, so the next
        // start shows the stored one again.
        CheckDlgButton(IDC_AWAY_URGENT, prefs && prefs->m_acceptUrgentInBusy ? BST_CHECKED : BST_UNCHECKED);
        SetWindowText("Change / Confirm DND Message");
        SetDlgItemText(IDC_AWAY_EXPLANATION,
                       "This message will be displayed to users when you are marked as \"DND\".  The message may be "
                       "modified to your preferences.  \"Urgent\" messages will blink.");
    }
    // Posted, not called, so that OnInitDialog can return before the warning box starts its own
    // modal run.
    PostMessage(BC_MSG_REGISTER_REPLY, 0, 0);
    return TRUE;
}

LRESULT BCAwayMessageDialog::OnShowWarning(WPARAM, LPARAM)
{
    BCPreferences* prefs = Preferences();
    BCWarning warning = IsBusyKind() ? WARN_DND : WARN_AWAY;
    // No box appears if the owner has switched this warning off. Away and DND have separate
    // switches.
    if (!prefs || !prefs->GetWarning(warning))
        return 0;
    BCWarningDialog box(GetOwnerRecord(), 0, 0, IsBusyKind() ? 59 : 24, 0, FALSE, TRUE, this);
    if (IsBusyKind()) {
        box.SetTitleText("DND Mode");
        box.SetMessageText("You are in DND, or \"Do not disturb\" status.  You may choose to be alerted of messages "
                           "marked \"Urgent\". ");
    } else {
        box.SetTitleText("Away Mode");
        box.SetMessageText("You are now in  \"Away\" , or unavailable status.  Users will receive an \"away\" "
                           "message when trying to send you events.");
    }
    INT_PTR answer = RunSubDialog(box);
    // The preferences are fetched again because the owner may have gone while the box was running.
    // A tick stores 0, which turns the warning off next time; any answer but OK leaves it as it
    // was.
    if (answer == IDOK && Preferences())
        Preferences()->SetWarning(warning, box.GetCheckState() ? 0 : 1);
    // Carries out a close that CanClose turned down while the box was up. Without this the request
    // would be lost and the dialog would stay open.
    if (GetSubDialogSlot()->IsClosePending())
        PostMessage(WM_CLOSE);
    return 0;
}

// RequestClose both answers and leaves the mark that OnShowWarning checks through IsClosePending.
BOOL BCAwayMessageDialog::CanClose() { return GetSubDialogSlot()->RequestClose() ? TRUE : FALSE; }

void BCAwayMessageDialog::OnOK()
{
    CString text;
    GetDlgItemText(IDC_AWAY_EDIT, text);
    // Only leading blanks go, so a message of spaces is saved as an empty one.
    text.TrimLeft();
    if (BCPreferences* prefs = Preferences()) {
        if (IsBusyKind()) {
            prefs->SetBusyMessage(text);
            // For this run only; the stored "Accept Urgent In Busy" stays.
            prefs->m_acceptUrgentInUse = IsDlgButtonChecked(IDC_AWAY_URGENT) ? 1 : 0;
        } else
            prefs->SetAwayMessage(text);
    }
    // Leaves through WM_CLOSE, the same way as the delayed close after the warning.
    PostMessage(WM_CLOSE);
}
