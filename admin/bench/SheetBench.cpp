// Timing of the user sheet's save, run by hand (not a test): a New user's
// round trip from OK to the next UIN (the insert with its password digest)
// and the same with the notice mailed from OK to "E-mail Sent", each with
// its ratio to a floor measured in the same run: one request of the
// worker that does nothing but read (the list of UINs). The mail needs
// KIV_TEST_SMTP_PORT (scripts/test's mail server, or any on 127.0.0.1).
#include "AdminState.h"
#include "BCAccountSheet.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "BCWinsock.h"
#include "GuiDriver.h"
#include "KestrimIds.h"
#include "WorkerRig.h"
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

class BenchApp : public CWinApp {
public:
    BenchApp() : CWinApp("Kestrim Sheet Bench") {}
    int ShowMessageBox(HWND, LPCSTR text, LPCSTR, UINT) override
    {
        ++boxes;
        last = text ? text : "";
        return IDOK;
    }
    void WinHelp(DWORD_PTR, UINT) override {}
    int boxes = 0;
    std::string last;
} theApp;

double Ms(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* what, double ms, double floor)
{
    printf("%-52s %9.3f ms  floor %8.3f ms  ratio %7.1f\n", what, ms, floor, ms / floor);
}

} // namespace

int main()
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    WorkerRig rig(TestDbKind::SQLite);
    std::string problem;
    if (!rig.Prepare(&problem)) {
        printf("no database: %s\n", problem.c_str());
        return 0;
    }
    LoadWinsockWithoutEventSelection("wsock32.dll");
    SetSettingText(&Admin().adminSettings.adminEmail, "admin@kiv.example");
    SetSettingText(&Admin().adminSettings.smtpServer, "127.0.0.1");
    const char* port = getenv("KIV_TEST_SMTP_PORT");

    constexpr int kRounds = 20;
    double floor = 0;
    for (int i = 0; i < kRounds; ++i)
        floor += Ms([&] {
            BCReceivedReply reply;
            rig.AsPage(DatabaseClient().PostListUins());
            rig.WaitFor(WM_DB_LIST_UINS, &reply);
            DeleteDatabaseReplyObject(reply.code, reply.value);
        });
    floor /= kRounds;

    BCUserRecord* record = new BCUserRecord();
    BCAccountSheet sheet(record, SheetSetupOf(SHEET_NEW_USER), 0, nullptr);
    if (port)
        sheet.SetSmtpPort(uint16_t(atoi(port)));
    double save = 0, mail = 0;
    guidriver::RunLater([&] {
        guidriver::PumpPending();
        HWND ok = GetDlgItem(sheet.m_hWnd, IDOK), cancel = GetDlgItem(sheet.m_hWnd, IDCANCEL);
        HWND notice = GetDlgItem(sheet.m_hWnd, IDC_SHEET_SEND_NOTICE);
        HWND email = GetDlgItem(sheet.GetPage(0)->m_hWnd, IDC_MAIN_EMAIL);
        guidriver::Click(notice); // off
        for (int i = 0; i < kRounds; ++i)
            save += Ms([&] {
                SetWindowTextA(cancel, "Cancel");
                guidriver::Click(ok);
                guidriver::PumpUntil([&] { return guidriver::GetText(cancel) == "Done"; }, 20000);
            });
        save /= kRounds;
        if (port) {
            guidriver::Click(notice); // on
            SetWindowTextA(email, "bench@kiv.example");
            const int before = theApp.boxes;
            mail = Ms([&] {
                guidriver::Click(ok);
                guidriver::PumpUntil([&] { return theApp.boxes > before; }, 20000);
            });
            printf("mail outcome: %s\n", theApp.last.c_str());
        }
        sheet.EndDialog(IDCANCEL);
    });
    sheet.DoModal();
    delete sheet.GetRecord();
    printf("users stored: %d\n", UsedUins().Count());
    Print("New user saved, OK to the next UIN (with digest)", save, floor);
    if (port)
        Print("New user saved and mailed, OK to \"E-mail Sent\"", mail, floor);
    else
        printf("mail: KIV_TEST_SMTP_PORT not set, skipped\n");
    UnloadWinsock();
    return 0;
}
