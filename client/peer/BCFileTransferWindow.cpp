// The transfer window: its connection, commands, pacing and relaying.
#include "BCFileTransferWindow.h"
#include "BCClock.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "PeerCodes.h"
#include "ZCException.h"
#include <cstring>
#include <new>

// Runs a file transfer's one connection from a hidden window. A receiver sets the expected peer
// and listens, and OnConnectionAccepted takes the first greeted connection that matches; a sender
// opens its own connection in SendFiles. After that m_socket is the connection, commands arrive as
// window messages and act on its session, and OnEvent relays what the connection reports to the
// dialog. Timer messages ask the pacer when the session may send more data. Completion or the
// peer's close sets m_ended, after which events are dropped and new connections refused.
BCFileTransferWindow::BCFileTransferWindow() = default;

BCFileTransferWindow::~BCFileTransferWindow()
{
    // Each connection's end reports to this window: empty the lists first.
    std::vector<BCTcpConnection*> all;
    for (int i = 0; i < GetConnectionCount(); ++i)
        all.push_back(GetConnection(i));
    m_connections.RemoveAll();
    for (BCFileTransferSocket* s : m_refused)
        all.push_back(s);
    m_refused.clear();
    if (m_socket)
        all.push_back(m_socket);
    m_socket = nullptr;
    // The active socket may also stand in m_connections, so each pointer is deleted only at its
    // first occurrence.
    for (size_t i = 0; i < all.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = all[j] == all[i];
        if (!seen)
            delete all[i];
    }
    while (m_accepted.GetCount() > 0)
        delete static_cast<BCTcpConnection*>(m_accepted.RemoveAt(m_accepted.GetCount() - 1));
    delete m_listenSocket;
    m_listenSocket = nullptr;
    // The window goes last, so m_hWnd is still valid for whatever the connections report while
    // they are deleted.
    if (m_hWnd)
        DestroyWindow();
}

BOOL BCFileTransferWindow::CreateHidden()
{
    if (!BCSocketWnd::CreateHidden(""))
        return FALSE;
    ::SetTimer(m_hWnd, BC_FT_TIMER_RATE, BC_FT_TICK_MS, nullptr);
    // The timer has no callback, so its ticks come as WM_TIMER through the message queue; none can
    // reach OnTimer before the pacer has started here.
    m_pacer.Start();
    return TRUE;
}

// The dialog is kept twice: m_dialog for the posts made by this class, and the inherited owner
// fields for the listener window's own reports.
void BCFileTransferWindow::SetDialog(HWND dialog)
{
    m_dialog = dialog;
    m_ownerWindow = dialog;
    m_ownerMessage = B_MSG_SOCKETS_EVENT;
}

// Call this before listening or connecting: the listener and the sockets are handed the m_settings
// pointer, and a replacement deletes the object behind it. The copy is made before the delete, so
// passing the current settings works too.
void BCFileTransferWindow::SetSettings(const BCNetSettings& settings)
{
    auto* copy = new BCNetSettings(settings);
    if (copy->m_version < B_PEER_VERSION)
        copy->m_version = B_PEER_VERSION;
    delete m_settings;
    m_settings = copy;
}

// Makes the listener whose connections are BCFileTransferSocket objects; the static_cast in
// OnConnectionAccepted depends on this.
BCListenSocket* BCFileTransferWindow::CreateListenSocket(UINT message, HWND window)
{
    return new BCFileTransferListenSocket(m_settings, message, window);
}

// ---- Listening and accepted connections

int BCFileTransferWindow::Listen(uint16_t port)
{
    if (!m_settings)
        SetSettings(BCNetSettings());
    StopListening();
    m_listenSocket = CreateListenSocket(B_MSG_ACCEPT_REPORT, GetSafeHwnd());
    if (!m_listenSocket->Listen(port) || g_winsock.listen(m_listenSocket->GetHandle(), SOMAXCONN) != 0) {
        // Dropping the half-opened socket makes IsListening report false after a failure.
        StopListening();
        return 0;
    }
    // With port 0 the system picks a port, so the real number is read back from the socket. It
    // comes in network order: the bytes 1F 90 become 8080.
    sockaddr_in bound = {};
    int length = sizeof bound;
    g_winsock.getsockname(m_listenSocket->GetHandle(), reinterpret_cast<sockaddr*>(&bound), &length);
    m_settings->m_listenPort = ntohs(bound.sin_port);
    m_settings->m_port = m_settings->m_listenPort;
    return m_settings->m_listenPort;
}

