// The main dialog's start-up, pages, Apply and OK.
#include "BCAdminDialog.h"
#include "BCRegistrationPage.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminStartup.h"
#include "AdminState.h"
#include "BCAdminPasswordDialog.h"
#include "BCAdminSettingsPage.h"
#include "BCCommunicationPage.h"
#include "BCControlPage.h"
#include "BCFirewallPage.h"
#include "BCLoggingPage.h"
#include "BCSecurityPage.h"
#include "BCServerMessagesPage.h"
#include "BCUserManagementPage.h"
#include "BCUserRecord.h"
#include "BCDatabaseClient.h"
#include "BCDatabasePage.h"
#include "KestrimIds.h"
#include "PipeClient.h"

// Brings up the administrator, builds one page per tab and saves what the pages change. Edits are
// reported here by message; each report sets one of two changed flags, and Apply or OK then
// validates every page, lets every page apply its values and saves only the flagged kinds. The
// database worker's replies also arrive at this window and are routed on with their sequence
// number. The template makes one handler per reply code, because an ON_MESSAGE handler receives
// only the two parameters and not the message it was called for.
template <UINT Code>
LRESULT BCAdminDialog::OnDatabaseReply(WPARAM sequence, LPARAM object)
{
    RouteDatabaseReply(Code, sequence, object);
    return 1;
}

BEGIN_MESSAGE_MAP(BCAdminDialog, BCAdminTabDialog)
    ON_BN_CLICKED(IDC_ADMIN_APPLY, OnApply)
    ON_BN_CLICKED(IDC_ADMIN_OK, OnOkButton)
    ON_BN_CLICKED(IDC_ADMIN_HELP, OnHelpButton)
    ON_WM_HELPINFO()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_ADMIN_PARAMS_CHANGED, OnAdminParamsChanged)
    ON_MESSAGE(WM_SERVER_PARAMS_CHANGED, OnServerParamsChanged)
    ON_MESSAGE(WM_ENABLE_TABS, OnEnableTabs)
    ON_MESSAGE(WM_SOCKETS_ERROR, OnSocketsError)
    ON_MESSAGE(WM_REGISTRATION_FILE_CHANGED, OnRegistrationFileChanged)
    ON_MESSAGE(WM_ASK_ADMIN_PASSWORD, OnAskAdminPassword)
    ON_MESSAGE(WM_DB_GET_USER_SHORT_FOUND, OnUserFound)
    ON_MESSAGE(WM_DB_GET_USER_SHORT_MISSING, OnUserMissing)
    // The database worker's replies
    ON_MESSAGE(WM_DB_UPDATE_USER, OnDatabaseReply<WM_DB_UPDATE_USER>)
    ON_MESSAGE(WM_DB_INSERT_USER, OnDatabaseReply<WM_DB_INSERT_USER>)
    ON_MESSAGE(WM_DB_DELETE_OFFLINE_MESSAGES, OnDatabaseReply<WM_DB_DELETE_OFFLINE_MESSAGES>)
    ON_MESSAGE(WM_DB_USER_DELETED, OnDatabaseReply<WM_DB_USER_DELETED>)
    ON_MESSAGE(WM_DB_USER_NOT_DELETED, OnDatabaseReply<WM_DB_USER_NOT_DELETED>)
    ON_MESSAGE(WM_DB_SEARCH_FULL, OnDatabaseReply<WM_DB_SEARCH_FULL>)
    ON_MESSAGE(WM_DB_SEARCH_DONE, OnDatabaseReply<WM_DB_SEARCH_DONE>)
    ON_MESSAGE(WM_DB_LIST_UINS, OnDatabaseReply<WM_DB_LIST_UINS>)
    ON_MESSAGE(WM_DB_LIST_UINS_FAILED, OnDatabaseReply<WM_DB_LIST_UINS_FAILED>)
    ON_MESSAGE(WM_DB_DELETE_SERVER_MESSAGE, OnDatabaseReply<WM_DB_DELETE_SERVER_MESSAGE>)
    ON_MESSAGE(WM_DB_GET_USER_FOUND, OnDatabaseReply<WM_DB_GET_USER_FOUND>)
    ON_MESSAGE(WM_DB_GET_USER_MISSING, OnDatabaseReply<WM_DB_GET_USER_MISSING>)
    ON_MESSAGE(WM_DB_SERVER_MESSAGE_STORED, OnDatabaseReply<WM_DB_SERVER_MESSAGE_STORED>)
    ON_MESSAGE(WM_DB_SERVER_MESSAGE_FAILED, OnDatabaseReply<WM_DB_SERVER_MESSAGE_FAILED>)
    ON_MESSAGE(WM_DB_STORE_OFFLINE_MESSAGE, OnDatabaseReply<WM_DB_STORE_OFFLINE_MESSAGE>)
