// The database page's steps, each written into the history list.
#include "BCDatabasePage.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminStartup.h"
#include "AdminState.h"
#include "BCDatabaseClient.h"
#include "BCTextDialog.h"
#include "KestrimIds.h"
#include "KivSchemaSetup.h"
#include "ZCException.h"
#include "ZCTextFileStream.h"
#include <cstring>

namespace {

// Connects to a data source on a connection of the page's own, creates the tables and indexes
// missing there, and then lets the database worker take over. SelectDataSource opens m_connection
// and enables Create; CreateTables works on it, closes it and starts the worker. CheckDatabase
// restarts the worker and asks for the UIN list, whose reply comes back to OnCheckDone or
// OnCheckFailed. The parent window gets WM_ENABLE_TABS with 0 when the worker is stopped and with
// 1 after a success.
struct TableStep {
    const char* line;
    const char* failure; // null: no line of its own
};
// Entry i belongs to g_kivTables[i], since CreateTables walks both with one index; a table added
// or moved there needs the same change here.
const TableStep kTableSteps[KIV_TABLE_COUNT] = {
    {"Creating Users Table", "Can't Create Users Table"},
    {"Creating Msgs Table", "Can't Create Msgs Table"},
    {"Creating ServerMsgs Table", "Can't Create ServerMsgs Table"},
    {"Creating disbalemsg Table", nullptr},
};

} // namespace

BEGIN_MESSAGE_MAP(BCDatabasePage, BCAdminPage)
    ON_BN_CLICKED(IDC_ODBC_SELECT, OnSelectDataSource)
    ON_BN_CLICKED(IDC_ODBC_CREATE, OnCreateTables)
    ON_BN_CLICKED(IDC_ODBC_CHECK, OnCheckDatabase)
    ON_BN_CLICKED(IDC_ODBC_CLEAR, OnClearHistory)
    ON_BN_CLICKED(IDC_ODBC_SAVE, OnSaveHistory)
    ON_MESSAGE(WM_DB_LIST_UINS, OnCheckDone)
    ON_MESSAGE(WM_DB_LIST_UINS_FAILED, OnCheckFailed)
END_MESSAGE_MAP()

BCDatabasePage::BCDatabasePage(CWnd* parent) : BCAdminPage(nullptr, IDD_ODBC, 0, parent) {}

BOOL BCDatabasePage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    UpdateCaption();
    // CreateTables needs an open m_connection, so the button stays disabled until SelectDataSource
    // has connected.
    Enable(IDC_ODBC_CREATE, FALSE);
    UpdateStatus();
    return TRUE;
}

CString BCDatabasePage::DataSourceName(const char* connectString)
{
    if (!connectString || !*connectString)
        return "None";
    const char* dsn = strstr(connectString, "DSN=");
    if (!dsn)
        return "Unknown";
    // In "DSN=Kiv;UID=admin" dsn now points at the K and end will be the semicolon, so 3
    // characters are taken: "Kiv". Without a semicolon the rest of the string is the name.
    dsn += 4;
    const char* end = strchr(dsn, ';');
    return CString(dsn, int(end ? end - dsn : int(strlen(dsn))));
}

void BCDatabasePage::Enable(int id, BOOL on)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(on);
}

void BCDatabasePage::UpdateCaption()
{
    CString format, caption;
    format.LoadString(IDS_SELECT_DSN);
    caption.Format(format, static_cast<const char*>(DataSourceName(Admin().serverSettings.connectString)));
    SetDlgItemText(IDC_ODBC_SELECT, caption);
}

void BCDatabasePage::UpdateStatus()
{
    SetDlgItemText(IDC_ODBC_STATE, DatabaseClient().Running() ? "Connected To Database" : "Not Connected To Database");
}

