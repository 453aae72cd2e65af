// The worker rig's windows and waits.
#include "WorkerRig.h"
#include "AdminState.h"
#include "KivSchemaSetup.h"

namespace {

// The window procedure is static and is handed no rig, so it finds it here. Prepare sets the
// pointer before it makes the windows and the destructor clears it after they are gone, which
// allows one live rig at a time.
WorkerRig* g_rig = nullptr;
constexpr DWORD kReplyBoundMs = 30000; // a failure bound, not a timing

bool IsReply(UINT message) { return message >= WM_USER + 31 && message <= WM_USER + 70; }

} // namespace

LRESULT CALLBACK WorkerRig::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_rig && IsReply(message)) {
        if (window == g_rig->m_main) {
            ++g_rig->m_arrived;
            RouteDatabaseReply(message, wParam, lParam);
        } else {
            g_rig->m_received.push_back({message, wParam, lParam});
        }
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool WorkerRig::Prepare(std::string* problem)
{
    if (!m_db.Ready()) {
        *problem = m_db.Problem();
        return false;
    }
    if (!sql.Connect(ConnectString().c_str(), problem))
        return false;
    if (m_connect.empty() && CreateKivSchema(sql, [](const std::string&) {}) != 1) {
        *problem = "tables not made";
        return false;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KivWorkerRigWindow";
    // The result is not checked: for a later rig in the same process the class exists already,
    // registration fails, and CreateWindowA uses the class from before.
    RegisterClassA(&wc);
    g_rig = this;
    m_main = CreateWindowA(wc.lpszClassName, "main", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    m_page = CreateWindowA(wc.lpszClassName, "page", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    // Starts last, because the worker needs the main window as the target of its replies.
    if (!DatabaseClient().Start(m_main, ConnectString().c_str())) {
        *problem = "the worker did not connect";
        return false;
    }
    return true;
}

WorkerRig::~WorkerRig()
{
    // The order matters: after Stop no new reply comes, Pump routes those still queued while the
    // windows exist, and only then are the kept objects deleted. A reply taken out by WaitForReply
    // is no longer in the list and belongs to whoever took it.
    DatabaseClient().Stop();
    Pump();
    for (const BCReceivedReply& r : m_received)
        DeleteDatabaseReplyObject(r.code, r.value);
    if (m_page)
        DestroyWindow(m_page);
    if (m_main)
        DestroyWindow(m_main);
    g_rig = nullptr;
    Admin().replyWindow = nullptr;
    Admin().replySequence = 0;
    sql.Disconnect();
}

uint32_t WorkerRig::AsPage(uint32_t sequence)
{
    // The request is already posted when this runs, yet its reply cannot overtake it, as replies
    // are handled when this thread pumps.
    Admin().replyWindow = m_page;
    Admin().replySequence = sequence;
    return sequence;
}

void WorkerRig::Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool WorkerRig::WaitForReply(UINT code, uint32_t sequence, BCReceivedReply* reply)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Pump();
        for (size_t i = 0; i < m_received.size(); ++i)
            if (code ? m_received[i].code == code : m_received[i].sequence == sequence) {
                *reply = m_received[i];
                m_received.erase(m_received.begin() + long(i));
                return true;
            }
        // Unsigned subtraction stays right when the tick count wraps to 0.
        if (GetTickCount() - start > kReplyBoundMs)
            return false;
        // Wakes early for a message, and otherwise after 100 ms so that the bound is checked
        // again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

void WorkerRig::DestroyPage()
{
    DestroyWindow(m_page);
    m_page = nullptr;
}

std::string QueryText(const OdbcConnection& connection, const std::string& sql)
{
    OdbcStatement stmt(connection);
    char value[2048] = {};
    SQLLEN indicator = 0;
    if (!stmt.IsValid() || !SQL_SUCCEEDED(SQLExecDirect(stmt, OdbcText(sql.c_str()), SQL_NTS)))
        return "<failed>";
    if (!SQL_SUCCEEDED(SQLFetch(stmt)))
        return "<none>";
    if (!SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator)))
        return "<failed>";
    return indicator == SQL_NULL_DATA ? "<null>" : std::string(value);
}
