// The frame reader: length bytes and body may arrive in any pieces.
#include "BCFramedSocket.h"
#include "BCWinsock.h"

int BCFramedSocket::StopsReader(int received)
{
    if (received > 0)
        return 0;
    if (received == SOCKET_ERROR && g_winsock.WSAGetLastError() == WSAEWOULDBLOCK)
        return 1;
    // The peer closed or the receive failed.
    m_receive.Seek(0);
    OnFrame(1);
    return 1;
}

void BCFramedSocket::OnReceive(int error)
{
    if (error) {
        OnFrame(error);
        return;
    }
    if (m_readerState < 2) {
        int n = Receive(m_lengthBytes + m_readerState, 2 - m_readerState, 0);
        if (StopsReader(n))
            return;
        m_readerState += n;
        if (m_readerState < 2)
            return;
        m_frameLength = uint16_t(m_lengthBytes[0] | (m_lengthBytes[1] << 8));
        if (m_frameLength == 0) {
            m_readerState = 0; // empty frames are dropped
            return;
        }
        if (m_frameLength > BC_MAX_PACKET_LENGTH) {
            m_readerState = 0;
            m_receive.Seek(0);
            OnFrame(1);
            return;
        }
        m_receive.Seek(0);
        m_receive.Reserve(m_frameLength);
    }
    ReceiveBody();
}

int BCFramedSocket::ReceiveBody()
{
    const int have = m_receive.GetPosition();
    int n = Receive(m_receive.GetBuffer() + have, m_frameLength - have, 0);
    if (StopsReader(n))
        return 0;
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
