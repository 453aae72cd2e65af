// The Logging page.
#include "BCLoggingPage.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "KestrimIds.h"
#include "ServerLogViewer.h"
#include <shlobj.h>

namespace {

// Shows the server's logging settings and writes them back when the page is applied. OnInitDialog
// fills the controls, the handlers keep the enabled state in step with the check boxes and set
// m_changed, and Validate and Apply do nothing while that flag is clear. Validate also copies the
// edit fields into m_size, m_fileName and m_directory, from which Apply takes its values, so it
// has to run before Apply.
struct Level {
    int control;
    uint32_t bit;
};
// Each level is one bit of logType, so levels add up: errors and information together are 1 + 4 =
// 5.
constexpr Level kLevels[] = {{IDC_LOG_ERROR, 1}, {IDC_LOG_INFO, 4}, {IDC_LOG_WARNING, 16}, {IDC_LOG_DEBUG, 128}};
// The position is the value of openLogPeriod, 0 for daily up to 3 for by size; Apply spells out
// the same order, so the two must change together.
constexpr int kPeriods[] = {IDC_LOG_DAILY, IDC_LOG_WEEKLY, IDC_LOG_MONTHLY, IDC_LOG_BY_SIZE};
constexpr long kMaxLogSize = 10000;

} // namespace

BEGIN_MESSAGE_MAP(BCLoggingPage, BCAdminPage)
    ON_BN_CLICKED(IDC_LOG_ENABLE, OnEnableClicked)
    ON_BN_CLICKED(IDC_LOG_AUTO_OPEN, OnAutoOpenClicked)
    ON_BN_CLICKED(IDC_LOG_TO_FILE, OnToFileClicked)
    ON_BN_CLICKED(IDC_LOG_DAILY, OnPeriodClicked)
    ON_BN_CLICKED(IDC_LOG_WEEKLY, OnPeriodClicked)
    ON_BN_CLICKED(IDC_LOG_MONTHLY, OnPeriodClicked)
    ON_BN_CLICKED(IDC_LOG_BY_SIZE, OnPeriodClicked)
    ON_NOTIFY(UDN_DELTAPOS, IDC_LOG_SIZE_SPIN, OnSizeSpin)
    ON_EN_CHANGE(IDC_LOG_SIZE, OnMarkChanged)
    ON_EN_CHANGE(IDC_LOG_FILE_NAME, OnMarkChanged)
    ON_EN_CHANGE(IDC_LOG_DIRECTORY, OnMarkChanged)
    ON_BN_CLICKED(IDC_LOG_ERROR, OnMarkChanged)
    ON_BN_CLICKED(IDC_LOG_INFO, OnMarkChanged)
    ON_BN_CLICKED(IDC_LOG_WARNING, OnMarkChanged)
    ON_BN_CLICKED(IDC_LOG_DEBUG, OnMarkChanged)
    ON_BN_CLICKED(IDC_LOG_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_LOG_REFRESH, OnRefresh)
END_MESSAGE_MAP()

BCLoggingPage::BCLoggingPage(CWnd* parent) : BCAdminPage(nullptr, IDD_LOGGING, 0, parent) {}

BOOL BCLoggingPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    // Filling the edit fields below sends EN_CHANGE, which ends in MarkChanged; without this flag,
    // opening the page would already count as a change.
    m_initialising = true;
    const BCServerSettings& s = Admin().serverSettings;
    CheckDlgButton(IDC_LOG_ENABLE, s.enableLogging);
    CheckDlgButton(IDC_LOG_AUTO_OPEN, s.autoOpenLog);
    CheckDlgButton(IDC_LOG_TO_FILE, s.logToFile);
    // The radio buttons are not numbered in order: each is checked on its own.
    for (int id : kPeriods)
        CheckDlgButton(id, id == kPeriods[s.openLogPeriod < 3 ? s.openLogPeriod : 3]);
    SetDlgItemInt(IDC_LOG_SIZE, s.openLogSize, FALSE);
    SetDlgItemText(IDC_LOG_FILE_NAME, s.logFileName ? s.logFileName : "");
    SetDlgItemText(IDC_LOG_DIRECTORY, s.logDirectory ? s.logDirectory : "");
    for (const Level& l : kLevels)
        CheckDlgButton(l.control, (s.logType & l.bit) ? BST_CHECKED : BST_UNCHECKED);
    ApplyEnablingRules();
    m_initialising = false;
    return TRUE;
}

