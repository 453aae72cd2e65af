// The transfer window: sockets, commands, pacing and relaying.
#include "BCFileTransferWindow.h"
#include "BCClock.h"
#include "BCPeerFrame.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "ZCException.h"
#include <cstring>
#include <new>

BCFileTransferListenSocket::BCFileTransferListenSocket(BCFileTransferWindow& window, BCSocketOwner* owner)
    : BCEventListenSocket(B_MSG_CONNECTION_REPORT, owner), m_window(window)
{
}

void BCFileTransferListenSocket::OnAccept(int error)
{
    if (!error)
        m_window.OnAccept();
}

BCFileTransferWindow::BCFileTransferWindow() = default;

BCFileTransferWindow::~BCFileTransferWindow()
{
    StopListening();
    std::vector<BCFileTransferSocket*> all = m_waiting;
    m_waiting.clear();
    if (m_socket)
        all.push_back(m_socket);
    m_socket = nullptr;
    for (BCFileTransferSocket* s : all)
        delete s;
    if (m_hWnd)
        DestroyWindow();
}

BOOL BCFileTransferWindow::CreateHidden()
{
    if (!CreateEx(0, AfxRegisterWndClass(0), "", 0, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;
    ::SetTimer(m_hWnd, BC_FT_TIMER_RATE, BC_FT_TICK_MS, nullptr);
    m_pacer.Start();
    return TRUE;
}

// ---- Sockets

int BCFileTransferWindow::Listen(uint16_t port, const char* address)
{
    StopListening();
    m_listen = new BCFileTransferListenSocket(*this, new BCWindowSocketOwner(m_hWnd));
    if (!m_listen->Create(port, address) || g_winsock.listen(m_listen->GetHandle(), SOMAXCONN) != 0) {
        StopListening();
        return 0;
    }
    return m_listen->GetLocalPort();
}

void BCFileTransferWindow::StopListening()
{
    if (!m_listen)
        return;
    BCSocketOwner* owner = m_listen->GetOwner();
    delete m_listen;
    delete owner;
    m_listen = nullptr;
}

void BCFileTransferWindow::ExpectPeer(uint32_t uin, uint32_t ip, uint32_t realIp, uint8_t connectionType)
{
    m_expectedType = connectionType;
    m_expectedUin = uin;
    m_expectedIp = ip;
    m_expectedRealIp = realIp;
}

void BCFileTransferWindow::OnAccept()
{
    BCFileTransferSocket* socket = new BCFileTransferSocket(m_hWnd, m_dialog, m_settings, m_target.c_str(), m_speed);
    sockaddr_in from = {};
    int length = sizeof(from);
    if (!m_listen || !m_listen->Accept(socket, reinterpret_cast<sockaddr*>(&from), &length)) {
        delete socket;
        return;
    }
    // Too many connections wait for their greeting: this one is turned away.
    if (m_socket || int(m_waiting.size()) >= BC_FT_MAX_WAITING
        || !socket->SelectEvents(FD_READ | FD_WRITE | FD_CLOSE)) {
        delete socket;
        return;
    }
    socket->SetAcceptTime(BCClock::Milliseconds());
    m_waiting.push_back(socket);
}

bool BCFileTransferWindow::IsFromPeer(const BCFileTransferSocket& socket) const
{
    const BCPeerAddress& peer = socket.GetPeer();
    if (m_expectedUin && peer.m_uin != m_expectedUin)
        return false;
    if (m_expectedType == BC_CONN_SOCKS || (!m_expectedIp && !m_expectedRealIp))
        return true; // through a proxy the source is the proxy's
    sockaddr_in from = {};
    int length = sizeof(from);
    if (g_winsock.getpeername(socket.GetHandle(), reinterpret_cast<sockaddr*>(&from), &length) != 0)
        return false;
    uint32_t source = from.sin_addr.s_addr;
    return source == m_expectedIp || source == m_expectedRealIp;
}

void BCFileTransferWindow::SweepWaiting()
{
    uint64_t now = BCClock::Milliseconds();
    for (size_t i = 0; i < m_waiting.size();) {
        BCFileTransferSocket* s = m_waiting[i];
        if (now - s->GetAcceptTime() >= BC_FT_GREETING_MS) {
            m_waiting.erase(m_waiting.begin() + long(i));
            delete s;
        } else {
            ++i;
        }
    }
}

void BCFileTransferWindow::Forget(BCFileTransferSocket* socket)
{
    for (size_t i = 0; i < m_waiting.size(); ++i)
        if (m_waiting[i] == socket) {
            m_waiting.erase(m_waiting.begin() + long(i));
            delete socket;
            return;
        }
    if (socket == m_socket && socket->IsLost()) {
        m_socket = nullptr;
        delete socket;
    }
}

int BCFileTransferWindow::SendFiles(BCFileList* list, const BCPeerAddress& peer)
{
    if (m_socket) {
        delete list;
        return 0;
    }
    BCFileTransferSocket* socket = new BCFileTransferSocket(m_hWnd, m_dialog, m_settings, list, peer);
    if (!socket->Open()) {
        delete socket;
        return 0;
    }
    m_socket = socket;
    return 1;
}

// ---- Commands of the dialog

void BCFileTransferWindow::SetSpeed(uint32_t speed)
{
    m_speed = speed > 100 ? 100 : speed;
    bool sending = m_socket && m_socket->Session().IsSending();
    if (m_socket)
        m_socket->Session().SetSpeed(m_speed);
    if (m_pacer.ApplySpeed(m_speed, sending && !m_idle))
        ::PostMessageA(m_hWnd, WM_TIMER, BC_FT_TIMER_KICK, 0);
}

void BCFileTransferWindow::SkipFile()
{
    if (m_socket && !m_ended)
        m_socket->Session().SkipCurrent();
}

void BCFileTransferWindow::AnswerFileExists(int answer, uint32_t fileNumber, const char* path)
{
    if (m_socket && !m_ended)
        m_socket->Session().Answer(answer, fileNumber, path);
}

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
            delete packet;
        }
        break;
    case 117:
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

LRESULT BCFileTransferWindow::OnListenerCommand(int code, LPARAM value)
{
    if (code == BC_FT_LISTENER_QUIT) {
        ::PostQuitMessage(0);
        return 0;
    }
    if (code != BC_FT_LISTENER_CONFIGURE || !value)
        return 0;
    ZCMemoryStream* stream = reinterpret_cast<ZCMemoryStream*>(value);
    UINT notice = 0;
    HWND owner = nullptr;
    const BCNetSettings* settings = nullptr;
    if (stream->GetPosition() < int(sizeof(notice) + sizeof(owner) + sizeof(settings)))
        return 0;
    const uint8_t* p = stream->GetBuffer();
    memcpy(&notice, p, sizeof(notice));
    memcpy(&owner, p + sizeof(notice), sizeof(owner));
    memcpy(&settings, p + sizeof(notice) + sizeof(owner), sizeof(settings));
    SetDialog(owner);
    if (settings)
        SetSettings(*settings);
    // A firewall range is tried port by port; otherwise any free port.
    int from = m_settings.m_firewallFromPort, to = m_settings.m_firewallToPort;
    if (from <= 0 || to < from || to > 65535)
        return Listen(0);
    for (int port = from; port <= to; ++port)
        if (int bound = Listen(uint16_t(port)))
            return bound;
    return 0;
}

// ---- Events of the connection

void BCFileTransferWindow::OnEvent(int code, LPARAM value)
{
    if (code == BC_FT_EV_CONNECTED) {
        // A greeting arrived on a waiting connection: the requester's is taken, others refused.
        BCFileTransferSocket* socket = reinterpret_cast<BCFileTransferSocket*>(value);
        for (size_t i = 0; i < m_waiting.size(); ++i)
            if (m_waiting[i] == socket) {
                m_waiting.erase(m_waiting.begin() + long(i));
                if (!m_socket && IsFromPeer(*socket)) {
                    m_socket = socket;
                    socket->SetActive(true);
                    StopListening();
                    std::vector<BCFileTransferSocket*> others;
                    others.swap(m_waiting);
                    for (BCFileTransferSocket* other : others)
                        delete other;
                } else {
                    socket->CloseConnection();
                    m_waiting.push_back(socket); // deleted by its posted report
                }
                return;
            }
        return;
    }
    if (m_ended) {
        if (code == BC_FT_EV_NICKNAME)
            delete[] reinterpret_cast<char*>(value);
        return;
    }
    switch (code) {
    case BC_FT_EV_SPEED:
        m_speed = uint32_t(value);
        if (m_pacer.ApplySpeed(m_speed, m_socket && m_socket->Session().IsSending() && !m_idle))
            ::PostMessageA(m_hWnd, WM_TIMER, BC_FT_TIMER_KICK, 0);
        break;
    case BC_FT_EV_DATA_STARTED:
        m_idle = false;
        return;
    case BC_FT_EV_DATA_STOPPED:
        m_idle = true;
        return;
    case BC_FT_EV_COMPLETE:
    case BC_FT_EV_PEER_CLOSED:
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

void BCFileTransferWindow::OnTimer(UINT_PTR id)
{
    bool sending = m_socket && m_socket->Session().IsSending();
    bool flowing = m_socket && m_socket->Session().IsDataFlowing();
    uint64_t moved = m_socket ? m_socket->Session().GetBytesMoved() : 0;
    BCRateReport report;
    if (id == BC_FT_TIMER_KICK) {
        if (m_pacer.OnKick(flowing) && sending)
            m_socket->Session().SendData();
        report = m_pacer.RateStep(moved, flowing, true);
    } else {
        SweepWaiting();
        report = m_pacer.RateStep(moved, flowing, false);
        if (sending && m_pacer.OnTick(flowing))
            m_socket->Session().SendData();
    }
    if (report.due && m_dialog && ::IsWindow(m_dialog))
        ::PostMessageA(m_dialog, B_WM_TRANSFER_COMMAND, WPARAM(report.elapsed), LPARAM(report.rate));
}

LRESULT BCFileTransferWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == BC_MSG_SOCKET_EVENT && (wParam == 0 || lParam == 0))
            return 0;
        LRESULT result = 0;
        if (m_sockets.HandleOwnerMessage(message, wParam, lParam, &result))
            return result;
        switch (message) {
        case B_MSG_CONNECTION_REPORT:
            if (wParam == 2)
                Forget(reinterpret_cast<BCFileTransferSocket*>(lParam));
            return 0;
        case B_WM_CHAT_EVENT:
            OnEvent(int(wParam), lParam);
            return 0;
        case B_WM_TRANSFER_COMMAND:
            return OnCommand(int(wParam), lParam);
        case B_MSG_LISTENER_COMMAND:
            return OnListenerCommand(int(wParam), lParam);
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
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
