// The "My Notes" page: the owner's own text about the user, stored in the
// user's record whenever it changed.
#include "BCUserInfoPages.h"

#include "BCContact.h"
#include "Contacts.h"
#include "UserInfoDialogIds.h"

BEGIN_MESSAGE_MAP(BCUserNotesPage, BCPaneDialog)
    ON_EN_CHANGE(IDC_NOTES_EDIT, OnTextChange)
END_MESSAGE_MAP()

BCUserNotesPage::BCUserNotesPage(BCContact* user, CWnd* parent) : BCPaneDialog(user, IDD_USER_NOTES, 0, parent) {}

BOOL BCUserNotesPage::OnInitDialog()
{
    BCPaneDialog::OnInitDialog();
    ShowNotes();
    return TRUE;
}

void BCUserNotesPage::ShowNotes()
{
    ++m_showing;
    SetDlgItemText(IDC_NOTES_EDIT, m_owner && m_owner->m_aboutText ? m_owner->m_aboutText : "");
    SendDlgItemMessage(IDC_NOTES_EDIT, EM_SETREADONLY, m_owner == nullptr, 0);
    --m_showing;
    m_changed = 0;
}

void BCUserNotesPage::OnTextChange()
{
    if (!m_showing)
        m_changed = 1;
}

void BCUserNotesPage::SaveNotes()
{
    if (!m_changed || !m_owner || !m_hWnd)
        return;
    CString text;
    GetDlgItemText(IDC_NOTES_EDIT, text);
    m_owner->SetAboutText(text);
    SaveUserRecord(m_owner, 0);
    m_changed = 0;
}

// The text typed for the old user is kept for him before the new one shows.
void BCUserNotesPage::SetOwner(BCContact* user)
{
    SaveNotes();
    BCPaneDialog::SetOwner(user);
    if (m_hWnd)
        ShowNotes();
}
