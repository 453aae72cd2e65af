// Who drives an event socket: a socket-watch thread (each socket signals
// its own network event in the thread's wait set) or a window (the sockets
// library posts 1025 to it). Sockets reach their owner only through this.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Socket notice: wParam the socket handle, lParam the event in the low word
// and the error in the high word, as WSAAsyncSelect gives them. A buffered
// socket posts it with the write event when a queued packet is waiting.
constexpr UINT BC_MSG_SOCKET_EVENT = 1025;
// Registration with the owner: wParam the socket object, lParam its handle.
constexpr UINT BC_MSG_SOCKET_REGISTER = 1026;
constexpr UINT BC_MSG_SOCKET_UNREGISTER = 1027;

class BCEventSocket;

class BCSocketOwner {
public:
    virtual ~BCSocketOwner() = default;
    // Runs the owner's handler at once on the calling thread.
    virtual LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Through the owner's queue: the handler runs after the current one,
    // so a socket is never deleted under its own handler. 0 when not queued.
    virtual int PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Selects the events of a socket (0 turns the selection off).
    virtual int SelectSocketEvents(SOCKET socket, WSAEVENT event, long events) = 0;
    // Whether a socket needs a network event of its own.
    virtual int UsesNetworkEvents() const = 0;
    // A buffered socket with this notice message is being destroyed.
    virtual void OnSocketDestroyed(BCEventSocket* socket, UINT notice) {}
};

// A window as owner: registration and notices are window messages, and the
// window hands them to its BCSocketTable.
class BCWindowSocketOwner : public BCSocketOwner {
public:
    explicit BCWindowSocketOwner(HWND window) : m_window(window) {}

    LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int SelectSocketEvents(SOCKET socket, WSAEVENT event, long events) override;
    int UsesNetworkEvents() const override { return 0; }
    // Tells the window with (notice, 2, socket) while it still exists.
    void OnSocketDestroyed(BCEventSocket* socket, UINT notice) override;

    HWND GetWindow() const { return m_window; }

private:
    HWND m_window;
};
