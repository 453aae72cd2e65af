// The directory picker's start, first paint and "Create Dir".
#include "BCDirDialog.h"

#include "BCNameDialog.h"
#include "MessageBoxes.h"
#include "SmallDialogIds.h"

IMPLEMENT_DYNAMIC(BCDirDialog, CFileDialog)

BEGIN_MESSAGE_MAP(BCDirDialog, CFileDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_CREATE_DIR, OnCreateDir)
END_MESSAGE_MAP()

BCDirDialog::BCDirDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent)
{
}

void BCDirDialog::Prepare(BCDirDialog& dialog, const char* startFolder)
{
    dialog.m_ofn.Flags &= ~OFN_EXPLORER;
    dialog.SetTemplate(IDD_DIR_PICKER);
    dialog.m_ofn.lpstrInitialDir = startFolder;
    dialog.m_ofn.lpstrTitle = "Select Directory";
}

BOOL BCDirDialog::OnInitDialog()
{
    for (int id : {IDC_DIR_TYPE_LABEL, IDC_DIR_NAME_LABEL, IDC_DIR_NAME_EDIT, IDC_DIR_FILE_LIST, IDC_DIR_TYPE_COMBO})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(SW_HIDE);
    // A name that is always accepted, so that OK takes the folder shown.
    SetDlgItemText(IDC_DIR_NAME_EDIT, "Junk");
    if (CWnd* list = GetDlgItem(IDC_DIR_LIST))
        list->SetFocus();
    CFileDialog::OnInitDialog();
    return FALSE;
}

void BCDirDialog::OnPaint()
{
    if (m_firstPaint) {
        m_firstPaint = false;
        SendDlgItemMessage(IDC_DIR_LIST, LB_SETCURSEL, 0, 0);
    }
    Default();
}

void BCDirDialog::OnCreateDir()
{
    BCNameDialog name(nullptr, "Create Dir", "Enter directory name", this);
    if (name.DoModal() != IDOK)
        return;
    // The dialog keeps the folder it shows as the current one; the text
    // above the list may be shortened to fit.
    char folder[MAX_PATH] = "";
    if (!::GetCurrentDirectoryA(sizeof folder, folder))
        ::GetDlgItemTextA(m_hWnd, IDC_DIR_TEXT, folder, sizeof folder);
    CString path = folder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += name.GetName();
    if (!::CreateDirectoryA(path, nullptr)) {
        CString text;
        text.Format("Can't create the directory %s", path.GetString());
        ShowMessageText(text, "Create Dir", MB_OK | MB_ICONHAND, this);
        return;
    }
    // The list shows the new folder once the dialog reads its folder again.
    SendDlgItemMessage(IDC_DIR_NAME_EDIT, WM_SETTEXT, 0, LPARAM("."));
    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(IDOK)->m_hWnd));
    SetDlgItemText(IDC_DIR_NAME_EDIT, "Junk");
    Invalidate();
}

CString BCDirDialog::GetChosenDirectory() const
{
    CString path = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    int offset = m_ofn.nFileOffset;
    if (offset <= 0 || offset > path.GetLength())
        return path;
    CString folder = path.Left(offset - 1);
    // "C:\Junk" cut at the separator would leave the drive-relative "C:".
    if (folder.GetLength() == 2 && folder[1] == ':')
        folder += '\\';
    return folder;
}
