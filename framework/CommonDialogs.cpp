// Open/save, colour and font dialogs.
#include "CommonDialogs.h"

#include <cstring>

#include "ThreadState.h"
#include "WinApp.h"

// Wraps the system's dialogs in objects: each constructor fills the system's structure, and
// DoModal adds the owner and buffers, runs the dialog and turns its answer into IDOK or IDCANCEL.
// The results stay in the structure for the getters. For files, a hook finds the object through
// lCustData and binds it to the dialog's window, after which notifications reach the virtual
// methods. Filter, names and extension are held by the object, because the structure only points
// to them.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

namespace {
// Room for a folder and many names when several files may be chosen.
constexpr size_t kMultiSelectBuffer = 64 * 1024;
} // namespace

UINT_PTR CALLBACK FileDialogHookProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam)
{
    // The old style asks the hook about a chosen name with this message.
    static const UINT fileOk = ::RegisterWindowMessageA(FILEOKSTRINGA);
    // The second test guards against a failed registration, where 0 would match message 0.
    if (message == fileOk && fileOk) {
        auto* ofn = (OPENFILENAMEA*)lParam;
        auto* dlg = reinterpret_cast<CFileDialog*>(ofn ? ofn->lCustData : 0);
        return dlg ? dlg->OnFileNameOK() : 0;
    }
    if (message != WM_INITDIALOG)
        return 0;
    auto* ofn = (OPENFILENAMEA*)lParam;
    auto* dlg = reinterpret_cast<CFileDialog*>(ofn ? ofn->lCustData : 0);
    // An object that already has a window is not bound a second time.
    if (!dlg || dlg->m_hWnd)
        return 0;
    // Bound to the child: template controls and notifications reach its map.
    dlg->SubclassWindow(hDlg);
    return dlg->OnInitDialog();
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter,
                         CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt)
        m_defExt = lpszDefExt;
    // Kept as a member because m_ofn will point into it while the dialog runs.
    m_filter = TranslateFilter(lpszFilter);
    m_fileBuffer.assign(MAX_PATH, '\0');
    // Copies at most MAX_PATH - 1 characters into a zeroed buffer, so a long name is cut but still
    // terminated.
    if (lpszFileName)
        std::strncpy(&m_fileBuffer[0], lpszFileName, MAX_PATH - 1);
}

// "Text|*.txt||" becomes "Text", "*.txt" and an empty string, each ended by a NUL. A null filter
// gives just the two NULs added below.
std::string CFileDialog::TranslateFilter(LPCSTR lpszFilter)
{
    std::string f = lpszFilter ? lpszFilter : "";
    for (char& c : f)
        if (c == '|')
            c = '\0';
    // The system's list ends with two NULs.
    f.push_back('\0');
    f.push_back('\0');
    return f;
}

void CFileDialog::SetTemplate(UINT nIDTemplate)
{
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(nIDTemplate);
    // The template may live in another module than the default one, so the instance is looked up
    // again for it.
    m_ofn.hInstance = AfxFindResourceHandle(m_ofn.lpTemplateName, (LPCSTR)RT_DIALOG);
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
}

