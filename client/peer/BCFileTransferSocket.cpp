// The transfer connection: route, greeting, frames and reports.
#include "BCFileTransferSocket.h"
#include "BCTransferPacer.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "PeerCodes.h"

namespace {

// Ties a transfer session to a TCP connection: received packets go to the session, its frames into
// the send queue and its reports as messages to the dialog and the transfer window. A connection
// opened here has its session from the start; an accepted one gets it in Activate, and until then
// its packets close it. m_active gates the reports, m_refused silences a rejected connection, and
// m_lost lets the end be handled once, whichever path notices it first.
constexpr long BC_FT_EVENTS = FD_READ | FD_WRITE | FD_CLOSE;

// Our peers speak version 2: a connection opened here always greets.
BCPeerAddress* Greeted(BCPeerAddress* peer)
{
    // Changes the caller's address record, and does so before the base class constructor receives
    // it. A higher version is kept.
    if (peer->m_version < B_PEER_VERSION)
        peer->m_version = B_PEER_VERSION;
    return peer;
}

} // namespace

// Active at once, so reports flow without Activate. The session takes over the list.
BCFileTransferSocket::BCFileTransferSocket(UINT notify, HWND window, HWND dialog, BCNetSettings* settings,
                                           BCFileList* list, BCPeerAddress* peer)
    : BCTcpConnection(notify, window, settings, Greeted(peer)), m_window(window), m_dialog(dialog),
      m_session(new BCFileTransferSession(*this, list, settings->GetDisplayName())), m_active(true)
{
}

// Has no session and stays inactive until Activate is called.
BCFileTransferSocket::BCFileTransferSocket(BCNetSettings* settings, BCPeerAddress* address, UINT notify, HWND window)
    : BCTcpConnection(settings, address, notify, window), m_window(window)
{
}

// Starts with m_greeted already set, unlike the other accepted connection.
BCFileTransferSocket::BCFileTransferSocket(UINT notify, HWND window, BCNetSettings* settings, BCPeerAddress* address)
    : BCTcpConnection(notify, window, settings, address), m_window(window), m_greeted(true)
{
}

BCFileTransferSocket::~BCFileTransferSocket() = default;

int BCFileTransferSocket::Open()
{
    if (!Create(0))
        return 0;
    // The context marks a connection opened here: it sends the keep-alives.
    const int result = Connect(this);
    // Success means that the attempt has begun; its outcome arrives in OnConnected.
    return result == 0 ? 1 : 0;
}

void BCFileTransferSocket::Activate(HWND dialog, const char* targetDirectory, uint32_t speed)
{
    m_dialog = dialog;
    // Set before the session hears of the connection, since reports are dropped while inactive. If
    // the connection already stands, OnConnected found no session to tell, so the call is made up
    // for here.
    m_active = true;
    if (!m_session)
        m_session.reset(new BCFileTransferSession(*this, targetDirectory, m_settings->GetDisplayName(), speed));
    if (m_state == BC_CONN_CONNECTED)
        m_session->OnConnected();
}

void BCFileTransferSocket::Refuse()
{
    // Both flags are set before Close, so that a loss reported during closing does not reach the
    // session.
    m_refused = true;
    m_active = false;
    if (IsOpen())
        Close();
}

int BCFileTransferSocket::ReadPeerInfo()
{
    const int greeted = BCTcpConnection::ReadPeerInfo();
    // Once set, the flag stays set, whatever later calls return.
    m_greeted = m_greeted || greeted;
    return greeted;
}

void BCFileTransferSocket::OnConnected(int result)
{
    if (result) {
        // The peer could not be reached: for the dialog the transfer ends
        // as if the peer had closed.
        Lost();
        return;
    }
    m_greeted = true;
    if (m_session && m_active)
        m_session->OnConnected();
}

void BCFileTransferSocket::OnConnectionLost(int) { Lost(); }

void BCFileTransferSocket::Lost()
{
    if (m_lost)
        return;
    // Set before the session is told, because its reports run window code that may lead back here.
    m_lost = true;
    if (m_refused || !m_active)
        return;
    if (m_session)
        m_session->OnConnectionLost();
}

