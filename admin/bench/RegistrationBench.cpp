// Timing of the registration-request merge and of one notice mail, run by
// hand (not a test). Each figure is printed with its ratio to a floor
// measured in the same run: for the merge, renaming and removing a file of
// the same size; for the mail, a bare connect to the same mail server.
// The mail needs KIV_TEST_SMTP_PORT (scripts/test's mail server, or any on
// 127.0.0.1).
#include "AdminState.h"
#include "BCMailerDialog.h"
#include "BCRegistrationPage.h"
#include "BCRegistrationWatcher.h"
#include "BCUserRecord.h"
#include "BCWinsock.h"
#include "KestrimIds.h"
#include "RegistrationNotice.h"
#include "ZCFileStream.h"
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Answers for the user, so that the timings run on with nobody at the screen: a message box
// becomes a printed line and the reply IDOK, and a call for help does nothing.
class BenchApp : public CWinApp {
public:
    BenchApp() : CWinApp("Kestrim Registration Bench") {}
    int ShowMessageBox(HWND, LPCSTR text, LPCSTR, UINT) override
    {
        printf("  (box: %s)\n", text ? text : "");
        return IDOK;
    }
    void WinHelp(DWORD_PTR, UINT) override {}
} theApp;

// Runs the step to its end on the calling thread, so a step that waits for messages has to pump
// them itself.
double Ms(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* what, double ms, double floor)
{
    printf("%-48s %9.3f ms  floor %8.3f ms  ratio %7.1f\n", what, ms, floor, ms / floor);
}

void WriteRequests(const std::string& file, int count)
{
    ZCFileStream stream;
    stream.Open(file.c_str(), ZC_MODE_WRIT);
    for (int i = 0; i < count; ++i) {
        BCUserRecord r;
        const std::string nick = "user" + std::to_string(i);
        BCUserRecord::SetText(&r.nickname, nick.c_str());
        BCUserRecord::SetText(&r.email, (nick + "@kiv.example").c_str());
        BCUserRecord::SetText(&r.reason, "Joining the team");
        r.Serialize(stream, ZC_MODE_WRIT);
    }
    // Closed before returning, because the callers rename the file or have it merged straight
    // away.
    stream.Close();
}

// Turns the mailer's callbacks into a flag that BenchMail can poll: done is 0 while the mail is
// under way, 1 once it is sent and -1 after a reset.
class Mailer : public BCMailerDialog {
public:
    Mailer() : BCMailerDialog(0, IDD_TEXT, nullptr, 0, nullptr) {}
    void OnMailSent() override { done = 1; }
    void ResetMailer() override
    {
        done = -1;
        BCMailerDialog::ResetMailer();
    }
    int done = 0;
};

// Dispatches messages until done() holds or 20 seconds have passed; it doesn't say which, so the
// caller must look at its own condition afterwards.
void PumpUntil(const std::function<bool()>& done)
{
    MSG msg;
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    for (DWORD start = GetTickCount(); !done() && GetTickCount() - start < 20000;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            // Sleeps until input comes, but for 10 ms at most, so done() is asked again even when
            // no message arrives and the loop doesn't spin.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
}

void BenchMerge()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "kiv-regbench";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string file = folder + "\\NewRegisterReq.dat", store = folder + "\\RegisterReq";
    // Removes a store left by an earlier run, which would otherwise add its requests to the 1,000
    // counted here.
    DeleteRecordFilePair(store.c_str());

    WriteRequests(file, 1000);
    const double floor = Ms([&] {
        MoveFileExA(file.c_str(), (file + ".moved").c_str(), 0);
        DeleteFileA((file + ".moved").c_str());
    });
    // The floor has just moved and deleted the first file, so the merge needs a new one of the
    // same content.
    WriteRequests(file, 1000);
    BCRegistrationWatcher watcher;
    watcher.SetFiles(10, store.c_str(), file.c_str());
    watcher.LoadRequests();
    int taken = 0;
    const double merge = Ms([&] { taken = watcher.MergeNewRequests().entries; });
    printf("merged %d requests\n", taken);
    Print("merge of 1,000 requests", merge, floor);
    // A second watcher starts with nothing in memory, so its load has to read the store that the
    // merge wrote.
    BCRegistrationWatcher again;
    again.SetFiles(10, store.c_str(), file.c_str());
    const double load = Ms([&] { again.LoadRequests(); });
    Print("load of 1,000 stored requests", load, floor);
    watcher.DeleteRequests();
    again.DeleteRequests();
    DeleteRecordFilePair(store.c_str());
    // RemoveDirectoryA removes only an empty folder, so the record files have to go first.
    RemoveDirectoryA(folder.c_str());
}

