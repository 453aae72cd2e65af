// The TCP server thread's connection list, listening and deletion of
// finished connections.
#include "BCTcpServerThread.h"
#include "BCWinsock.h"
#include <cstdio>

// Keeps the connection list and the listener. A new connection is appended when its notice
// arrives; a finished one only causes a deletion order to be posted, so the delete happens in a
// later queue item and not inside the connection's own handler. The list decides what may be
// deleted: an order for a pointer no longer listed is ignored. CreateListener has to come before
// Listen, which fails without a listener.
BCTcpServerThread::~BCTcpServerThread()
{
    delete m_listener;
    m_connections.Free();
}

LRESULT BCTcpServerThread::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BC_MSG_CONNECTION:
        OnConnectionNotify(wParam, reinterpret_cast<BCEventSocket*>(lParam));
        return 1;
    case BC_MSG_DELETE_SOCKET:
        OnDeleteSocket(wParam, reinterpret_cast<BCEventSocket*>(lParam));
        return 1;
    case BC_MSG_TCP_IGNORED:
        return 1;
    default:
        return BCSocketWatchThread::OnMessage(message, wParam, lParam);
    }
}

int BCTcpServerThread::CreateListener()
{
    m_listener = CreateListenSocket(BC_MSG_DELETE_SOCKET, this);
    return 1;
}

void BCTcpServerThread::OnConnectionNotify(WPARAM kind, BCEventSocket* connection)
{
    if (kind == BC_CONNECTION_NEW) {
        Log(BC_TCP_LOG_LEVEL, "Accept New Socket");
        m_connections.Append(connection);
    } else if (kind == BC_CONNECTION_GONE) {
        PostMessage(BC_MSG_DELETE_SOCKET, BC_DELETE_CONNECTION, reinterpret_cast<LPARAM>(connection));
    }
}

void BCTcpServerThread::OnDeleteSocket(WPARAM kind, BCEventSocket* connection)
{
    // Kind 2 is not deleted here but posted again as kind 8, so it takes the same way as a
    // finished-connection notice.
    if (kind == BC_CONNECTION_GONE) {
        OnConnectionNotify(BC_CONNECTION_GONE, connection);
        return;
    }
    if (kind != BC_DELETE_CONNECTION)
        return;
    int index = FindConnection(connection);
    if (index < 0)
        return;
    // Unlisted before the delete, so code run by the destructor no longer finds the connection in
    // the list.
    m_connections.RemoveAt(index);
    char text[32];
    snprintf(text, sizeof text, "deleting %d", index);
    Log(BC_TCP_LOG_LEVEL, text);
    delete connection;
}

int BCTcpServerThread::FindConnection(BCEventSocket* connection) const
{
    for (int i = m_connections.GetCount() - 1; i >= 0; --i)
        if (m_connections[i] == connection)
            return i;
    return -1;
}

int BCTcpServerThread::HasConnection(BCEventSocket* connection) const { return FindConnection(connection) >= 0; }

int BCTcpServerThread::RemoveConnection(BCEventSocket* connection)
{
    int index = FindConnection(connection);
    if (index < 0)
        return 0;
    m_connections.RemoveAt(index);
    return 1;
}

int BCTcpServerThread::AcceptConnection(BCEventSocket* connection, long events)
{
    // Events are selected only after Accept has succeeded. On failure the object is deleted, so
    // the caller must not touch the pointer after a 0.
    if (m_listener && m_listener->Accept(connection, nullptr, nullptr) && connection->SelectEvents(events))
        return 1;
    RemoveConnection(connection);
    delete connection;
    return 0;
}

int BCTcpServerThread::Listen(uint16_t port)
{
    // The steps run in order and stop at the first failure: no listen call without a created
    // socket.
    int ok = m_listener && m_listener->Create(port, m_listenAddress)
             && g_winsock.listen(m_listener->GetHandle(), BC_LISTEN_BACKLOG) == 0;
    // Also reached when only listen failed, so that the created socket does not stay open.
    if (!ok && m_listener)
        m_listener->Close();
    char text[64];
    snprintf(text, sizeof text, ok ? "Open Listen On Port %d" : "Cant Listen On Port %d", int(port));
    Log(BC_TCP_LOG_LEVEL, text);
    return ok ? 1 : 0;
}

void BCTcpServerThread::CloseAll()
{
    // Going down keeps the indexes still to visit valid even if a deletion takes its own entry off
    // the list.
    for (int i = m_connections.GetCount() - 1; i >= 0; --i)
        delete m_connections[i];
    m_connections.Free();
    // The listener is closed but the object stays; the destructor deletes it.
    if (m_listener)
        m_listener->Close();
}
