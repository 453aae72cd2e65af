// The patch dialog: start, progress, the failure boxes, and the checked
// run of the downloaded file.
#include "BCPatchDialog.h"
#include "BCOwner.h"
#include "BCPatchDownloader.h"
#include "ClientMessages.h"
#include "MainDialogIds.h"
#include "Openers.h"
#include "SignIn.h"
#include "TextHelpers.h"
#include <commctrl.h>

namespace {

// Takes an announced update from its description to a running updater: the constructor copies the
// server's data, OnInitDialog creates the downloader as a child window, and OnOK starts or
// restarts the transfer. Reports come back as window messages, status codes to OnPatchStatus and
// byte counts to OnPatchProgress. Failures end in Fail, which enables the buttons for another try,
// while a full count leads to Complete. Complete closes the client only when RunCheckedPatch
// reports the file as started. m_finished marks an attempt as settled by its byte count, and OnOK
// clears it for the next one.
constexpr WPARAM PATCH_CONNECT_STEP = 114;
constexpr WPARAM PATCH_SOCKS_PROBLEM = 9;
constexpr WPARAM PATCH_SOCKS_PASSWORD = 0;
constexpr WPARAM PATCH_START_FAILED = 112;

std::string Text(const char* text) { return text ? text : ""; }

std::string TempFolder()
{
    char folder[MAX_PATH] = "";
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small, so
    // both cases have to be ruled out before the buffer is used.
    DWORD length = ::GetTempPathA(sizeof folder, folder);
    // Without a temporary folder the current one takes the file (never a guessed name).
    if (length == 0 || length >= sizeof folder)
        return ".";
    // The downloader puts one back slash between the folder and the name.
    std::string path = folder;
    // The limit of three characters keeps the backslash of a drive root: "C:\Temp\" becomes
    // "C:\Temp", but "C:\" stays as it is.
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

} // namespace

BEGIN_MESSAGE_MAP(BCPatchDialog, BCDialog)
    ON_BN_CLICKED(IDC_PATCH_WEB, OnWebSite)
    ON_WM_CLOSE()
    ON_MESSAGE(B_MSG_PATCH_STATUS, OnPatchStatus)
    ON_MESSAGE(B_MSG_PATCH_PROGRESS, OnPatchProgress)
END_MESSAGE_MAP()

BCPatchDialog::BCPatchDialog(const char* host, const char* serverFile, const char* notes, const char* webPage,
                             uint32_t size, uint8_t mandatory, const char* version, const char* newVersion,
                             CWnd* parent, BCOwner* owner)
    : BCDialog(owner, IDD_PATCH, ::LoadIcon(nullptr, IDI_INFORMATION), "Patch", 82, parent), m_host(Text(host)),
      m_serverFile(Text(serverFile)), m_notes(Text(notes)), m_webPage(Text(webPage)), m_version(Text(version)),
      m_newVersion(Text(newVersion)), m_size(size), m_mandatory(mandatory == 1), m_folder(TempFolder())
{
    // A mandatory update takes a signed-in client offline as soon as the dialog is constructed,
    // before the user has chosen anything. Only the value 1 counts as mandatory.
    if (m_mandatory && IsLoggedIn())
        GoOffline(0, 0);
}

// The dialog owns the downloader. The pointer is null when OnInitDialog never ran or could not
// create the window, and deleting null does nothing.
BCPatchDialog::~BCPatchDialog() { delete m_downloader; }

void BCPatchDialog::SetStatus(const char* text) { SetDlgItemText(IDC_PATCH_STATUS, text); }

BOOL BCPatchDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_PATCH_NOTICE,
                   m_mandatory ? "IMPORTANT NOTICE!  Kiv is not operateable without this update file.  Please download."
                               : "Download update file for the latest version of Kiv?");
    SetDlgItemText(IDC_PATCH_OLD_VERSION, m_version.c_str());
    SetDlgItemText(IDC_PATCH_NEW_VERSION, m_newVersion.c_str());
    char size[32] = "";
    SetDlgItemText(IDC_PATCH_SIZE, FormatByteSize(m_size, size));
    SetDlgItemText(IDC_PATCH_NOTES, m_notes.c_str());
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_PROGRESS, PBM_SETSTEP, 1, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_ANIMATION, ACM_OPENA, 0, LPARAM(MAKEINTRESOURCEA(105)));
    // Without an owner record the downloader gets the settings as they are constructed.
    BCNetSettings settings;
    if (GetOwnerRecord())
        static_cast<BCOwner*>(GetOwnerRecord())->FillNetSettings(settings);
    m_downloader = new BCPatchDownloader(settings, m_folder.c_str());
    // The pointer goes back to null after a failure, so that the tests in CanClose, OnClose and
    // Fail skip the deleted object.
    if (!m_downloader->Create(this)) {
        delete m_downloader;
        m_downloader = nullptr;
        return FALSE;
    }
    ::SetWindowLongPtrA(m_downloader->m_hWnd, GWLP_ID, IDC_PATCH_DOWNLOADER);
    return TRUE;
}

