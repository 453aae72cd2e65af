// The system's open/save, colour and font dialogs. The file dialog takes
// filters in the form "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
// several files with OFN_ALLOWMULTISELECT, and a template of its own; its
// object is bound to the dialog's own child, so a derived class sees the
// template's controls and the notifications in its message map.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "Dialog.h"
#include "ObList.h"

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);

    // ---- Operations
    OPENFILENAMEA m_ofn{};
    // IDOK or IDCANCEL.
    INT_PTR DoModal() override;
    // A template (resource id) laid into the dialog below its own controls.
    void SetTemplate(UINT nIDTemplate);

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // Walks the chosen files; each answer is a full path.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;
    // The filter as the system takes it: each '|' a NUL.
    static std::string TranslateFilter(LPCSTR lpszFilter);

protected:
    // ---- Overridables: a file dialog with a template of its own overrides these
    virtual void OnInitDone();
    virtual void OnFileNameChange();
    virtual void OnFolderChange();
    virtual void OnTypeChange();
    // FALSE accepts the name; TRUE keeps the dialog open.
    virtual BOOL OnFileNameOK();

    // ---- The framework's own: the system's notifications turned into the calls above
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnCancel() override;

private:
    friend UINT_PTR CALLBACK FileDialogHookProc(HWND, UINT, WPARAM, LPARAM);
    BOOL m_bOpenFileDialog;
    std::string m_filter;
    std::string m_defExt;
    std::string m_fileBuffer;
};

class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    CHOOSECOLORA m_cc{};
    COLORREF m_custColors[16];
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
};

class CFontDialog : public CDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(const LOGFONTA* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         HDC hdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    CHOOSEFONTA m_cf{};
    LOGFONTA m_lf{};
    INT_PTR DoModal() override;
    void GetCurrentFont(LOGFONTA* lplf) const { *lplf = m_lf; }
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    int GetSize() const { return m_cf.iPointSize; } // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic; }
    BOOL IsUnderline() const { return m_lf.lfUnderline; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut; }
};
