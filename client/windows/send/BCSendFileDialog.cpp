// The file-request dialog's picker, summaries, checks, send and hand-over
// of the list to the transfer.
#include "BCSendFileDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "BCFileList.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "MessageBoxes.h"
#include "PeerRequests.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include "TextHelpers.h"
#include "Validation.h"
#include <commdlg.h>
#include <shellapi.h>
#include <cstring>

namespace {
constexpr int DESCRIPTION_LIMIT = 180;
constexpr UINT FILE_HELP = 32;
// Room for many chosen names in the picker's buffer.
constexpr DWORD PICKER_BUFFER = 32768;
} // namespace

BEGIN_MESSAGE_MAP(BCSendFileDialog, BCSendDialog)
    ON_BN_CLICKED(IDC_SEND_SELECT_FILES, OnSelectFiles)
    ON_MESSAGE(BC_MSG_CHOOSE_FILES, OnChooseFiles)
END_MESSAGE_MAP()

CString FileNamesSummary(const BCFileList& files)
{
    // A list of 5 entries with 2 directories leaves 3 plain files and takes the first format. The
    // last branch is reached only with a single plain file, so index 0 exists.
    CString text;
    int count = files.GetCount();
    if (count == 0)
        return text;
    int directories = int(files.GetDirectoryCount());
    int plain = count - directories;
    if (directories > 0 && plain > 0)
        text.Format("%d Direcotries ,%d Files", directories, plain);
    else if (directories > 0)
        text.Format("%d Direcotries", directories);
    else if (plain > 1)
        text.Format("%d Files", plain);
    else
        text = files.GetAt(0)->GetName();
    return text;
}

// Clones the caller's list, because this dialog deletes its own or hands it to the transfer. A
// null list becomes an empty one, so m_files is set from the start.
BCSendFileDialog::BCSendFileDialog(BCContact* contact, const char* description, const BCFileList* files, CWnd* parent)
    : BCSendDialog(contact, EVENT_FILE, 1, IDD_SEND_FILE, FILE_HELP, 0, parent),
      m_description(description ? description : ""), m_files(files ? files->Clone() : new BCFileList), m_sendAtOnce(1)
{
    m_names = FileNamesSummary(*m_files);
}

BCSendFileDialog::BCSendFileDialog(BCContact* contact, HDROP dropped, CWnd* parent)
    : BCSendDialog(contact, EVENT_FILE, 1, IDD_SEND_FILE, FILE_HELP, 0, parent), m_files(new BCFileList),
      m_sendAtOnce(0)
{
    if (!dropped)
        return;
    // Index 0xFFFFFFFF asks for the number of dropped files instead of a path. A path that cannot
    // be read returns 0 and is skipped.
    UINT count = ::DragQueryFileA(dropped, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH + 1] = {};
        if (::DragQueryFileA(dropped, i, path, MAX_PATH))
            m_files->AddPath(path);
    }
    m_names = FileNamesSummary(*m_files);
}

// m_files is null once the transfer has taken the list, and deleting null does nothing.
BCSendFileDialog::~BCSendFileDialog() { delete m_files; }

BOOL BCSendFileDialog::OnInitDialog()
{
    BCSendDialog::OnInitDialog();
    SendDlgItemMessage(IDC_SEND_TEXT, EM_LIMITTEXT, DESCRIPTION_LIMIT, 0);
    SetDlgItemText(IDC_SEND_TEXT, m_description);
    ShowSummaries();
    if (m_sendAtOnce) {
        // Send takes its text from m_text, which Validate normally fills; Validate has not run
        // here, so the stored description is put there first.
        m_text = m_description;
        Send(m_contact, SEND_MODE_DIRECT, EVENT_FLAG_ORDINARY);
    }
    return TRUE;
}

void BCSendFileDialog::ShowSummaries()
{
    char size[64] = {};
    // The list may already belong to the transfer, in which case the size is shown as for 0 bytes.
    m_sizeText = FormatByteSize(m_files ? m_files->GetTotalBytes() : 0, size);
    SetDlgItemText(IDC_SEND_FILE_NAMES, m_names);
    SetDlgItemText(IDC_SEND_FILE_SIZE, m_sizeText);
}