void BCPatchDialog::OnOK()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PATCH_WEB), FALSE);
    // The caption changes on the first click only; from then on the same button repeats the
    // download.
    if (m_firstAttempt) {
        m_firstAttempt = false;
        SetDlgItemText(IDOK, "Retry");
    }
    // Both resets matter for a retry: with m_finished still set OnPatchProgress would drop the new
    // counts, and a zero m_lastPercent lets the "Downloading patch" line appear again.
    m_finished = false;
    m_lastPercent = 0;
    SetStatus("Connecting To Update Server");
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_PROGRESS, PBM_SETPOS, 0, 0);
    m_downloader->SetControlPort(m_port);
    // A failed start is posted as a status message, so OnOK returns before Fail opens its box.
    // Code 112 then takes the same path as a failure reported during the transfer.
    if (m_downloader->StartDownload(m_host.c_str(), m_serverFile.c_str(), m_serverFile.c_str(), m_size))
        ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_ANIMATION, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, -1));
    else
        PostMessage(B_MSG_PATCH_STATUS, PATCH_START_FAILED, 0);
}

void BCPatchDialog::OnCancel() { OnClose(); }

BOOL BCPatchDialog::CanClose()
{
    // Closing is never refused here, but a running transfer is stopped first.
    if (m_downloader)
        m_downloader->Abort();
    return TRUE;
}

void BCPatchDialog::OnClose()
{
    if (m_downloader)
        m_downloader->Abort();
    // A modal dialog has to end its own message loop with EndDialog; a modeless one is left to the
    // base class.
    if (IsModal())
        EndDialog(IDCANCEL);
    else
        BCDialog::OnClose();
}

LRESULT BCPatchDialog::OnPatchStatus(WPARAM code, LPARAM detail)
{
    // Code 114 reports a step of the connection and not a failure. Details 1 and 2 change the
    // status line, other details are ignored, and any other code goes to Fail.
    if (code == PATCH_CONNECT_STEP) {
        if (detail == 1)
            SetStatus("Connected To Update Server");
        else if (detail == 2)
            SetStatus("Negotiating Download");
        return 0;
    }
    Fail(code);
    return 0;
}

void BCPatchDialog::Fail(WPARAM code)
{
    // The transfer is stopped before the message box opens, so that it does not run on while the
    // box waits for the user.
    if (m_downloader)
        m_downloader->Abort();
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_ANIMATION, ACM_STOP, 0, 0);
    SetStatus("Patch download Error");
    // Codes 9 and 0 select the two SOCKS texts. The rest, such as 112 from OnOK or 0x7FFF from
    // OnPatchProgress, get the general text.
    const char* text = code == PATCH_SOCKS_PROBLEM
                           ? "Can\x92t download update file -- problem with SOCKS server detected.\nCheck SOCKS "
                             "configuration in the Preferences."
                       : code == PATCH_SOCKS_PASSWORD
                           ? "Can\x92t download update file!\n SOCKS password incorrect.   \nCheck password under the "
                             "firewall settings and try again."
                           : "An error has occurred while downloading the Kiv update file\nPlease try again.";
    AfxGetApp()->ShowMessageBox(m_hWnd, text, "Can't download Kiv update file", MB_OK | MB_ICONHAND);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PATCH_WEB), TRUE);
}

