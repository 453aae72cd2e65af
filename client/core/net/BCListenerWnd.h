// The hidden window of a network thread that listens: it owns the
// listening socket, keeps accepted connections until their first frame
// decides what they are, keeps the established and pending connections,
// matches peers that connect in with the connection waiting for them, and
// carries out the core's listener commands. Subclasses make the listening
// socket and say what accepted connections become.
#pragma once
#include "BCListenSocket.h"
#include "BCProtocolPacket.h"
#include "BCPtrArray.h"
#include "BCSocketWnd.h"

// Listener commands (wParam of B_MSG_LISTENER_COMMAND).
constexpr WPARAM BC_LISTENER_CONNECT_BACK = 7;
constexpr WPARAM BC_LISTENER_ABORT = 12;
constexpr WPARAM BC_LISTENER_CONFIGURE = 15;
constexpr WPARAM BC_LISTENER_QUIT = 16;
constexpr WPARAM BC_LISTENER_TICK = 20;
constexpr WPARAM BC_LISTENER_MARK = 21;

// Reports to the owner (wParam of the owner message).
constexpr WPARAM BC_LISTENER_STOPPED = 3;
constexpr WPARAM BC_LISTENER_LISTENING = 4;
constexpr WPARAM BC_LISTENER_ASK_PEER = 11;
constexpr WPARAM BC_LISTENER_FAILED = 12;

// Accepted-connection event of the window itself: delete the connection.
constexpr WPARAM BC_ACCEPT_DELETE = 6;

// A waiting listener holds at most this many accepted connections, each
// at most this long before its first frame.
constexpr int BC_LISTENER_MAX_ACCEPTED = 32;
constexpr uint64_t BC_LISTENER_FIRST_FRAME_MS = 30000;

class BCListenerWnd : public BCSocketWnd {
public:
    BCListenerWnd();
    // The settings become the window's.
    BCListenerWnd(UINT ownerMessage, HWND ownerWindow, BCNetSettings* settings);
    ~BCListenerWnd() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnConnectionReport(WPARAM code, LPARAM object);
    virtual BCListenSocket* CreateListenSocket(UINT message, HWND window) = 0;
    virtual void OnConnectionAccepted(BCTcpConnection* connection);
    virtual void PostListenPort();
    virtual void SweepConnections();

    // The bound port, 0 when none could be opened, -1 when not listening
    // by the settings (connection type 5).
    int StartListening();
    // 1 when a port of the settings' choice was opened, else 0.
    int OpenListenSocket(int requested);
    // Closes the listening socket; the port is then 0.
    void CloseListenSocket();
    bool HasSeveralConnections(uint32_t uin) const;
    BCTcpConnection* FindConnection(uint32_t uin, int connectedOnly) const;

    int GetConnectionCount() const { return m_connections.GetCount(); }
    BCTcpConnection* GetConnection(int index) const { return At(m_connections, index); }
    int GetAcceptedCount() const { return m_accepted.GetCount(); }
    BCNetSettings* GetSettings() const { return m_settings; }
    BCListenSocket* GetListenSocket() const { return m_listenSocket; }
    HWND GetOwnerWindow() const { return m_ownerWindow; }
    UINT GetOwnerMessage() const { return m_ownerMessage; }

protected:
    LRESULT OnListenerCommand(WPARAM code, LPARAM value);
    void OnConnectionEvent(WPARAM code, LPARAM object);
    void ConnectBack(BCProtocolPacket* record);
    void PostToOwner(WPARAM code, LPARAM value);
    // Posts the deletion of the connection to this window.
    void PostDelete(BCTcpConnection* connection);
    // Removes the connection (searched from the end); true when it was there.
    static bool Remove(BCPtrArray& list, BCTcpConnection* connection);
    static BCTcpConnection* At(const BCPtrArray& list, int index)
    {
        return static_cast<BCTcpConnection*>(list.GetAt(index));
    }
    // The connection waiting for a peer in one of the two connect-back
    // states, state 13 only when onlyAddress.
    BCTcpConnection* FindWaiting(uint32_t uin, bool onlyAddress) const;
    // Whether a greeted accepted connection is the peer that a waiting
    // connection expects: the UIN, and an address of the record (any for a
    // peer behind a SOCKS proxy).
    static bool IsAwaitedPeer(BCTcpConnection& waiting, BCTcpConnection& accepted);
    // Accepted connections that sent no whole frame in time close.
    void SweepAccepted();

    BCPtrArray m_accepted;    // owned
    BCPtrArray m_connections; // not owned
    HWND m_ownerWindow = nullptr;
    UINT m_ownerMessage = 0;
    BCNetSettings* m_settings = nullptr;
    BCListenSocket* m_listenSocket = nullptr;
};
