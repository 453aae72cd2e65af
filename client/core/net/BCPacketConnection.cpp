// The connection base: queueing and resetting.
#include "BCPacketConnection.h"

// Keeps a connection's notification target, settings and owned address record. An empty record
// stands in when none is passed or when the current one is given away, so the copying step can
// read it without a null check.
BCPacketConnection::BCPacketConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address)
    : BCFramedSocket(owner, 0), m_notify(notify), m_ownerWindow(owner), m_settings(settings),
      m_address(address ? address : new BCPeerAddress)
{
}

BCPacketConnection::~BCPacketConnection()
{
    Close();
    delete m_address;
}

// The buffered base takes the framing flag first, so the two arguments change places.
int BCPacketConnection::QueuePacket(uintptr_t tag, int framed) { return BCBufferedSocket::QueuePacket(framed, tag); }

void BCPacketConnection::Reset()
{
    BCFramedSocket::Reset();
    m_expected = 0;
    m_state = BC_CONN_IDLE;
}

BCPeerAddress* BCPacketConnection::TakePeerAddress()
{
    BCPeerAddress* taken = m_address;
    m_address = new BCPeerAddress;
    return taken;
}

void BCPacketConnection::CopyPeerAddress()
{
    m_port = uint32_t(m_address->m_port);
    m_ip = m_address->m_ip;
    m_realIp = m_address->m_realIp;
    m_connectionType = m_address->m_connectionType;
}

// SendMessageA returns only after the owner's window procedure has handled the report, so its
// result can be passed back.
LRESULT BCPacketConnection::Report(WPARAM code, LPARAM value)
{
    return ::SendMessageA(m_ownerWindow, m_notify, code, value);
}