bool BCFileTransferWindow::IsListening() const
{
    return m_listenSocket && m_listenSocket->GetHandle() != INVALID_SOCKET;
}

void BCFileTransferWindow::StopListening()
{
    delete m_listenSocket;
    m_listenSocket = nullptr;
}

// The addresses are compared directly with sin_addr.s_addr, so they must be in network byte order.
// A UIN of 0 accepts any UIN, and two zero addresses accept any source.
void BCFileTransferWindow::ExpectPeer(uint32_t uin, uint32_t ip, uint32_t realIp, uint8_t connectionType)
{
    m_expectedType = connectionType;
    m_expectedUin = uin;
    m_expectedIp = ip;
    m_expectedRealIp = realIp;
}

bool BCFileTransferWindow::IsFromPeer(BCFileTransferSocket& socket) const
{
    if (m_expectedUin && socket.GetPeerUin() != m_expectedUin)
        return false;
    if (m_expectedType == BC_CONN_SOCKS || (!m_expectedIp && !m_expectedRealIp))
        return true; // through a proxy the source is the proxy's
    sockaddr_in from = {};
    int length = sizeof(from);
    // A source that cannot be determined counts as a stranger.
    if (g_winsock.getpeername(socket.GetHandle(), reinterpret_cast<sockaddr*>(&from), &length) != 0)
        return false;
    uint32_t source = from.sin_addr.s_addr;
    return source == m_expectedIp || source == m_expectedRealIp;
}

void BCFileTransferWindow::OnConnectionAccepted(BCTcpConnection* connection)
{
    BCListenerWnd::OnConnectionAccepted(connection);
    auto* socket = static_cast<BCFileTransferSocket*>(connection);
    // The requester's greeted connection is taken, once; our peers always greet.
    if (m_socket || m_ended || !socket->HasGreeted() || !IsFromPeer(*socket)) {
        Refuse(socket);
        return;
    }
    m_socket = socket;
    // Activate comes after m_socket is set, so events it causes find the connection in place.
    socket->Activate(m_dialog, m_target.c_str(), m_speed);
    StopListening();
    // One connection is enough, so those still waiting are dropped. This relies on the taken
    // socket having left m_accepted by now.
    while (m_accepted.GetCount() > 0)
        delete static_cast<BCTcpConnection*>(m_accepted.RemoveAt(m_accepted.GetCount() - 1));
}

// The object outlives this call because callers further up the stack may still use it. Until the
// posted message reaches DeleteRefused, m_refused owns it, and the destructor deletes it if the
// message never arrives.
void BCFileTransferWindow::Refuse(BCFileTransferSocket* socket)
{
    socket->Refuse();
    Remove(m_connections, socket);
    m_refused.push_back(socket);
    PostMessage(B_MSG_ACCEPT_REPORT, BC_ACCEPT_DELETE, LPARAM(socket));
}

// The message value is only compared, and a socket is deleted only when found in m_refused. For
// any other value the result is false and WindowProc passes the message to the base class.
bool BCFileTransferWindow::DeleteRefused(LPARAM object)
{
    for (size_t i = 0; i < m_refused.size(); ++i)
        if (LPARAM(m_refused[i]) == object) {
            BCFileTransferSocket* socket = m_refused[i];
            m_refused.erase(m_refused.begin() + long(i));
            Remove(m_connections, socket);
            delete socket;
            return true;
        }
    return false;
}

// ---- Commands of the dialog