// The controls depend on each other in levels: everything needs logging enabled, the periods also
// need automatic opening, and the size field with its spin button also needs the by-size period.
// Disabled controls keep their contents.
void BCLoggingPage::ApplyEnablingRules()
{
    const bool on = Checked(IDC_LOG_ENABLE);
    const bool automatic = on && Checked(IDC_LOG_AUTO_OPEN);
    for (const Level& l : kLevels)
        GetDlgItem(l.control)->EnableWindow(on);
    for (int id : {IDC_LOG_AUTO_OPEN, IDC_LOG_TO_FILE, IDC_LOG_DIRECTORY})
        GetDlgItem(id)->EnableWindow(on);
    for (int id : kPeriods)
        GetDlgItem(id)->EnableWindow(automatic);
    GetDlgItem(IDC_LOG_SIZE)->EnableWindow(automatic && Checked(IDC_LOG_BY_SIZE));
    GetDlgItem(IDC_LOG_SIZE_SPIN)->EnableWindow(automatic && Checked(IDC_LOG_BY_SIZE));
    GetDlgItem(IDC_LOG_FILE_NAME)->EnableWindow(on && Checked(IDC_LOG_TO_FILE));
}

void BCLoggingPage::MarkChanged()
{
    if (m_initialising)
        return;
    NotifyServerChanged();
    m_changed = true;
}

void BCLoggingPage::OnEnableClicked()
{
    ApplyEnablingRules();
    MarkChanged();
}

void BCLoggingPage::OnAutoOpenClicked()
{
    ApplyEnablingRules();
    MarkChanged();
}

void BCLoggingPage::OnToFileClicked()
{
    GetDlgItem(IDC_LOG_FILE_NAME)->EnableWindow(Checked(IDC_LOG_TO_FILE));
    MarkChanged();
}

void BCLoggingPage::OnPeriodClicked()
{
    // The period buttons can be clicked only while logging and automatic opening are on, so the
    // by-size button alone decides here.
    GetDlgItem(IDC_LOG_SIZE)->EnableWindow(Checked(IDC_LOG_BY_SIZE));
    GetDlgItem(IDC_LOG_SIZE_SPIN)->EnableWindow(Checked(IDC_LOG_BY_SIZE));
    MarkChanged();
}

void BCLoggingPage::OnMarkChanged() { MarkChanged(); }

// The number is stepped in the edit field itself. The delta is subtracted: 500 with an iDelta of
// -1 becomes 501, and 10000 stays 10000 because of the limit. An empty, non-numeric or
// out-of-range field becomes 1. The result of 1 tells the spin control not to move its own
// position.
void BCLoggingPage::OnSizeSpin(NMHDR* header, LRESULT* result)
{
    auto* spin = reinterpret_cast<NMUPDOWN*>(header);
    CString text;
    GetDlgItemText(IDC_LOG_SIZE, text);
    MarkChanged();
    text.TrimLeft();
    // Five characters are enough for kMaxLogSize and keep atol far from overflow.
    bool number = !text.IsEmpty() && text.GetLength() <= 5 && text.FindOneOf("-+ ") < 0;
    for (int i = 0; number && i < text.GetLength(); ++i)
        number = text[i] >= '0' && text[i] <= '9';
    long size = number ? atol(text) : 0;
    long next = 1;
    if (number && size >= 1 && size <= kMaxLogSize) {
        next = size - spin->iDelta;
        next = next < 1 ? 1 : next > kMaxLogSize ? kMaxLogSize : next;
    }
    SetDlgItemInt(IDC_LOG_SIZE, UINT(next), FALSE);
    *result = 1;
}

