// The Communication page.
#include "BCCommunicationPage.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "KestrimIds.h"

// Moves the port, redirection and mail settings between the controls and the shared settings in
// Admin(). Opening the page fills the controls, edits set a flag for their group, Validate reads
// the texts into members, and Apply stores the flagged groups from those members. Validate
// therefore has to run before Apply, which does not read the text fields again. The web gateway
// switch differs: its handler writes the setting on the click.
BEGIN_MESSAGE_MAP(BCCommunicationPage, BCAdminPage)
    ON_BN_CLICKED(IDC_COMM_REDIRECT, OnRedirectClicked)
    ON_EN_CHANGE(IDC_COMM_PORT, OnPortChange)
    ON_EN_CHANGE(IDC_COMM_REDIRECT_HOST, OnRedirectChange)
    ON_EN_CHANGE(IDC_COMM_REDIRECT_PORT, OnRedirectChange)
    ON_EN_CHANGE(IDC_COMM_SMTP, OnMailChange)
    ON_EN_CHANGE(IDC_COMM_EMAIL, OnMailChange)
    ON_BN_CLICKED(IDC_COMM_HTTPD, OnHttpdClicked)
END_MESSAGE_MAP()

BCCommunicationPage::BCCommunicationPage(CWnd* parent) : BCAdminPage(nullptr, IDD_COMMUNICATION, 0, parent) {}

BOOL BCCommunicationPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    // Setting an edit control's text raises EN_CHANGE, which would mark the page as edited; the
    // flag makes the change handlers return early while the fields are filled.
    m_initialising = true;
    const BCServerSettings& s = Admin().serverSettings;
    const BCAdminSettings& a = Admin().adminSettings;
    // A stored port of 0 is shown as 4000. The changed flag stays clear, so Apply stores that 4000
    // only after the field has been edited.
    SetDlgItemInt(IDC_COMM_PORT, s.udpListenPort ? s.udpListenPort : 4000, FALSE);
    SetDlgItemInt(IDC_COMM_REDIRECT_PORT, s.redirectPort, FALSE);
    SetDlgItemText(IDC_COMM_REDIRECT_HOST, s.redirectHost ? s.redirectHost : "");
    CheckDlgButton(IDC_COMM_REDIRECT, s.redirect ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_COMM_REDIRECT_HOST)->EnableWindow(s.redirect);
    GetDlgItem(IDC_COMM_REDIRECT_PORT)->EnableWindow(s.redirect);
    CheckDlgButton(IDC_COMM_HTTPD, s.enableHttpd ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_COMM_SMTP, a.smtpServer ? a.smtpServer : "");
    SetDlgItemText(IDC_COMM_EMAIL, a.adminEmail ? a.adminEmail : "");
    m_initialising = false;
    return TRUE;
}

void BCCommunicationPage::OnRedirectClicked()
{
    BOOL on = IsDlgButtonChecked(IDC_COMM_REDIRECT) == BST_CHECKED;
    // Host and port can be edited only while redirection is checked, the same rule OnInitDialog
    // sets up.
    GetDlgItem(IDC_COMM_REDIRECT_HOST)->EnableWindow(on);
    GetDlgItem(IDC_COMM_REDIRECT_PORT)->EnableWindow(on);
    if (m_initialising)
        return;
    NotifyServerChanged();
    m_redirectChanged = true;
}

void BCCommunicationPage::OnPortChange()
{
    if (m_initialising)
        return;
    m_portChanged = true;
    NotifyServerChanged();
}

void BCCommunicationPage::OnRedirectChange()
{
    if (m_initialising)
        return;
    NotifyServerChanged();
    m_redirectChanged = true;
}

void BCCommunicationPage::OnMailChange()
{
    if (m_initialising)
        return;
    NotifyAdminChanged();
    m_mailChanged = true;
}

void BCCommunicationPage::OnHttpdClicked()
{
    NotifyServerChanged();
    Admin().serverSettings.enableHttpd = IsDlgButtonChecked(IDC_COMM_HTTPD) == BST_CHECKED;
    m_redirectChanged = true;
}

void BCCommunicationPage::ReadControls()
{
    GetDlgItemText(IDC_COMM_PORT, m_port);
    GetDlgItemText(IDC_COMM_REDIRECT_HOST, m_redirectHost);
    GetDlgItemText(IDC_COMM_REDIRECT_PORT, m_redirectPort);
    GetDlgItemText(IDC_COMM_SMTP, m_smtp);
    GetDlgItemText(IDC_COMM_EMAIL, m_email);
}

int BCCommunicationPage::Validate()
{
    ReadControls();
    // The port is checked only after an edit, so an untouched value cannot hold the page back. The
    // flag stays set until Apply, so validating again before that shows the restart notice again.
    if (m_portChanged) {
        m_port.TrimLeft();
        if (!CheckFieldNumber(m_port, "UDP Listen Port", 0, 32767, this))
            return 1;
        MessageBoxFromStrings(IDS_RESTART_NOTICE, IDS_NOTICE, MB_OK | MB_ICONINFORMATION, this);
    }
    // With redirection switched off the port text is not used, so it is not checked either.
    if (m_redirectChanged && IsDlgButtonChecked(IDC_COMM_REDIRECT) == BST_CHECKED) {
        m_redirectPort.TrimLeft();
        if (!CheckFieldNumber(m_redirectPort, "Redirect Port", 0, 32767, this))
            return 1;
    }
    return 0;
}

int BCCommunicationPage::Apply()
{
    BCServerSettings& s = Admin().serverSettings;
    BCAdminSettings& a = Admin().adminSettings;
    if (m_portChanged) {
        s.udpListenPort = uint32_t(atoi(m_port));
        m_portChanged = false;
    }
    if (m_mailChanged) {
        SetSettingText(&a.smtpServer, m_smtp);
        SetSettingText(&a.adminEmail, m_email);
        m_mailChanged = false;
    }
    if (m_redirectChanged) {
        if (IsDlgButtonChecked(IDC_COMM_REDIRECT) == BST_CHECKED) {
            s.redirect = true;
            s.redirectPort = uint32_t(atoi(m_redirectPort));
            SetSettingText(&s.redirectHost, m_redirectHost);
        } else {
            // Only the switch is cleared: the stored host and port stay and are shown again when
            // the page is next opened.
            s.redirect = false;
        }
        m_redirectChanged = false;
    }
    return 0;
}
