// The web thread: listening, accepting, the idle sweep, and the page
// requests that travel to the main thread and back.
#include "BCHttpServerThread.h"
#include "BCWinsock.h"
#include "ServerClock.h"
#include "ServerMessages.h"

// Runs the gateway's clients on one thread, from the accept to their deletion. New clients enter
// through the listener, the timer ends slow ones, and OnMessage routes page traffic: requests go
// on to the main thread and come back as orders. A connection that is to be deleted while its page
// is out moves from m_connections to m_orphans and stays there until its order returns. Pointers
// that arrive in messages may be stale, so they are looked up in these lists before they are used.
BCHttpListener::BCHttpListener(UINT notice, BCHttpServerThread* thread)
    : BCEventListenSocket(notice, thread), m_thread(thread)
{
}

void BCHttpListener::OnAccept(int error)
{
    if (error)
        return;
    // Room is made before the new connection exists, so the newcomer cannot be the one that is
    // ended.
    m_thread->MakeRoom();
    BCHttpConnection* connection = m_thread->CreateConnection();
    if (!m_thread->AcceptConnection(connection, FD_READ | FD_WRITE | FD_CLOSE))
        return;
    // This must come before the count, which compares the peer address recorded here. Over the
    // limit, the newcomer is ended and the older connections stay.
    connection->OnAccepted();
    if (m_thread->CountFromAddress(connection->GetPeerAddress()) > BC_HTTP_PER_ADDRESS)
        connection->TimeOut();
}

BCHttpServerThread::BCHttpServerThread(BCWorkerThread* mainThread, const BCHttpConfig& config)
    : m_mainThread(mainThread), m_config(config)
{
    // The text belongs to the thread's own copy of the configuration, so the pointer does not
    // depend on the caller's object.
    SetListenAddress(m_config.listenAddress.empty() ? nullptr : m_config.listenAddress.c_str());
    CreateListener();
}

BCHttpServerThread::~BCHttpServerThread() { CloseAll(); }

BCEventListenSocket* BCHttpServerThread::CreateListenSocket(UINT notice, BCTcpServerThread*)
{
    return new BCHttpListener(notice, this);
}

BCHttpConnection* BCHttpServerThread::CreateConnection() { return new BCHttpConnection(this); }

uint16_t BCHttpServerThread::GetListenPort() const { return m_listener ? m_listener->GetLocalPort() : 0; }

