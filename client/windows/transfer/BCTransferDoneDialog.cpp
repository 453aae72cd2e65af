// The completion dialog: its texts and the shell's opening of the folder
// or the file.
#include "BCTransferDoneDialog.h"
#include "TransferDialogIds.h"
#include "TransferTexts.h"
#include <shellapi.h>

BCTransferDoneDialog::BCTransferDoneDialog(uint32_t entries, uint32_t directories, uint32_t filesDone,
                                           const char* singleFile, const char* receiveDirectory, CWnd* parent)
    : BCTransferBox(IDD_TRANSFER_DONE, parent, IDCANCEL), m_entries(entries), m_directories(directories),
      m_filesDone(filesDone), m_singleFile(singleFile ? singleFile : ""),
      m_receiveDirectory(receiveDirectory ? receiveDirectory : "")
{
}

BCTransferDoneDialog::~BCTransferDoneDialog()
{
    if (m_fileIcon)
        ::DestroyIcon(m_fileIcon);
}

bool BCTransferDoneDialog::CanOpen() const
{
    return m_entries - m_directories == 1 && m_filesDone >= 1 && !m_singleFile.empty();
}

BOOL BCTransferDoneDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    const bool receiving = !m_receiveDirectory.empty();
    if (receiving) {
        SetDlgItemText(IDC_TD_TITLE, "File(s) Received");
        SetDlgItemText(IDC_TD_FOLDER, m_receiveDirectory.c_str());
    } else {
        SetDlgItemText(IDC_TD_TITLE, "    File(s) Sent");
        SetDlgItemText(IDC_TD_FOLDER_LABEL, "");
        SetDlgItemText(IDC_TD_FOLDER, "");
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TD_GOTO_DIR), FALSE);
    }
    const bool open = receiving && CanOpen();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TD_OPEN), open);
    if (open) {
        SHFILEINFOA info = {};
        if (::SHGetFileInfoA(m_singleFile.c_str(), 0, &info, sizeof info, SHGFI_ICON)) {
            m_fileIcon = info.hIcon;
            SendDlgItemMessage(IDC_TD_ICON, STM_SETICON, WPARAM(m_fileIcon), 0);
        }
    }
    SetDlgItemText(IDC_TD_SUMMARY,
                   TransferDoneSummary(m_entries, m_directories, m_filesDone, m_singleFile.c_str()).c_str());
    return TRUE;
}

bool BCTransferDoneDialog::MayOpen()
{
    if (!IsRunnableFileType(m_singleFile.c_str()))
        return true;
    std::string question = "\"" + TransferFileName(m_singleFile.c_str())
                           + "\" is a program or script and may run code on this computer.\nOpen it anyway?";
    return MessageBox(question.c_str(), "Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

BOOL BCTransferDoneDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_TD_GOTO_DIR) {
        ::ShellExecuteA(m_hWnd, "open", m_receiveDirectory.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        Finish(IDOK);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_TD_OPEN) {
        if (!MayOpen())
            return TRUE;
        ::ShellExecuteA(m_hWnd, "open", m_singleFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        Finish(IDOK);
        return TRUE;
    }
    return BCDialog::OnCommand(wParam, lParam);
}
