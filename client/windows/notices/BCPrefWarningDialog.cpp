// The owner's one-time warnings and the preference each one writes.
#include "BCPrefWarningDialog.h"
#include "ClientStringIds.h"
#include "BCOwner.h"
#include "NoticeDialogIds.h"
#include "UserWindows.h"

namespace {
// Ties each warning kind to its strings, its icon and the preference it writes. The table is read
// at two moments: by the constructor for what to show, and by OnOK for what to store. A kind
// outside the table still gives a dialog, but OK then stores nothing.
const BCPrefWarningText kWarnings[] = {
    {WARNING_KIND_PRIVACY, IDS_PRIVACY_STATUS_TITLE, IDS_PRIVACY_STATUS_TEXT, 61, WARN_INVISIBLE},
    {WARNING_KIND_RIGHT_BUTTON, IDS_RIGHT_BUTTON_TITLE, IDS_RIGHT_BUTTON_TEXT, 26, WARN_LEFT_BUTTON},
    {WARNING_KIND_RUNNING, IDS_ALREADY_RUNNING_TITLE, IDS_ALREADY_RUNNING_TEXT, 26, WARN_RUN_TWICE},
    {WARNING_KIND_LAST_STATUS, IDS_LAST_STATUS_TITLE, IDS_LAST_STATUS_TEXT, 26, WARN_LAST_STATUS},
};

BCContact* AsContact(BCOwner* owner) { return owner; }

// A kind that is not a warning kind shows nothing of its own.
const BCPrefWarningText& TextOf(int kind)
{
    // Static, because the caller gets a reference that must outlive this call.
    static const BCPrefWarningText none{0, 0, 0, -1, 0};
    const BCPrefWarningText* text = FindPrefWarning(kind);
    return text ? *text : none;
}
} // namespace

const BCPrefWarningText* FindPrefWarning(int kind)
{
    for (const auto& w : kWarnings)
        if (w.kind == kind)
            return &w;
    return nullptr;
}

// The FALSE keeps the check box and the TRUE hides Cancel.
BCPrefWarningDialog::BCPrefWarningDialog(BCOwner* owner, int kind, UINT titleId, UINT messageId, int iconNumber,
                                         CWnd* parent)
    : BCWarningDialog(AsContact(owner), titleId, messageId, iconNumber, 0, FALSE, TRUE, parent), m_prefOwner(owner),
      m_kind(kind)
{
}

BCPrefWarningDialog::BCPrefWarningDialog(BCOwner* owner, int kind, CWnd* parent)
    : BCPrefWarningDialog(owner, kind, TextOf(kind).titleId, TextOf(kind).messageId, TextOf(kind).iconNumber, parent)
{
}

void BCPrefWarningDialog::OnOK()
{
    const bool ticked = IsDlgButtonChecked(IDC_WARNING_CHECK) == BST_CHECKED;
    m_checkState = ticked ? 1 : 0;
    const BCPrefWarningText* text = FindPrefWarning(m_kind);
    // The preference means "show again", so the tick is stored inverted: ticked writes 0, clear
    // writes 1.
    if (BCPreferences* prefs = GetOwnerPreferences(m_prefOwner); prefs && text)
        prefs->SetWarning(BCWarning(text->preference), ticked ? 0 : 1);
    // EndDialog would only hide a modeless box, so it is closed by message.
    SendMessage(WM_CLOSE);
}
