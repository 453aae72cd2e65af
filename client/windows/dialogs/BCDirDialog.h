// The directory picker: the old-style file dialog on template 1536, the
// file controls hidden, with "Create Dir".
#pragma once
#include "CommonDialogs.h"

class BCDirDialog : public CFileDialog {
    DECLARE_DYNAMIC(BCDirDialog)
public:
    BCDirDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                CWnd* parent);
    // The picker as its callers make it: a save dialog, old style, on 1536.
    static void Prepare(BCDirDialog& dialog, const char* startFolder);

    // After IDOK: the returned path cut at the file name; a root keeps its
    // backslash ("C:\\").
    CString GetChosenDirectory() const;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnCreateDir();
    DECLARE_MESSAGE_MAP()

    bool m_firstPaint = true;
};
