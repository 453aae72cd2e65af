// Registration of sockets in the wait set and the dispatch of their
// network events in a fixed order.
#include "BCSocketWatchThread.h"
#include "BCEventSocket.h"
#include "BCWinsock.h"

// Turns registration messages and signalled events into calls on sockets. Registration keeps two
// lists in step: the wait set holds a socket's event, the table holds the socket itself. When the
// loop passes a signalled handle to OnHandle, the socket is found by that event and its recorded
// network events are dispatched one by one. Sent messages run on the caller's thread, posted ones
// through the queue.
LRESULT BCSocketWatchThread::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BC_MSG_SOCKET_REGISTER:
        return AddSocket(reinterpret_cast<BCEventSocket*>(wParam), SOCKET(lParam));
    case BC_MSG_SOCKET_UNREGISTER:
        return RemoveSocket(reinterpret_cast<BCEventSocket*>(wParam), SOCKET(lParam));
    case BC_MSG_SOCKET_EVENT:
        m_sockets.Dispatch(SOCKET(wParam), lParam);
        return 1;
    default:
        return 1;
    }
}

void BCSocketWatchThread::OnHandle(HANDLE handle) { DispatchSocketEvents(handle); }

int BCSocketWatchThread::AddSocket(BCEventSocket* socket, SOCKET handle)
{
    if (!AddWaitHandle(socket->GetEvent()))
        return 0;
    // The event is already in the wait set, so it is taken out again; an event without a pair
    // could not be mapped back to a socket.
    if (!m_sockets.Add(socket, handle)) {
        RemoveWaitHandle(socket->GetEvent());
        return 0;
    }
    return 1;
}

int BCSocketWatchThread::RemoveSocket(BCEventSocket* socket, SOCKET handle)
{
    // The table decides: a handle that is not listed leaves the wait set alone, so a second
    // unregistration just gives 0.
    if (!m_sockets.RemoveAt(handle))
        return 0;
    RemoveWaitHandle(socket->GetEvent());
    return 1;
}

void BCSocketWatchThread::DispatchSocketEvents(HANDLE handle)
{
    BCEventSocket* socket = m_sockets.FindByEvent(handle);
    if (!socket)
        return;
    WSANETWORKEVENTS events;
    // Besides copying the recorded events, this call clears the record and resets the event; a
    // manual-reset event would otherwise wake the loop again at once.
    if (g_winsock.WSAEnumNetworkEvents(socket->GetHandle(), socket->GetEvent(), &events) != 0)
        return;
    // The order counts when events arrive together: with FD_READ and FD_CLOSE both recorded, the
    // read handler runs before the close handler.
    static const struct {
        long event;
        int bit;
    } order[] = {
        {FD_READ, FD_READ_BIT},     {FD_WRITE, FD_WRITE_BIT},     {FD_CLOSE, FD_CLOSE_BIT},
        {FD_ACCEPT, FD_ACCEPT_BIT}, {FD_CONNECT, FD_CONNECT_BIT},
    };
    for (const auto& e : order) {
        if (!(events.lNetworkEvents & e.event))
            continue;
        // A handler that closed or deleted the socket ends the batch.
        if (m_sockets.FindByEvent(handle) != socket || !socket->IsOpen())
            return;
        socket->DispatchNetworkEvent(e.event, events.iErrorCode[e.bit]);
    }
}

LRESULT BCSocketWatchThread::SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return OnMessage(message, wParam, lParam);
}

int BCSocketWatchThread::PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(message, wParam, lParam);
}

int BCSocketWatchThread::SelectSocketEvents(SOCKET socket, WSAEVENT event, long events)
{
    // WSAEventSelect also makes the socket non-blocking, and selecting 0 events does not undo
    // that.
    return g_winsock.WSAEventSelect(socket, event, events) == 0;
}
