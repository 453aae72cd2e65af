// What the tests and the bench of the client program share: Hubrin on a
// fresh SQLite database, talvosetup and Talvo as processes, the client's
// registry and data folder, and a plain second client.
#pragma once
#include "BCTestClient.h"
#include "ServerTestKit.h"
#include "TestDatabase.h"
#include "TestSql.h"
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t RIG_OWNER = 2001;
constexpr uint32_t RIG_OTHER = 2002;

std::string WinePath(const char* unixPath);
// Runs the command line with the text on its standard input; the exit
// code, or -1 when it did not end within a minute.
long RunWithInput(const std::string& commandLine, const std::string& input);
// talvosetup's command line start (quoted program path).
std::string SetupCommand();
// The first top-level window of the process that the test accepts.
HWND FindProcessWindow(DWORD processId, const std::function<bool(HWND)>& accepts);
// The main window of the process: the dialog with the menu button.
HWND FindMainWindow(DWORD processId);
// The status button's text ("Online", "Connecting", ...).
std::string StatusText(HWND mainWindow);
// A visible top-level window of the process holding a control of that id.
HWND FindWindowWithControl(DWORD processId, int controlId);
// The text of a message box the process shows (its static text), with the
// box; empty and null while none shows. A dialog given as except is passed
// over (its labels may carry the same static id).
std::string MessageBoxText(DWORD processId, HWND* box, HWND except = nullptr);
// The rows of the "All" list, one entry each (owner-drawn rows carry no
// text another process can read).
std::vector<std::string> ContactRows(HWND mainWindow);
// The number of rows of the "Online" list, its heading included.
int OnlineListCount(HWND mainWindow);

// Waits for an outside program's effect (a log line, a window) for up to
// the limit, looking again whenever the watched process has run a while;
// the programs' own timing decides when it appears.
template <class Check>
bool WaitFor(HANDLE watched, Check check, DWORD limitMs)
{
    for (DWORD waited = 0; waited <= limitMs; waited += 200) {
        if (check())
            return true;
        if (WaitForSingleObject(watched, 200) == WAIT_OBJECT_0)
            return check();
    }
    return false;
}

// The client's registry key gone and "DataBase" pointing at a fresh folder.
class ClientRegistry {
public:
    ClientRegistry();
    ~ClientRegistry();
    ClientRegistry(const ClientRegistry&) = delete;
    ClientRegistry& operator=(const ClientRegistry&) = delete;
    const TempFolder& Data() const { return m_data; }

private:
    TempFolder m_data{"talvo_data"};
};

// A started Hubrin on a fresh SQLite database with the two users.
struct HubrinRun {
    TestDatabase db{TestDbKind::SQLite};
    OdbcConnection sql;
    ServiceKey key;
    TempFolder logs{"talvo_hubrin"};
    uint16_t port = FreeUdpPort();
    PROCESS_INFORMATION process = {};

    // False with the reason when it could not start.
    bool Start(std::string* error);
    bool LogHas(const std::string& text) const;
    // The log's lines that contain the text, one a line, for a failure.
    std::string LogLinesWith(const std::string& text) const;
    ~HubrinRun();
};

// Talvo.exe as a process.
struct TalvoRun {
    PROCESS_INFORMATION process = {};
    bool Start(const std::string& arguments);
    // Its main window once it shows within the limit; or null.
    HWND WaitForMainWindow(DWORD limitMs = 30000) const;
    // Posts WM_CLOSE to its main window; the exit code, or -1.
    long Close();
    ~TalvoRun();
};

// Talvo started minimised: its main window once it shows "Online", or null
// when it did not start or sign in within the limit.
HWND StartTalvoSignedIn(TalvoRun& talvo, DWORD limitMs);

// Whether this run is the given side of a two-prefix run
// (KIV_TWO_PREFIX_ROLE); such cases never run on their own.
bool InRole(const char* role);

// The folder both sides of a two-prefix run reach (KIV_PAIR_FOLDER, a Z:
// path): a name in it, or empty outside such a run. The sides leave empty
// files there as marks for each other.
std::string PairPath(const std::string& name);
void LeaveMark(const char* name);
bool HasMark(const char* name);

// The other user signs in with a plain client and gets the acceptance;
// the sequence its next request takes, or 0 when it was not accepted.
uint16_t SignInOther(BCTestClient& client);
