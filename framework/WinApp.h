// CWinApp: the one application object (the main thread's CWinThread), the
// command line, help and message boxes, and the program-wide helpers that
// find resources and the main window.
#pragma once
#include <windows.h>

#include "Object.h"
#include "String.h"
#include "WinThread.h"

// Commands the application's map may name.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };
    int m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

    // ---- Overridables: a program with switches of its own overrides this
    // One argument; a flag ('-' or '/' in front) comes without its prefix.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

protected:
    // ---- Called by derived classes: the standard switches and file names
    void ParseParamFlag(LPCSTR pszParam);
    void ParseParamNotFlag(LPCSTR pszParam);
    void ParseLast(BOOL bLast);
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // ---- Operations
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr; // the program's path with ".HLP" unless set
    void SetAppName(LPCSTR lpszAppName);
    void SetHelpFilePath(LPCSTR lpszPath);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // The same for a command line without the program's name.
    static void ParseCommandLine(LPCSTR lpszCommandLine, CCommandLineInfo& rCmdInfo);
    // The system draws three-dimensional controls itself; kept for callers.
    BOOL Enable3dControls() { return TRUE; }

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }

    // ---- Overridables: the program's application class overrides these
    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    // Seams: every box and every help call of the framework comes through
    // these two, so a test application can record them instead of showing them.
    virtual int ShowMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    // AfxMessageBox's box: the application's name as caption.
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // ---- Handlers a derived map may name (ID_FILE_NEW, ID_FILE_OPEN)
    // Without document templates there is nothing to make or open.
    void OnFileNew() {}
    void OnFileOpen() {}

protected:
    DECLARE_MESSAGE_MAP()

private:
    // ---- The framework's own: the texts that the public names point into
    CString m_strAppName, m_strExeName, m_strHelpFilePath;
};

CWinApp* AfxGetApp();
// The calling thread's main window, else the application's.
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module that holds the resource: the resource module, else the program.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
HINSTANCE AfxLoadLibrary(LPCSTR lpszModuleName);
BOOL AfxFreeLibrary(HINSTANCE hInstLib);
BOOL AfxOleInit();
// Program-wide locks for state that classes share across their objects
// (the splitters' cursor cache, ...): one critical section per kind.
enum { CRIT_SPLITTERFX = 0, CRIT_GDIOBJECTS, CRIT_WINDOWCLASSES, CRIT_MAX };
void AfxLockGlobals(int nLockType);
void AfxUnlockGlobals(int nLockType);
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// The body of a program's WinMain: InitInstance, then Run, or ExitInstance when it failed.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
