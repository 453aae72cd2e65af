// Start-up steps, message and handle dispatch, periodic pass and stop.
#include "BCServerThread.h"
#include "ServerFiles.h"
#include "BCSettings.h"
#include "BCWinsock.h"
#include "ServerLog.h"

// Brings the server up step by step, runs its loop on one thread and takes it down again. Start
// calls InitServer, sets the timer and enters Run; signalled handles are served in OnHandle,
// posted messages in OnMessage and the periodic work in OnTimer. RequestStop sets an event that
// leads the loop to Stop, which signs the users off, has queued stores written while the database
// pool still exists, and then ends the loop.
BCServerThread::BCServerThread(const BCServerParts& parts) : m_parts(parts) { m_core.SetProtocol(parts.protocol); }

BCServerThread::~BCServerThread()
{
    StopTimer();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

int BCServerThread::Init()
{
    m_stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_stopEvent)
        return 0;
    if (!BCWorkerThread::Init()) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
        return 0;
    }
    AddWaitHandle(m_stopEvent);
    return 1;
}

void BCServerThread::GetInstallDirectory() { ReadInstallDirectory(m_installDirectory, sizeof m_installDirectory); }

int BCServerThread::ReloadSettings() { return ReloadServerSettings(); }

// A missing factory counts as success only where SkipsMissingParts allows it; m_pool then stays
// null, which OnMessage and ShutdownServer test for. When Create fails, the port and Winsock are
// given back here, since InitServer just returns.
int BCServerThread::OpenDatabasePool()
{
    if (!m_parts.makeDatabasePool && SkipsMissingParts())
        return 1;
    m_pool = m_parts.makeDatabasePool ? m_parts.makeDatabasePool(*this) : nullptr;
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Initing Database");
    if (!m_pool || !m_pool->Create()) {
        m_core.GetUdpPort().CloseUdpPort();
        UnloadWinsock();
        if (m_pool)
            m_pool->Stop();
        delete m_pool;
        m_pool = nullptr;
        return 0;
    }
    return m_pool->Start();
}

int BCServerThread::InitServer()
{
    GetInstallDirectory();
    if (!LoadWinsock("Ws2_32.dll"))
        return 0;

    GetServerFileName(m_installDirectory, "Externals Conf", "Externals.Conf", m_externalsFile, sizeof m_externalsFile);
    if (m_parts.loadExternals)
        m_parts.loadExternals(m_externalsFile);

    if (!ReloadSettings())
        return 0;
    OpenLog();
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, BC_SERVER_VERSION_LINE);
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Loading Socket Dll");

    if (!m_core.GetUserTable().Init(BC_USER_BUCKETS))
        return 0;

    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Init Listen Port");
    DWORD port = GetServerSettings().udpListenPort;
    // Without the range test the cast would wrap: a setting of 69536 would open port 4000.
    if (port > 0xFFFF || !m_core.GetUdpPort().OpenUdpPort(this, uint16_t(port))) {
        UnloadWinsock();
        return 0;
    }

    if (!OpenDatabasePool())
        return 0;

    if (m_parts.web) {
        if (!m_parts.web->ApplyHttpdSetting())
            return 0;
    } else if (GetServerSettings().enableHttpd && !SkipsMissingParts()) {
        return 0; // asked for, and not there to start
    }

    if (!m_parts.pipe && SkipsMissingParts())
        return 1;
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Initing Pipe");
    if (!m_parts.pipe || !m_parts.pipe->Create(*this) || !m_parts.pipe->Connect())
        return 0;
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Listening Pipe");
    return 1;
}

// Blocks until the loop has ended. onRunning is called on this thread before the loop begins, so
// it has to return before anything is served.
int BCServerThread::Start()
{
    if (!InitServer())
        return 0;
    // What the system granted, not what was asked: it rounds and caps the
    // size, and the queue's depth decides how late a burst is served.
    WriteServerLog(BC_LOG_DEBUG, "UDP Receive Buffer %d", m_core.GetUdpPort().GetReceiveBuffer());
    if (!StartTimer(BC_PERIODIC_MS))
        return 0;
    m_core.SetServerRunning(1);
    if (m_parts.onRunning)
        m_parts.onRunning();
    Run();
    return 1;
}

// WriteOutStores calls this too, to serve replies while the stop holds up the normal loop.
// Database messages are ignored while m_pool is null.
LRESULT BCServerThread::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BC_MSG_REQUEST:
    case BC_MSG_DB_RELEASE:
        if (m_pool)
            m_pool->HandleReply(message, wParam, lParam);
        break;
    case BC_MSG_PAGE:
        if (m_parts.web)
            m_parts.web->WritePageFile(wParam, lParam);
        break;
    default:
        break;
    }
    return 1;
}