END_MESSAGE_MAP()

namespace {

// Pages whose content comes with the database worker: their template alone for now.
class BCPlainPage : public BCAdminPage {
public:
    BCPlainPage(UINT templateId, CWnd* parent) : BCAdminPage(nullptr, templateId, 0, parent) {}
};

struct PageRow {
    const char* label;
    UINT templateId;
};

// The rows keep the order of the PAGE_ enumeration, because one index picks the label, the
// template, the tab and the entry in m_pages. ODBC, for instance, must stay at index 8, the value
// of PAGE_ODBC, or SelectPage(PAGE_ODBC) would open another page.
constexpr PageRow kPages[BCAdminDialog::PAGE_COUNT] = {
    {"Control", IDD_CONTROL},
    {"User Registration", IDD_REGISTRATION},
    {"User Management", IDD_USERS},
    {"Communication", IDD_COMMUNICATION},
    {"Logging", IDD_LOGGING},
    {"Server Messages", IDD_SERVER_MESSAGES},
    {"Admin Settings", IDD_ADMIN_SETTINGS},
    {"Security", IDD_SECURITY},
    {"ODBC", IDD_ODBC},
    {"Firewall", IDD_FIREWALL},
};

// Only constructs the page object; its window comes with Create in OnInitDialog, which takes the
// template from the same row of kPages. A position without a case of its own gets a page that
// shows just its template.
BCAdminPage* MakePage(int position, CWnd* parent)
{
    switch (position) {
    case BCAdminDialog::PAGE_CONTROL:
        return new BCControlPage(parent);
    case BCAdminDialog::PAGE_REGISTRATION:
        return new BCRegistrationPage(parent);
    case BCAdminDialog::PAGE_COMMUNICATION:
        return new BCCommunicationPage(parent);
    case BCAdminDialog::PAGE_LOGGING:
        return new BCLoggingPage(parent);
    case BCAdminDialog::PAGE_ADMIN_SETTINGS:
        return new BCAdminSettingsPage(parent);
    case BCAdminDialog::PAGE_SECURITY:
        return new BCSecurityPage(parent);
    case BCAdminDialog::PAGE_FIREWALL:
        return new BCFirewallPage(parent);
    case BCAdminDialog::PAGE_ODBC:
        return new BCDatabasePage(parent);
    case BCAdminDialog::PAGE_USERS:
        return new BCUserManagementPage(parent);
    case BCAdminDialog::PAGE_SERVER_MESSAGES:
        return new BCServerMessagesPage(parent);
    default:
        return new BCPlainPage(kPages[position].templateId, parent);
    }
}

// The reply carries the record as a plain LPARAM; the cast back to its real type lets delete run
// the record's destructor.
void DeleteUserRecord(LPARAM object) { delete reinterpret_cast<BCUserRecord*>(object); }

} // namespace

BCAdminDialog::BCAdminDialog(CWnd* parent) : BCAdminTabDialog(0, IDD_ADMIN, nullptr, 0, parent) {}

BOOL BCAdminDialog::OnInitDialog()
{
    BCBaseDialog::OnInitDialog();
    m_tabs.SubclassDlgItem(IDC_ADMIN_TABS, this);
    m_socketsBound = InitAdmin(this) != 0;
    // Both messages are posted, not sent, so they are handled after this function has built the
    // pages. The password comes first; with one set, a sockets error waits until
    // OnAskAdminPassword has accepted the entry.
    if (Admin().adminSettings.HasPassword())
        PostMessage(WM_ASK_ADMIN_PASSWORD);
    else if (!m_socketsBound)
        PostMessage(WM_SOCKETS_ERROR);
    // The reply window is set before the worker starts, so that its first reply already has a
    // target.
    DatabaseClient().SetReplyWindow(m_hWnd);
    bool databaseStarted = StartDatabaseClient();

    for (int i = 0; i < PAGE_COUNT; ++i) {
        BCAdminPage* page = MakePage(i, this);
        page->Create(kPages[i].templateId, this);
        m_pages.Append(page);
    }
    for (int i = 0; i < PAGE_COUNT; ++i) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(kPages[i].label);
        m_tabs.InsertItem(i, &item);
    }
    LayoutPages();
    // Without the database the ODBC page is the one left open, and the disabled tab control keeps
    // the user there until WM_ENABLE_TABS turns it on again. This has to follow the loops above,
    // since it needs the pages and tabs.
    if (!databaseStarted) {
        SelectPage(PAGE_ODBC);
        m_tabs.EnableWindow(FALSE);
    }
    return TRUE;
}

void BCAdminDialog::EnableApply()
{
    // Callers run this before they set their own flag: the button is enabled only while both flags
    // are still clear, so with the order reversed it would stay grey. Later changes find a flag
    // set and skip the call.
    if (!m_adminChanged && !m_serverChanged)
        GetDlgItem(IDC_ADMIN_APPLY)->EnableWindow(TRUE);
}

