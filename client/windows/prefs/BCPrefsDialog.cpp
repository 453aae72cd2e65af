// The owner preferences dialog: making its pages, OK, Restore Defaults and
// the close box, and passing the server's list changes to their pages.
#include "BCPrefsDialog.h"

#include "BCOwner.h"
#include "ClientMessages.h"
#include "MessageBoxes.h"
#include "Owners.h"
#include "PrefsDialogIds.h"
#include "PrefsPages.h"
#include "SharedGdiResources.h"

// Hosts the preference pages and turns the dialog's buttons into messages that are sent to them.
// OK first asks the pages to check their input and only then tells them to store it. Restoring
// defaults changes the owner's preferences at once and has the pages reload, and
// m_defaultsRestored then makes the close box save instead of discard. Changes to the externals
// and servers lists are passed on to the one page concerned.
BEGIN_MESSAGE_MAP(BCPrefsDialog, BCTabDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_PREFS_RESTORE, OnRestoreDefaults)
    ON_MESSAGE(BC_MSG_EXTERNALS_CHANGED, OnExternalsChanged)
    ON_MESSAGE(BC_MSG_SERVERS_CHANGED, OnServersChanged)
    ON_MESSAGE(BC_MSG_PAGE_ENTER, OnPageEnter)
END_MESSAGE_MAP()

namespace {
constexpr int PREFS_ICON = 14;
}

BCPrefsDialog::BCPrefsDialog(BCContact* owner, CWnd* parent)
    : BCTabDialog(owner, IDD_PREFS, GetSharedImageList() ? GetIcon(PREFS_ICON) : nullptr, "Prefs", 0, parent)
{
}

BOOL BCPrefsDialog::OnInitDialog()
{
    BCTabDialog::OnInitDialog();
    BCContact* owner = m_owner;
    // The order of these calls fixes each page's index, and BCPrefsTab must list the same order:
    // the externals page is seventh here and is looked up as index 6.
    AddPage(new BCContactListPrefsPage(owner, this), IDD_PREFS_CONTACT_LIST);
    AddPage(new BCEventsPrefsPage(owner, this), IDD_PREFS_EVENTS);
    AddPage(new BCStatusPrefsPage(owner, this), IDD_PREFS_STATUS);
    AddPage(new BCFileAcceptPrefsPage(owner, this), IDD_PREFS_ACCEPT);
    AddPage(new BCEmailClientPrefsPage(owner, this), IDD_PREFS_EMAIL);
    AddPage(new BCMailCheckPrefsPage(owner, this), IDD_PREFS_CHECK_EMAIL);
    AddPage(new BCExternalsPrefsPage(owner, this), IDD_PREFS_EXTERNALS);
    AddPage(new BCServersPrefsPage(owner, this), IDD_PREFS_SERVERS);
    AddPage(new BCConnectionPrefsPage(owner, this), IDD_PREFS_CONNECTION);
    LayoutPages();
    CString caption;
    caption.Format("Owner Prefs For: %s", owner && owner->GetDisplayName() ? owner->GetDisplayName() : "");
    SetWindowText(caption);
    return TRUE;
}

LRESULT BCPrefsDialog::SendToPages(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT answers = 0;
    // A page without a window is skipped and adds nothing to the answer. The loop does not stop at
    // a nonzero answer, so the message reaches the remaining pages too.
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->m_hWnd)
            answers |= GetPage(i)->SendMessage(message, wParam, lParam);
    return answers;
}

void BCPrefsDialog::OnOK()
{
    // Checking is a separate pass so that one page's refusal, a nonzero answer, keeps the other
    // pages from storing anything.
    if (SendToPages(BC_MSG_PAGE_CHECK))
        return;
    SendToPages(BC_MSG_PAGE_FORWARD);
    SavePlacement();
    ApplyOwnerDisplayPrefs(1);
}

void BCPrefsDialog::OnRestoreDefaults()
{
    if (ShowMessageText("Please note that restoring to defaults will override all individually selected settings (for "
                        "all the preferences). Are you sure?",
                        "Restore To Defaults", MB_YESNO | MB_ICONQUESTION, this)
        != IDYES)
        return;
    // The defaults go straight into the live preferences, so from here on Cancel could no longer
    // undo them.
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
    if (BCOwner* owner = static_cast<BCOwner*>(m_owner))
        owner->m_preferences.SetDefaults();
    // Must follow SetDefaults, because the pages reload their controls from the preferences.
    SendToPages(BC_MSG_PAGE_ENTER);
    m_defaultsRestored = true;
}

void BCPrefsDialog::OnClose()
{
    // The pages get no check or store message on this path; what counts is the preferences already
    // reset in memory.
    if (m_defaultsRestored) {
        if (m_placementName)
            SavePlacement();
        ApplyOwnerDisplayPrefs(1);
        return;
    }
    BCTabDialog::OnClose();
}

LRESULT BCPrefsDialog::OnExternalsChanged(WPARAM add, LPARAM definition)
{
    // The count is 0 until OnInitDialog has added the pages, so an early message is answered with
    // 0.
    if (GetPageCount() > PREFS_TAB_EXTERNALS)
        return GetPage(PREFS_TAB_EXTERNALS)->SendMessage(BC_MSG_EXTERNALS_CHANGED, add, definition);
    return 0;
}

LRESULT BCPrefsDialog::OnServersChanged(WPARAM add, LPARAM entry)
{
    if (GetPageCount() > PREFS_TAB_SERVERS)
        return GetPage(PREFS_TAB_SERVERS)->SendMessage(BC_MSG_SERVERS_CHANGED, add, entry);
    return 0;
}
