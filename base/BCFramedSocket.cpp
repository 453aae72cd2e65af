// The frame reader: length bytes and body may arrive in any pieces.
#include "BCFramedSocket.h"
#include "BCWinsock.h"
#include <climits>

// Frames read per read notice, so that a fast sender cannot hold the owner.
constexpr int BC_FRAMES_PER_NOTICE = 64;

BCFramedSocket::~BCFramedSocket()
{
    if (m_alive)
        *m_alive = false;
}

bool BCFramedSocket::StopsReader(int received, int* answer)
{
    if (received > 0)
        return false;
    if (received == SOCKET_ERROR && g_winsock.WSAGetLastError() == WSAEWOULDBLOCK) {
        *answer = 0;
        return true;
    }
    // The peer closed or the receive failed.
    m_receive.Seek(0);
    *answer = -1;
    if (m_draining)
        return true;
    OnFrame(1);
    return true;
}

int BCFramedSocket::ReadFrames(int error, int limit)
{
    LifeGuard guard(*this);
    int answer = 1;
    for (int step = 0; step < limit && answer == 1; ++step) {
        // Past the bytes that are there the end of the stream would be
        // read: the close event reports it.
        u_long waiting = 0;
        if (step > 0 && !m_draining && (g_winsock.ioctlsocket(GetHandle(), FIONREAD, &waiting) != 0 || waiting == 0))
            break;
        answer = ReadFrame(error);
        if (!guard.Alive())
            return -1; // deleted by a handler: nothing of it may be touched
        if (!IsOpen())
            answer = -1;
    }
    return answer;
}

void BCFramedSocket::OnReceive(int error) { ReadFrames(error, BC_FRAMES_PER_NOTICE); }

void BCFramedSocket::OnClose(int error)
{
    const bool wasOpen = IsOpen() != 0;
    if (wasOpen) {
        LifeGuard guard(*this);
        m_draining = true;
        ReadFrames(0, INT_MAX);
        if (!guard.Alive())
            return;
        m_draining = false;
    }
    // A handler that closed the socket has ended the connection itself.
    if (!wasOpen || IsOpen())
        BCBufferedSocket::OnClose(error);
}

int BCFramedSocket::ReadFrame(int error)
{
    if (error) {
        OnFrame(error);
        return -1;
    }
    if (m_readerState < 2) {
        int n = Receive(m_lengthBytes + m_readerState, 2 - m_readerState, 0);
        int answer;
        if (StopsReader(n, &answer))
            return answer;
        m_readerState += n;
        if (m_readerState < 2)
            return 1;
        m_frameLength = uint16_t(m_lengthBytes[0] | (m_lengthBytes[1] << 8));
        // No sender writes an empty or oversized frame: the stream cannot
        // be trusted any further.
        if (m_frameLength == 0 || m_frameLength > BC_MAX_PACKET_LENGTH) {
            m_readerState = 0;
            m_receive.Seek(0);
            OnBadFrame();
            return -1;
        }
        m_receive.Seek(0);
        m_receive.Reserve(m_frameLength);
    }
    return ReceiveBody();
}

void BCFramedSocket::OnBadFrame()
{
    Close();
    OnFrame(1);
}

int BCFramedSocket::ReceiveBody()
{
    const int have = m_receive.GetPosition();
    int n = Receive(m_receive.GetBuffer() + have, m_frameLength - have, 0);
    int answer;
    if (StopsReader(n, &answer))
        return answer;
    m_receive.Skip(n);
    if (m_receive.GetPosition() < m_frameLength)
        return 1;
    m_receive.Seek(0);
    m_readerState = 0;
    LifeGuard guard(*this);
    OnFrame(0);
    if (!guard.Alive())
        return -1;
    m_receive.Seek(0);
    return 1;
}

void BCFramedSocket::Reset()
{
    BCBufferedSocket::Reset();
    m_readerState = 0;
}