int BCFileTransferWindow::SendFiles(BCFileList* list, const BCPeerAddress& peer)
{
    // One window carries one transfer, and settings must have been set. The list is owned from the
    // moment of the call, so a refusal has to free it as well.
    if (m_socket || !m_settings) {
        if (list)
            list->RemoveAll();
        delete list;
        return 0;
    }
    auto* socket = new BCFileTransferSocket(B_MSG_CONNECTION_REPORT, GetSafeHwnd(), m_dialog, m_settings, list,
                                            new BCPeerAddress(peer));
    // Set before Open so that events raised while connecting find the socket; a failed Open takes
    // it back before the deletion.
    m_socket = socket;
    if (!socket->Open()) {
        m_socket = nullptr;
        Remove(m_connections, socket);
        delete socket;
        return 0;
    }
    return 1;
}

// Values above 100 are cut, so 250 becomes 100. The speed is kept even without a connection, and
// Activate passes it to one accepted later. When the pacer asks for it, a kick is posted so that
// data resumes without waiting for the next tick.
void BCFileTransferWindow::SetSpeed(uint32_t speed)
{
    m_speed = speed > 100 ? 100 : speed;
    BCFileTransferSession* session = m_socket ? m_socket->GetSession() : nullptr;
    bool sending = session && session->IsSending();
    if (session)
        session->SetSpeed(m_speed);
    if (m_pacer.ApplySpeed(m_speed, sending && !m_idle))
        ::PostMessageA(m_hWnd, WM_TIMER, BC_FT_TIMER_KICK, 0);
}

void BCFileTransferWindow::SkipFile()
{
    if (m_socket && m_socket->GetSession() && !m_ended)
        m_socket->Session().SkipCurrent();
}

// OnCommand frees the path as soon as this returns.
void BCFileTransferWindow::AnswerFileExists(int answer, uint32_t fileNumber, const char* path)
{
    if (m_socket && m_socket->GetSession() && !m_ended)
        m_socket->Session().Answer(answer, fileNumber, path);
}