void BCFileTransferSocket::OnPacket(int error)
{
    if (m_refused)
        return;
    if (error || !m_session) {
        // A frame of a connection nobody took, or a read that failed.
        CloseConnection();
        return;
    }
    if (!m_session->OnFrame(m_receive.GetBuffer(), GetFrameLength()))
        CloseConnection();
}

void BCFileTransferSocket::OnSendDone(uintptr_t tag, int error)
{
    if (error || !m_session)
        return;
    if (GetQueuedCount() == 0)
        m_session->OnAllSent();
    // At speeds 99 and 100 a posted timer message asks for the next block without waiting for the
    // clock; at 98 and below the timer sets the pace.
    if (tag == BC_FT_COOKIE_DATA && m_session->GetSpeed() > 98)
        ::PostMessageA(m_window, WM_TIMER, BC_FT_TIMER_KICK, 0);
}

void BCFileTransferSocket::KeepAlive()
{
    if (m_session && m_state == BC_CONN_CONNECTED)
        m_session->KeepAlive();
}

bool BCFileTransferSocket::SendFrame(const uint8_t* frame, int length)
{
    if (!IsOpen() || m_lost || m_state != BC_CONN_CONNECTED)
        return false;
    m_send.WriteBlock(frame, length);
    // The first byte gives the frame type. The cookie comes back in OnSendDone, where data frames
    // alone trigger the next block.
    uintptr_t cookie = length > 0 && frame[0] == B_FT_DATA ? BC_FT_COOKIE_DATA : BC_FT_COOKIE_FRAME;
    return QueuePacket(cookie, 1) != 0;
}

void BCFileTransferSocket::CloseConnection()
{
    if (IsOpen())
        Close();
    // Called directly, so the session learns of the end even if closing reports nothing; a second
    // call is absorbed by m_lost.
    Lost();
}

void BCFileTransferSocket::ReportToDialog(int code, LPARAM value)
{
    // SendMessage returns after the dialog has handled the event, so a pointer in value need only
    // live that long. A nickname is a heap copy, freed here if it cannot be delivered.
    if (m_active && m_dialog && ::IsWindow(m_dialog))
        ::SendMessageA(m_dialog, B_WM_CHAT_EVENT, WPARAM(code), value);
    else if (code == BC_FT_EV_NICKNAME)
        delete[] reinterpret_cast<char*>(value);
}

void BCFileTransferSocket::ReportToWindow(int code, LPARAM value)
{
    // The same ownership rule holds here: an undelivered nickname is freed.
    if (m_active)
        ::SendMessageA(m_window, B_WM_CHAT_EVENT, WPARAM(code), value);
    else if (code == BC_FT_EV_NICKNAME)
        delete[] reinterpret_cast<char*>(value);
}

bool BCFileTransferSocket::AskFileExists(BCProtocolPacket* question)
{
    if (!m_active || !m_dialog || !::IsWindow(m_dialog))
        return false;
    // Posted rather than sent, so the transfer does not block while the user decides. If posting
    // fails, the packet remains the session's to delete.
    return ::PostMessageA(m_dialog, B_WM_CHAT_EVENT, BC_FT_EV_QUESTION, LPARAM(question)) != 0;
}

BCTcpConnection* BCFileTransferListenSocket::CreateConnectionEx(UINT message, HWND window, BCNetSettings* settings,
                                                                BCPeerAddress* address)
{
    auto* connection = new BCFileTransferSocket(settings, address, message, window);
    // Accept fills the new object; if that or the event selection fails, it is deleted and the
    // caller gets null.
    if (!Accept(connection, nullptr, nullptr) || !connection->SelectEvents(BC_FT_EVENTS)) {
        delete connection;
        return nullptr;
    }
    return connection;
}

BCTcpConnection* BCFileTransferListenSocket::CreateConnection(SOCKET handle, HWND window, UINT message,
                                                              BCNetSettings* settings, BCPeerAddress* address)
{
    auto* connection = new BCFileTransferSocket(message, window, settings, address);
    // The handle is already accepted, so it is just attached.
    connection->AttachAccepted(handle);
    return connection;
}