void BCLoggingPage::OnBrowse()
{
    BROWSEINFOA info = {};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = "Choose a Directory";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return;
    char path[MAX_PATH];
    bool ok = SHGetPathFromIDListA(chosen, path);
    // The shell hands the item list over to the caller, so it is freed before the test, on success
    // and failure alike.
    CoTaskMemFree(chosen);
    if (!ok)
        return;
    SetDlgItemText(IDC_LOG_DIRECTORY, path);
    MarkChanged();
}

void BCLoggingPage::OnRefresh()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_LOG_HISTORY);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    ShowServerHistory(list);
}

// Returns 1 when a field is wrong and the user has been told, 0 otherwise. With logging disabled
// nothing is checked, as Apply then stores only that one setting. The size matters only when a new
// log is opened by size, and the file name only when logging to a file.
int BCLoggingPage::Validate()
{
    if (!m_changed)
        return 0;
    GetDlgItemText(IDC_LOG_SIZE, m_size);
    GetDlgItemText(IDC_LOG_FILE_NAME, m_fileName);
    GetDlgItemText(IDC_LOG_DIRECTORY, m_directory);
    m_size.TrimLeft();
    if (!Checked(IDC_LOG_ENABLE))
        return 0;
    if (Checked(IDC_LOG_AUTO_OPEN) && Checked(IDC_LOG_BY_SIZE)
        && !CheckFieldNumber(m_size, "Log File Size", 1, kMaxLogSize, this))
        return 1;
    m_fileName.Trim();
    if (Checked(IDC_LOG_TO_FILE) && m_fileName.IsEmpty()) {
        MessageBoxFromStrings(IDS_LOG_NAME_MISSING, IDS_LOG_NAME_MISSING_CAPTION, MB_OK | MB_ICONSTOP, this);
        return 1;
    }
    m_directory.Trim();
    // A missing directory is created during the check; CreateDirectoryA makes only the last level,
    // so its parent must exist.
    if (m_directory.IsEmpty() || (!CreateDirectoryA(m_directory, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
        MessageBoxFromStrings(IDS_LOG_DIRECTORY_INVALID, IDS_LOG_DIRECTORY_INVALID_CAPTION, MB_OK | MB_ICONSTOP, this);
        AfxGetApp()->ShowMessageBox(m_hWnd, m_directory, nullptr, MB_OK);
        return 1;
    }
    return 0;
}

int BCLoggingPage::Apply()
{
    if (!m_changed)
        return 0;
    BCServerSettings& s = Admin().serverSettings;
    s.enableLogging = Checked(IDC_LOG_ENABLE);
    // The other settings keep their stored values, so they are still there when logging is enabled
    // again.
    if (!s.enableLogging) {
        m_changed = false;
        return 0;
    }
    s.logType = 0;
    for (const Level& l : kLevels)
        if (Checked(l.control))
            s.logType |= l.bit;
    s.autoOpenLog = Checked(IDC_LOG_AUTO_OPEN);
    if (s.autoOpenLog) {
        s.openLogPeriod = Checked(IDC_LOG_DAILY) ? 0 : Checked(IDC_LOG_WEEKLY) ? 1 : Checked(IDC_LOG_MONTHLY) ? 2 : 3;
        // For the other periods the stored size is left alone. Validate has checked m_size in this
        // case, so the number lies between 1 and 10000.
        if (s.openLogPeriod == 3)
            s.openLogSize = uint32_t(atol(m_size));
    }
    s.logToFile = Checked(IDC_LOG_TO_FILE);
    if (s.logToFile)
        SetSettingText(&s.logFileName, m_fileName);
    SetSettingText(&s.logDirectory, m_directory);
    m_changed = false;
    return 0;
}