void BCDatabasePage::History(const char* text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[64] = {}, time[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, time, sizeof time);
    CString line;
    line.Format("%s %s  %s", date, time, text);
    HWND list = ::GetDlgItem(m_hWnd, IDC_ODBC_HISTORY);
    // The new row is also selected, which makes the list box scroll to it, so the latest step
    // stays in view.
    const LRESULT index =
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(line)));
    ::SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
}

// A diagnostic as two lines: the state, then the driver's text.
void BCDatabasePage::HistoryError(const std::string& error)
{
    // An error without a blank gives one row, as substr(0, npos) takes the whole text. An empty
    // error gives a row with only the date and time.
    const size_t blank = error.find(' ');
    History(error.substr(0, blank).c_str());
    if (blank != std::string::npos)
        History(error.substr(blank + 1).c_str());
}

void BCDatabasePage::OnSelectDataSource()
{
    const char* current = Admin().serverSettings.connectString;
    BCTextDialog dialog(IDS_CONNECT_PROMPT, current ? current : "", 1024, this);
    if (dialog.DoModal() != IDOK) {
        History("User Canceld");
        return;
    }
    SelectDataSource(dialog.GetText());
}

// The page's old connection is dropped first, so a failed attempt leaves it without one, while the
// saved connect string and a running worker stay as they were. Both change only after Connect has
// succeeded.
int BCDatabasePage::SelectDataSource(const char* connectString)
{
    m_connection.Disconnect();
    History("Allocating ODBC Handle");
    History("ODBC Handle Allocated Successfully");
    History("Allocating ODBC Enviroment Handle");
    History("ODBC Enviroment Handle  Allocated Successfully");
    std::string error;
    if (!connectString || !*connectString || !m_connection.Connect(connectString, &error)) {
        History("Fail To Connect/Create");
        HistoryError(error);
        return 0;
    }
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_ODBC_HISTORY), LB_RESETCONTENT, 0, 0);
    GetParent()->SendMessage(WM_ENABLE_TABS, 0, 0);
    // A running worker was started with an earlier string; CreateTables or CheckDatabase starts it
    // again.
    StopDatabaseClient();
    History("Connected");
    Enable(IDC_ODBC_CREATE, TRUE);
    Enable(IDC_ODBC_CHECK, TRUE);
    // The string that connected, not the driver's completed one: that may
    // carry the password in clear, or not connect again.
    SetSettingText(&Admin().serverSettings.connectString, connectString);
    UpdateCaption();
    UpdateStatus();
    return 1;
}

// Runs on the connection that SelectDataSource left open. A table or index that exists is skipped,
// so after a failed step, which leaves the connection open and Create enabled, another click
// carries on with what is still missing.
void BCDatabasePage::CreateTables()
{
    KivTypeNames names;
    std::string error;
    History("Getting Integer Info");
    History("Getting VarChar Info");
    History("Getting LongVarChar Info");
    if (!GetKivTypeNames(m_connection, names, &error)) {
        History("Can't Get Integer Info");
        HistoryError(error);
        UpdateStatus();
        return;
    }
    for (size_t i = 0; i < KIV_TABLE_COUNT; ++i) {
        const KivTable& table = g_kivTables[i];
        History(kTableSteps[i].line);
        if (KivTableExists(m_connection, table.name)) {
            History("Table Already Exists");
            History("Checking Table");
            continue;
        }
        History("Allocating ODBC Statement Handle");
        if (!ExecuteDirect(m_connection, BuildCreateTable(table, names), &error)) {
            History("Can't Create Table");
            HistoryError(error);
            if (kTableSteps[i].failure)
                History(kTableSteps[i].failure);
            UpdateStatus();
            return;
        }
    }
    History("Tables Created Succesfully");
    History("Creating Indexes");
    for (const KivIndex& index : g_kivIndexes) {
        CString line;
        line.Format("Creating %s index on %s", index.table, index.column);
        History(line);
        if (KivIndexExists(m_connection, index.table, index.name)) {
            History("Index Already Exists");
            History("Checking Index");
            continue;
        }
        History("Allocating ODBC Statement Handle");
        if (!ExecuteDirect(m_connection, BuildCreateIndex(index), &error)) {
            History("Can't Create Index");
            HistoryError(error);
            UpdateStatus();
            return;
        }
    }
    Enable(IDC_ODBC_CREATE, FALSE);
    // The worker opens a connection of its own, so the page gives up this one. Creating again then
    // takes a new SelectDataSource, which is why Create has just been disabled.
    m_connection.Disconnect();
    if (!StartDatabaseClient()) {
        History("Cant Connect To Database");
    } else {
        GetParent()->SendMessage(WM_ENABLE_TABS, 1, 0);
        GetParent()->SendMessage(WM_SERVER_PARAMS_CHANGED, 0, 0);
        History("Connected To Database OK");
        Enable(IDC_ODBC_CHECK, TRUE);
    }
    UpdateStatus();
}

