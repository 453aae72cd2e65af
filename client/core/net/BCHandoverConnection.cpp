// The handover connection: connect, greet, report.
#include "BCHandoverConnection.h"
#include "PeerRoutes.h"

BCHandoverConnection::BCHandoverConnection(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address)
    : BCTcpConnection(notify, owner, settings, address)
{
    m_handover = 1;
}

void BCHandoverConnection::OnConnectionLost(int) { Report(BC_REPORT_HANDOVER_FAILED, LPARAM(this)); }

void BCHandoverConnection::OnConnected(int result)
{
    if (result || m_address->m_version >= 2) {
        Report(result ? BC_REPORT_HANDOVER_FAILED : BC_REPORT_HANDOVER_DONE, LPARAM(this));
        return;
    }
    // An old peer: the socket is handed over once its greeting went out.
    WriteLegacyGreeting(m_send, *m_settings);
    QueuePacket(1, 1);
}

void BCHandoverConnection::OnSendDone(uintptr_t tag, int error)
{
    if (tag == 1)
        Report(error ? BC_REPORT_HANDOVER_FAILED : BC_REPORT_HANDOVER_DONE, LPARAM(this));
}
