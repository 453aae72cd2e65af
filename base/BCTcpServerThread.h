// A socket-watch thread that owns one listener and the list of its live
// connections: connections announce themselves (1031, 1), report that they
// are finished (1031, 2) and are deleted through the thread's own queue.
#pragma once
#include "BCEventListenSocket.h"
#include "BCGrowArray.h"
#include "BCSocketWatchThread.h"

// Connection notice: wParam 1 a connection began, 2 it is finished.
constexpr UINT BC_MSG_CONNECTION = 1031;
// Deletion order to the thread itself: wParam 8 (2 is answered as 1031/2).
constexpr UINT BC_MSG_DELETE_SOCKET = 1032;
constexpr UINT BC_MSG_TCP_IGNORED = 1033;
constexpr WPARAM BC_CONNECTION_NEW = 1;
constexpr WPARAM BC_CONNECTION_GONE = 2;
constexpr WPARAM BC_DELETE_CONNECTION = 8;
constexpr int BC_LISTEN_BACKLOG = 5;
// The level of the thread's own log texts (information).
constexpr DWORD BC_TCP_LOG_LEVEL = 4;

class BCTcpServerThread : public BCSocketWatchThread {
public:
    BCTcpServerThread() = default;
    ~BCTcpServerThread() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void Log(DWORD level, const char* text) {}
    virtual BCEventListenSocket* CreateListenSocket(UINT notice, BCTcpServerThread* thread) = 0;
    // Creates, binds and listens on the port; logs either outcome.
    virtual int Listen(uint16_t port);
    // Deletes every connection, last first, and closes the listener.
    virtual void CloseAll();
    virtual int CreateListener();

    void OnConnectionNotify(WPARAM kind, BCEventSocket* connection);
    void OnDeleteSocket(WPARAM kind, BCEventSocket* connection);

    // Accepts a pending connection into the new object and selects its
    // events. When that fails, and when the wait set has no room for one
    // more socket, the object leaves the list and is deleted, which closes
    // the connection at once; 0 then.
    int AcceptConnection(BCEventSocket* connection, long events);
    // Takes a connection off the list without deleting it; 1 when listed.
    int RemoveConnection(BCEventSocket* connection);
    int HasConnection(BCEventSocket* connection) const;
    int GetConnectionCount() const { return m_connections.GetCount(); }
    BCEventSocket* GetConnection(int index) const { return m_connections[index]; }
    BCEventListenSocket* GetListener() const { return m_listener; }

    // Where the listener binds; null for any address.
    void SetListenAddress(const char* address) { m_listenAddress = address; }

protected:
    // Searches from the end; -1 when not listed.
    int FindConnection(BCEventSocket* connection) const;

    BCGrowArray<BCEventSocket*> m_connections;
    BCEventListenSocket* m_listener = nullptr;
    const char* m_listenAddress = nullptr;
};