// The User Registration page made on 1,000 waiting requests (a row each),
// against the same rows put into a bare report list.
void BenchPageRefill()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "kiv-refillbench";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string file = folder + "\\NewRegisterReq.dat", store = folder + "\\RegisterReq";
    DeleteRecordFilePair(store.c_str());
    WriteRequests(file, 1000);
    // The page takes its rows from this shared watcher, so the requests are loaded and merged
    // before the page is made, outside the timed part.
    BCRegistrationWatcher& w = Registrations();
    w.SetFiles(10, store.c_str(), file.c_str());
    w.LoadRequests();
    w.MergeNewRequests();

    CDialog host(IDD_TEXT);
    host.Create(IDD_TEXT);
    const double floor = Ms([&] {
        // The list is created without WS_VISIBLE and destroyed within the same step: the floor
        // covers making, filling and removing it, but no painting.
        HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 400, 200, host.m_hWnd, nullptr,
                                    nullptr, nullptr);
        // A report list shows its items only under columns, so these are added before the rows.
        for (int c = 0; c < 4; ++c) {
            LVCOLUMNA column = {};
            column.mask = LVCF_WIDTH;
            column.cx = 90;
            SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(c), LPARAM(&column));
        }
        for (int i = 0; i < w.GetCount(); ++i) {
            LVITEMA item = {};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            // Points at the record's own text; the list control copies it during the insert.
            item.pszText = w.GetAt(i)->nickname;
            SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
        }
        DestroyWindow(list);
    });
    BCRegistrationPage page(&host);
    int rows = 0;
    const double refill = Ms([&] {
        page.Create(IDD_REGISTRATION, &host);
        // Read right after Create, with no messages pumped in between, so it counts the rows that
        // Create itself put in.
        rows = page.GetList().GetItemCount();
    });
    printf("page rows %d\n", rows);
    Print("registration page filled with 1,000 requests", refill, floor);
    // The page goes before its host window, and before the requests that it lists are deleted.
    page.DestroyWindow();
    host.DestroyWindow();
    w.DeleteRequests();
    DeleteRecordFilePair(store.c_str());
    RemoveDirectoryA(folder.c_str());
}

void BenchMail()
{
    const char* port = getenv("KIV_TEST_SMTP_PORT");
    if (!port) {
        printf("mail: KIV_TEST_SMTP_PORT not set, skipped\n");
        return;
    }
    // Fills g_winsock, through which the floor below makes its socket calls, so it has to come
    // first; UnloadWinsock ends the run.
    LoadWinsockWithoutEventSelection("wsock32.dll");
    // The socket is left in blocking mode, so connect returns only when the connection is made or
    // has failed, and its time is the floor.
    const double floor = Ms([&] {
        SOCKET s = g_winsock.socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = g_winsock.htons(uint16_t(atoi(port)));
        a.sin_addr.s_addr = g_winsock.inet_addr("127.0.0.1");
        g_winsock.connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        g_winsock.closesocket(s);
    });
    SetSettingText(&Admin().adminSettings.adminEmail, "admin@kiv.example");
    SetSettingText(&Admin().adminSettings.smtpServer, "127.0.0.1");
    Mailer mailer;
    mailer.Create(IDD_TEXT);
    mailer.SetSmtpPort(uint16_t(atoi(port)));
    // Built outside the timed step, so making the password and the text doesn't count towards the
    // mail.
    const std::string body = BuildRegistrationNotice("Welcome.", "1001", MakeInitialPassword().c_str());
    const double mail = Ms([&] {
        // SendMail only starts the mail, which goes on while messages are pumped. If it returns
        // false there is nothing to wait for.
        if (mailer.SendMail("bench@kiv.example", body.c_str(), "Kiv Registration"))
            PumpUntil([&] { return mailer.done != 0; });
    });
    // Anything but 1 prints as failed, including a 0 left when the 20 seconds ran out.
    printf("mail outcome %s\n", mailer.done == 1 ? "sent" : "failed");
    Print("one notice to the mail server, start to sent", mail, floor);
    mailer.DestroyWindow();
    UnloadWinsock();
}

} // namespace

int main()
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    BenchMerge();
    BenchPageRefill();
    BenchMail();
    return 0;
}