void BCServerThread::OnHandle(HANDLE handle)
{
    if (handle == m_core.GetUdpPort().GetEvent()) {
        // A full batch means the socket stays signalled, and it stands
        // before the pipe and the timer in the wait set: serve them now
        // when they are due, so that a flood cannot starve them.
        if (m_core.OnUdpEvent())
            ServeStarvedHandles();
    } else if (m_parts.pipe && handle == m_parts.pipe->GetEvent())
        m_parts.pipe->Service();
    else if (m_parts.pipe && handle == m_parts.pipe->GetPauseTimer())
        m_parts.pipe->OnPauseTimer();
    else if (handle == m_stopEvent)
        Stop();
}

// The zero timeouts poll without blocking. The timer is polled only if it stands in the wait set,
// and is served at most once per call.
void BCServerThread::ServeStarvedHandles()
{
    HANDLE timer = GetTimer();
    if (m_parts.pipe && WaitForSingleObject(m_parts.pipe->GetEvent(), 0) == WAIT_OBJECT_0)
        m_parts.pipe->Service();
    for (int i = 0; i < GetWaitCount(); ++i) {
        if (GetWaitHandle(i) == timer && WaitForSingleObject(timer, 0) == WAIT_OBJECT_0) {
            OnTimer();
            break;
        }
    }
}

void BCServerThread::OnTimer() { RunPeriodicTasks(); }

// Resending and the end of the pass do not depend on a protocol part; the keep-alive check and the
// broadcasts are skipped without one.
void BCServerThread::RunPeriodicTasks()
{
    BCProtocolPart* protocol = m_core.GetProtocol();
    if (protocol)
        protocol->CheckKeepAlives(m_core);
    m_core.ResendUnacked();
    if (protocol)
        protocol->SendBroadcastQueue(m_core);
    m_core.EndPass();
    CloseLogFile();
}

// Sets the event and nothing more, so the shutdown itself runs on the server thread through
// OnHandle, not on the caller's.
void BCServerThread::RequestStop()
{
    if (m_stopEvent)
        SetEvent(m_stopEvent);
}

// Users are disconnected while the pool is still there to take the stores this causes. EndLoop
// comes last, so Start returns after the shutdown is done.
void BCServerThread::Stop()
{
    StopTimer();
    m_core.DisconnectAllUsers();
    ShutdownServer();
    EndLoop();
}

void BCServerThread::WriteOutStores()
{
    // The threads' stop order goes to the head of their queues: what is
    // still queued behind it (the stores of the last sign-offs, acknowledged
    // to their senders long ago) would be lost. Wait while they make
    // headway, serving the replies meanwhile.
    auto pending = [this] {
        // Each count calls SaveKeptMessages again and adds what it reports to the queue's length.
        // m_pool must not be null here; ShutdownServer tests it before the call.
        const size_t kept = m_parts.protocol ? m_parts.protocol->SaveKeptMessages() : 0;
        return kept + size_t(m_pool->GetQueuedCount());
    };
    size_t left = pending();
    for (int idle = 0, waited = 0; left && idle < BC_STOP_IDLE_TURNS && waited < BC_STOP_MOST_TURNS; ++waited) {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        while (GetMessage(&message, &wParam, &lParam))
            OnMessage(message, wParam, lParam);
        Sleep(BC_STOP_TURN_MS);
        const size_t now = pending();
        // Headway is a total lower than the turn before: 5, 5, 4 takes idle to 1 and back to 0. At
        // 10 ms a turn, 100 idle turns in a row give up after about a second.
        idle = now < left ? 0 : idle + 1;
        left = now;
    }
    if (left)
        WriteServerLog(BC_LOG_ERROR, "Unsaved Msg%d", int(left));
}

// Winsock is unloaded after the port is closed and the web part stopped. The pool was made by this
// object and is deleted here, while pipe and web part are only closed or stopped. The log file is
// closed last, because WriteOutStores may still write an error to it.
void BCServerThread::ShutdownServer()
{
    if (m_parts.pipe)
        m_parts.pipe->Close();
    if (m_pool) {
        WriteOutStores();
        m_pool->Stop();
        delete m_pool;
        m_pool = nullptr;
    }
    m_core.GetUdpPort().CloseUdpPort();
    m_core.GetUserTable().Free();
    if (m_parts.web)
        m_parts.web->Stop();
    UnloadWinsock();
    CloseLogFile();
}
