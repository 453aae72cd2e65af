// The client program's test rig.
#include "TalvoTestRig.h"
#include <cstring>
#include <functional>
#include "KivSchemaSetup.h"
#include <algorithm>
#include <vector>

namespace {
// Runs the client and its server as real processes and observes them from outside, through window
// messages, the registry, log texts and exit codes. ClientRegistry clears the Talvo key and points
// it at its own data folder, HubrinRun prepares a database with two users before it launches the
// server, and TalvoRun launches the client. The window helpers all rest on FindProcessWindow, and
// their reads have a time limit so that a hung program cannot block a test. ClientRegistry has to
// be constructed before the client starts and outlive it. The last functions serve tests split
// over two processes, which meet through environment variables and mark files.
const char* const TALVO_KEY = "Software\\Orvelline\\Talvo";
}

// Wine maps drive Z: to the root of the Unix file system, so the path must be absolute: "/a/b"
// becomes "Z:\a\b".
std::string WinePath(const char* unixPath)
{
    std::string path = "Z:" + std::string(unixPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Returns the program's exit code, -2 if the pipe or the process could not be created, or -1 if it
// was still running after 60 seconds and was terminated.
long RunWithInput(const std::string& commandLine, const std::string& input)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -2;
    // The child must not inherit the write end: holding a copy itself, it would never see the end
    // of its input.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a non-const command line, hence the copy.
    std::string command = commandLine;
    BOOL started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // With this copy closed the child holds the only read end, so writing to a child that has
    // already ended fails instead of filling a pipe nobody reads.
    CloseHandle(readEnd);
    if (!started) {
        CloseHandle(writeEnd);
        return -2;
    }
    DWORD written = 0;
    WriteFile(writeEnd, input.data(), DWORD(input.size()), &written, nullptr);
    // Closing the last write end is what tells the child its input is complete; it has to come
    // before the wait.
    CloseHandle(writeEnd);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(code);
}

std::string SetupCommand() { return "\"" + WinePath(TALVOSETUP_EXE) + "\""; }

// EnumWindows takes a plain function pointer, so the search state travels through the LPARAM. Only
// top-level windows are visited, and returning FALSE ends the enumeration at the first one
// accepted. The result is null if none is.
HWND FindProcessWindow(DWORD processId, const std::function<bool(HWND)>& accepts)
{
    struct Search {
        DWORD processId;
        const std::function<bool(HWND)>* accepts;
        HWND found;
    } search = {processId, &accepts, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && (*s->accepts)(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

// Recognised by a child control, not by title or visibility, so a main window that is minimised or
// not yet shown is found too.
HWND FindMainWindow(DWORD processId)
{
    return FindProcessWindow(processId, [](HWND window) { return GetDlgItem(window, 1109) != nullptr; });
}

HWND FindWindowWithControl(DWORD processId, int controlId)
{
    // GetDlgItem looks at direct children only; a control nested deeper does not count.
    return FindProcessWindow(processId, [controlId](HWND window) {
        return IsWindowVisible(window) && GetDlgItem(window, controlId) != nullptr;
    });
}

std::string MessageBoxText(DWORD processId, HWND* box, HWND except)
{
    // A box: a dialog with the system's static text (id 0xFFFF).
    HWND found = FindProcessWindow(processId, [except](HWND window) {
        // Lets a caller look for a second box while a known one is still open.
        if (window == except)
            return false;
        char name[16] = "";
        GetClassNameA(window, name, sizeof name);
        return IsWindowVisible(window) && strcmp(name, "#32770") == 0 && GetDlgItem(window, 0xFFFF) != nullptr;
    });
    if (box)
        *box = found;
    char text[256] = "";
    // WM_GETTEXT is sent because GetWindowText does not fetch the text of a control in another
    // process. Text beyond 255 characters is cut off, and without a box or an answer the result is
    // empty.
    if (found)
        SendMessageTimeoutA(GetDlgItem(found, 0xFFFF), WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    return text;
}

// Gives an empty string when the status control is absent or does not answer in 5 seconds, so
// callers polling for "Online" simply try again.
std::string StatusText(HWND mainWindow)
{
    char text[64] = "";
    if (HWND status = GetDlgItem(mainWindow, 109))
        SendMessageTimeoutA(status, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

std::vector<std::string> ContactRows(HWND mainWindow)
{
    std::vector<std::string> rows;
    // The "All" list of the group bar.
    HWND list = GetDlgItem(GetDlgItem(mainWindow, 107), 12345);
    DWORD_PTR count = 0;
    // An unreadable list gives no rows, just as an empty one does; OnlineListCount tells the two
    // apart with -1.
    if (!list || !SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return rows;
    // Across processes Wine hands list-box texts over in UTF-16 whichever
    // form is asked, so the wide form is asked and narrowed here.
    for (int i = 0; i < int(count); ++i) {
        // Cleared for each row: one that does not answer becomes an empty string and the later
        // rows keep their index.
        wchar_t text[256] = L"";
        SendMessageTimeoutW(list, LB_GETTEXT, WPARAM(i), LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
        char narrow[256] = "";
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        rows.push_back(narrow);
    }
    return rows;
}

int OnlineListCount(HWND mainWindow)
{
    HWND list = GetDlgItem(GetDlgItem(mainWindow, 107), 12346);
    DWORD_PTR count = 0;
    if (!list || !SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return -1;
    return int(count);
}

ClientRegistry::ClientRegistry()
{
    // Removes what an earlier run may have left, so settings for a test must be written after this
    // point.
    RegDeleteTreeA(HKEY_CURRENT_USER, TALVO_KEY);
    std::string prefs = std::string(TALVO_KEY) + "\\DefaultPrefs";
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, prefs.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        == ERROR_SUCCESS) {
        RegSetValueExA(key, "DataBase", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_data.Path().c_str()),
                       DWORD(m_data.Path().size() + 1));
        RegCloseKey(key);
    }
}

ClientRegistry::~ClientRegistry()
{
    // Talvo must have ended by now, or files it holds open could not be deleted. Declaring the
    // TalvoRun after this object ensures that, as locals are destroyed in reverse order.
    RegDeleteTreeA(HKEY_CURRENT_USER, TALVO_KEY);
    for (const std::string& file : m_data.Files())
        DeleteFileA((m_data.Path() + "\\" + file).c_str());
}

bool HubrinRun::Start(std::string* error)
{
    if (!sql.Connect(db.ConnectString().c_str(), error))
        return false;
    if (CreateKivSchema(sql, [](const std::string&) {}) != 1) {
        *error = "no schema";
        return false;
    }
    // Other helpers sign in with these same two passwords; change them together.
    if (AddKivUser(sql, RIG_OWNER, "secret1", error) != KIV_USER_ADDED
        || AddKivUser(sql, RIG_OTHER, "secret2", error) != KIV_USER_ADDED)
        return false;
    // The settings are written before the process is created, so that Hubrin finds them when it
    // starts.
    key.Minimal(logs.Path().c_str(), port);
    key.String("Connect String", db.ConnectString().c_str());
    std::string command = "\"" + WinePath(HUBRIN_EXE) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        *error = "Hubrin.exe did not start";
        return false;
    }
    // Its database comes after its port: from then on datagrams to the port
    // are its own. A Hubrin that ends first found the port taken (another
    // program on this machine chose it too), and a client would talk to a
    // stranger there.
    if (!WaitFor(
            process.hProcess, [&] { return LogHas("Initing Database"); }, 60000)) {
        *error = "Hubrin.exe did not open port " + std::to_string(port);
        return false;
    }
    return true;
}

// The text must equal a whole log entry; LogLinesWith accepts a part of one. Both read the log
// anew on each call, so they can be polled.
bool HubrinRun::LogHas(const std::string& text) const
{
    std::vector<std::string> texts = LogTexts(logs);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string HubrinRun::LogLinesWith(const std::string& text) const
{
    std::string lines;
    for (const std::string& line : LogTexts(logs))
        if (line.find(text) != std::string::npos)
            lines += line + "\n";
    return lines;
}

HubrinRun::~HubrinRun()
{
    if (!process.hProcess)
        return;
    // The event is opened, not created: a Hubrin that has already ended leaves none, and the wait
    // below then returns at once. One that ignores the stop for 60 seconds is terminated.
    if (HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "HubrinStopEvent")) {
        SetEvent(stop);
        CloseHandle(stop);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

bool TalvoRun::Start(const std::string& arguments)
{
    // The arguments directly follow the closing quote, so they need a leading space, as in "
    // -minimize".
    std::string command = "\"" + WinePath(TALVO_EXE) + "\"" + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
}

HWND TalvoRun::WaitForMainWindow(DWORD limitMs) const
{
    HWND main = nullptr;
    WaitFor(
        process.hProcess, [&] { return (main = FindMainWindow(process.dwProcessId)) != nullptr; }, limitMs);
    return main;
}

// Asks for an ordinary shutdown and returns the exit code, or -1 if Talvo was not started or did
// not end within 60 seconds. A Talvo that ended by itself still yields its code. The handles stay
// open for the destructor.
long TalvoRun::Close()
{
    if (!process.hProcess)
        return -1;
    HWND main = WaitForMainWindow();
    if (main)
        PostMessageA(main, WM_CLOSE, 0, 0);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    return long(code);
}

TalvoRun::~TalvoRun()
{
    if (!process.hProcess)
        return;
    // A zero timeout only asks whether the process has ended. After a successful Close nothing is
    // terminated; a test that stopped early leaves no Talvo running.
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// With the variable unset the answer is false for every role.
bool InRole(const char* role)
{
    const char* given = std::getenv("KIV_TWO_PREFIX_ROLE");
    return given && std::strcmp(given, role) == 0;
}

// Without a pair folder the path is empty: HasMark then reports false and LeaveMark records a
// failure.
std::string PairPath(const std::string& name)
{
    const char* folder = std::getenv("KIV_PAIR_FOLDER");
    return folder ? std::string(folder) + "\\" + name : std::string();
}

void LeaveMark(const char* name)
{
    // The file stays empty, since its existence is the whole message. CREATE_ALWAYS lets a mark be
    // left again.
    HANDLE file = CreateFileA(PairPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << name;
    CloseHandle(file);
}

bool HasMark(const char* name) { return GetFileAttributesA(PairPath(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The limit applies to each of the two waits, so the call can take twice limitMs. On null the
// process may still be running, which lets NotSignedIn report its state.
HWND StartTalvoSignedIn(TalvoRun& talvo, DWORD limitMs)
{
    HWND main = talvo.Start(" -minimize") ? talvo.WaitForMainWindow(limitMs) : nullptr;
    if (!main)
        return nullptr;
    return WaitFor(
               talvo.process.hProcess, [&] { return StatusText(main) == "Online"; }, limitMs)
               ? main
               : nullptr;
}

uint16_t SignInOther(BCTestClient& client)
{
    // One sign-in, its datagram resent as a client resends it: a new
    // sequence would be a new sign-in and begin the password check again,
    // so on a slow machine no check would ever finish.
    BCTestBody hello;
    // The fields are packed in order with these widths, so neither may change alone. The password
    // is the one HubrinRun::Start gave RIG_OTHER.
    hello.U32(4100).String("secret2").U16(122).U16(1).U32(0).U8(4).U32(0).U16(2).U16(0).U32(0).U32(0);
    for (int i = 0; i < 30; ++i) {
        client.Send(1000, 0, RIG_OTHER, 0, hello.Get());
        // Other datagrams may arrive first and are skipped; only command 90 counts as signed in.
        // After 30 tries without it the result is 0.
        for (const BCTestDatagram& d : client.Collect(2000))
            if (d.command == 90)
                return 1;
    }
    return 0;
}
