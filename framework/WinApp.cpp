// The application object, the command line and the program-wide helpers.
#include "WinApp.h"

#include <ole2.h>

#include <string>
#include <vector>

#include "ThreadState.h"
#include "Wnd.h"

// Starts the program and gives the rest of it access to the application object. The CWinApp
// constructor puts itself in g_pApp, so an object must exist before AfxWinMain runs. AfxWinMain
// stores the start parameters, then calls InitApplication, InitInstance and Run in that order.
// Command lines, split by the C runtime or by SplitCommandLine, are fed one argument at a time to
// CCommandLineInfo. The Afx helpers find the main window, modules and message boxes through
// g_pApp.
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

namespace {
// The application object and the resource module: one each per process.
CWinApp* g_pApp = nullptr;
// Null until AfxSetResourceHandle is called; until then resources come from the program's own
// instance.
HINSTANCE g_hResource = nullptr;

// Splits at blanks and tabs outside quotes. Quotes are dropped but may enclose nothing, so ""
// yields an empty argument.
std::vector<std::string> SplitCommandLine(LPCSTR p)
{
    std::vector<std::string> args;
    if (!p)
        return args;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '\\') {
                size_t n = 0;
                while (p[n] == '\\')
                    ++n;
                // Backslashes are special only before a quote: each pair gives one backslash, and
                // an odd one left over makes the quote literal. Three backslashes and a quote give
                // one backslash and a quote character.
                if (p[n] == '"') {
                    arg.append(n / 2, '\\');
                    // Now at the quote itself, which the loop's ++p steps over.
                    p += n;
                    if (n % 2) {
                        arg += '"';
                        continue;
                    }
                    quoted = !quoted;
                    continue;
                }
                arg.append(n, '\\');
                // Stops on the last backslash of the run, since the loop advances once more. A
                // path such as C:\dir comes through unchanged.
                p += n - 1;
            } else if (*p == '"') {
                quoted = !quoted;
            } else {
                arg += *p;
            }
        }
        args.push_back(arg);
    }
    return args;
}

// first is 1 when args begins with the program's name and 0 when it holds arguments only. With no
// arguments ParseParam isn't called at all, so rCmdInfo keeps its initial values.
void ParseArgs(const std::vector<std::string>& args, size_t first, CCommandLineInfo& rCmdInfo)
{
    for (size_t i = first; i < args.size(); ++i) {
        LPCSTR param = args[i].c_str();
        // An empty argument has NUL here and so counts as a non-flag.
        const BOOL bFlag = param[0] == '-' || param[0] == '/';
        rCmdInfo.ParseParam(bFlag ? param + 1 : param, bFlag, i + 1 == args.size());
    }
}
} // namespace

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