INT_PTR CFileDialog::DoModal()
{
    // Must come before the buffer's address is taken below, since growing the string can move its
    // storage.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_fileBuffer.size() < kMultiSelectBuffer)
        m_fileBuffer.resize(kMultiSelectBuffer, '\0');
    // A caller may have set a buffer of its own; else the dialog's.
    if (!m_ofn.lpstrFile) {
        m_ofn.lpstrFile = &m_fileBuffer[0];
        m_ofn.nMaxFile = (DWORD)m_fileBuffer.size();
    }
    // A size of 2 is the bare terminator of an absent filter; the system then gets none.
    m_ofn.lpstrFilter = m_filter.size() > 2 ? m_filter.data() : nullptr;
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
    // Explorer style unless the caller cleared it: then the template replaces
    // the whole dialog and the hook sees the dialog itself.
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = FileDialogHookProc;
    m_ofn.lCustData = (LPARAM)this;
    m_ofn.hwndOwner = PreModal();
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // The system has destroyed the window by now. Letting go of the handle also allows the hook to
    // bind again on another DoModal.
    if (m_hWnd)
        Detach();
    return ok ? IDOK : IDCANCEL;
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* nm = (NMHDR*)lParam;
    switch (nm ? nm->code : 0) {
    case CDN_INITDONE:
        OnInitDone();
        return TRUE;
    case CDN_SELCHANGE:
        OnFileNameChange();
        return TRUE;
    case CDN_FOLDERCHANGE:
        OnFolderChange();
        return TRUE;
    case CDN_TYPECHANGE:
        OnTypeChange();
        return TRUE;
    // OnFileNameOK's TRUE refuses the name and keeps the dialog open.
    case CDN_FILEOK: {
        // The dialog reads the refusal from the message result of its child.
        *pResult = OnFileNameOK();
        ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, *pResult);
        return TRUE;
    }
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
}

// In the old style the buttons are the system dialog's own: it ends itself.
void CFileDialog::OnOK()
{
    if (m_ofn.Flags & OFN_EXPLORER)
        CDialog::OnOK();
    else
        Default();
}

void CFileDialog::OnCancel()
{
    if (m_ofn.Flags & OFN_EXPLORER)
        CDialog::OnCancel();
    else
        Default();
}

void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}
BOOL CFileDialog::OnFileNameOK() { return FALSE; }

CString CFileDialog::GetPathName() const
{
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    // For "C:\in\a.txt" the last backslash is at 5, so the name starts at 6.
    return path.Mid(path.FindOneOf("\\/") < 0 ? 0 : path.ReverseFind('\\') + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    // The last dot counts: "a.tar.gz" has the extension "gz" and the title "a.tar".
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

POSITION CFileDialog::GetStartPosition() const
{
    // The position is a pointer into the name buffer, so it holds only as long as that buffer is
    // unchanged. An empty buffer gives null.
    return m_ofn.lpstrFile && *m_ofn.lpstrFile ? (POSITION)m_ofn.lpstrFile : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    // Several files come as "folder\0name\0name\0\0", one as "path\0\0".
    LPCSTR p = (LPCSTR)pos;
    LPCSTR first = m_ofn.lpstrFile;
    if (p == first) {
        p += std::strlen(p) + 1;
        // Nothing after the first string means it is already the full path, not a folder.
        if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || *p == '\0') {
            pos = nullptr;
            return CString(first);
        }
    }
    CString folder(first);
    CString name(p);
    p += std::strlen(p) + 1;
    // For "C:\in", "a.txt", "b.txt" the first call returns "C:\in\a.txt" and leaves pos at
    // "b.txt"; the second finds the closing NUL and sets pos to null.
    pos = *p ? (POSITION)p : nullptr;
    // A root folder such as "C:\" already ends in a separator and must not get another.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/')
        folder += '\\';
    return folder + name;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    for (COLORREF& c : m_custColors)
        c = RGB(255, 255, 255);
    m_cc.lStructSize = sizeof m_cc;
    // Black is 0 and leaves the flag off; the system's own start colour is black too.
    m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
    m_cc.rgbResult = clrInit;
}

INT_PTR CColorDialog::DoModal()
{
    // The system writes edited custom colours back into this array, so they last as long as the
    // object.
    m_cc.lpCustColors = m_custColors;
    m_cc.hwndOwner = PreModal();
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

CFontDialog::CFontDialog(const LOGFONTA* lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    m_cf.lStructSize = sizeof m_cf;
    m_cf.Flags = dwFlags | (lplfInitial ? CF_INITTOLOGFONTSTRUCT : 0);
    m_cf.hDC = hdcPrinter;
    if (lplfInitial)
        m_lf = *lplfInitial;
}

INT_PTR CFontDialog::DoModal()
{
    // The dialog reads the initial font from m_lf and writes the choice back there, leaving the
    // caller's structure untouched.
    m_cf.lpLogFont = &m_lf;
    m_cf.hwndOwner = PreModal();
    return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}
