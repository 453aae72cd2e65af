// The frame reader: length bytes and body may arrive in any pieces.
#include "BCFramedSocket.h"
#include "BCWinsock.h"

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
    OnFrame(1);
    *answer = -1;
    return true;
}

void BCFramedSocket::OnReceive(int error) { ReadFrame(error); }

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
    OnFrame(0);
    m_receive.Seek(0);
    return 1;
}

void BCFramedSocket::Reset()
{
    BCBufferedSocket::Reset();
    m_readerState = 0;
}
