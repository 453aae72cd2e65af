// The main page: UIN, nickname, names and e-mail address.
#include "BCUserInfoPages.h"

#include "BCContact.h"
#include "MessageBoxes.h"
#include "UserDetailChecks.h"
#include "UserInfoDialogIds.h"
#include "Validation.h"

// Shows a user's UIN, nickname, e-mail address and names, and for the owner's own entry checks the
// edits and copies them into a record. Filling runs inside Quietly, so it does not count as a
// change by the user. ValidateDetails and StoreDetails each read the edits anew, so a caller
// validates first and then stores the same text.
BCUserMainPage::BCUserMainPage(BCContact* user, CWnd* parent) : BCUserDetailsPage(user, IDD_USER_MAIN, 0, parent) {}

void BCUserMainPage::PrepareControls()
{
    Limit(IDC_MAIN_NICK, 20);
    Limit(IDC_MAIN_EMAIL, 60);
    Limit(IDC_MAIN_FIRST, 20);
    Limit(IDC_MAIN_LAST, 20);
    SetEditsReadOnly();
    // The UIN is locked for the owner too, and StoreDetails does not read it back.
    SendDlgItemMessage(IDC_MAIN_UIN, EM_SETREADONLY, TRUE, 0);
}

void BCUserMainPage::ShowDetails()
{
    if (!m_owner)
        return;
    Quietly([this] {
        char uin[16];
        snprintf(uin, sizeof uin, "%u", m_owner->GetUin());
        SetDlgItemText(IDC_MAIN_UIN, uin);
        ShowText(IDC_MAIN_NICK, m_owner->m_nick);
        ShowText(IDC_MAIN_EMAIL, m_owner->m_email);
        ShowText(IDC_MAIN_FIRST, m_owner->m_firstName);
        ShowText(IDC_MAIN_LAST, m_owner->m_lastName);
    });
}

bool BCUserMainPage::ValidateDetails()
{
    CString email = Field(IDC_MAIN_EMAIL);
    // An empty address skips the format check, so the e-mail is optional.
    if (!email.IsEmpty() && !IsValidEmail(email)) {
        ShowResourceMessage(61260, 0, MB_OK | MB_ICONSTOP, this);
        return false;
    }
    return CheckDetailText(email, "Email", 60, this) && CheckDetailText(Field(IDC_MAIN_FIRST), "First Name", 20, this)
           && CheckDetailText(Field(IDC_MAIN_LAST), "Last Name", 20, this)
           && CheckDetailText(Field(IDC_MAIN_NICK), "Nick Name", 20, this);
}

void BCUserMainPage::StoreDetails(BCContact& record)
{
    SetDetailText(&record.m_nick, Field(IDC_MAIN_NICK));
    SetDetailText(&record.m_firstName, Field(IDC_MAIN_FIRST));
    SetDetailText(&record.m_lastName, Field(IDC_MAIN_LAST));
    SetDetailText(&record.m_email, Field(IDC_MAIN_EMAIL));
    // Runs last, so that it sees the new names.
    record.UpdateDisplayName();
}
