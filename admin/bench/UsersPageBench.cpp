// Timing of the User Management page on SQLite and PostgreSQL, run by hand
// (not a test): "All Users" of 10,000 from Start Search to the end of the
// search and to the last row drawn, beside a bare select of the same
// columns in this process.
#include "AdminState.h"
#include "BCUserManagementPage.h"
#include "KestrimIds.h"
#include "WorkerRig.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;
// Takes a starting point instead of a step to run, so Run can read two times, search ended and
// last row drawn, from one start.
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// The number of users to insert, with UINs from 1001 up; main replaces it with the first argument
// when there is one.
int g_users = 10000;
// Set when the program gets a second argument, whatever its text: the page is then kept hidden,
// which takes the drawing out of the figures.
bool argc_hidden = false;

// Inserts g_users rows in one transaction. A failed insert returns false before the commit, and
// Run then leaves this database out.
bool Fill(const OdbcConnection& sql)
{
    SQLSetConnectAttr(sql.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    OdbcStatement insert(sql);
    SQLINTEGER uin = 0;
    char nick[21], email[61];
    SQLPrepare(insert, OdbcText("insert into kivusers_tb (uin,nickname,firstname,lastname,email) values (?,?,?,?,?)"),
               SQL_NTS);
    // Bound by address: each execute picks up the current uin, nick and email, so the loop below
    // only has to rewrite the buffers.
    SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &uin, 0, nullptr);
    for (SQLUSMALLINT p = 2; p <= 4; ++p)
        SQLBindParameter(insert, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, nick, sizeof nick, nullptr);
    SQLBindParameter(insert, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 60, 0, email, sizeof email, nullptr);
    for (uin = 1001; uin < 1001 + g_users; ++uin) {
        snprintf(nick, sizeof nick, "user%d", int(uin));
        snprintf(email, sizeof email, "user%d@corp.example", int(uin));
        if (!SQL_SUCCEEDED(SQLExecute(insert)))
            return false;
    }
    SQLEndTran(SQL_HANDLE_DBC, sql.Dbc(), SQL_COMMIT);
    SQLSetConnectAttr(sql.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return true;
}

// The floor for both figures: the same rows fetched into local buffers, with no worker, messages
// or list control involved.
double BareSelect(const OdbcConnection& sql)
{
    const auto start = Clock::now();
    OdbcStatement stmt(sql);
    SQLExecDirect(stmt, OdbcText("select uin,nickname,firstname,lastname,email from kivusers_tb "), SQL_NTS);
    SQLINTEGER uin;
    char texts[4][121];
    SQLLEN ind[5];
    SQLBindCol(stmt, 1, SQL_C_SLONG, &uin, 0, &ind[0]);
    for (SQLUSMALLINT c = 0; c < 4; ++c)
        SQLBindCol(stmt, SQLUSMALLINT(c + 2), SQL_C_CHAR, texts[c], sizeof texts[c], &ind[c + 1]);
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    }
    return Ms(start);
}

class BenchApp : public CWinApp {
public:
    BenchApp() : CWinApp("Kestrim Users Bench") {}
} theApp;

// Empties the message queue and returns without waiting, so a caller that expects more messages
// has to wait between calls.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Run(TestDbKind kind, CWnd& host)
{
    WorkerRig rig(kind);
    std::string problem;
    if (!rig.Prepare(&problem) || !Fill(rig.sql)) {
        printf("%s: not run (%s)\n", TestDbKindName(kind), problem.c_str());
        return;
    }
    const double bare = BareSelect(rig.sql);
    BCUserManagementPage page(&host);
    page.Create(IDD_USERS, &host);
    page.ShowWindow(argc_hidden ? SW_HIDE : SW_SHOW);
    // Lets the messages left from creating and showing the page run now, so they don't fall into
    // the first timed round.
    Pump();
    for (int round = 0; round < 2; ++round) { // the first warms the driver's caches
        const auto start = Clock::now();
        page.OnStartSearch();
        // The search is over when replySequence is back at 0. Each pass sleeps until input or for
        // 50 ms, then dispatches what came; without the pumping the page would never handle the
        // worker's replies.
        while (Admin().replySequence != 0)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), Pump();
        const double ended = Ms(start);
        BCAdminUserList& list = page.GetList();
        // Scrolls to the last row, and UpdateWindow then paints at once instead of leaving it to a
        // later message, so the second time includes the drawing.
        list.EnsureVisible(list.GetItemCount() - 1, FALSE);
        list.UpdateWindow();
        const double drawn = Ms(start);
        printf("%s: All Users %d rows: search ended %.1f ms (ratio %.2f), last row drawn %.1f ms (ratio %.2f); "
               "bare select %.1f ms\n",
               TestDbKindName(kind), list.GetItemCount(), ended, ended / bare, drawn, drawn / bare, bare);
    }
    // The page is destroyed and the queue emptied while rig still exists, so leftover messages are
    // not carried into the next database's run.
    page.DestroyWindow();
    Pump();
}

} // namespace

int main(int argc, char** argv)
{
    // Unbuffered, so each result appears as soon as it is printed, even when the output goes to a
    // pipe or the run is cut short.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc > 1)
        g_users = atoi(argv[1]);
    argc_hidden = argc > 2;
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    CWnd host;
    // One visible window serves as parent for the pages of both runs, so both databases are
    // measured at the same size.
    host.CreateEx(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0);
    for (TestDbKind kind : {TestDbKind::SQLite, TestDbKind::PostgreSQL})
        Run(kind, host);
    host.DestroyWindow();
    return 0;
}
