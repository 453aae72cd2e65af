// The transfer connection: greeting, framing and reports.
#include "BCFileTransferSocket.h"
#include "BCPeerFrame.h"
#include "BCTransferPacer.h"
#include "BCWinsock.h"
#include "ClientMessages.h"

BCFileTransferSocket::BCFileTransferSocket(HWND window, HWND dialog, const BCNetSettings& settings, BCFileList* list,
                                           const BCPeerAddress& peer)
    : BCFramedSocket(window, B_MSG_CONNECTION_REPORT), m_window(window), m_dialog(dialog), m_settings(settings),
      m_peer(peer), m_session(new BCFileTransferSession(*this, list, settings.GetDisplayName())), m_active(true)
{
}

BCFileTransferSocket::BCFileTransferSocket(HWND window, HWND dialog, const BCNetSettings& settings,
                                           const char* targetDirectory, uint32_t speed)
    : BCFramedSocket(window, B_MSG_CONNECTION_REPORT), m_window(window), m_dialog(dialog), m_settings(settings),
      m_session(new BCFileTransferSession(*this, targetDirectory, settings.GetDisplayName(), speed))
{
}

BCFileTransferSocket::~BCFileTransferSocket() = default;

int BCFileTransferSocket::Open()
{
    if (!Create(SOCK_STREAM, FD_READ | FD_WRITE | FD_CLOSE | FD_CONNECT))
        return 0;
    uint32_t address = m_peer.m_ip ? m_peer.m_ip : m_peer.m_realIp;
    return Connect(address, uint16_t(m_peer.m_port));
}

void BCFileTransferSocket::OnConnect(int error)
{
    if (error) {
        Lost();
        return;
    }
    // Our peers speak version 2: the greeting goes first.
    WritePeerGreeting(GetSendStream(), m_settings, 0);
    QueuePacket(1, BC_FT_COOKIE_FRAME);
    m_greeted = true;
    m_session->OnConnected();
}

void BCFileTransferSocket::OnFrame(int status)
{
    if (status) {
        CloseConnection();
        return;
    }
    const uint8_t* frame = GetReceiveStream().GetBuffer();
    int length = GetFrameLength();
    if (!m_greeted) {
        BCPeerAddress peer;
        if (!ReadPeerGreeting(frame, length, peer)) {
            CloseConnection(); // our peers always greet
            return;
        }
        m_peer = peer;
        m_greeted = true;
        m_session->OnConnected();
        ReportToWindow(BC_FT_EV_CONNECTED, LPARAM(this));
        return;
    }
    if (!m_session->OnFrame(frame, length))
        CloseConnection();
}

void BCFileTransferSocket::OnDisconnect(int error) { Lost(); }

void BCFileTransferSocket::Lost()
{
    if (m_lost)
        return;
    m_lost = true;
    if (m_greeted)
        m_session->OnConnectionLost();
}

void BCFileTransferSocket::OnSent(uintptr_t cookie, int error)
{
    if (!error && cookie == BC_FT_COOKIE_DATA && m_session->GetSpeed() > 98)
        PostMessageA(m_window, WM_TIMER, BC_FT_TIMER_KICK, 0);
}

bool BCFileTransferSocket::SendFrame(const uint8_t* frame, int length)
{
    if (!IsOpen() || m_lost)
        return false;
    GetSendStream().WriteBlock(frame, length);
    uintptr_t cookie = length > 0 && frame[0] == B_FT_DATA ? BC_FT_COOKIE_DATA : BC_FT_COOKIE_FRAME;
    return QueuePacket(1, cookie) != 0;
}

void BCFileTransferSocket::CloseConnection()
{
    if (IsOpen())
        Close();
    Lost();
    // The window deletes the socket once this handler has returned.
    PostMessageA(m_window, B_MSG_CONNECTION_REPORT, 2, LPARAM(this));
}

void BCFileTransferSocket::ReportToDialog(int code, LPARAM value)
{
    if (m_active && m_dialog && IsWindow(m_dialog))
        SendMessageA(m_dialog, B_WM_CHAT_EVENT, WPARAM(code), value);
    else if (code == BC_FT_EV_NICKNAME)
        delete[] reinterpret_cast<char*>(value);
}

void BCFileTransferSocket::ReportToWindow(int code, LPARAM value)
{
    if (m_active || code == BC_FT_EV_CONNECTED)
        SendMessageA(m_window, B_WM_CHAT_EVENT, WPARAM(code), value);
    else if (code == BC_FT_EV_NICKNAME)
        delete[] reinterpret_cast<char*>(value);
}

bool BCFileTransferSocket::AskFileExists(BCProtocolPacket* question)
{
    if (!m_active || !m_dialog || !IsWindow(m_dialog))
        return false;
    return PostMessageA(m_dialog, B_WM_CHAT_EVENT, BC_FT_EV_QUESTION, LPARAM(question)) != 0;
}
