// The Sockets Window's rules for orders and connection events.
#include "BCSocketsDispatch.h"
#include "BCClock.h"
#include "BCNetSettings.h"
#include "PeerCodes.h"

// Decides what becomes of each order and connection event, using the host's list of links and a
// queue of packets that wait for a connection. A request leaves at once over a connected link or
// waits in m_pending until OnConnected sends it; when the connection fails or closes, waiting
// packets go back to the owner as failed. Pending packets belong to this class, which deletes them
// on cancel, drop, close-all and destruction, while a posted packet belongs to the owner. Links
// are ended through the host's CloseAndDelete and not used afterwards.
BCSocketsDispatch::~BCSocketsDispatch()
{
    for (BCPeerPacket* p : m_pending)
        delete p;
}

// With preferConnected the first connected link of the UIN wins, and the first unconnected one is
// only a fallback; without it the first match is returned whatever its state.
BCPeerLink* BCSocketsDispatch::Find(uint32_t uin, bool preferConnected)
{
    BCPeerLink* found = nullptr;
    for (BCPeerLink* link : m_host.Connections()) {
        if (link->uin != uin)
            continue;
        if (!preferConnected || link->connected)
            return link;
        if (!found)
            found = link;
    }
    return found;
}

// The packet passes to the owner whether or not it was queued, so callers must not touch it
// afterwards.
void BCSocketsDispatch::Send(BCPeerLink& link, BCPeerPacket* packet)
{
    link.lastActivity = BCClock::Milliseconds();
    bool queued = m_host.Send(link, *packet);
    m_host.PostToOwner(queued ? BC_SOCK_QUEUED : BC_SOCK_FAILED, LPARAM(packet));
}

std::vector<BCPeerPacket*> BCSocketsDispatch::TakePending(uint32_t uin)
{
    std::vector<BCPeerPacket*> taken, kept;
    for (BCPeerPacket* p : m_pending)
        (p->m_peerUin == uin ? taken : kept).push_back(p);
    m_pending.swap(kept);
    return taken;
}

void BCSocketsDispatch::FailPending(uint32_t uin)
{
    for (BCPeerPacket* p : TakePending(uin))
        m_host.PostToOwner(BC_SOCK_FAILED, LPARAM(p));
}

void BCSocketsDispatch::OnRequest(BCPeerPacket* packet)
{
    BCPeerLink* link = Find(packet->m_peerUin, true);
    if (link && link->connected) {
        Send(*link, packet);
        return;
    }
    // A link that is still connecting is shared: the request waits for it instead of opening a
    // second one.
    if (link) {
        m_pending.push_back(packet);
        return;
    }
    if (packet->m_peerConnectionType == 3) {
        m_host.PostToOwner(BC_SOCK_FAILED, LPARAM(packet));
        return;
    }
    // Neither side takes incoming connections, so no attempt is made; equal IPs are exempt and go
    // on to OpenConnection.
    if (packet->m_peerConnectionType == BC_CONN_NO_INCOMING && m_host.OwnerConnectionType() == BC_CONN_NO_INCOMING
        && packet->m_peerIp != m_host.OwnerIp()) {
        m_host.PostToOwner(BC_SOCK_UNREACHABLE, LPARAM(packet));
        return;
    }
    if (!m_host.OpenConnection(*packet)) {
        m_host.PostToOwner(BC_SOCK_FAILED, LPARAM(packet));
        return;
    }
    m_pending.push_back(packet);
}

void BCSocketsDispatch::OnReply(BCPeerPacket* packet)
{
    // Replies never open connections.
    BCPeerLink* link = Find(packet->m_peerUin, true);
    if (!link) {
        m_host.PostToOwner(BC_SOCK_FAILED, LPARAM(packet));
        return;
    }
    Send(*link, packet);
}

void BCSocketsDispatch::CloseUnlessStillNeeded(uint32_t uin)
{
    BCPeerLink* link = Find(uin, false);
    if (!link)
        return;
    bool stillWanted = false;
    for (BCPeerPacket* p : m_pending)
        stillWanted = stillWanted || p->m_peerUin == uin;
    // The link stays only while it is still connecting for requests and another request of the UIN
    // waits on it. Callers erase the cancelled packet first, so that one does not count.
    if (!link->connected && link->requestMode && stillWanted)
        return;
    m_host.CloseAndDelete(link);
}