int BCHttpServerThread::Listen(uint16_t port)
{
    if (!BCTcpServerThread::Listen(port)) {
        CloseAll();
        return 0;
    }
    m_listening = 1;
    BOOL on = TRUE;
    g_winsock.setsockopt(m_listener->GetHandle(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                         sizeof on);
    return 1;
}

void BCHttpServerThread::CloseAll()
{
    BCTcpServerThread::CloseAll();
    // Orphans have left m_connections, so the base class no longer reaches them and they are
    // deleted here.
    for (int i = m_orphans.GetCount() - 1; i >= 0; --i)
        delete m_orphans[i];
    m_orphans.Free();
    m_listening = 0;
}

int BCHttpServerThread::StartListening()
{
    if (!Listen(m_config.port))
        return 0;
    StartTimer(BC_HTTP_SWEEP_MS);
    return 1;
}

void BCHttpServerThread::StopListening()
{
    StopTimer();
    CloseAll();
    EndLoop();
}

void BCHttpServerThread::OnTimer()
{
    const uint32_t now = ServerNow();
    for (int i = m_connections.GetCount() - 1; i >= 0; --i) {
        auto* connection = static_cast<BCHttpConnection*>(m_connections[i]);
        if (connection->IsFinished())
            continue;
        // Unsigned subtraction stays right when the clock wraps: now 5 and last activity
        // 0xFFFFFFFB give 10. The second test catches a client that stays active but does not
        // complete its head, which the idle limit alone would let live on.
        if (now - connection->GetLastActivity() >= m_config.idleSeconds
            || (!connection->HasHead() && now - connection->GetAcceptTime() >= BC_HTTP_HEAD_SECONDS))
            connection->TimeOut();
    }
}

// Finished connections take no part in the count. With MAXIMUM_WAIT_OBJECTS at 64 the limit is 61.
// If each live connection already has its head, none is ended.
void BCHttpServerThread::MakeRoom()
{
    int live = 0;
    BCHttpConnection* oldest = nullptr;
    for (int i = 0; i < m_connections.GetCount(); ++i) {
        auto* connection = static_cast<BCHttpConnection*>(m_connections[i]);
        if (connection->IsFinished())
            continue;
        ++live;
        // The signed difference orders the times across a wrap: 0xFFFFFFFE minus 3 is -5, so the
        // first is older.
        if (!connection->HasHead() && (!oldest || int32_t(connection->GetAcceptTime() - oldest->GetAcceptTime()) < 0))
            oldest = connection;
    }
    if (live >= BC_HTTP_MAX_CONNECTIONS && oldest)
        oldest->TimeOut();
}

int BCHttpServerThread::CountFromAddress(uint32_t address)
{
    int count = 0;
    for (int i = 0; i < m_connections.GetCount(); ++i) {
        auto* connection = static_cast<BCHttpConnection*>(m_connections[i]);
        if (!connection->IsFinished() && connection->GetPeerAddress() == address)
            ++count;
    }
    return count;
}

void BCHttpServerThread::OnPageDone(WPARAM code, BCPageOrder* order)
{
    if (!order)
        return;
    BCHttpConnection* connection = order->connection;
    // The order's pointer is only compared until one of the two lists confirms that the connection
    // still exists.
    const bool live = HasConnection(connection);
    int orphan = -1;
    for (int i = 0; !live && i < m_orphans.GetCount(); ++i)
        if (m_orphans[i] == connection)
            orphan = i;
    if (live || orphan >= 0)
        connection->ApplyPageOrder(*order); // its page file goes with it
    // The order is used up once applied; OnPageReturned gets only whether the page was written.
    delete order;
    if (live) {
        connection->OnPageReturned(code == BC_PAGE_READY);
    } else if (orphan >= 0) {
        m_orphans.RemoveAt(orphan);
        delete connection;
    }
}

LRESULT BCHttpServerThread::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For BC_MSG_REQUEST the same parameter is a BCPageOrder, so this pointer means something only
    // in the cases that treat it as a connection.
    auto* connection = reinterpret_cast<BCHttpConnection*>(lParam);
    switch (message) {
    case BC_MSG_REQUEST:
        if (wParam == BC_PAGE_READY || wParam == BC_WEB_PAGE_FAILED)
            OnPageDone(wParam, reinterpret_cast<BCPageOrder*>(lParam));
        return 1;
    case BC_MSG_THREAD_CONTROL:
        if (wParam == BC_THREAD_START)
            return StartListening();
        if (wParam == BC_THREAD_STOP)
            StopListening();
        return 1;
    case BC_MSG_PAGE:
        if (wParam == BC_WEB_SEND_CHUNK) {
            // The message was queued, and the connection may have been deleted before its turn
            // came.
            if (HasConnection(connection))
                connection->SendFileChunk();
            return 1;
        }
        return m_mainThread ? m_mainThread->PostMessage(message, wParam, lParam) : 0;
    case BC_MSG_DELETE_SOCKET:
        // The main thread still holds a connection whose page is out: it
        // is deleted when the page comes back.
        if (wParam == BC_DELETE_CONNECTION && HasConnection(connection) && connection->IsPageOut()) {
            if (RemoveConnection(connection))
                m_orphans.Append(connection);
            return 1;
        }
        return BCTcpServerThread::OnMessage(message, wParam, lParam);
    default:
        return BCTcpServerThread::OnMessage(message, wParam, lParam);
    }
}
