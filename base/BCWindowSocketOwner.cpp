// A window that owns sockets: messages to it and the sockets library's
// notification by window message.
#include "BCSocketOwner.h"
#include "BCWinsock.h"

LRESULT BCWindowSocketOwner::SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(m_window, message, wParam, lParam);
}

int BCWindowSocketOwner::PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(m_window, message, wParam, lParam) ? 1 : 0;
}

int BCWindowSocketOwner::SelectSocketEvents(SOCKET socket, WSAEVENT, long events)
{
    return g_winsock.WSAAsyncSelect(socket, m_window, events ? BC_MSG_SOCKET_EVENT : 0, events) == 0;
}

void BCWindowSocketOwner::OnSocketDestroyed(BCEventSocket* socket, UINT notice)
{
    if (notice && IsWindow(m_window))
        SendMessageA(m_window, notice, 2, reinterpret_cast<LPARAM>(socket));
}
