// Socket table look-ups and the dispatch of socket notices.
#include "BCSocketTable.h"
#include "BCEventSocket.h"

// Keeps the pairs in an array and answers each look-up by a scan from index 0, so the first match
// wins. Registration messages add and remove pairs, and a notice goes through Find to its socket's
// DispatchNetworkEvent. The table holds bare pointers and deletes no socket, so a socket has to be
// unregistered before it goes away.
int BCSocketTable::Add(BCEventSocket* socket, SOCKET handle) { return m_pairs.Append(Pair{handle, socket}); }

int BCSocketTable::RemoveAt(SOCKET handle)
{
    for (int i = 0; i < m_pairs.GetCount(); ++i) {
        if (m_pairs[i].handle == handle) {
            m_pairs.RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

BCEventSocket* BCSocketTable::Find(SOCKET handle) const
{
    for (int i = 0; i < m_pairs.GetCount(); ++i)
        if (m_pairs[i].handle == handle)
            return m_pairs[i].socket;
    return nullptr;
}

BCEventSocket* BCSocketTable::FindByEvent(HANDLE event) const
{
    for (int i = 0; i < m_pairs.GetCount(); ++i)
        if (m_pairs[i].socket->GetEvent() == event)
            return m_pairs[i].socket;
    return nullptr;
}

void BCSocketTable::Dispatch(SOCKET handle, LPARAM eventAndError) const
{
    BCEventSocket* socket = Find(handle);
    // A notice may still be queued when its socket has been unregistered; it then finds no pair
    // and is dropped.
    if (socket)
        socket->DispatchNetworkEvent(WSAGETSELECTEVENT(eventAndError), WSAGETSELECTERROR(eventAndError));
}

int BCSocketTable::HandleOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT value = 0;
    switch (message) {
    case BC_MSG_SOCKET_EVENT:
        Dispatch(SOCKET(wParam), lParam);
        value = 1;
        break;
    case BC_MSG_SOCKET_REGISTER:
        value = Add(reinterpret_cast<BCEventSocket*>(wParam), SOCKET(lParam));
        break;
    case BC_MSG_SOCKET_UNREGISTER:
        value = RemoveAt(SOCKET(lParam));
        break;
    default:
        return 0;
    }
    // The return value says only that the message was handled. A registration that fails returns 1
    // here, with 0 in *result.
    if (result)
        *result = value;
    return 1;
}