void BCSocketsDispatch::OnCancel(BCPeerPacket* packet)
{
    for (size_t i = 0; i < m_pending.size(); ++i) {
        BCPeerPacket* queued = m_pending[i];
        if (queued->m_requestSequence != packet->m_requestSequence || queued->m_peerUin != packet->m_peerUin)
            continue;
        m_pending.erase(m_pending.begin() + long(i));
        uint32_t uin = queued->m_peerUin;
        delete queued;
        CloseUnlessStillNeeded(uin);
        // The request had not left, so the peer is told nothing and the cancel packet itself goes
        // back to the owner.
        m_host.PostToOwner(BC_SOCK_DROP, LPARAM(packet));
        return;
    }
    BCPeerLink* link = Find(packet->m_peerUin, true);
    if (!link) {
        m_host.PostToOwner(BC_SOCK_DROP, LPARAM(packet));
        return;
    }
    link->lastActivity = BCClock::Milliseconds();
    if (m_host.Send(*link, *packet))
        m_host.PostToOwner(BC_SOCK_CANCEL, LPARAM(packet));
    else
        delete packet;
}

void BCSocketsDispatch::OnDrop(int16_t sequence)
{
    for (size_t i = 0; i < m_pending.size(); ++i) {
        BCPeerPacket* queued = m_pending[i];
        // The sequence is stored unsigned, so it is cast back before comparing: -5 is held as
        // 65531 and matches as -5 again.
        if (int16_t(queued->m_requestSequence) != sequence)
            continue;
        m_pending.erase(m_pending.begin() + long(i));
        uint32_t uin = queued->m_peerUin;
        delete queued;
        CloseUnlessStillNeeded(uin);
        return;
    }
}

void BCSocketsDispatch::OnCloseUin(uint32_t uin)
{
    // Ends only because CloseAndDelete takes the link out of Connections().
    while (BCPeerLink* link = Find(uin, false)) {
        FailPending(uin);
        m_host.CloseAndDelete(link);
    }
}

void BCSocketsDispatch::OnCloseAll()
{
    for (BCPeerLink* link : m_host.Connections())
        m_host.CloseAndDelete(link);
    for (BCPeerPacket* p : m_pending)
        delete p;
    m_pending.clear();
}

void BCSocketsDispatch::OnConnected(BCPeerLink* link)
{
    link->connected = true;
    // Queued requests leave in the order they arrived.
    for (BCPeerPacket* p : TakePending(link->uin))
        Send(*link, p);
}

void BCSocketsDispatch::OnFailedBeforeConnected(BCPeerLink* link)
{
    FailPending(link->uin);
    m_host.CloseAndDelete(link);
}

void BCSocketsDispatch::OnClosedByPeer(BCPeerLink* link)
{
    uint32_t uin = link->uin;
    bool other = false;
    // While another link to the same UIN exists, its pending requests stay queued and the owner is
    // not told of a loss.
    for (BCPeerLink* l : m_host.Connections())
        other = other || (l != link && l->uin == uin);
    if (!other) {
        FailPending(uin);
        m_host.PostToOwner(BC_SOCK_LOST, LPARAM(uin));
    }
    m_host.CloseAndDelete(link);
}

void BCSocketsDispatch::OnTick()
{
    // The first 40 calls return here; the 41st and later ones sweep.
    if (++m_ticks <= BC_IDLE_TICKS)
        return;
    uint64_t now = BCClock::Milliseconds();
    for (BCPeerLink* link : m_host.Connections()) {
        if (!link->connected || now - link->lastActivity <= BC_IDLE_MS)
            continue;
        uint32_t uin = link->uin;
        FailPending(uin);
        m_host.PostToOwner(BC_SOCK_LOST, LPARAM(uin));
        m_host.CloseAndDelete(link);
    }
}
