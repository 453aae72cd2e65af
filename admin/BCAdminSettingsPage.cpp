// The Admin Settings page.
#include "BCAdminSettingsPage.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "BCCompanyDetailsDialog.h"
#include "BCDepartmentsDialog.h"
#include "BCTextDialog.h"
#include "KestrimIds.h"

// Edits the administrator password and its hint on the page itself, and the company, departments,
// disable text and registration notice in dialogs of their own. The password and hint stay in the
// edit fields until the main dialog calls Validate, which reads them into members, and then Apply,
// which stores them. The dialogs' results are stored as soon as they end with OK. Either way the
// change is reported, so that the main dialog knows what to save.
BEGIN_MESSAGE_MAP(BCAdminSettingsPage, BCAdminPage)
    ON_EN_CHANGE(IDC_SET_PASSWORD, OnPasswordChange)
    ON_EN_CHANGE(IDC_SET_CONFIRM, OnPasswordChange)
    ON_EN_CHANGE(IDC_SET_HINT, OnHintChange)
    ON_BN_CLICKED(IDC_SET_COMPANY, OnCompany)
    ON_BN_CLICKED(IDC_SET_DEPARTMENTS, OnDepartments)
    ON_BN_CLICKED(IDC_SET_DISABLE_MSG, OnDisableMessage)
    ON_BN_CLICKED(IDC_SET_NOTICE, OnNotice)
END_MESSAGE_MAP()

BCAdminSettingsPage::BCAdminSettingsPage(CWnd* parent) : BCAdminPage(nullptr, IDD_ADMIN_SETTINGS, 0, parent)
{
    m_hint = Admin().adminSettings.passwordHint;
}

BOOL BCAdminSettingsPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    // Setting an edit's text raises EN_CHANGE just as typing does; the flag keeps this filling
    // from counting as a user's change.
    m_initialising = true;
    SetDlgItemText(IDC_SET_PASSWORD, "");
    SetDlgItemText(IDC_SET_CONFIRM, "");
    SetDlgItemText(IDC_SET_HINT, m_hint);
    m_initialising = false;
    return TRUE;
}

void BCAdminSettingsPage::OnPasswordChange()
{
    if (m_initialising)
        return;
    // Set by the two password fields only, while m_passwordChanged below is set by the hint as
    // well. Apply needs the difference.
    m_passwordTyped = true;
    OnHintChange();
}

void BCAdminSettingsPage::OnHintChange()
{
    if (m_initialising)
        return;
    m_passwordChanged = true;
    NotifyAdminChanged();
}

int BCAdminSettingsPage::Validate()
{
    // With nothing edited the members are not read and there is nothing to refuse.
    if (!m_passwordChanged)
        return 0;
    GetDlgItemText(IDC_SET_PASSWORD, m_password);
    GetDlgItemText(IDC_SET_CONFIRM, m_confirmation);
    GetDlgItemText(IDC_SET_HINT, m_hint);
    if (m_password != m_confirmation) {
        AfxGetApp()->ShowMessageBox(m_hWnd, "Confirm password does not match", nullptr, MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    // Emptied fields remove the password, which only a Yes allows.
    if (m_passwordTyped && m_password.IsEmpty() && Admin().adminSettings.HasPassword()
        && MessageBoxFromStrings(IDS_REMOVE_PASSWORD, IDS_REMOVE_PASSWORD_CAPTION, MB_YESNO | MB_ICONQUESTION, this)
               != IDYES)
        return 1;
    return 0;
}

int BCAdminSettingsPage::Apply()
{
    BCAdminSettings& a = Admin().adminSettings;
    if (m_passwordChanged) {
        // If only the hint was edited, the password fields are empty but untouched; without the
        // m_passwordTyped test that emptiness would clear the stored password.
        if (m_passwordTyped && !a.SetPassword(m_password))
            MessageBoxFromStrings(IDS_CANT_SET_PASSWORD, IDS_ERROR, MB_OK | MB_ICONSTOP, this);
        SetSettingText(&a.passwordHint, m_hint);
        m_passwordChanged = m_passwordTyped = false;
    }
    if (m_disableMessageChanged)
        m_disableMessageChanged = false; // the database worker takes the new text once it runs
    return 0;
}

void BCAdminSettingsPage::OnCompany()
{
    BCCompanyDetailsDialog dialog(this);
    if (dialog.DoModal() == IDOK) {
        // Both kinds are marked as changed, so the next Apply saves the administrator's values and
        // also has the server reload its settings.
        NotifyAdminChanged();
        NotifyServerChanged();
    }
}

void BCAdminSettingsPage::OnDepartments()
{
    BCDepartmentList& list = Admin().serverSettings.departments;
    BCDepartmentsDialog dialog(list, this);
    if (dialog.DoModal() == IDOK) {
        // Codes are assigned after the dialog has edited the list and before the change is
        // reported, so the list is complete when it is saved.
        list.AssignCodes();
        NotifyServerChanged();
    }
}

void BCAdminSettingsPage::OnDisableMessage()
{
    BCAdminSettings& a = Admin().adminSettings;
    BCTextDialog dialog(IDS_DISABLE_MESSAGE_PROMPT, a.disableMessage, 400, this);
    if (dialog.DoModal() == IDOK) {
        SetSettingText(&a.disableMessage, dialog.GetText());
        NotifyAdminChanged();
        m_disableMessageChanged = true;
    }
}

void BCAdminSettingsPage::OnNotice()
{
    BCAdminSettings& a = Admin().adminSettings;
    BCNoticeTextDialog dialog(IDS_NOTICE_PROMPT, a.emailNotice, IDS_SUBJECT, a.emailNoticeSubject, 5000, this);
    // Cancel leaves both the body and the subject as they were; OK replaces the two together.
    if (dialog.DoModal() == IDOK) {
        SetSettingText(&a.emailNotice, dialog.GetBody());
        SetSettingText(&a.emailNoticeSubject, dialog.GetSubject());
        NotifyAdminChanged();
    }
}