// The check is a restart of the worker followed by a request for the UIN list. Select and Check
// stay disabled until the reply, so that neither can stop the worker while the request is under
// way. If the worker does not start, no reply will come, so Select is enabled at once.
void BCDatabasePage::CheckDatabase()
{
    Enable(IDC_ODBC_CREATE, FALSE);
    StopDatabaseClient();
    GetParent()->SendMessage(WM_ENABLE_TABS, 0, 0);
    if (StartDatabaseClient()) {
        History("Checking Database");
        RequestListUins(this);
        Enable(IDC_ODBC_SELECT, FALSE);
        Enable(IDC_ODBC_CHECK, FALSE);
    } else {
        History("Cant Connect To Database");
        Enable(IDC_ODBC_CHECK, FALSE);
        Enable(IDC_ODBC_SELECT, TRUE);
    }
    UpdateStatus();
}

LRESULT BCDatabasePage::OnCheckDone(WPARAM, LPARAM list)
{
    // The main dialog has refilled the used UINs from the list.
    History("Check Database Done Ok");
    GetParent()->SendMessage(WM_ENABLE_TABS, 1, 0);
    GetParent()->SendMessage(WM_SERVER_PARAMS_CHANGED, 0, 0);
    Enable(IDC_ODBC_SELECT, TRUE);
    Enable(IDC_ODBC_CHECK, TRUE);
    // The reply's object belongs to the page that receives it, so it is deleted here, after its
    // last use.
    DeleteDatabaseReplyObject(WM_DB_LIST_UINS, list);
    return 1;
}

// The tabs stay off, as CheckDatabase left them; the two buttons come back so that the user can
// try again or choose another data source.
LRESULT BCDatabasePage::OnCheckFailed(WPARAM, LPARAM)
{
    History("Check Database Done Error");
    Enable(IDC_ODBC_SELECT, TRUE);
    Enable(IDC_ODBC_CHECK, TRUE);
    return 1;
}

void BCDatabasePage::OnClearHistory() { ::SendMessageA(::GetDlgItem(m_hWnd, IDC_ODBC_HISTORY), LB_RESETCONTENT, 0, 0); }

void BCDatabasePage::OnSaveHistory()
{
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_ODBC_HISTORY);
    try {
        ZCTextFileStream file;
        file.Open(dialog.m_ofn.lpstrFile, ZC_MODE_WRIT);
        const int count = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[512] = {};
            // LB_GETTEXTLEN does not count the terminating null: a row of 511 characters just
            // fits, and one of 512 or more is left out of the file, as it would overrun the
            // buffer.
            if (::SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof line))
                continue;
            ::SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
            file.WriteBlock(line, int(strlen(line)));
            file.WriteBlock("\n", 1);
        }
        file.Close();
    } catch (const ZCException&) {
        MessageBoxFromStrings(IDS_CANT_SAVE_LOG, IDS_SAVE_ERROR, MB_OK | MB_ICONSTOP, this);
    }
}
