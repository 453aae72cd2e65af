// The pipe's life on the main thread: create, connect, the overlapped
// state machine read -> reply -> disconnect, the pause of an announced
// server message, and close.
#include "BCPipeServer.h"
#include "BCClock.h"
#include "BCServerThread.h"
#include "ServerLog.h"

BCPipeServer::BCPipeServer() = default;

BCPipeServer::~BCPipeServer() { Close(); }

int BCPipeServer::Create(const char* name, BCServerThread& thread)
{
    m_thread = &thread;
    if (!m_security.Build())
        return 0;
    m_event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    m_pauseTimer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    if (!m_event || !m_pauseTimer) {
        Close();
        return 0;
    }
    m_overlapped.hEvent = m_event;
    // Only this process may own the name, and only callers on this machine
    // are served: the administration program runs beside the server.
    m_pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              BC_PIPE_BUFFER_SIZE, BC_PIPE_BUFFER_SIZE, NMPWAIT_WAIT_FOREVER, m_security.Get());
    if (m_pipe == INVALID_HANDLE_VALUE || !thread.AddWaitHandle(m_event) || !thread.AddWaitHandle(m_pauseTimer)) {
        Close();
        return 0;
    }
    return 1;
}

int BCPipeServer::Connect()
{
    m_buffer.Reset();
    m_pending = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD error = ConnectNamedPipe(m_pipe, &m_overlapped) ? ERROR_PIPE_CONNECTED : GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            m_state = BC_PIPE_READING;
            SetEvent(m_event);
            return 1;
        }
        if (error == ERROR_IO_PENDING) {
            m_state = BC_PIPE_CONNECTING;
            m_pending = 1;
            return 1;
        }
        if (error != ERROR_NO_DATA)
            break;
        // A client came and went before the connect: clear it and wait anew.
        DisconnectNamedPipe(m_pipe);
    }
    // Nothing waits on the pipe now; the event must not wake the thread.
    ResetEvent(m_event);
    m_state = BC_PIPE_CONNECTING;
    return 0;
}

void BCPipeServer::Service()
{
    if (m_paused || m_pipe == INVALID_HANDLE_VALUE)
        return;
    if (m_pending) {
        DWORD bytes = 0;
        BOOL ok = GetOverlappedResult(m_pipe, &m_overlapped, &bytes, FALSE);
        if (!ok && GetLastError() == ERROR_IO_INCOMPLETE)
            return;
        m_pending = 0;
        switch (m_state) {
        case BC_PIPE_CONNECTING:
            if (!ok) {
                EndConnection();
                return;
            }
            m_state = BC_PIPE_READING;
            break;
        case BC_PIPE_READING:
            if (!ok || bytes < BC_PIPE_HEAD_SIZE) {
                EndConnection();
                return;
            }
            m_buffer.SetLength(bytes);
            m_state = BC_PIPE_REPLYING;
            break;
        case BC_PIPE_REPLYING:
            if (ok)
                AwaitClientClose();
            else
                EndConnection();
            return;
        default:
            EndConnection();
            return;
        }
    }
    if (m_state == BC_PIPE_READING)
        ReadRequest();
    else if (m_state == BC_PIPE_REPLYING)
        Reply();
}

void BCPipeServer::ReadRequest()
{
    if (ReadFile(m_pipe, m_buffer.GetData(), BC_PIPE_BUFFER_SIZE, nullptr, &m_overlapped)) {
        DWORD bytes = 0;
        // A message shorter than its head is no request.
        if (!GetOverlappedResult(m_pipe, &m_overlapped, &bytes, FALSE) || bytes < BC_PIPE_HEAD_SIZE) {
            EndConnection();
            return;
        }
        m_buffer.SetLength(bytes);
        m_state = BC_PIPE_REPLYING; // the event stays signalled: the reply follows on the next wait
        return;
    }
    if (GetLastError() == ERROR_IO_PENDING) {
        m_pending = 1;
        return;
    }
    // Longer than the buffer (ERROR_MORE_DATA), or the client has gone.
    EndConnection();
}