// Replaces the list instead of adding to it. It needs m_files, so it must not be called after
// OnPeerAccepted has handed the list over.
void BCSendFileDialog::SetPaths(const std::vector<std::string>& paths)
{
    m_files->RemoveAll();
    for (const std::string& path : paths)
        m_files->AddPath(path.c_str());
    // An empty list keeps the names shown before.
    if (m_files->GetCount() > 0)
        m_names = FileNamesSummary(*m_files);
    // Without a window there is nothing to update yet; OnInitDialog shows the summaries later.
    if (m_hWnd)
        ShowSummaries();
}

bool BCSendFileDialog::PickFiles(std::vector<std::string>& paths)
{
    // The zero fill matters: an empty first string means no preset name in the picker.
    std::string buffer(PICKER_BUFFER, '\0');
    OPENFILENAMEA picker = {};
    picker.lStructSize = sizeof picker;
    picker.hwndOwner = m_hWnd;
    picker.lpstrFilter = "All Files (*.*)\0*.*\0\0";
    picker.lpstrFile = &buffer[0];
    picker.nMaxFile = PICKER_BUFFER;
    picker.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    // Zero covers a cancel as well as a failure; paths is left untouched in both.
    if (!::GetOpenFileNameA(&picker))
        return false;
    // One name is the whole path; several are the folder, then each name.
    const char* first = buffer.c_str();
    // Steps over the first terminator. After "C:\docs\a.txt" comes an empty string, so one path is
    // returned. After "C:\docs" come "a.txt" and "b.txt", which become "C:\docs\a.txt" and
    // "C:\docs\b.txt".
    const char* next = first + strlen(first) + 1;
    if (!*next) {
        paths.push_back(first);
        return true;
    }
    std::string folder = first;
    // A drive root such as "C:\" already ends in a backslash and must not get a second one.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    for (; *next; next += strlen(next) + 1)
        paths.push_back(folder + next);
    return true;
}

void BCSendFileDialog::OnSelectFiles()
{
    std::vector<std::string> paths;
    if (PickFiles(paths))
        SetPaths(paths);
}

LRESULT BCSendFileDialog::OnChooseFiles(WPARAM, LPARAM)
{
    OnSelectFiles();
    return 0;
}

void BCSendFileDialog::EnableControls(BOOL on)
{
    BCSendDialog::EnableControls(on);
    if (CWnd* select = GetDlgItem(IDC_SEND_SELECT_FILES))
        select->EnableWindow(on);
}

BOOL BCSendFileDialog::Validate()
{
    if (!ValidateEditText("File/s Description", DESCRIPTION_LIMIT))
        return FALSE;
    // Keeps the trimmed text that ValidateEditText left in m_text.
    m_description = m_text;
    if (!m_files || m_files->GetCount() == 0) {
        ShowMessageText("You didn't choose any files", nullptr, MB_ICONEXCLAMATION, this);
        return FALSE;
    }
    return TRUE;
}

BOOL BCSendFileDialog::PrepareSend()
{
    // The picker button is disabled only after this check passes, so a refused Send leaves the
    // file choice open. EnableControls(TRUE) enables it again.
    if (!CheckReachable(TRUE))
        return FALSE;
    if (CWnd* select = GetDlgItem(IDC_SEND_SELECT_FILES))
        select->EnableWindow(FALSE);
    return TRUE;
}

void BCSendFileDialog::Send(BCContact* contact, int32_t mode, uint32_t flags)
{
    BCSendDialog::Send(contact, mode, flags);
    // The request carries only the names summary and the total size. The list itself stays here
    // until the peer accepts.
    int sequence = SendPeerFileRequest(contact, m_text, m_names, m_files ? m_files->GetTotalBytes() : 0, flags, this);
    TakeSequence(sequence);
}

BCEvent* BCSendFileDialog::CreateEvent()
{
    return new BCFileRequestEvent(m_contact->GetUin(), m_text, m_names, m_files);
}

void BCSendFileDialog::OnPeerAccepted(BCEvent* answer)
{
    if (::IsIconic(m_hWnd))
        ShowWindow(SW_SHOWNOACTIVATE);
    // A positive result means the transfer took the list, so the pointer is dropped to keep the
    // destructor from deleting it. On 0 or less the list remains this dialog's and the dialog
    // stays open; -2 has its own message.
    int result = CoreLinks().StartFileSend(m_contact, answer, m_files);
    if (result > 0) {
        // The transfer owns the list now.
        m_files = nullptr;
        return;
    }
    m_staysAfterAnswer = TRUE;
    ShowResourceMessage(result == -2 ? 61505 : 61262, 0, MB_ICONHAND, this);
}