// The meaning of value depends on the code: a number for 104, unused for 112, a packet pointer for
// 113 and 117 to 119. Only 117 returns a result, that of SendFiles.
LRESULT BCFileTransferWindow::OnCommand(int code, LPARAM value)
{
    BCProtocolPacket* packet = reinterpret_cast<BCProtocolPacket*>(value);
    switch (code) {
    case 104:
        SetSpeed(uint32_t(value));
        break;
    case 112:
        SkipFile();
        break;
    case 113:
        if (packet) {
            try {
                packet->Seek(0);
                int answer = packet->ReadLong();
                uint32_t number = uint32_t(packet->ReadLong());
                char* path = packet->ReadNewString();
                AnswerFileExists(answer, number, path);
                delete[] path;
            } catch (const ZCException&) {
            }
            // Stands after the try block, so a packet too short to read is freed as well.
            delete packet;
        }
        break;
    case 117:
        // The packet carries two raw pointers, valid only inside this process: 8 bytes in a 32-bit
        // build, 16 in a 64-bit one. The size is judged by the position, so the sender must not
        // rewind the packet.
        if (packet && packet->GetPosition() >= int(2 * sizeof(void*))) {
            BCFileList* list = nullptr;
            const BCPeerAddress* peer = nullptr;
            memcpy(&list, packet->GetBuffer(), sizeof(list));
            memcpy(&peer, packet->GetBuffer() + sizeof(list), sizeof(peer));
            return SendFiles(list, *peer);
        }
        return 0;
    case 119:
        if (packet) {
            try {
                packet->Seek(0);
                uint32_t uin = uint32_t(packet->ReadLong());
                uint32_t ip = uint32_t(packet->ReadLong());
                uint32_t realIp = uint32_t(packet->ReadLong());
                uint8_t type = packet->ReadByte();
                // Reached only when all four values were read; a short packet leaves the earlier
                // expectation unchanged.
                ExpectPeer(uin, ip, realIp, type);
            } catch (const ZCException&) {
            }
        }
        break;
    case 118:
        if (packet) {
            try {
                packet->Seek(0);
                char* directory = packet->ReadNewString();
                SetReceiveDirectory(directory);
                delete[] directory;
            } catch (const ZCException&) {
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---- Events of the connection

void BCFileTransferWindow::OnEvent(int code, LPARAM value)
{
    // The nickname event carries a new[] buffer that belongs to whoever handles it last, so it is
    // freed even when the event is dropped.
    if (m_ended) {
        if (code == BC_FT_EV_NICKNAME)
            delete[] reinterpret_cast<char*>(value);
        return;
    }
    switch (code) {
    case BC_FT_EV_SPEED:
        // Unlike SetSpeed, this does not hand the value back to the session; only the window and
        // its pacer follow it.
        m_speed = uint32_t(value);
        if (m_pacer.ApplySpeed(m_speed, m_socket && m_socket->Session().IsSending() && !m_idle))
            ::PostMessageA(m_hWnd, WM_TIMER, BC_FT_TIMER_KICK, 0);
        break;
    case BC_FT_EV_DATA_STARTED:
        // Both data events only steer the pacing, so they return without reaching the dialog.
        m_idle = false;
        return;
    case BC_FT_EV_DATA_STOPPED:
        m_idle = true;
        return;
    case BC_FT_EV_COMPLETE:
    case BC_FT_EV_PEER_CLOSED:
        // The closing event itself still goes to the dialog below; those after it do not.
        m_ended = true;
        ::KillTimer(m_hWnd, BC_FT_TIMER_RATE);
        break;
    default:
        break;
    }
    if (m_dialog && ::IsWindow(m_dialog))
        ::PostMessageA(m_dialog, B_WM_CHAT_EVENT, WPARAM(code), value);
    else if (code == BC_FT_EV_NICKNAME)
        delete[] reinterpret_cast<char*>(value);
}

// A kick follows a speed change and may send at once; the regular tick also sweeps the accepted
// connections. The byte count is taken before sending, so data sent here enters the next
// measurement. OnKick is asked even when nothing is being sent, OnTick only for a sender.
void BCFileTransferWindow::OnTimer(UINT_PTR id)
{
    BCFileTransferSession* session = m_socket ? m_socket->GetSession() : nullptr;
    bool sending = session && session->IsSending();
    bool flowing = session && session->IsDataFlowing();
    uint64_t moved = session ? session->GetBytesMoved() : 0;
    BCRateReport report;
    if (id == BC_FT_TIMER_KICK) {
        if (m_pacer.OnKick(flowing) && sending)
            session->SendData();
        report = m_pacer.RateStep(moved, flowing, true);
    } else {
        SweepAccepted();
        report = m_pacer.RateStep(moved, flowing, false);
        if (sending && m_pacer.OnTick(flowing))
            session->SendData();
    }
    if (report.due && m_dialog && ::IsWindow(m_dialog))
        ::PostMessageA(m_dialog, B_WM_TRANSFER_COMMAND, WPARAM(report.elapsed), LPARAM(report.rate));
}

LRESULT BCFileTransferWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case B_WM_CHAT_EVENT:
            OnEvent(int(wParam), lParam);
            return 0;
        case B_WM_TRANSFER_COMMAND:
            return OnCommand(int(wParam), lParam);
        case B_MSG_ACCEPT_REPORT:
            if (wParam == BC_ACCEPT_DELETE && DeleteRefused(lParam))
                return 0;
            break;
        case B_MSG_LISTENER_COMMAND:
            if (wParam == BC_LISTENER_CONFIGURE) {
                // The base class must run first: it sets the owner window and settings that the
                // next lines read and adjust.
                LRESULT port = BCListenerWnd::WindowProc(message, wParam, lParam);
                m_dialog = m_ownerWindow;
                if (m_settings && m_settings->m_version < B_PEER_VERSION)
                    m_settings->m_version = B_PEER_VERSION;
                return port;
            }
            break;
        case WM_TIMER:
            if (wParam == BC_FT_TIMER_RATE || wParam == BC_FT_TIMER_KICK) {
                OnTimer(wParam);
                return 0;
            }
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        // An exception must not leave a window procedure, so a message that runs out of memory is
        // dropped.
        return 0;
    }
    return BCListenerWnd::WindowProc(message, wParam, lParam);
}