void BCPipeServer::Reply()
{
    switch (HandlePipeCommand()) {
    case BC_PIPE_PAUSE:
        // Nothing is in flight, so the event can rest until the timer.
        ResetEvent(m_event);
        m_paused = 1;
        m_pauseStart = BCClock::Milliseconds();
        ArmPauseTimer(BC_PIPE_ANNOUNCE_PAUSE_MS);
        return;
    case BC_PIPE_SEND_THEN_RELOAD:
        WriteReply();
        ReloadServer();
        return;
    default:
        WriteReply();
        return;
    }
}

void BCPipeServer::WriteReply()
{
    if (WriteFile(m_pipe, m_buffer.GetData(), m_buffer.GetMessageLength(), nullptr, &m_overlapped)) {
        AwaitClientClose();
        return;
    }
    if (GetLastError() == ERROR_IO_PENDING) {
        m_pending = 1;
        return;
    }
    EndConnection();
}

void BCPipeServer::AwaitClientClose()
{
    m_state = BC_PIPE_CLOSING;
    // A second message or the end of the client's handle completes this
    // read; either ends the connection.
    if (!ReadFile(m_pipe, m_buffer.GetData(), BC_PIPE_BUFFER_SIZE, nullptr, &m_overlapped)
        && GetLastError() == ERROR_IO_PENDING) {
        m_pending = 1;
        return;
    }
    EndConnection();
}

void BCPipeServer::EndConnection()
{
    m_buffer.Reset();
    m_pending = 0;
    if (m_pipe == INVALID_HANDLE_VALUE)
        return;
    DisconnectNamedPipe(m_pipe);
    Connect();
}

void BCPipeServer::ReloadServer()
{
    m_thread->ReloadSettings();
    if (BCWebGatewayPart* web = m_thread->GetWebGateway())
        web->ApplyHttpdSetting();
    OpenLog();
}

void BCPipeServer::ArmPauseTimer(uint64_t ms)
{
    LARGE_INTEGER due;
    due.QuadPart = -LONGLONG(ms) * 10000; // relative, in 100 ns
    SetWaitableTimer(m_pauseTimer, &due, 0, nullptr, nullptr, FALSE);
}

void BCPipeServer::OnPauseTimer()
{
    if (!m_paused)
        return;
    const uint64_t elapsed = BCClock::Milliseconds() - m_pauseStart;
    if (elapsed < BC_PIPE_ANNOUNCE_PAUSE_MS) {
        ArmPauseTimer(BC_PIPE_ANNOUNCE_PAUSE_MS - elapsed);
        return;
    }
    m_paused = 0;
    BCMessagingPart* messaging = m_thread->GetMessaging();
    if (messaging)
        messaging->AnnounceServerMessage(m_announceDate, m_announceType, m_announceCategory);
    ReplyByte(messaging ? 1 : 0);
    WriteReply();
}

void BCPipeServer::Close()
{
    if (m_pauseTimer)
        CancelWaitableTimer(m_pauseTimer);
    m_paused = 0;
    if (m_pipe != INVALID_HANDLE_VALUE) {
        CancelIo(m_pipe);
        if (m_pending) {
            DWORD bytes;
            GetOverlappedResult(m_pipe, &m_overlapped, &bytes, TRUE);
        }
        CloseHandle(m_pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }
    m_pending = 0;
    if (m_thread) {
        if (m_event)
            m_thread->RemoveWaitHandle(m_event);
        if (m_pauseTimer)
            m_thread->RemoveWaitHandle(m_pauseTimer);
    }
    if (m_event)
        CloseHandle(m_event);
    if (m_pauseTimer)
        CloseHandle(m_pauseTimer);
    m_event = nullptr;
    m_pauseTimer = nullptr;
    m_overlapped = {};
    m_state = BC_PIPE_CONNECTING;
}