// Compares the whole flag without regard to case, so "PT" and "p" stay distinct. Unknown flags
// change nothing.
void CCommandLineInfo::ParseParamFlag(LPCSTR pszParam)
{
    if (lstrcmpiA(pszParam, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (lstrcmpiA(pszParam, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (lstrcmpiA(pszParam, "Unregister") == 0 || lstrcmpiA(pszParam, "Unregserver") == 0)
        m_nShellCommand = AppUnregister;
    else if (lstrcmpiA(pszParam, "dde") == 0)
        m_nShellCommand = FileDDE;
    else if (lstrcmpiA(pszParam, "Embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (lstrcmpiA(pszParam, "Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

// Fills the first slot still empty, in the order file, printer, driver, port. The last three need
// FilePrintTo already set, so /pt must come before them; further names are dropped.
void CCommandLineInfo::ParseParamNotFlag(LPCSTR pszParam)
{
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    // Decided only at the last argument, when every flag has been seen: "a.txt /p" stays a print
    // command, while "a.txt" alone becomes FileOpen.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    if (bLast)
        m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    g_pApp = this;
    AfxGetThreadState()->pThread = this;
    m_bAutoDelete = FALSE;
    m_nThreadID = ::GetCurrentThreadId();
    m_hInstance = ::GetModuleHandleA(nullptr);
    char path[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is the
    // name. For C:\bin\Tool.exe the name becomes Tool and the help file C:\bin\Tool.HLP.
    std::string full(path, n), name = full.substr(full.find_last_of("\\/") + 1);
    m_strExeName = name.substr(0, name.rfind('.')).c_str();
    m_pszExeName = m_strExeName;
    SetAppName(lpszAppName ? lpszAppName : m_strExeName.GetString());
    SetHelpFilePath((full.substr(0, full.rfind('.')) + ".HLP").c_str());
    AfxInitCommonControls();
}

CWinApp::~CWinApp()
{
    // A later CWinApp may have taken the place, and its registration must survive.
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetAppName(LPCSTR lpszAppName)
{
    m_strAppName = lpszAppName;
    // Points into m_strAppName, whose buffer can move on assignment, so it is set again after each
    // change. The help path works the same way.
    m_pszAppName = m_strAppName;
}

void CWinApp::SetHelpFilePath(LPCSTR lpszPath)
{
    m_strHelpFilePath = lpszPath;
    m_pszHelpFilePath = m_strHelpFilePath;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    // Nothing to run without a main window (a dialog program ends here).
    if (!m_pMainWnd)
        ::PostQuitMessage(0);
    return CWinThread::Run();
}

int CWinApp::ShowMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // Without an owner given, the main window becomes the owner, so it is disabled while the box
    // is up.
    if (!hWndOwner) {
        CWnd* pMain = AfxGetMainWnd();
        hWndOwner = pMain ? pMain->m_hWnd : nullptr;
    }
    return ::MessageBoxA(hWndOwner, lpszText, lpszCaption, nType);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWnd* pMain = AfxGetMainWnd();
    ::WinHelpA(pMain ? pMain->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT)
{
    return ShowMessageBox(nullptr, lpszPrompt, m_pszAppName, nType);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    std::vector<std::string> args;
    for (int i = 0; i < __argc; ++i)
        args.emplace_back(__argv[i]);
    // Element 0 is the program's name, hence the start at 1.
    ParseArgs(args, 1, rCmdInfo);
}

void CWinApp::ParseCommandLine(LPCSTR lpszCommandLine, CCommandLineInfo& rCmdInfo)
{
    ParseArgs(SplitCommandLine(lpszCommandLine), 0, rCmdInfo);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    LPCSTR name = MAKEINTRESOURCEA(nIDResource);
    // The lookup uses the group type because LoadIcon names a group and picks the fitting image
    // from it. LoadCursor does likewise.
    return ::LoadIconA(AfxFindResourceHandle(name, (LPCSTR)RT_GROUP_ICON), name);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    LPCSTR name = MAKEINTRESOURCEA(nIDResource);
    return ::LoadCursorA(AfxFindResourceHandle(name, (LPCSTR)RT_GROUP_CURSOR), name);
}

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd()
{
    CWinThread* t = AfxGetThread();
    CWnd* w = t ? t->GetMainWnd() : nullptr;
    // A thread without a main window of its own falls back to the application's.
    if (!w && g_pApp)
        w = g_pApp->GetMainWnd();
    return w;
}

HINSTANCE AfxGetInstanceHandle() { return g_pApp ? g_pApp->m_hInstance : ::GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return g_hResource ? g_hResource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_hResource = hInstResource; }

HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType)
{
    HINSTANCE res = AfxGetResourceHandle();
    if (::FindResourceA(res, lpszName, lpszType))
        return res;
    // Also the answer when neither module has the resource; the caller notices only when its load
    // fails.
    return AfxGetInstanceHandle();
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (g_pApp)
        return g_pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    // An nIDHelp of -1 makes the prompt's own ID the help ID.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

HINSTANCE AfxLoadLibrary(LPCSTR lpszModuleName) { return ::LoadLibraryA(lpszModuleName); }

BOOL AfxFreeLibrary(HINSTANCE hInstLib) { return ::FreeLibrary(hInstLib); }

BOOL AfxOleInit()
{
    HRESULT hr = ::OleInitialize(nullptr);
    // S_FALSE, meaning OLE was already initialized on this thread, counts as success.
    return SUCCEEDED(hr);
}

namespace {
CRITICAL_SECTION* GlobalLocks()
{
    // The static initializer runs once even if several threads arrive together, so no thread sees
    // a half-built array.
    static CRITICAL_SECTION* locks = [] {
        static CRITICAL_SECTION cs[CRIT_MAX];
        for (CRITICAL_SECTION& c : cs)
            ::InitializeCriticalSection(&c);
        return cs;
    }();
    return locks;
}
} // namespace

void AfxLockGlobals(int nLockType)
{
    // Types out of range are ignored here and in AfxUnlockGlobals alike, which keeps pairs
    // balanced. A thread may take the same lock again but must then release it as often.
    if (nLockType >= 0 && nLockType < CRIT_MAX)
        ::EnterCriticalSection(&GlobalLocks()[nLockType]);
}

void AfxUnlockGlobals(int nLockType)
{
    if (nLockType >= 0 && nLockType < CRIT_MAX)
        ::LeaveCriticalSection(&GlobalLocks()[nLockType]);
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    if (!g_pApp)
        return FALSE;
    g_pApp->m_hInstance = hInstance;
    g_pApp->m_hPrevInstance = hPrevInstance;
    g_pApp->m_lpCmdLine = lpCmdLine;
    g_pApp->m_nCmdShow = nCmdShow;
    // Set again after the constructor, so the thread that runs AfxWinMain is the one recorded as
    // the application's.
    g_pApp->m_nThreadID = ::GetCurrentThreadId();
    AfxGetThreadState()->pThread = g_pApp;
    return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    // The tests run left to right: AfxWinInit must fill in the instance and command line before
    // InitApplication can use them.
    if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !app->InitApplication())
        return -1;
    // FALSE skips the message loop, but the main window is still destroyed and ExitInstance still
    // supplies the exit code.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