LRESULT BCPatchDialog::OnPatchProgress(WPARAM, LPARAM lParam)
{
    // Counts can still arrive while a message box of Fail or Complete is open. Without this test a
    // late one could open a second box.
    if (m_finished)
        return 0;
    // The value is the total received so far, not the bytes since the last message.
    uint32_t count = uint32_t(lParam);
    char size[32] = "";
    std::string shown = std::string(FormatByteSize(count, size)) + " Downloaded";
    SetDlgItemText(IDC_PATCH_COUNT, shown.c_str());
    // A size of 0, or more bytes than announced, is a failed download.
    if (m_size == 0 || count > m_size) {
        // The flag is set before Fail, because the message box there lets further messages in.
        m_finished = true;
        Fail(0x7FFF);
        return 0;
    }
    if (count == 0) {
        ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_PROGRESS, PBM_SETPOS, 0, 0);
        m_lastPercent = 0;
        return 0;
    }
    if (count < m_size) {
        // The product needs 64 bits: from 42,949,673 bytes on, count * 100 no longer fits in 32.
        // For 50,000,000 of 80,000,000 bytes the result is 62.
        int percent = int(uint64_t(count) * 100u / m_size);
        // Zero means that no bytes of this attempt have been counted yet, so the status line is
        // set once and not on each message.
        if (m_lastPercent == 0)
            SetStatus("Downloading patch from Update Server");
        ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_PROGRESS, PBM_SETPOS, WPARAM(percent), 0);
        // At least 1 is stored even when the percentage rounds down to 0. For 500 of 100,000 bytes
        // the bar shows 0, but the status line is not set again.
        m_lastPercent = percent > 0 ? percent : 1;
        return 0;
    }
    // Only a count equal to m_size gets here, as smaller and larger ones have returned above.
    m_finished = true;
    Complete();
    return 0;
}

void BCPatchDialog::Complete()
{
    SetStatus("Patch download done");
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_PROGRESS, PBM_SETPOS, 100, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_ANIMATION, ACM_STOP, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_PATCH_ANIMATION, ACM_PLAY, 1, MAKELPARAM(0, 0));
    int answer = AfxGetApp()->ShowMessageBox(
        m_hWnd, "Update file successfully downloaded. \nQuit Kiv now and update to latest version?\n",
        "Transfer completed", MB_YESNO | MB_ICONQUESTION);
    // Any answer but Yes closes the dialog without running the file.
    if (answer != IDYES) {
        OnClose();
        return;
    }
    const std::string& path = m_downloader->GetLocalPath();
    // Only the file whose bytes carry the digest set apart is ever run.
    const BCPatchRun run = RunCheckedPatch(m_hWnd, path, m_downloader->GetDigest());
    // Only a refused file is deleted; after another failure this method leaves it on the disk. In
    // both cases the user sees the same box and the dialog stays open.
    if (run != BCPatchRun::Started) {
        if (run == BCPatchRun::Refused)
            ::DeleteFileA(path.c_str());
        AfxGetApp()->ShowMessageBox(m_hWnd, "Can't execute Kiv update application.", "File error has occurred",
                                    MB_OK | MB_ICONHAND);
        return;
    }
    CloseMainWindow();
}

void BCPatchDialog::OnWebSite()
{
    // A result of 0 or less counts as a failed launch and keeps the dialog open.
    if (OpenUrlInBrowser(m_webPage.c_str()) <= 0) {
        AfxGetApp()->ShowMessageBox(m_hWnd, "Can't launch web browser", nullptr, MB_OK | MB_ICONHAND);
        return;
    }
    OnClose();
}
