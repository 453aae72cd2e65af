// The file-exists question: its texts, the resume rule and the answers.
#include "BCFileExistsDialog.h"
#include "ClientMessages.h"
#include "TransferDialogIds.h"
#include "TransferTexts.h"
#include <commdlg.h>
#include <shellapi.h>

BEGIN_MESSAGE_MAP(BCFileExistsDialog, BCTransferBox)
    ON_MESSAGE(BC_MSG_PAGE_CHECK, OnCloseSession)
END_MESSAGE_MAP()

BCFileExistsDialog::BCFileExistsDialog(const char* localPath, uint32_t incomingSize, int64_t incomingTime, CWnd* parent)
    : BCTransferBox(IDD_FILE_EXISTS, parent, BC_FE_ABORT), m_localPath(localPath ? localPath : ""),
      m_incomingSize(incomingSize), m_incomingTime(incomingTime)
{
}

BCFileExistsDialog::~BCFileExistsDialog()
{
    if (m_fileIcon)
        ::DestroyIcon(m_fileIcon);
}

BOOL BCFileExistsDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    uint64_t localSize = 0;
    int64_t localTime = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExA(m_localPath.c_str(), GetFileExInfoStandard, &data)) {
        localSize = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        ULARGE_INTEGER t;
        t.LowPart = data.ftLastWriteTime.dwLowDateTime;
        t.HighPart = data.ftLastWriteTime.dwHighDateTime;
        if (t.QuadPart)
            localTime = int64_t(t.QuadPart / 10000000ULL) - 11644473600LL;
    }
    // Only a shorter local file can be the start of the incoming one.
    const BOOL resumable = localSize < m_incomingSize;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FE_RESUME), resumable);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FE_RESUME_ALL), resumable);
    SHFILEINFOA info = {};
    if (::SHGetFileInfoA(m_localPath.c_str(), 0, &info, sizeof info, SHGFI_ICON))
        m_fileIcon = info.hIcon;
    if (m_fileIcon) {
        SendDlgItemMessage(IDC_FE_LOCAL_ICON, STM_SETICON, WPARAM(m_fileIcon), 0);
        SendDlgItemMessage(IDC_FE_INCOMING_ICON, STM_SETICON, WPARAM(m_fileIcon), 0);
    }
    const std::string incomingName = TransferIncomingName(m_localPath.c_str());
    SetDlgItemText(IDC_FE_LOCAL_NAME, incomingName.c_str());
    SetDlgItemText(IDC_FE_LOCAL_DETAILS, TransferFileDetails(localSize, localTime).c_str());
    SetDlgItemText(IDC_FE_INCOMING_NAME, incomingName.c_str());
    SetDlgItemText(IDC_FE_INCOMING_DETAILS, TransferFileDetails(m_incomingSize, m_incomingTime).c_str());
    return TRUE;
}

BOOL BCFileExistsDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return BCDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_FE_REPLACE:
        Finish(BC_FE_REPLACE);
        return TRUE;
    case IDC_FE_REPLACE_ALL:
        Finish(BC_FE_REPLACE_ALL);
        return TRUE;
    case IDC_FE_RESUME:
        Finish(BC_FE_RESUME);
        return TRUE;
    case IDC_FE_RESUME_ALL:
        Finish(BC_FE_RESUME_ALL);
        return TRUE;
    case IDC_FE_SKIP:
        Finish(BC_FE_SKIP);
        return TRUE;
    case IDC_FE_SKIP_ALL:
        Finish(BC_FE_SKIP_ALL);
        return TRUE;
    case IDC_FE_SAVE_AS:
        if (ChooseSavePath())
            Finish(BC_FE_SAVE_AS);
        return TRUE;
    default:
        return BCDialog::OnCommand(wParam, lParam);
    }
}

bool BCFileExistsDialog::ChooseSavePath()
{
    char path[MAX_PATH] = {};
    lstrcpynA(path, m_localPath.c_str(), MAX_PATH);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!::GetSaveFileNameA(&ofn))
        return false;
    m_chosen = path;
    return true;
}

LRESULT BCFileExistsDialog::OnCloseSession(WPARAM, LPARAM)
{
    Finish(BC_FE_CLOSED);
    return 0;
}
