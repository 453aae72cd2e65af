// Event socket: creation, binding, event selection with the owner's
// registration, and the dispatch of network events to the handlers.
#include "BCEventSocket.h"
#include "BCWinsock.h"

// Ties a socket handle to an owner that watches it and calls back when something happens. Creating
// a socket with events, or attaching a handle, registers the object with the owner and then
// selects the events; the owner later passes each event to DispatchNetworkEvent, which picks the
// virtual handler. Close and Detach unregister while m_socket still holds the handle, since that
// value is part of the message to the owner. A network event object is made only for owners that
// use one, and it lives as long as the socket object, across any number of handles.
BCEventSocket::BCEventSocket(BCSocketOwner* owner) : m_owner(owner)
{
    if (m_owner->UsesNetworkEvents())
        m_event = g_winsock.WSACreateEvent();
}

BCEventSocket::BCEventSocket(HWND ownerWindow)
    : m_owner(nullptr), m_windowOwner(std::make_unique<BCWindowSocketOwner>(ownerWindow))
{
    // m_owner is declared before m_windowOwner and so is initialised first; it can take the
    // pointer only here, once the owner object exists.
    m_owner = m_windowOwner.get();
}

BCEventSocket::~BCEventSocket()
{
    // The derived part is already gone, so an override of Close does not run from here.
    BCEventSocket::Close();
    if (m_event != WSA_INVALID_EVENT)
        g_winsock.WSACloseEvent(m_event);
}

int BCEventSocket::Create(int type, long events, int protocol, int family)
{
    // Without its event object the socket could not signal such an owner, so this fails before an
    // open socket is closed.
    if (m_owner->UsesNetworkEvents() && m_event == WSA_INVALID_EVENT)
        return 0;
    Close();
    m_socket = g_winsock.socket(family, type, protocol);
    if (m_socket == INVALID_SOCKET)
        return 0;
    if (events && !SelectEvents(events)) {
        // Close makes further sockets calls that may replace the error, so it is saved and put
        // back for the caller.
        int error = g_winsock.WSAGetLastError();
        Close();
        g_winsock.WSASetLastError(error);
        return 0;
    }
    return 1;
}

int BCEventSocket::Bind(uint16_t port, const char* address)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = g_winsock.htons(port);
    local.sin_addr.s_addr = INADDR_ANY;
    if (address) {
        unsigned long value = g_winsock.inet_addr(address);
        if (value == INADDR_NONE) {
            g_winsock.WSASetLastError(WSAEINVAL);
            return 0;
        }
        local.sin_addr.s_addr = value;
    }
    return g_winsock.bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

int BCEventSocket::CreateAndBind(uint16_t port, int type, long events, const char* address)
{
    if (!Create(type, events, 0, AF_INET))
        return 0;
    if (Bind(port, address))
        return 1;
    int error = g_winsock.WSAGetLastError();
    Close();
    g_winsock.WSASetLastError(error);
    return 0;
}

int BCEventSocket::Connect(uint32_t address, uint16_t port)
{
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = g_winsock.htons(port);
    peer.sin_addr.s_addr = address;
    if (g_winsock.connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0)
        return 1;
    // A non-blocking connect normally ends here; its outcome arrives later as FD_CONNECT, in
    // OnConnect.
    return g_winsock.WSAGetLastError() == WSAEWOULDBLOCK;
}

LRESULT BCEventSocket::RegisterWithOwner()
{
    return m_owner->SendOwnerMessage(BC_MSG_SOCKET_REGISTER, reinterpret_cast<WPARAM>(this), LPARAM(m_socket));
}

LRESULT BCEventSocket::UnregisterFromOwner()
{
    return m_owner->SendOwnerMessage(BC_MSG_SOCKET_UNREGISTER, reinterpret_cast<WPARAM>(this), LPARAM(m_socket));
}

int BCEventSocket::SelectEvents(long events)
{
    // The old registration is dropped first, and its result tells the failure paths whether to
    // restore it. With events 0 the socket simply stays unregistered.
    const bool wasRegistered = UnregisterFromOwner() != 0;
    bool registered = false;
    if (events) {
        // A thread owner refuses when its wait set is full.
        if (!RegisterWithOwner()) {
            if (wasRegistered)
                RegisterWithOwner();
            return 0;
        }
        registered = true;
    }
    if (!m_owner->SelectSocketEvents(m_socket, m_event, events)) {
        int error = g_winsock.WSAGetLastError();
        if (registered)
            UnregisterFromOwner();
        if (wasRegistered)
            RegisterWithOwner();
        g_winsock.WSASetLastError(error);
        return 0;
    }
    return 1;
}

int BCEventSocket::Accept(BCEventSocket* target, sockaddr* address, int* addressLength)
{
    SOCKET accepted = g_winsock.accept(m_socket, address, addressLength);
    if (accepted == INVALID_SOCKET)
        return 0;
    // Closed only after accept succeeded, so a failed accept leaves target's old socket open. The
    // new handle is not registered with target's owner here; SelectEvents on target does that.
    target->Close();
    target->m_socket = accepted;
    return 1;
}

int BCEventSocket::Attach(SOCKET handle, long events)
{
    Close();
    m_socket = handle;
    if (SelectEvents(events))
        return 1;
    Close();
    return 0;
}

SOCKET BCEventSocket::Detach()
{
    SOCKET handle = m_socket;
    if (handle == INVALID_SOCKET)
        return handle;
    // Events go off before the registration does, so that no new ones are raised for a socket its
    // owner no longer knows.
    m_owner->SelectSocketEvents(handle, m_event, 0);
    UnregisterFromOwner();
    m_socket = INVALID_SOCKET;
    return handle;
}

void BCEventSocket::Close()
{
    if (m_socket == INVALID_SOCKET)
        return;
    // Must precede closesocket: Windows may give the same handle value to a new socket straight
    // away.
    UnregisterFromOwner();
    g_winsock.closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

int BCEventSocket::Receive(void* buffer, int length, int flags)
{
    return g_winsock.recv(m_socket, static_cast<char*>(buffer), length, flags);
}

int BCEventSocket::Send(const void* buffer, int length, int flags)
{
    return g_winsock.send(m_socket, static_cast<const char*>(buffer), length, flags);
}

void BCEventSocket::DispatchNetworkEvent(long event, int error)
{
    switch (event) {
    case FD_READ: {
        u_long waiting = 0;
        // An earlier handler call may have read these bytes already; OnReceive is then skipped, as
        // its receive would find nothing. After a handler returns the object is not touched again,
        // since handlers may delete it.
        if (g_winsock.ioctlsocket(m_socket, FIONREAD, &waiting) == 0 && waiting > 0) {
            OnReceive(error);
        } else {
            char none;
            g_winsock.recv(m_socket, &none, 0, 0); // asks for the read event again
        }
        break;
    }
    case FD_WRITE:
        OnSend(error);
        break;
    case FD_OOB:
        OnOutOfBand(error);
        break;
    case FD_ACCEPT:
        OnAccept(error);
        break;
    case FD_CONNECT:
        OnConnect(error);
        break;
    case FD_CLOSE:
        OnClose(error);
        break;
    default:
        break;
    }
}

// The events a socket does not handle; out of line so that only this
// library defines them.
void BCEventSocket::OnReceive(int) {}
void BCEventSocket::OnSend(int) {}
void BCEventSocket::OnOutOfBand(int) {}
void BCEventSocket::OnAccept(int) {}
void BCEventSocket::OnConnect(int) {}
void BCEventSocket::OnClose(int) {}
