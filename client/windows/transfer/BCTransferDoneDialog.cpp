// The completion dialog: its texts and the shell's opening of the folder
// or the file.
#include "BCTransferDoneDialog.h"
#include "TransferDialogIds.h"
#include "TransferTexts.h"
#include <shellapi.h>

BEGIN_MESSAGE_MAP(BCTransferDoneDialog, BCDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BCTransferDoneDialog::BCTransferDoneDialog(uint32_t entries, uint32_t directories, uint32_t filesDone,
                                           const char* singleFile, const char* receiveDirectory, CWnd* parent)
    : BCDialog(nullptr, IDD_TRANSFER_DONE, nullptr, nullptr, 0, parent), m_entries(entries), m_directories(directories),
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
        Finish();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_TD_OPEN) {
        if (!MayOpen())
            return TRUE;
        ::ShellExecuteA(m_hWnd, "open", m_singleFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        Finish();
        return TRUE;
    }
    return BCDialog::OnCommand(wParam, lParam);
}

BOOL BCTransferDoneDialog::ShowOwned(CWnd* owner, std::function<void()> ended)
{
    if (!CreateOwnedModeless(IDD_TRANSFER_DONE, owner))
        return FALSE;
    m_ownedBy = owner ? owner->GetSafeHwnd() : nullptr;
    m_ended = std::move(ended);
    if (m_ownedBy)
        ::EnableWindow(m_ownedBy, FALSE);
    ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

void BCTransferDoneDialog::GiveBackOwner()
{
    // The owner first, so that it gets the activation when the box goes.
    if (m_ownedBy && ::IsWindow(m_ownedBy))
        ::EnableWindow(m_ownedBy, TRUE);
    m_ownedBy = nullptr;
}

void BCTransferDoneDialog::Finish()
{
    if (m_modal) {
        EndDialog(IDOK);
        return;
    }
    GiveBackOwner();
    DestroyWindow(); // deletes the object
}

void BCTransferDoneDialog::OnOK() { Finish(); }
void BCTransferDoneDialog::OnCancel() { Finish(); }

void BCTransferDoneDialog::OnClose()
{
    if (m_modal)
        BCDialog::OnClose();
    else
        Finish();
}

LRESULT BCTransferDoneDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && !m_modal) {
        // However the box goes (its owner closing too), the owner hears once.
        GiveBackOwner();
        std::function<void()> ended;
        ended.swap(m_ended);
        if (ended)
            ended();
    }
    return BCDialog::WindowProc(message, wParam, lParam);
}