LRESULT BCAdminDialog::OnAdminParamsChanged(WPARAM, LPARAM)
{
    EnableApply();
    m_adminChanged = true;
    return 1;
}

LRESULT BCAdminDialog::OnServerParamsChanged(WPARAM, LPARAM)
{
    EnableApply();
    m_serverChanged = true;
    return 1;
}

LRESULT BCAdminDialog::OnEnableTabs(WPARAM enable, LPARAM)
{
    m_tabs.EnableWindow(enable != 0);
    return 1;
}

LRESULT BCAdminDialog::OnSocketsError(WPARAM, LPARAM)
{
    MessageBoxFromStrings(IDS_NO_SOCKETS, IDS_SOCKETS_ERROR, MB_OK | MB_ICONSTOP, this);
    return 1;
}

LRESULT BCAdminDialog::OnRegistrationFileChanged(WPARAM, LPARAM)
{
    // Messages can arrive while OnInitDialog is still filling m_pages; the page at index 1 exists
    // once the count is at least 2.
    if (m_pages.GetCount() > PAGE_REGISTRATION)
        m_pages[PAGE_REGISTRATION]->SendMessage(WM_REGISTRATION_FILE_CHANGED, 0, 0);
    return 1;
}

LRESULT BCAdminDialog::OnAskAdminPassword(WPARAM, LPARAM)
{
    BCAdminPasswordDialog prompt(this);
    // Three wrong entries also end here, since the prompt then closes itself with a result other
    // than IDOK.
    if (prompt.DoModal() != IDOK) {
        EndDialog(IDCANCEL);
        return 1;
    }
    if (!m_socketsBound)
        PostMessage(WM_SOCKETS_ERROR);
    return 1;
}

LRESULT BCAdminDialog::OnUserFound(WPARAM sequence, LPARAM record)
{
    // The record is a heap object, so its deleter travels with it; the "missing" reply below
    // carries a bare UIN and passes none.
    ForwardDatabaseReply(WM_DB_GET_USER_SHORT_FOUND, sequence, record, DeleteUserRecord);
    return 1;
}

LRESULT BCAdminDialog::OnUserMissing(WPARAM sequence, LPARAM uin)
{
    ForwardDatabaseReply(WM_DB_GET_USER_SHORT_MISSING, sequence, uin, nullptr);
    return 1;
}

int BCAdminDialog::ApplyChanges(BOOL closing)
{
    if (!m_adminChanged && !m_serverChanged)
        return 1;
    // All pages are checked before the first one applies, so a refusal on a late page leaves the
    // settings untouched by the earlier ones. A nonzero result from Validate means refused.
    for (int i = 0; i < m_pages.GetCount(); ++i)
        if (m_pages[i]->Validate() != 0)
            return 0;
    for (int i = 0; i < m_pages.GetCount(); ++i)
        m_pages[i]->Apply();
    int result = 1;
    if (m_adminChanged) {
        result = SaveAdminSettings(Admin().adminSettings);
        m_adminChanged = false;
    }
    if (!m_serverChanged)
        return result;
    // Zero means the server took the settings. On failure m_serverChanged stays set and 0 is
    // returned, so the dialog stays open and the next Apply tries again. If both flags were set,
    // the administrator's values have been saved by then and their flag is clear, so that retry
    // saves only the server part.
    if (PipeReloadSettings(Admin().serverSettings) == 0) {
        m_serverChanged = false;
        // The Server Messages page needs the new departments only if the dialog stays open.
        if (!closing)
            m_pages[PAGE_SERVER_MESSAGES]->SendMessage(WM_DEPARTMENTS_CHANGED);
        return result;
    }
    MessageBoxFromStrings(IDS_CANT_UPDATE_SERVER, IDS_ERROR, MB_OK | MB_ICONSTOP, this);
    return 0;
}

void BCAdminDialog::OnApply()
{
    if (ApplyChanges(FALSE))
        GetDlgItem(IDC_ADMIN_APPLY)->EnableWindow(FALSE);
}

void BCAdminDialog::OnOkButton()
{
    if (ApplyChanges(TRUE))
        EndDialog(IDOK);
}

// Help topics count from 1 and tab positions from 0, so position 0 opens topic 1 and position 9
// topic 10.
void BCAdminDialog::OnHelpButton() { WinHelp(DWORD(m_current + 1), HELP_CONTEXT); }

BOOL BCAdminDialog::OnHelpInfo(HELPINFO*)
{
    OnHelpButton();
    return TRUE;
}

void BCAdminDialog::OnClose()
{
    // The shutdown comes before the default handling, which starts closing the window.
    ShutdownAdmin();
    Default();
}
