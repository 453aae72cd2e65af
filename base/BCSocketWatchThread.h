// A worker thread that drives event sockets: each registered socket's
// network event joins the wait set, and a signalled event is mapped back to
// its socket, whose handlers then run on this thread.
#pragma once
#include "BCSocketOwner.h"
#include "BCSocketTable.h"
#include "BCWorkerThread.h"

class BCSocketWatchThread : public BCWorkerThread, public BCSocketOwner {
public:
    // 1026 registers, 1027 unregisters, 1025 is a write notice for the
    // socket whose handle is wParam; anything else gives 1.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHandle(HANDLE handle) override;

    // 0 when the wait set is full: the socket is then not registered.
    int AddSocket(BCEventSocket* socket, SOCKET handle);
    int RemoveSocket(BCEventSocket* socket, SOCKET handle);
    void DispatchSocketEvents(HANDLE handle);

    LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int SelectSocketEvents(SOCKET socket, WSAEVENT event, long events) override;
    int UsesNetworkEvents() const override { return 1; }

    int GetSocketCount() const { return m_sockets.GetCount(); }

protected:
    BCSocketTable m_sockets;
};
